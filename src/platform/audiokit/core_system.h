// The kit's core system: output format, 3-D settings, listener count and the
// mixer's suspension. It belongs to the Studio system that made it (reached
// with FMOD::Studio::System::getCoreSystem) and lives as long as that one.
// No sound is mixed or sent to a device; a suspended mixer holds the Studio
// timelines still.
#pragma once

#include "platform/audiokit/core_types.h"
#include "platform/audiokit/result.h"

namespace FMOD {

namespace Studio::Kit {
class Runtime;
}

class System {
 public:
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // Before the Studio system's initialize only; FMOD_ERR_INITIALIZED after.
  FMOD_RESULT setSoftwareFormat(int sampleRate, FMOD_SPEAKERMODE speakerMode, int numRawSpeakers);
  FMOD_RESULT getSoftwareFormat(int* sampleRate, FMOD_SPEAKERMODE* speakerMode, int* numRawSpeakers) const;
  FMOD_RESULT set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
  FMOD_RESULT get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const;
  // 1 to 8 listeners.
  FMOD_RESULT set3DNumListeners(int numListeners);
  FMOD_RESULT get3DNumListeners(int* numListeners) const;
  FMOD_RESULT mixerSuspend();
  FMOD_RESULT mixerResume();

 private:
  friend class Studio::Kit::Runtime;
  explicit System(Studio::Kit::Runtime& runtime) : runtime_(runtime) {}
  Studio::Kit::Runtime& runtime_;
};

// Bytes the kit's records take now and at most so far, over every system.
FMOD_RESULT Memory_GetStats(int* currentAllocated, int* maxAllocated, bool blocking = true);

}  // namespace FMOD
