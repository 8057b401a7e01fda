// Opening FSB5 blocks through the kit for the suites: a system with the FSB
// codec, blocks held in memory (optionally behind other bytes, as in a bank),
// and sounds released when the test ends.
#pragma once

#include "bank_writer.h"
#include "platform/audiokit/system.h"
#include "soundbank/fsb_codec.h"

#include <memory>
#include <vector>

namespace SoundBankTest {

struct SoundDeleter {
  void operator()(FMOD::Sound* s) const { s->release(); }
};
using SoundPtr = std::unique_ptr<FMOD::Sound, SoundDeleter>;

class FsbKit {
 public:
  FsbKit() : fsb(Vesk::SoundBank::registerFsbCodec(system)) {}

  // Opens block from memory, placed after offset bytes of padding.
  FMOD_RESULT open(const BankWriter::Bytes& block, SoundPtr& out, FMOD_MODE mode = FMOD_CREATESAMPLE,
                   FMOD_CREATESOUNDEXINFO info = {}, uint32_t offset = 0) {
    auto memory = std::make_unique<std::vector<uint8_t>>(offset, 0xAB);
    memory->insert(memory->end(), block.data.begin(), block.data.end());
    info.length = static_cast<uint32_t>(block.size());
    info.fileoffset = offset;
    info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    FMOD::Sound* sound = nullptr;
    const FMOD_RESULT r = system.createSound(reinterpret_cast<const char*>(memory->data()), mode | FMOD_OPENMEMORY, &info, &sound);
    memories.push_back(std::move(memory));
    out.reset(sound);
    return r;
  }

  FMOD::System system;
  Vesk::SoundBank::FsbCodecFactory& fsb;
  std::vector<std::unique_ptr<std::vector<uint8_t>>> memories;
};

inline FMOD::Sound* subSound(const SoundPtr& sound, int index) {
  FMOD::Sound* sub = nullptr;
  sound->getSubSound(index, &sub);
  return sub;
}

}  // namespace SoundBankTest
