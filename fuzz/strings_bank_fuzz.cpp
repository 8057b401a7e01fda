// The strings bank as the kit takes it: the bytes are loaded as a bank file
// through the bank file reader, first, as the audio driver loads its strings
// bank, and the demo's master bank after it. The kit's description of the
// bank (its path table) is then asked for every path it holds, and every
// event, bus and VCA of both banks for its path, by name and back.
#include <cstdint>
#include <string>
#include <vector>

#include "demo_banks.h"
#include "platform/audiokit/studio/bank.h"
#include "platform/audiokit/studio/bus.h"
#include "platform/audiokit/studio/event_description.h"
#include "platform/audiokit/studio/studio_system.h"
#include "platform/host/fake/temporary_folder.h"
#include "soundbank/bank_file_reader.h"

namespace {

constexpr int kMostLookups = 64;

// The folder of the two bank files, made once; removed when the fuzzer ends.
struct BankFiles {
  BankFiles() {
    for (const auto& [name, bytes] : DemoBanks::demoBanks()) {
      if (name == "MasterBank.bank") folder.write(name, std::string(bytes.data.begin(), bytes.data.end()));
    }
  }
  Vesk::Platform::TemporaryFolder folder;
  const std::string strings = folder.pathOf("Fuzzed.strings.bank");
  const std::string master = folder.pathOf("MasterBank.bank");
};

// The item's path, in a buffer too short and in one long enough, and the
// item found again by that path.
template <typename Item>
void askPathOf(const FMOD::Studio::System& studio, const Item* item,
               FMOD_RESULT (FMOD::Studio::System::*find)(const char*, Item**) const) {
  char shortPath[4];
  char path[512];
  int retrieved = 0;
  item->getPath(shortPath, sizeof shortPath, &retrieved);
  if (item->getPath(path, sizeof path, &retrieved) != FMOD_OK) return;
  Item* again = nullptr;
  (studio.*find)(path, &again);
}

void askItemsOf(const FMOD::Studio::System& studio, const FMOD::Studio::Bank& bank) {
  FMOD::Studio::EventDescription* events[kMostLookups];
  FMOD::Studio::Bus* buses[kMostLookups];
  FMOD::Studio::VCA* vcas[kMostLookups];
  int count = 0;
  bank.getEventList(events, kMostLookups, &count);
  for (int i = 0; i < count; ++i) askPathOf(studio, events[i], &FMOD::Studio::System::getEvent);
  bank.getBusList(buses, kMostLookups, &count);
  for (int i = 0; i < count; ++i) askPathOf(studio, buses[i], &FMOD::Studio::System::getBus);
  bank.getVCAList(vcas, kMostLookups, &count);
  for (int i = 0; i < count; ++i) askPathOf(studio, vcas[i], &FMOD::Studio::System::getVCA);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const BankFiles files;
  files.folder.write("Fuzzed.strings.bank", std::string(reinterpret_cast<const char*>(data), size));

  Vesk::SoundBank::BankFileReader reader;
  FMOD::Studio::System* studio = nullptr;
  if (FMOD::Studio::System::create(&studio) != FMOD_OK) __builtin_trap();
  studio->setBankSource(&reader);
  if (studio->initialize(64, FMOD_STUDIO_INIT_LOAD_FROM_UPDATE, 0, nullptr) != FMOD_OK) __builtin_trap();
  FMOD::Studio::Bank* strings = nullptr;
  FMOD::Studio::Bank* master = nullptr;
  if (studio->loadBankFile(files.strings.c_str(), 0, &strings) == FMOD_OK) {
    studio->loadBankFile(files.master.c_str(), 0, &master);
    FMOD::Studio::BankContents description;
    reader.readBank(files.strings, description);
    const size_t asked = std::min<size_t>(description.paths.size(), kMostLookups);
    for (size_t i = 0; i < asked; ++i) {
      const char* path = description.paths[i].path.c_str();
      FMOD::Studio::EventDescription* event = nullptr;
      FMOD::Studio::Bus* bus = nullptr;
      FMOD::Studio::VCA* vca = nullptr;
      studio->getEvent(path, &event);
      studio->getBus(path, &bus);
      studio->getVCA(path, &vca);
    }
    askItemsOf(*studio, *strings);
    if (master) askItemsOf(*studio, *master);
    strings->unload();
  }
  studio->release();
  return 0;
}
