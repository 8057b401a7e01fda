/*
 * Turns a loaded BankModel into the specs the Studio kit plays from: events with their parameters,
 * markers and instruments, then buses, VCAs and string-table paths. describeBank drives it,
 * calling describeEvent per event, which resolves GUIDs against the bank and skips parameters and
 * waves that are not found. Alongside the specs it records which wave items each event can reach,
 * keyed by event id. applyInstrumentLoadingModes is separate: it changes the model itself, so it
 * has to run before anything relies on the waves' loading modes.
 */
#include "soundbank/kit_contents.h"

#include "soundbank/model_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <set>

namespace Vesk::SoundBank {

namespace {

// Reinterprets the bits rather than converting the number: 0x3F800000 gives 1.0f. memcpy does this
// without breaking the aliasing rules.
float floatOf(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// An instrument's pitch reaches two octaves either way, as the kit's pitch
// controls do.
constexpr float kPitchRangeSemitones = 24.0f;

// Caps at INT32_MAX, so a large unsigned value such as 0xFFFFFFFF becomes 2147483647 and not a
// negative time.
int msOf(uint32_t value) { return static_cast<int>(std::min<uint32_t>(value, INT32_MAX)); }

// The waves an instrument plays, following playlists (each instrument once).
void collectWaves(const BankModel& bank, const Guid& instrument, std::set<const ModelItem*>& seen,
                  std::vector<const ModelItem*>& out) {
  if (const WaveInstrument* w = findItem(bank.waveInstruments, instrument)) {
    // seen holds instruments, not waves: two different instruments that name the same wave add it
    // to out twice.
    if (!seen.insert(w).second) return;
    if (const Wave* wave = findItem(bank.waves, w->waveGuid)) out.push_back(wave);
    else if (const LooseWave* loose = findItem(bank.looseWaves, w->waveGuid)) out.push_back(loose);
    return;
  }
  const Playlist* playlist = nullptr;
  const ModelItem* owner = nullptr;
  if (const MultiInstrument* m = findItem(bank.multiInstruments, instrument)) {
    playlist = &m->playlist;
    owner = m;
  } else if (const ScattererInstrument* s = findItem(bank.scattererInstruments, instrument)) {
    playlist = &s->playlist;
    owner = s;
  }
  // The owner is marked before its entries are followed, so playlists that refer to each other in
  // a circle end the recursion instead of looping forever.
  if (!playlist || !seen.insert(owner).second) return;
  for (const PlaylistEntry& entry : playlist->entries) collectWaves(bank, entry.guid, seen, out);
}

// The wave a wave instrument plays, or null.
const ModelItem* waveOf(const BankModel& bank, const WaveInstrument& instrument) {
  if (const Wave* wave = findItem(bank.waves, instrument.waveGuid)) return wave;
  return findItem(bank.looseWaves, instrument.waveGuid);
}

void describeSound(const BankModel& bank, const Event& event, const Instrument& instrument,
                   FMOD::Studio::InstrumentSpec& out) {
  // index counts only ids that resolve to a parameter, the same rule describeEvent uses to fill
  // its parameter list, so it is a valid position there. With a list of A, an unknown id and B, B
  // gets index 1. Both loops must keep skipping alike.
  int index = 0;
  for (const Guid& id : event.firstList) {
    if (!findItem(bank.parameters, id)) continue;
    if (id == instrument.instrument.guidA) {
      out.parameter = index;
      out.parameterValue = instrument.instrument.floatA;
    }
    ++index;
  }
  out.looping = (instrument.instrument.flags & 1u) != 0;
  const float decibels = instrument.instrument.floatC;
  const float semitones = instrument.instrument.floatD;
  // Decibels to linear gain: 0 gives 1.0 and -20 gives 0.1. An infinite or NaN value falls back to
  // 1.0.
  out.volume = std::isfinite(decibels) ? std::pow(10.0f, decibels / 20.0f) : 1.0f;
  // Semitones to a rate factor, where 12 gives 2.0. The clamp to 24 either way keeps the factor
  // between 0.25 and 4.
  out.pitch = std::isfinite(semitones) ? std::exp2(std::clamp(semitones, -kPitchRangeSemitones, kPitchRangeSemitones) / 12.0f)
                                        : 1.0f;
}

// The instrument a timeline places, when it is one the kit mixes.
bool describeInstrument(const BankModel& bank, const Event& event, const GuidRef& placed,
                        FMOD::Studio::InstrumentSpec& out) {
  // Filled in before the instrument is known to be usable, so the caller must discard out when
  // this returns false.
  out.positionMs = msOf(placed.firstValue);
  out.lengthMs = msOf(placed.secondValue);
  if (const WaveInstrument* single = findItem(bank.waveInstruments, placed.guid)) {
    const ModelItem* wave = waveOf(bank, *single);
    if (!wave) return false;
    describeSound(bank, event, *single, out);
    out.waves.push_back(kitGuid(wave->guid));
    return true;
  }
  const MultiInstrument* multi = findItem(bank.multiInstruments, placed.guid);
  // Other kinds, scatterers included, get no spec.
  if (!multi) return false;
  describeSound(bank, event, *multi, out);
  // Limited to 2 before the cast, so that a model not built by readPlaylist cannot yield a value
  // outside the known orders.
  out.order = static_cast<FMOD::Studio::PlaylistOrder>(std::min<uint32_t>(multi->playlist.order, 2));
  for (const PlaylistEntry& entry : multi->playlist.entries) {
    // Only direct wave instruments count here; a playlist nested in the playlist is skipped,
    // whereas collectWaves follows it.
    const WaveInstrument* single = findItem(bank.waveInstruments, entry.guid);
    const ModelItem* wave = single ? waveOf(bank, *single) : nullptr;
    if (wave) out.waves.push_back(kitGuid(wave->guid));
  }
  // Relies on out.waves having been empty on entry.
  return !out.waves.empty();
}

FMOD::Studio::EventSpec describeEvent(const BankModel& bank, const Event& event, std::vector<const ModelItem*>& waves) {
  FMOD::Studio::EventSpec definition;
  definition.id = kitGuid(event.guid);
  definition.lengthMs = msOf(event.valueA);
  definition.looping = (event.valueB & 1u) != 0;
  definition.fadeOutMs = msOf(event.valueE);
  // The sustain point is stored plus one so that 0 can mean none: 0 gives -1, 1 gives 0 ms and 501
  // gives 500 ms.
  definition.sustainPointMs = event.valueF == 0 ? -1 : msOf(event.valueF - 1);
  for (const Guid& id : event.firstList) {
    const Parameter* p = findItem(bank.parameters, id);
    if (!p) continue;
    FMOD::Studio::ParameterSpec parameter;
    parameter.name = p->name;
    // The id is the GUID's first 8 bytes as two 32-bit numbers, with data2 in the low half of the
    // second: data2 0x1234 and data3 0xABCD give 0xABCD1234.
    parameter.id = {p->guid.data1, static_cast<uint32_t>(p->guid.data2) | (static_cast<uint32_t>(p->guid.data3) << 16)};
    parameter.minimum = p->minimum;
    parameter.maximum = p->maximum;
    parameter.defaultValue = p->defaultValue;
    parameter.seekSpeed = p->valueX;
    definition.parameters.push_back(std::move(parameter));
  }
  // An event whose timeline is not found keeps its parameters and settings but gets no markers,
  // instruments or waves.
  if (const Timeline* timeline = findItem(bank.timelines, event.guid2)) {
    for (const NamedTimelineEntry& entry : timeline->namedEntries) definition.markers.push_back({entry.name, msOf(entry.value)});
    for (const QuadTimelineEntry& entry : timeline->quadEntries) {
      // The second of the four values holds the bits of a float; the others are plain integers.
      definition.tempoMarkers.push_back({msOf(entry.values[0]), floatOf(entry.values[1]), msOf(entry.values[2]),
                                   msOf(entry.values[3])});
    }
    // One set serves the whole event: an instrument placed twice adds its waves once, yet still
    // gets a spec for each placement.
    std::set<const ModelItem*> seen;
    for (const GuidRef& placed : timeline->firstRefs) {
      // Done whether or not the placement gets a spec, so the waves of a scatterer are listed too.
      collectWaves(bank, placed.guid, seen, waves);
      FMOD::Studio::InstrumentSpec instrument;
      if (describeInstrument(bank, event, placed, instrument)) definition.instruments.push_back(std::move(instrument));
    }
  }
  // guid3 is used only when it names a bus in this bank; guid5 is the fallback and is passed on
  // unchecked.
  definition.bus = kitGuid(bank.findBus(event.guid3) ? event.guid3 : event.guid5);
  definition.is3D = (event.valueD & 1u) != 0;
  // Zero bits mean no distance was given, and the spec's own default stays.
  if (event.valueH != 0) definition.minimumDistance = floatOf(event.valueH);
  if (event.valueI != 0) definition.maximumDistance = floatOf(event.valueI);
  return definition;
}

}  // namespace

FMOD_GUID kitGuid(const Guid& guid) {
  FMOD_GUID out;
  out.Data1 = guid.data1;
  out.Data2 = guid.data2;
  out.Data3 = guid.data3;
  std::memcpy(out.Data4, guid.data4, 8);
  return out;
}

// Appends to contents and waves, so both are left partly filled when a step fails.
FMOD_RESULT describeBank(const BankModel& bank, FMOD::Studio::BankContents& contents, EventWaves& waves) {
  try {
    contents.id = kitGuid(bank.bankGuid);
    for (const auto& event : bank.events) {
      std::vector<const ModelItem*> played;
      contents.events.push_back(describeEvent(bank, *event, played));
      if (FMOD_RESULT r = buildModelImage(*event, contents.events.back().image); r != FMOD_OK) return r;
      // Keyed by the id just stored in the spec. An event that reaches no waves still gets an
      // entry, with an empty list.
      waves[contents.events.back().id] = std::move(played);
    }
    for (const ModelArray<Bus>* array : {&bank.inputBuses, &bank.groupBuses, &bank.returnBuses, &bank.masterBuses,
                                         &bank.ports}) {
      for (const auto& bus : *array) {
        // The five arrays share one element type, so a master bus is recognised by the address of
        // the array it came from.
        contents.buses.push_back({kitGuid(bus->guid), array == &bank.masterBuses, kitGuid(bus->routing.route)});
      }
    }
    for (const auto& vca : bank.vcas) {
      FMOD::Studio::VcaSpec scaled{kitGuid(vca->guid), {}};
      for (const Guid& bus : vca->vcaList) scaled.buses.push_back(kitGuid(bus));
      contents.vcas.push_back(std::move(scaled));
    }
    // A bank without a string table adds no paths, which is not an error.
    if (bank.strings) {
      std::vector<std::pair<std::string, Guid>> paths;
      if (FMOD_RESULT r = bank.strings->allPaths(paths); r != FMOD_OK) return r;
      for (auto& [path, id] : paths) contents.paths.push_back({std::move(path), kitGuid(id)});
    }
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  return FMOD_OK;
}

// Up to version 69 the loading mode belonged to the instrument; this copies it to the wave. Newer
// banks are left untouched.
void applyInstrumentLoadingModes(BankModel& bank) {
  if (bank.formatVersion > 69) return;
  for (const auto& instrument : bank.waveInstruments) {
    // The model is the caller's to change; findItem only hands out const.
    Wave* wave = const_cast<Wave*>(findItem(bank.waves, instrument->waveGuid));
    // Only a wave still at kDefaultLoading is changed, so the first instrument with a definite
    // mode wins: modes 3, 2 and 0 on one wave leave it at 2.
    if (wave && wave->loadingMode == kDefaultLoading) wave->loadingMode = instrument->loadingMode;
  }
}

}  // namespace Vesk::SoundBank
