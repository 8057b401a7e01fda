// A loaded (or loading) bank: its loading state, its sample data and the
// events, buses and VCAs it lists. Valid until unload(); calls on a stale
// handle return FMOD_ERR_INVALID_HANDLE.
#pragma once

#include "platform/audiokit/result.h"
#include "platform/audiokit/studio_types.h"

namespace FMOD::Studio {

class Bus;
class EventDescription;
class VCA;

class Bank {
 public:
  Bank() = default;
  Bank(const Bank&) = delete;
  Bank& operator=(const Bank&) = delete;

  bool isValid() const;
  // FMOD_ERR_STUDIO_NOT_LOADED while the bank has not loaded.
  FMOD_RESULT getID(FMOD_GUID* id) const;
  // LOADING until a queued read is processed, then LOADED; ERROR with the
  // read's result returned when the read failed.
  FMOD_RESULT getLoadingState(FMOD_STUDIO_LOADING_STATE* state) const;
  // Unloads the bank: its events' instances end and every handle it gave
  // turns stale.
  FMOD_RESULT unload();

  // Loads the sample data of every event of the bank (once the bank has
  // loaded, when asked before that).
  FMOD_RESULT loadSampleData();
  // FMOD_ERR_STUDIO_NOT_LOADED without an earlier loadSampleData.
  FMOD_RESULT unloadSampleData();
  // UNLOADED when not asked for; else ERROR, LOADING or LOADED over the events.
  FMOD_RESULT getSampleLoadingState(FMOD_STUDIO_LOADING_STATE* state) const;

  // The lists copy up to capacity handles (borrowed; valid while the bank
  // stays loaded) and set count to the number copied.
  FMOD_RESULT getEventCount(int* count) const;
  FMOD_RESULT getEventList(EventDescription** array, int capacity, int* count) const;
  FMOD_RESULT getBusCount(int* count) const;
  FMOD_RESULT getBusList(Bus** array, int capacity, int* count) const;
  FMOD_RESULT getVCACount(int* count) const;
  FMOD_RESULT getVCAList(VCA** array, int capacity, int* count) const;
};

}  // namespace FMOD::Studio
