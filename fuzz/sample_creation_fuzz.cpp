// Sample data created from a bank: the first byte picks how the bank's bytes
// are reached (user callbacks, so every batch shares one file through the
// batch callbacks; memory, copied or in place; or a file, whose loose waves
// then name files beside it), whether the bank was loaded to decompress its
// samples, and the idle budget; the rest is the bank file. Every wave is
// requested and loaded through the sample loader, its sound read (of an
// embedded wave the one sub-sound its inclusion list opens), then released,
// kept idle or requested again, so that later sounds of a block find its
// header through the hash slot. The loader's counts must come back to zero.
// Decoded samples are held to 1 MB, so that inputs of a few kilobytes reach
// the limit (Vorbis packets of three bytes each give hundreds of frames) and
// no input takes long.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "loader_fixture.h"
#include "platform/host/fake/temporary_folder.h"
#include "soundbank/bank_loader.h"
#include "soundbank/kit_contents.h"
#include "soundbank/sample_loader.h"

namespace {

using namespace Vesk::SoundBank;

constexpr size_t kMostWaves = 32;
constexpr unsigned int kDecodedSampleLimit = 1u << 20;

// A resource that empties its slot when the loader deletes it.
class TrackedResource final : public SampleDataResource {
 public:
  TrackedResource(const Wave& wave, SampleDataResource*& slot) : SampleDataResource(wave), slot_(slot) {}
  TrackedResource(const LooseWave& wave, const BankModel& bank, SampleDataResource*& slot)
      : SampleDataResource(wave, bank), slot_(slot) {}
  ~TrackedResource() override { slot_ = nullptr; }

 private:
  SampleDataResource*& slot_;
};

// The folder of a bank loaded from a file, made once (removed when the fuzzer
// ends), with one sample file a loose wave may name: "loose.fsb".
struct BankFolder {
  BankFolder() {
    const BankWriter::Bytes loose = SoundBankFixtures::pcmFsbBlock();
    folder.write("loose.fsb", std::string(loose.data.begin(), loose.data.end()));
  }
  Vesk::Platform::TemporaryFolder folder;
};

void require(bool condition) {
  if (!condition) __builtin_trap();
}

// Reads a little of the sound (its first sub-sound when it has one), from its
// start and its middle.
void play(FMOD::Sound* sound) {
  FMOD::Sound* sub = nullptr;
  if (sound->getSubSound(0, &sub) != FMOD_OK || !sub) sub = sound;
  uint32_t length = 0;
  sub->getLength(&length, FMOD_TIMEUNIT_PCM);
  uint8_t buffer[4096];
  uint32_t read = 0;
  for (uint32_t target : {0u, length / 2}) {
    sub->seekData(target);
    sub->readData(buffer, sizeof buffer, &read);
  }
}

void requireSettled(const SampleLoader& loader, const std::vector<SampleDataResource*>& resources) {
  for (SampleDataResource* r : resources) {
    if (!r) continue;
    const int32_t state = r->state();
    require(state == kSampleLoaded || state == kSampleFailed || state == kSampleIdle);
    require((r->sound() != nullptr) == (state != kSampleFailed));
    const std::shared_ptr<const FMOD::DecodedSample> decoded = loader.decodedOf(*r);
    require(!decoded || decoded->samples.size() * sizeof(float) <= kDecodedSampleLimit);
    if (state == kSampleLoaded) play(r->sound());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t options = data[0];
  SoundBankTest::CallbackBank callbacks(std::vector<uint8_t>(data + 1, data + size));
  const std::vector<uint8_t> bytes(data + 1, data + size);

  FMOD::System system;
  SoundBankFixtures::registerFsbCodecWithSetups(system, SoundBankFixtures::smallVorbisStream());
  require(system.setDecodedSampleLimit(kDecodedSampleLimit) == FMOD_OK);
  BankModel bank;
  LoadSource source;
  switch (options & 3) {
    case 1:
      source.kind = static_cast<uint32_t>(LoadSourceKind::Memory);
      break;
    case 2:
      source.kind = static_cast<uint32_t>(LoadSourceKind::MemoryPoint);
      break;
    case 3: {
      static const BankFolder files;
      files.folder.write("Fuzzed.bank", std::string(bytes.begin(), bytes.end()));
      source.path = files.folder.pathOf("Fuzzed.bank");
      break;
    }
    default:
      source = callbacks.source();
  }
  const bool inMemory = source.kind == static_cast<uint32_t>(LoadSourceKind::Memory) ||
                        source.kind == static_cast<uint32_t>(LoadSourceKind::MemoryPoint);
  if (inMemory) {
    source.memory = bytes.data();
    source.length = static_cast<int64_t>(bytes.size());
  }
  if (bank.setLoadSource(source) != FMOD_OK) return 0;
  bank.loadOptions = (options & 4) ? kLoadDecompressSamples : 0;
  if (BankLoader::readBank(bank, system) != FMOD_OK) return 0;
  applyInstrumentLoadingModes(bank);

  SampleLoader loader;
  require(loader.initialise(system, (options >> 3) * 1024, false) == FMOD_OK);
  // Loose waves only beside a bank file: elsewhere their names would be
  // taken from the working folder.
  const bool fromFile = source.kind == static_cast<uint32_t>(LoadSourceKind::Path);
  const size_t embedded = std::min(bank.waves.size(), kMostWaves);
  const size_t count = fromFile ? std::min(embedded + bank.looseWaves.size(), kMostWaves) : embedded;
  std::vector<SampleDataResource*> resources(count, nullptr);
  for (size_t i = 0; i < count; ++i) {
    if (i < embedded) resources[i] = new TrackedResource(*bank.waves[i], resources[i]);
    else resources[i] = new TrackedResource(*bank.looseWaves[i - embedded], bank, resources[i]);
    require(loader.requestResource(resources[i]) == FMOD_OK);
  }
  loader.flush(true);
  require(loader.batches() == 0);
  requireSettled(loader, resources);

  // Half are let go (kept idle when they fit the budget), the rest are
  // loaded again; then every other idle one is asked for once more.
  for (size_t i = 0; i < count; ++i) {
    if (i % 2 == 0) loader.unloadResource(resources[i], true);
    else require(loader.requeueResource(resources[i]) == FMOD_OK);
  }
  for (size_t i = 0; i < count; i += 4) {
    if (resources[i]) require(loader.requestResource(resources[i]) == FMOD_OK);
  }
  loader.flush(true);
  require(loader.batches() == 0);
  requireSettled(loader, resources);

  for (size_t i = 0; i < count; ++i) {
    if (resources[i]) loader.unloadResource(resources[i], false);
  }
  loader.cancelBank(&bank);
  require(loader.loadedBytes() == 0 && loader.idleBytes() == 0);
  for (SampleDataResource* r : resources) require(r == nullptr);
  loader.shutdown();
  return 0;
}
