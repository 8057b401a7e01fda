// The kit's core system: registered codecs and createSound, and the settings
// a Studio system's core has: output format, 3-D settings, listener count and
// the mixer's suspension. A Studio system owns one (reached with
// FMOD::Studio::System::getCoreSystem), which lives as long as that one; a
// system made on its own serves sound creation. No sound is mixed or sent to
// a device; a suspended mixer holds the Studio timelines still. The format is
// fixed once the owning Studio system is initialised.
#pragma once

#include "platform/audiokit/codec.h"
#include "platform/audiokit/core_types.h"
#include "platform/audiokit/result.h"
#include "platform/audiokit/sound.h"

#include <memory>
#include <vector>

namespace FMOD {

namespace Studio::Kit {
class Runtime;
}

class System {
 public:
  static constexpr int maxListeners = 8;

  System() = default;
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // Codecs are tried in registration order when no sound type is suggested.
  // Returns the factory, borrowed; it lives as long as the system.
  CodecFactory& registerCodec(std::unique_ptr<CodecFactory> factory);
  // The first registered factory of the type, or null. Borrowed; lives as
  // long as the system.
  CodecFactory* findCodec(FMOD_SOUND_TYPE type) const;

  // Opens name (a path; with FMOD_OPENMEMORY or FMOD_OPENMEMORY_POINT a
  // memory block; with exinfo's file callbacks a name for them) and reads it
  // with a codec. The sound is owned by the caller until Sound::release.
  FMOD_RESULT createSound(const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);

  // FMOD_ERR_INITIALIZED once the owning Studio system is initialised.
  FMOD_RESULT setSoftwareFormat(int sampleRate, FMOD_SPEAKERMODE speakerMode, int numRawSpeakers);
  FMOD_RESULT getSoftwareFormat(int* sampleRate, FMOD_SPEAKERMODE* speakerMode, int* numRawSpeakers) const;
  FMOD_RESULT set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
  FMOD_RESULT get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const;
  // 1 to maxListeners listeners.
  FMOD_RESULT set3DNumListeners(int numListeners);
  FMOD_RESULT get3DNumListeners(int* numListeners) const;
  FMOD_RESULT mixerSuspend();
  FMOD_RESULT mixerResume();

 private:
  friend class Studio::Kit::Runtime;

  std::vector<std::unique_ptr<CodecFactory>> codecs_;

  int sampleRate_ = 48000;
  FMOD_SPEAKERMODE speakerMode_ = FMOD_SPEAKERMODE_STEREO;
  int numRawSpeakers_ = 0;
  float dopplerScale_ = 1.0f;
  float distanceFactor_ = 1.0f;
  float rolloffScale_ = 1.0f;
  int numListeners_ = 1;
  bool mixerSuspended_ = false;
};

// Bytes the kit's records take now and at most so far, over every system.
FMOD_RESULT Memory_GetStats(int* currentAllocated, int* maxAllocated, bool blocking = true);

}  // namespace FMOD
