// An event of a loaded bank: makes instances, tells its parameters and owns
// the reference count of its sample data. The handle is valid while the bank
// stays loaded; calls on a stale handle return FMOD_ERR_INVALID_HANDLE.
#pragma once

#include "platform/audiokit/result.h"
#include "platform/audiokit/studio_types.h"

namespace FMOD::Studio {

class EventInstance;

class EventDescription {
 public:
  EventDescription() = default;
  EventDescription(const EventDescription&) = delete;
  EventDescription& operator=(const EventDescription&) = delete;

  bool isValid() const;
  FMOD_RESULT getID(FMOD_GUID* id) const;
  // The path from the loaded path tables, cut to size - 1 characters with
  // FMOD_ERR_TRUNCATED when it does not fit; retrieved gets its length + 1.
  // FMOD_ERR_EVENT_NOTFOUND when no table knows the event.
  FMOD_RESULT getPath(char* path, int size, int* retrieved) const;
  FMOD_RESULT getLength(int* lengthMs) const;

  // A new stopped instance; it holds a use of the sample data until released.
  FMOD_RESULT createInstance(EventInstance** instance) const;
  FMOD_RESULT getInstanceCount(int* count) const;

  FMOD_RESULT getParameterDescriptionCount(int* count) const;
  FMOD_RESULT getParameterDescriptionByIndex(int index, FMOD_STUDIO_PARAMETER_DESCRIPTION* parameter) const;
  // Names compare with ASCII letter case ignored.
  FMOD_RESULT getParameterDescriptionByName(const char* name, FMOD_STUDIO_PARAMETER_DESCRIPTION* parameter) const;

  // Sample data load while anything uses them (the bank's loadSampleData,
  // this loadSampleData, a live instance); a new use starts loading, which
  // completes (LOADED or ERROR) at the next update.
  FMOD_RESULT loadSampleData() const;
  // FMOD_ERR_STUDIO_NOT_LOADED without an earlier loadSampleData.
  FMOD_RESULT unloadSampleData() const;
  FMOD_RESULT getSampleLoadingState(FMOD_STUDIO_LOADING_STATE* state) const;
};

}  // namespace FMOD::Studio
