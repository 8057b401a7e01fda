/*
 * Gives buses and VCAs their ID, path and volume operations. Both kinds of handle resolve to the
 * same MixerRecord, so the work sits once in templates and the public methods only wrap them. The
 * templates return plain results; the wrapper hands each one to its Call object, which keeps that
 * step out of the shared code.
 */
#include "platform/audiokit/studio/bus.h"

#include <cmath>

#include "platform/audiokit/studio/kit_call.h"
#include "platform/audiokit/studio/runtime.h"

namespace FMOD::Studio {

using Kit::Call;
using Kit::Runtime;

namespace {

// Goes from handle to record to ID, then asks the runtime for the path of that ID. A live handle
// whose ID has no known path gives FMOD_ERR_EVENT_NOTFOUND, which is different from a stale
// handle.
template <typename Handle>
FMOD_RESULT getMixerPath(const Handle* handle, char* path, int size, int* retrieved) {
  Runtime* runtime = Runtime::of(handle);
  const Kit::MixerRecord* mixer = runtime ? Runtime::find(handle) : nullptr;
  if (!mixer) return FMOD_ERR_INVALID_HANDLE;
  const std::string* known = runtime->pathOfId(mixer->id);
  if (!known) return FMOD_ERR_EVENT_NOTFOUND;
  return Kit::copyPath(*known, path, size, retrieved);
}

template <typename Handle>
FMOD_RESULT setMixerVolume(Handle* handle, float volume) {
  Kit::MixerRecord* mixer = Runtime::find(handle);
  if (!mixer) return FMOD_ERR_INVALID_HANDLE;
  // Only NaN and the infinities are refused. There is no clamping, so -1 or 4 is stored as given
  // and read back unchanged.
  if (!std::isfinite(volume)) return FMOD_ERR_INVALID_FLOAT;
  mixer->volume = volume;
  return FMOD_OK;
}

template <typename Handle>
FMOD_RESULT getMixerVolume(const Handle* handle, float* volume, float* finalVolume) {
  const Kit::MixerRecord* mixer = Runtime::find(handle);
  if (!mixer) return FMOD_ERR_INVALID_HANDLE;
  // Either output may be null when the caller doesn't want it. Both get the one stored volume:
  // after setting 0.5, each reads 0.5.
  if (volume) *volume = mixer->volume;
  if (finalVolume) *finalVolume = mixer->volume;
  return FMOD_OK;
}

// The handle is checked before the pointer, so a stale handle with a null id reports the handle.
template <typename Handle>
FMOD_RESULT getMixerID(const Handle* handle, FMOD_GUID* id) {
  const Kit::MixerRecord* mixer = Runtime::find(handle);
  if (!mixer) return FMOD_ERR_INVALID_HANDLE;
  if (!id) return FMOD_ERR_INVALID_PARAM;
  *id = mixer->id;
  return FMOD_OK;
}

}  // namespace

bool Bus::isValid() const {
  Call call("Bus::isValid", this);
  const bool valid = Runtime::find(this) != nullptr;
  call(valid ? FMOD_OK : FMOD_ERR_INVALID_HANDLE);
  return valid;
}

FMOD_RESULT Bus::getID(FMOD_GUID* id) const {
  Call call("Bus::getID", this);
  return call(getMixerID(this, id));
}

FMOD_RESULT Bus::getPath(char* path, int size, int* retrieved) const {
  Call call("Bus::getPath", this, size);
  return call(getMixerPath(this, path, size, retrieved));
}

FMOD_RESULT Bus::setVolume(float volume) {
  Call call("Bus::setVolume", this, volume);
  return call(setMixerVolume(this, volume));
}

FMOD_RESULT Bus::getVolume(float* volume, float* finalVolume) const {
  Call call("Bus::getVolume", this);
  return call(getMixerVolume(this, volume, finalVolume));
}

bool VCA::isValid() const {
  Call call("VCA::isValid", this);
  const bool valid = Runtime::find(this) != nullptr;
  call(valid ? FMOD_OK : FMOD_ERR_INVALID_HANDLE);
  return valid;
}

FMOD_RESULT VCA::getID(FMOD_GUID* id) const {
  Call call("VCA::getID", this);
  return call(getMixerID(this, id));
}

FMOD_RESULT VCA::getPath(char* path, int size, int* retrieved) const {
  Call call("VCA::getPath", this, size);
  return call(getMixerPath(this, path, size, retrieved));
}

FMOD_RESULT VCA::setVolume(float volume) {
  Call call("VCA::setVolume", this, volume);
  return call(setMixerVolume(this, volume));
}

FMOD_RESULT VCA::getVolume(float* volume, float* finalVolume) const {
  Call call("VCA::getVolume", this);
  return call(getMixerVolume(this, volume, finalVolume));
}

}  // namespace FMOD::Studio
