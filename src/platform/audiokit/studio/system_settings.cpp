// The core system's settings: output format, 3-D settings, listeners, the
// mixer's suspension, the file usage, and the kit's memory statistics. Sound creation is in
// system.cpp.
#include "platform/audiokit/system.h"

#include <algorithm>
#include <climits>

#include "platform/audiokit/studio/kit_call.h"
#include "platform/audiokit/studio/runtime.h"

namespace FMOD {

using Studio::Kit::Call;

// The format can change only while the Runtime that owns this core system is uninitialised; a core
// system with no owner skips that check. All three values are checked before the first is stored,
// so a refused call leaves the earlier format whole.
FMOD_RESULT System::setSoftwareFormat(int sampleRate, FMOD_SPEAKERMODE speakerMode, int numRawSpeakers) {
  Call call("System::setSoftwareFormat", sampleRate, speakerMode, numRawSpeakers);
  const Studio::Kit::Runtime* owner = Studio::Kit::Runtime::of(this);
  if (owner && owner->initialized) return call(FMOD_ERR_INITIALIZED);
  if (sampleRate < 8000 || sampleRate > 192000 || speakerMode < FMOD_SPEAKERMODE_DEFAULT ||
      speakerMode > FMOD_SPEAKERMODE_7POINT1 || numRawSpeakers < 0 || numRawSpeakers > 32) {
    return call(FMOD_ERR_INVALID_PARAM);
  }
  sampleRate_ = sampleRate;
  speakerMode_ = speakerMode;
  numRawSpeakers_ = numRawSpeakers;
  return call(FMOD_OK);
}

FMOD_RESULT System::getSoftwareFormat(int* sampleRate, FMOD_SPEAKERMODE* speakerMode, int* numRawSpeakers) const {
  Call call("System::getSoftwareFormat");
  if (sampleRate) *sampleRate = sampleRate_;
  if (speakerMode) *speakerMode = speakerMode_;
  if (numRawSpeakers) *numRawSpeakers = numRawSpeakers_;
  return call(FMOD_OK);
}

FMOD_RESULT System::getFileUsage(long long* sampleBytesRead, long long* streamBytesRead,
                                 long long* otherBytesRead) const {
  Call call("System::getFileUsage");
  // The array's order must match the index order of bytesRead: sample, stream, then other bytes.
  // Each counter is loaded on its own, so the three may come from slightly different moments, and
  // a null pointer skips its counter.
  long long* out[] = {sampleBytesRead, streamBytesRead, otherBytesRead};
  for (size_t i = 0; i < 3; ++i) {
    if (out[i]) *out[i] = fileUsage_->bytesRead[i].load();
  }
  return call(FMOD_OK);
}

FMOD_RESULT System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) {
  Call call("System::set3DSettings", dopplerScale, distanceFactor, rolloffScale);
  // The comparisons are negated so that NaN is refused too: NaN >= 0 is false, and its negation
  // true. distanceFactor must be above zero, while the two scales may be 0.
  if (!(dopplerScale >= 0.0f) || !(distanceFactor > 0.0f) || !(rolloffScale >= 0.0f)) {
    return call(FMOD_ERR_INVALID_PARAM);
  }
  dopplerScale_ = dopplerScale;
  distanceFactor_ = distanceFactor;
  rolloffScale_ = rolloffScale;
  return call(FMOD_OK);
}

FMOD_RESULT System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const {
  Call call("System::get3DSettings");
  if (dopplerScale) *dopplerScale = dopplerScale_;
  if (distanceFactor) *distanceFactor = distanceFactor_;
  if (rolloffScale) *rolloffScale = rolloffScale_;
  return call(FMOD_OK);
}

FMOD_RESULT System::set3DNumListeners(int numListeners) {
  Call call("System::set3DNumListeners", numListeners);
  if (numListeners < 1 || numListeners > maxListeners) return call(FMOD_ERR_INVALID_PARAM);
  numListeners_ = numListeners;
  return call(FMOD_OK);
}

FMOD_RESULT System::get3DNumListeners(int* numListeners) const {
  Call call("System::get3DNumListeners");
  if (!numListeners) return call(FMOD_ERR_INVALID_PARAM);
  *numListeners = numListeners_;
  return call(FMOD_OK);
}

FMOD_RESULT System::mixerSuspend() {
  Call call("System::mixerSuspend");
  // A plain flag, not a count: two suspends are undone by one mixerResume.
  mixerSuspended_ = true;
  return call(FMOD_OK);
}

FMOD_RESULT System::mixerResume() {
  Call call("System::mixerResume");
  mixerSuspended_ = false;
  return call(FMOD_OK);
}

FMOD_RESULT Memory_GetStats(int* currentAllocated, int* maxAllocated, bool blocking) {
  Call call("Memory_GetStats", blocking);
  // Summed in 64 bits, since several runtimes together can pass what an int holds; the clamps
  // below then report INT_MAX, so 3 GiB in use reads as 2147483647 and not as a negative number.
  int64_t current = 0;
  for (const Studio::Kit::Runtime* runtime : Studio::Kit::Runtime::all()) current += runtime->bytesInUse();
  // The recorded peak may trail the sum just taken, so the larger is used and the maximum reported
  // is at least the current figure.
  const int64_t highest = std::max(current, Studio::Kit::Runtime::highestBytesInUse());
  if (currentAllocated) *currentAllocated = static_cast<int>(std::min<int64_t>(current, INT_MAX));
  if (maxAllocated) *maxAllocated = static_cast<int>(std::min<int64_t>(highest, INT_MAX));
  return call(FMOD_OK);
}

}  // namespace FMOD
