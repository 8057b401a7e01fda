// The kit's Studio system: the owner of everything the kit runs. Banks are
// loaded from paths through the system's bank source (bank_source.h); events,
// buses and VCAs are found by path (through the path tables of the loaded
// banks, ASCII letter case ignored) or by GUID string ("{8-4-4-4-12}").
//
// update() advances the kit: it completes non-blocking bank
// loads and sample-data loads, moves instances through their playback states,
// runs their timelines by the time the system's clock has advanced (at most
// one second per update; none while the core mixer is suspended), hands the
// mixer the voices of the playing events (mixer.h) and delivers every queued
// callback on the calling thread. Call the kit from one thread.
#pragma once

#include <functional>

#include "platform/audiokit/core_types.h"
#include "platform/audiokit/result.h"
#include "platform/audiokit/studio_types.h"

namespace FMOD {
class MixOutput;
class System;
}

namespace FMOD::Studio {

class Bank;
class BankSource;
class Bus;
class EventDescription;
class VCA;

namespace Kit {
class Runtime;
}

class System {
 public:
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // Makes a system; FMOD_ERR_HEADER_MISMATCH when headerVersion is not
  // FMOD_VERSION. The system lives until release().
  static FMOD_RESULT create(System** system, unsigned int headerVersion = FMOD_VERSION);

  // maxChannels 1 to 4095. Once only (FMOD_ERR_INITIALIZED after); every other
  // call but the core settings answers FMOD_ERR_STUDIO_UNINITIALIZED before.
  FMOD_RESULT initialize(int maxChannels, FMOD_STUDIO_INITFLAGS studioFlags, FMOD_INITFLAGS flags,
                         void* extraDriverData);
  // Before initialize only (FMOD_ERR_INITIALIZED after); FMOD_ERR_INVALID_PARAM
  // for a null record or one whose cbsize is not its size.
  FMOD_RESULT setAdvancedSettings(const FMOD_STUDIO_ADVANCEDSETTINGS* settings);
  // Destroys the system and everything it made; every handle turns stale.
  FMOD_RESULT release();
  FMOD_RESULT update();

  // Borrowed; lives as long as this system.
  FMOD_RESULT getCoreSystem(FMOD::System** coreSystem) const;

  // Handles stay valid while the bank that holds the item stays loaded.
  FMOD_RESULT getEvent(const char* pathOrId, EventDescription** event) const;
  FMOD_RESULT getBus(const char* pathOrId, Bus** bus) const;
  FMOD_RESULT getVCA(const char* pathOrId, VCA** vca) const;

  // Blocking (flags without NONBLOCKING): reads the bank now and returns the
  // read's result (no handle on failure). NONBLOCKING: queues the read for the
  // next update and returns 0; the outcome shows in the bank's loading state.
  // A bank whose GUID is loaded already (its path loaded again, or another
  // file of it) is refused by the merge with FMOD_ERR_EVENT_ALREADY_LOADED:
  // the blocking call returns it, a non-blocking load's state shows it.
  FMOD_RESULT loadBankFile(const char* filename, FMOD_STUDIO_LOAD_BANK_FLAGS flags, Bank** bank);

  FMOD_RESULT setListenerAttributes(int listener, const FMOD_3D_ATTRIBUTES* attributes,
                                    const FMOD_VECTOR* attenuationPosition = nullptr);
  FMOD_RESULT getListenerAttributes(int listener, FMOD_3D_ATTRIBUTES* attributes,
                                    FMOD_VECTOR* attenuationPosition = nullptr) const;

  // Where bank loads read their contents. Borrowed: the source must outlive
  // the system or be replaced first. Without one every load fails with
  // FMOD_ERR_FILE_NOTFOUND.
  FMOD_RESULT setBankSource(BankSource* source);
  // The clock that update() advances timelines by, in seconds (only
  // differences count, from this call on). Without one, time stands still.
  FMOD_RESULT setClock(std::function<double()> secondsNow);
  // Where the kit's mixer sends the events' sound (borrowed: it must outlive
  // the system); FMOD_ERR_INITIALIZED once the system is initialised.
  // Without one nothing is mixed.
  FMOD_RESULT setMixOutput(FMOD::MixOutput* output);

 private:
  friend class Kit::Runtime;
  explicit System(Kit::Runtime& runtime) : runtime_(runtime) {}
  Kit::Runtime& runtime_;
};

// Reads a GUID string "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (hex digits of
// either case); FMOD_ERR_INVALID_PARAM for anything else.
FMOD_RESULT parseID(const char* idString, FMOD_GUID* id);

}  // namespace FMOD::Studio
