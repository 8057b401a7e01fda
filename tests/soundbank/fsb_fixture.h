// Opening FSB5 blocks through the kit for the suites: a system with the FSB
// codec, blocks held in memory (optionally behind other bytes, as in a bank),
// and sounds released when the test ends.
#pragma once

#include "bank_writer.h"
#include "platform/audiokit/system.h"
#include "soundbank/fsb_codec.h"

#include <memory>
#include <string>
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

// What one sound creation asked of the FSB codec.
struct FsbCreation {
  std::string key;        // the encryption key, "(none)" without one
  uint32_t fileoffset = 0;  // where the block starts in the file
  int subSound = -1;        // the first of the inclusion list
};

// An FSB codec registered ahead of the real one: it notes every creation and
// leaves the opening to the next codec of the type.
class FsbCreationSpy final : public FMOD::CodecFactory {
 public:
  explicit FsbCreationSpy(std::vector<FsbCreation>& made) : made_(made) {}
  const char* name() const override { return "creation spy"; }
  FMOD_SOUND_TYPE type() const override { return FMOD_SOUND_TYPE_FSB; }
  std::unique_ptr<FMOD::Codec> create() override { return std::make_unique<Codec>(made_); }

 private:
  class Codec final : public FMOD::Codec {
   public:
    explicit Codec(std::vector<FsbCreation>& made) : made_(made) {}
    FMOD_RESULT open(FMOD::File&, FMOD_MODE, FMOD_CREATESOUNDEXINFO& exinfo) override {
      made_.push_back({exinfo.encryptionkey ? exinfo.encryptionkey : "(none)", exinfo.fileoffset,
                       exinfo.inclusionlist && exinfo.inclusionlistnum > 0 ? exinfo.inclusionlist[0] : -1});
      return FMOD_ERR_FORMAT;
    }
    int numSubSounds() const override { return 0; }
    FMOD_RESULT getWaveFormat(int, FMOD::t_CodecWaveFormat&) override { return FMOD_ERR_INTERNAL; }
    FMOD_RESULT soundCreate(int, std::vector<FMOD::t_SyncPoint>&) override { return FMOD_ERR_INTERNAL; }
    FMOD_RESULT setPosition(int, uint32_t) override { return FMOD_ERR_INTERNAL; }
    FMOD_RESULT read(void*, uint32_t, uint32_t*) override { return FMOD_ERR_INTERNAL; }
    FMOD_RESULT reset() override { return FMOD_ERR_INTERNAL; }

   private:
    std::vector<FsbCreation>& made_;
  };
  std::vector<FsbCreation>& made_;
};

inline FMOD::Sound* subSound(const SoundPtr& sound, int index) {
  FMOD::Sound* sub = nullptr;
  sound->getSubSound(index, &sub);
  return sub;
}

}  // namespace SoundBankTest
