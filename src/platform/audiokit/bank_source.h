// Where the kit gets the contents of a bank file: the seam between the kit's
// runtime and whatever reads banks. A BankSource turns a bank path into the
// items the runtime plays (events, buses, VCAs and the path table); the kit
// calls it when a load of that path is processed. Until a reader of the bank
// format is attached, RegisteredBanks (registered_banks.h) serves contents
// described in code.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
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

// How a multi-instrument picks the playlist entry each start plays.
enum class PlaylistOrder { sequential, shuffle, random };

// What the timeline places: a single instrument plays its one waveform, a
// multi-instrument one entry of its playlist each time the cursor enters it.
struct InstrumentSpec {
  int positionMs = 0;
  // 0: it lasts as long as its waveform plays.
  int lengthMs = 0;
  // Its waveform starts over at its end, for as long as the instrument lasts.
  bool looping = false;
  float volume = 1.0f;  // a linear gain
  float pitch = 1.0f;   // a factor of the playback rate
  PlaylistOrder order = PlaylistOrder::sequential;
  // With a parameter (an index into the event's parameters), it sounds only
  // while that parameter's value is the nearest whole number to this value.
  int parameter = -1;
  float parameterValue = 0.0f;
  // The waveforms, named by the GUIDs the bank's reader hands sounds for.
  std::vector<FMOD_GUID> waves;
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
  std::vector<InstrumentSpec> instruments;    // in timeline order
  // The bus the event plays into; a GUID no loaded bank lists plays into the
  // master bus.
  FMOD_GUID bus;
  // A 3-D event is heard from its position: full between the listener and
  // the minimum distance, fading to silence at the maximum distance.
  bool is3D = false;
  float minimumDistance = 1.0f;
  float maximumDistance = 20.0f;
  // The event's sample data cannot be loaded (its loading state ends in error).
  bool sampleDataFails = false;
  // The model image of the event's item. A later bank that lists the same
  // GUID leaves the loaded event in place when its image is equal, and
  // replaces it under the same handle when it differs.
  std::vector<uint8_t> image;
};

struct BusSpec {
  BusSpec(FMOD_GUID busId = {}, bool isMaster = false, FMOD_GUID routeId = {})
      : id(busId), master(isMaster), route(routeId) {}
  FMOD_GUID id;
  bool master = false;
  // The bus it sends its signal to; zero (or a bus no bank lists) for the master bus.
  FMOD_GUID route;
};

struct VcaSpec {
  VcaSpec(FMOD_GUID vcaId = {}, std::vector<FMOD_GUID> scaled = {}) : id(vcaId), buses(std::move(scaled)) {}
  FMOD_GUID id;
  std::vector<FMOD_GUID> buses;  // the buses whose volume it scales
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
}  // namespace FMOD::Studio

namespace FMOD {
class Sound;
}

namespace FMOD::Studio {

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
  // The sound of a waveform that events of its banks play, or null (the kit
  // then plays silence for it). The kit decodes it when an event that plays
  // it gets its first user; borrowed for that call.
  virtual FMOD::Sound* waveSound(const FMOD_GUID& wave) { (void)wave; return nullptr; }
};

}  // namespace FMOD::Studio
