// Where the kit gets the contents of a bank file: the seam between the kit's
// runtime and whatever reads banks. A BankSource turns a bank path into the
// items the runtime plays (events, buses, VCAs and the path table); the kit
// calls it when a load of that path is processed. Until a reader of the bank
// format is attached, RegisteredBanks (registered_banks.h) serves contents
// described in code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audiokit/core_types.h"
#include "platform/audiokit/result.h"
#include "platform/audiokit/studio_types.h"

namespace FMOD::Studio {

struct ParameterSpec {
  std::string name;
  FMOD_STUDIO_PARAMETER_ID id;
  float minimum = 0.0f;
  float maximum = 1.0f;
  float defaultValue = 0.0f;
  // Units per second at which the value follows a new target; 0 jumps at once.
  float seekSpeed = 0.0f;
};

struct TimelineMarkerSpec {
  std::string name;
  int positionMs = 0;
};

// From positionMs on (up to the next tempo marker or the timeline's end) the
// timeline beats every 60000 / tempo ms, `upper` beats to a bar. Each tempo
// marker begins a new bar; bars count from 1 over the whole timeline.
struct TempoMarkerSpec {
  int positionMs = 0;
  float tempo = 120.0f;
  int upper = 4;
  int lower = 4;
};

struct EventSpec {
  FMOD_GUID id;
  // Timeline length. A one-shot stops when it reaches the end; a looping
  // timeline starts over and never ends by itself.
  int lengthMs = 0;
  bool looping = false;
  // Playback halts here in the sustaining state until keyOff; -1 for none.
  int sustainPointMs = -1;
  // Time from a stop that allows fading out to the stopped state.
  int fadeOutMs = 0;
  std::vector<ParameterSpec> parameters;
  std::vector<TimelineMarkerSpec> markers;   // in timeline order
  std::vector<TempoMarkerSpec> tempoMarkers;  // in timeline order
  // The event's sample data cannot be loaded (its loading state ends in error).
  bool sampleDataFails = false;
  // The model image of the event's item. A later bank that lists the same
  // GUID leaves the loaded event in place when its image is equal, and
  // replaces it under the same handle when it differs.
  std::vector<uint8_t> image;
};

struct BusSpec {
  FMOD_GUID id;
  bool master = false;
};

struct VcaSpec {
  FMOD_GUID id;
};

// One entry of a bank's path table ("event:/music/Music", "bus:/SFX", ...).
struct PathEntry {
  std::string path;
  FMOD_GUID id;
};

struct BankContents {
  FMOD_GUID id;
  std::vector<EventSpec> events;
  std::vector<BusSpec> buses;  // every bus the bank lists, master included
  std::vector<VcaSpec> vcas;
  std::vector<PathEntry> paths;  // the bank's path table; empty for most banks
};

class BankReader;

class BankSource {
 public:
  virtual ~BankSource() = default;
  // A source that does the kit's whole loading itself (bank_reader.h); the
  // kit then drives it instead of reading inside its update.
  virtual BankReader* reader() { return nullptr; }
  // Fills contents from the bank at path (as given to loadBankFile) and
  // returns 0, or returns the read's result (FMOD_ERR_FILE_NOTFOUND for a
  // path it cannot open). May be called from inside the kit's update.
  virtual FMOD_RESULT readBank(const std::string& path, BankContents& contents) = 0;
};

}  // namespace FMOD::Studio
