/*
 * Carries out the calls on an event instance by reading or changing the record the runtime keeps
 * for it. The handle object holds no data: a method opens a Call with its name and inputs, finds
 * the record by the address of this, refuses a stale handle and passes its result back through the
 * Call. No time advances here; start, stop and keyOff only set the state, timeline and fade fields
 * that later updates work from. The parameter methods turn a name or id into an index and share
 * setParameter and getParameter, which use it in both the event's definition and the instance's
 * values.
 */
#include "platform/audiokit/studio/event_instance.h"

#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "platform/audiokit/studio/kit_call.h"
#include "platform/audiokit/studio/runtime.h"

namespace FMOD::Studio {

using Kit::Call;
using Kit::Runtime;

namespace {

bool finite(const FMOD_VECTOR& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The index of the named (or identified) parameter, or -1.
int parameterIndex(const EventSpec& definition, const char* name) {
  // The key is lowered once, outside the loop, and the first match wins. Both callers refuse a
  // null name before they get here.
  const std::string key = Kit::lowerAscii(name);
  for (size_t i = 0; i < definition.parameters.size(); ++i) {
    if (Kit::lowerAscii(definition.parameters[i].name) == key) return static_cast<int>(i);
  }
  return -1;
}

// Ids must match exactly. The -1 for no match is not tested by the callers; setParameter and
// getParameter turn it into FMOD_ERR_EVENT_NOTFOUND.
int parameterIndex(const EventSpec& definition, FMOD_STUDIO_PARAMETER_ID id) {
  for (size_t i = 0; i < definition.parameters.size(); ++i) {
    if (definition.parameters[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

// The lookup is dereferenced without a test, so the instance's description must still be live.
// That holds because an instance's handle turns stale when its bank is unloaded, and the callers
// find the instance first.
const EventSpec& specOf(const Kit::InstanceRecord& instance) {
  return *Runtime::find(instance.description)->definition;
}

FMOD_RESULT setParameter(Kit::InstanceRecord& instance, int index, float value, bool ignoreSeekSpeed) {
  // This test comes before the value's, so an unknown parameter with a NaN value reports the
  // missing parameter. It also keeps -1 from becoming a huge index in the casts below.
  if (index < 0) return FMOD_ERR_EVENT_NOTFOUND;
  // NaN has to be refused before the clamp: comparisons with it are false, so it would pass
  // through max and min unchanged and be stored.
  if (!std::isfinite(value)) return FMOD_ERR_INVALID_FLOAT;
  const ParameterSpec& definition = specOf(instance).parameters[static_cast<size_t>(index)];
  Kit::ParameterValue& parameter = instance.parameters[static_cast<size_t>(index)];
  // With a range of 0 to 10, a value of 12 is stored as 10 and the call still succeeds.
  parameter.target = std::min(std::max(value, definition.minimum), definition.maximum);
  // Without a seek speed nothing would move current later, so it jumps to the target at once.
  // Otherwise it stays where it is and updates close the gap.
  if (ignoreSeekSpeed || definition.seekSpeed <= 0.0f) parameter.current = parameter.target;
  return FMOD_OK;
}

FMOD_RESULT getParameter(const Kit::InstanceRecord& instance, int index, float* value, float* finalValue) {
  if (index < 0) return FMOD_ERR_EVENT_NOTFOUND;
  const Kit::ParameterValue& parameter = instance.parameters[static_cast<size_t>(index)];
  // Either pointer may be null when the caller wants one value only. The two differ while a seek
  // is under way.
  if (value) *value = parameter.target;
  if (finalValue) *finalValue = parameter.current;
  return FMOD_OK;
}

}  // namespace

bool EventInstance::isValid() const {
  Call call("EventInstance::isValid", this);
  const bool valid = Runtime::find(this) != nullptr;
  call(valid ? FMOD_OK : FMOD_ERR_INVALID_HANDLE);
  return valid;
}

FMOD_RESULT EventInstance::getDescription(EventDescription** description) const {
  Call call("EventInstance::getDescription", this);
  // The pointer is tested before the handle, unlike in the other getters, so that a call on a
  // stale handle still leaves the caller with null and not an old description.
  if (!description) return call(FMOD_ERR_INVALID_PARAM);
  *description = nullptr;
  const Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  *description = instance->description;
  return call(FMOD_OK);
}

FMOD_RESULT EventInstance::start() {
  Call call("EventInstance::start", this);
  Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  // Has to be read before the next line overwrites the state: starting a PLAYING or STOPPING
  // instance sets it, starting a STOPPED one clears it.
  instance->restarting = instance->state != FMOD_STUDIO_PLAYBACK_STOPPED;
  instance->state = FMOD_STUDIO_PLAYBACK_STARTING;
  ++instance->starts;
  instance->plays.clear();
  // A fresh timeline also drops the sustainPassed of an earlier keyOff, so a keyOff made before
  // start has no effect on the new run.
  instance->timeline = {};
  instance->fadeElapsedMs = 0.0;
  return call(FMOD_OK);
}

FMOD_RESULT EventInstance::stop(FMOD_STUDIO_STOP_MODE mode) {
  Call call("EventInstance::stop", this, mode);
  // The runtime itself is needed here, not just the record, because the STOPPED callback goes into
  // its queue.
  Runtime* runtime = Runtime::of(this);
  Kit::InstanceRecord* instance = runtime ? runtime->instances.find(this) : nullptr;
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  if (mode != FMOD_STUDIO_STOP_ALLOWFADEOUT && mode != FMOD_STUDIO_STOP_IMMEDIATE) {
    return call(FMOD_ERR_INVALID_PARAM);
  }
  const bool fadeOut = mode == FMOD_STUDIO_STOP_ALLOWFADEOUT;
  // The callback is queued and not called here, so user code does not run inside stop.
  auto stopNow = [&] {
    instance->state = FMOD_STUDIO_PLAYBACK_STOPPED;
    runtime->queueCallback(this, FMOD_STUDIO_EVENT_CALLBACK_STOPPED);
  };
  switch (instance->state) {
    case FMOD_STUDIO_PLAYBACK_STARTING:  // a start asked for goes through its fade-out too
    case FMOD_STUDIO_PLAYBACK_PLAYING:
    case FMOD_STUDIO_PLAYBACK_SUSTAINING:
      if (fadeOut) {
        instance->state = FMOD_STUDIO_PLAYBACK_STOPPING;
        // The fade counts from this call. No STOPPED callback is queued yet, since the instance is
        // still fading.
        instance->fadeElapsedMs = 0.0;
      } else {
        stopNow();
      }
      break;
    case FMOD_STUDIO_PLAYBACK_STOPPING:
      // A second stop with a fade-out leaves the running fade alone: 300 ms into it, the count
      // stays at 300. Only an immediate stop cuts it short.
      if (!fadeOut) stopNow();
      break;
    // Stopping a stopped instance succeeds and queues nothing, so one end is not reported twice.
    case FMOD_STUDIO_PLAYBACK_STOPPED:
      break;
  }
  return call(FMOD_OK);
}

FMOD_RESULT EventInstance::getPlaybackState(FMOD_STUDIO_PLAYBACK_STATE* state) const {
  Call call("EventInstance::getPlaybackState", this);
  const Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  if (!state) return call(FMOD_ERR_INVALID_PARAM);
  *state = instance->state;
  return call(FMOD_OK);
}

FMOD_RESULT EventInstance::getTimelinePosition(int* positionMs) const {
  Call call("EventInstance::getTimelinePosition", this);
  const Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  if (!positionMs) return call(FMOD_ERR_INVALID_PARAM);
  *positionMs = Vesk::truncateClamped<int>(instance->timeline.positionMs);
  return call(FMOD_OK);
}

FMOD_RESULT EventInstance::keyOff() {
  Call call("EventInstance::keyOff", this);
  Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  // Set in whatever state the instance is, so a key-off that comes before the sustain point lets
  // the timeline run past it without holding.
  instance->timeline.sustainPassed = true;
  // Only a held instance goes back to PLAYING; one that is stopping or stopped must not be revived
  // by a key-off.
  if (instance->state == FMOD_STUDIO_PLAYBACK_SUSTAINING) instance->state = FMOD_STUDIO_PLAYBACK_PLAYING;
  return call(FMOD_OK);
}

FMOD_RESULT EventInstance::release() {
  Call call("EventInstance::release", this);
  Runtime* runtime = Runtime::of(this);
  if (!runtime || !runtime->instances.find(this)) return call(FMOD_ERR_INVALID_HANDLE);
  // From here on this is a stale handle. The Call can still take the result, because it built its
  // text, label included, while the instance was live.
  runtime->destroyInstance(this);
  return call(FMOD_OK);
}

FMOD_RESULT EventInstance::setVolume(float volume) {
  Call call("EventInstance::setVolume", this, volume);
  Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  // Only NaN and infinity are refused; negative volumes and those above 1 are stored as given.
  if (!std::isfinite(volume)) return call(FMOD_ERR_INVALID_FLOAT);
  instance->volume = volume;
  return call(FMOD_OK);
}

FMOD_RESULT EventInstance::getVolume(float* volume, float* finalVolume) const {
  Call call("EventInstance::getVolume", this);
  const Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  if (volume) *volume = instance->volume;
  if (finalVolume) *finalVolume = instance->volume;
  return call(FMOD_OK);
}

FMOD_RESULT EventInstance::setPitch(float pitch) {
  Call call("EventInstance::setPitch", this, pitch);
  Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  // As with the volume, no range is applied: zero and negative pitches are stored too.
  if (!std::isfinite(pitch)) return call(FMOD_ERR_INVALID_FLOAT);
  instance->pitch = pitch;
  return call(FMOD_OK);
}

FMOD_RESULT EventInstance::getPitch(float* pitch, float* finalPitch) const {
  Call call("EventInstance::getPitch", this);
  const Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  if (pitch) *pitch = instance->pitch;
  if (finalPitch) *finalPitch = instance->pitch;
  return call(FMOD_OK);
}

FMOD_RESULT EventInstance::setPaused(bool paused) {
  Call call("EventInstance::setPaused", this, paused);
  Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  // Pausing is a flag beside the playback state, so a paused instance goes on reporting PLAYING or
  // whatever state it had.
  instance->paused = paused;
  return call(FMOD_OK);
}

FMOD_RESULT EventInstance::getPaused(bool* paused) const {
  Call call("EventInstance::getPaused", this);
  const Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  if (!paused) return call(FMOD_ERR_INVALID_PARAM);
  *paused = instance->paused;
  return call(FMOD_OK);
}

FMOD_RESULT EventInstance::set3DAttributes(const FMOD_3D_ATTRIBUTES* attributes) {
  Call call("EventInstance::set3DAttributes", this, attributes);
  Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  if (!attributes) return call(FMOD_ERR_INVALID_PARAM);
  // All four vectors are checked before the copy, so a refused call leaves the former attributes
  // whole. Length and angle of forward and up are not checked.
  if (!finite(attributes->position) || !finite(attributes->velocity) || !finite(attributes->forward) ||
      !finite(attributes->up)) {
    return call(FMOD_ERR_INVALID_FLOAT);
  }
  instance->attributes = *attributes;
  return call(FMOD_OK);
}

FMOD_RESULT EventInstance::get3DAttributes(FMOD_3D_ATTRIBUTES* attributes) const {
  Call call("EventInstance::get3DAttributes", this);
  const Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  if (!attributes) return call(FMOD_ERR_INVALID_PARAM);
  *attributes = instance->attributes;
  return call(FMOD_OK);
}

FMOD_RESULT EventInstance::setParameterByName(const char* name, float value, bool ignoreSeekSpeed) {
  Call call("EventInstance::setParameterByName", this, name, value, ignoreSeekSpeed);
  Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  if (!name) return call(FMOD_ERR_INVALID_PARAM);
  return call(setParameter(*instance, parameterIndex(specOf(*instance), name), value, ignoreSeekSpeed));
}

FMOD_RESULT EventInstance::getParameterByName(const char* name, float* value, float* finalValue) const {
  Call call("EventInstance::getParameterByName", this, name);
  const Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  if (!name) return call(FMOD_ERR_INVALID_PARAM);
  return call(getParameter(*instance, parameterIndex(specOf(*instance), name), value, finalValue));
}

FMOD_RESULT EventInstance::setParameterByID(FMOD_STUDIO_PARAMETER_ID id, float value, bool ignoreSeekSpeed) {
  Call call("EventInstance::setParameterByID", this, id, value, ignoreSeekSpeed);
  Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  return call(setParameter(*instance, parameterIndex(specOf(*instance), id), value, ignoreSeekSpeed));
}

FMOD_RESULT EventInstance::getParameterByID(FMOD_STUDIO_PARAMETER_ID id, float* value, float* finalValue) const {
  Call call("EventInstance::getParameterByID", this, id);
  const Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  return call(getParameter(*instance, parameterIndex(specOf(*instance), id), value, finalValue));
}

FMOD_RESULT EventInstance::setCallback(FMOD_STUDIO_EVENT_CALLBACK callback, FMOD_STUDIO_EVENT_CALLBACK_TYPE mask) {
  // The record shows the mask but not the callback's address.
  Call call("EventInstance::setCallback", this, mask);
  Kit::InstanceRecord* instance = Runtime::find(this);
  if (!instance) return call(FMOD_ERR_INVALID_HANDLE);
  instance->callback = callback;
  // Without a callback the mask becomes 0, so that no kind of event is wanted. Each call replaces
  // both callback and mask; an instance has one callback at a time.
  instance->callbackMask = callback ? mask : 0;
  return call(FMOD_OK);
}

}  // namespace FMOD::Studio
