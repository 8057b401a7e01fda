// A playing copy of an event. Handles are generation-checked: once the
// instance is released (or its bank unloaded) every copy of its handle is
// refused with FMOD_ERR_INVALID_HANDLE and changes nothing.
//
// Playback states: start() makes a stopped instance STARTING; the next update
// makes it PLAYING (once its sample data have loaded) and runs its timeline
// from 0. Started again, in any state, it starts afresh: its sounds play
// from their beginnings and the ones it had leave. A one-shot stops at its timeline's end; a timeline holds at its
// sustain point (SUSTAINING) until keyOff. stop(ALLOWFADEOUT) makes a started
// instance (STARTING included) STOPPING for the event's fade-out time, counted
// by later updates; stop(IMMEDIATE) stops it at once. getVolume and getPitch
// give the values as set (the final ones too); the mixer applies them.
//
// A handle is a pointer that is never read; like any pointer, a null one must
// not be called through (callers test for null). Handles of a released system
// are refused as stale ones.
#pragma once

#include "platform/audiokit/core_types.h"
#include "platform/audiokit/result.h"
#include "platform/audiokit/studio_types.h"

namespace FMOD::Studio {

class EventDescription;

class EventInstance {
 public:
  EventInstance() = default;
  EventInstance(const EventInstance&) = delete;
  EventInstance& operator=(const EventInstance&) = delete;

  bool isValid() const;
  // Borrowed; valid while the event's bank stays loaded.
  FMOD_RESULT getDescription(EventDescription** description) const;

  FMOD_RESULT start();
  FMOD_RESULT stop(FMOD_STUDIO_STOP_MODE mode);
  FMOD_RESULT getPlaybackState(FMOD_STUDIO_PLAYBACK_STATE* state) const;
  FMOD_RESULT getTimelinePosition(int* positionMs) const;
  // Leaves the sustain point (or passes the next one without holding).
  FMOD_RESULT keyOff();
  // Ends the instance now; its handle turns stale.
  FMOD_RESULT release();

  FMOD_RESULT setVolume(float volume);
  FMOD_RESULT getVolume(float* volume, float* finalVolume = nullptr) const;
  FMOD_RESULT setPitch(float pitch);
  FMOD_RESULT getPitch(float* pitch, float* finalPitch = nullptr) const;
  FMOD_RESULT setPaused(bool paused);
  FMOD_RESULT getPaused(bool* paused) const;
  FMOD_RESULT set3DAttributes(const FMOD_3D_ATTRIBUTES* attributes);
  FMOD_RESULT get3DAttributes(FMOD_3D_ATTRIBUTES* attributes) const;

  // Parameter values are clamped to the parameter's range. Without
  // ignoreSeekSpeed a parameter with a seek speed moves toward the new value
  // in later updates; value reads the target, finalValue the current value.
  // Names compare with ASCII letter case ignored; FMOD_ERR_EVENT_NOTFOUND for
  // a name or id the event lacks.
  FMOD_RESULT setParameterByName(const char* name, float value, bool ignoreSeekSpeed = false);
  FMOD_RESULT getParameterByName(const char* name, float* value, float* finalValue = nullptr) const;
  FMOD_RESULT setParameterByID(FMOD_STUDIO_PARAMETER_ID id, float value, bool ignoreSeekSpeed = false);
  FMOD_RESULT getParameterByID(FMOD_STUDIO_PARAMETER_ID id, float* value, float* finalValue = nullptr) const;

  // The callback hears the kinds in mask, inside update; null removes it.
  FMOD_RESULT setCallback(FMOD_STUDIO_EVENT_CALLBACK callback,
                          FMOD_STUDIO_EVENT_CALLBACK_TYPE mask = FMOD_STUDIO_EVENT_CALLBACK_ALL);
};

}  // namespace FMOD::Studio
