// The kit's core system, as far as sound creation goes: registered codecs and
// createSound. Other parts of the kit build on this class.
#pragma once

#include "platform/audiokit/codec.h"
#include "platform/audiokit/sound.h"

#include <memory>
#include <vector>

namespace FMOD {

class System {
 public:
  // Codecs are tried in registration order when no sound type is suggested.
  // Returns the factory, borrowed; it lives as long as the system.
  CodecFactory& registerCodec(std::unique_ptr<CodecFactory> factory);

  // Opens name (a path; with FMOD_OPENMEMORY or FMOD_OPENMEMORY_POINT a
  // memory block; with exinfo's file callbacks a name for them) and reads it
  // with a codec. The sound is owned by the caller until Sound::release.
  FMOD_RESULT createSound(const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);

 private:
  std::vector<std::unique_ptr<CodecFactory>> codecs_;
};

}  // namespace FMOD
