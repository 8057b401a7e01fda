/*
 * Turns plain descriptions of buses, events and sounds into the bytes of bank files. The same
 * descriptions go to the writer of each bank and to the writer of the path table, which must see
 * one list so that paths and GUIDs agree. GUIDs are not kept in a lookup: a reference is
 * recomputed from a name, so both ends of a link have to spell it alike. Within a bank, an event
 * gathers its parameters, markers and instruments first and is serialized last, while the samples
 * collect in one block that the waveforms address by index.
 */
#include "demo_banks.h"

#include "platform/audiokit/studio/registered_banks.h"
#include "platform/audiokit/studio/studio_system.h"

#include <algorithm>
#include <cstring>

namespace DemoBanks {

namespace {

using BankBuilder::Bank;
using BankWriter::Bytes;
using BankWriter::TestGuid;

// Copies field by field from memory, so the integers land in the machine's own byte order; on a
// little-endian machine that is the stored order TestGuid asks for.
TestGuid testGuid(const FMOD_GUID& id) {
  TestGuid g{};
  std::memcpy(g.data(), &id.Data1, 4);
  std::memcpy(g.data() + 4, &id.Data2, 2);
  std::memcpy(g.data() + 6, &id.Data3, 2);
  std::memcpy(g.data() + 8, id.Data4, 8);
  return g;
}

TestGuid guidOf(const std::string& name) { return testGuid(FMOD::Studio::makeGuid(name)); }

// Used for the event itself and for its entry in the path table, so an event with a fixed id
// resolves to that id from its path too.
TestGuid eventGuid(const DemoEvent& event) {
  if (event.id.empty()) return guidOf(event.path);
  FMOD_GUID id;
  FMOD::Studio::parseID(event.id.c_str(), &id);
  return testGuid(id);
}

// Some integer fields carry a float's bit pattern: 120.0f becomes 0x42F00000, not 120.
uint32_t bitsOf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// A fading triangle tone of 0.2 s at 22050 Hz, its pitch from the sample's
// index. Integer arithmetic only, so the bytes are the same on every machine.
BankWriter::FsbSample tone(size_t index, const std::string& name) {
  BankWriter::FsbSample s;
  s.rateIndex = 5;  // 22050 Hz
  s.sampleCount = 4410;
  // Index 0 gives a period of 64 samples (about 345 Hz), index 5 one of 24 (about 919 Hz), and
  // index 6 starts over at 64. The period stays even, so the triangle peaks exactly at its middle.
  const int32_t period = 64 - 8 * static_cast<int32_t>(index % 6);
  for (uint32_t i = 0; i < s.sampleCount; ++i) {
    const int32_t phase = static_cast<int32_t>(i % static_cast<uint32_t>(period));
    const int32_t triangle = 4 * std::min(phase, period - phase) - period;  // -period to +period
    // Falls from 8000 at the first sample to 1 at the last. The largest product, 8000 * 4410 =
    // 35280000, fits in 32 bits.
    const int32_t level = 8000 * static_cast<int32_t>(s.sampleCount - i) / static_cast<int32_t>(s.sampleCount);
    // Dividing by the period brings the peak to level at any pitch, so the value stays within 8000
    // either way and fits 16 bits.
    s.data.u16(static_cast<uint16_t>(static_cast<int16_t>(triangle * level / period)));
  }
  s.name = name;
  return s;
}

const char* kMasterBus = "bus:/";

}  // namespace

std::vector<DemoBank> demoBankDescriptions() {
  using DemoSounds::Sound;
  auto event = [](const char* path, uint32_t lengthMs, bool looping) {
    DemoEvent e;
    e.path = path;
    e.lengthMs = lengthMs;
    e.looping = looping;
    return e;
  };
  // A silent event: with no sounds and playsSample off, writeDemoBank places no instrument, and
  // only markers or tempo entries remain on its timeline.
  auto marker = [&](const char* path, const char* id) {
    DemoEvent e = event(path, 10000, true);
    e.id = id;
    e.playsSample = false;
    return e;
  };
  // The sound starts at 0, and its zero length lets the sample play out. The empty parameter name
  // makes it sound unconditionally.
  auto sounding = [&](const char* path, uint32_t lengthMs, bool looping, Sound sound, const char* bus) {
    DemoEvent e = event(path, lengthMs, looping);
    e.sounds = {{sound, 0, 0, looping, "", 0.0f}};
    e.bus = bus;
    return e;
  };
  DemoEvent music = event("event:/music/Music", 600000, true);
  music.parameters = {{"Song", 47.0f}, {"Intensity", 1.0f}};
  music.bus = "bus:/music/Score";
  // The cue "theCloud_Title" is Song 43; the title theme streams, as a
  // game's music does.
  music.sounds = {{Sound::titleTheme, 0, 0, true, "Song", 43.0f, true}};
  DemoEvent beat = marker("event:/music/cues/beat", "{be3c6546-af38-4cda-b4b5-961c0763c2bf}");
  beat.tempoMarkers = {{0, bitsOf(120.0f), 4, 4}};
  DemoEvent cloud = marker("event:/music/cues/cloud", "{d4f30194-3059-46f0-b69f-95722624ceee}");
  cloud.markers = {{"The Cloud_fullchordchange", 1000}};
  DemoEvent carpenter = marker("event:/music/cues/carpenter", "{4d295fd4-3d43-4423-86cc-be0ed44382a0}");
  carpenter.markers = {{"The devil3", 500}};
  DemoEvent victory = marker("event:/music/cues/victory", "{b6661a22-7a05-470b-afcc-67f2a4a1f7a0}");
  victory.markers = {{"triangleVictory_end", 2000}};
  DemoEvent chime = sounding("event:/meadow/chime", 1500, false, Sound::chime, "bus:/SFX");
  // The 3D fields must be set before master.events is filled below, since the list takes a copy of
  // chime.
  chime.is3D = true;
  chime.minimumDistance = 200.0f;
  chime.maximumDistance = 2000.0f;

  DemoBank master;
  master.file = "MasterBank.bank";
  master.name = "bank:/MasterBank";
  // "bus:/music" is listed for the sake of "bus:/music/Score": a nested bus is routed to its
  // parent only if the parent is in this list.
  master.groupBuses = {"bus:/SFX", "bus:/Ambience", "bus:/music", "bus:/music/Score"};
  master.events = {sounding("event:/UI/playButtonNormal", 200, false, Sound::playButton, "bus:/SFX"),
                   sounding("event:/UI/tap", 200, false, Sound::tap, "bus:/SFX"),
                   sounding("event:/forest/birds", 2000, false, Sound::birds, "bus:/Ambience"),
                   sounding("event:/forest/hum", 1000, true, Sound::hum, "bus:/Ambience"),
                   sounding("event:/forest/rubble", 1000, true, Sound::rubble, "bus:/SFX"),
                   chime,
                   sounding("event:/meadow/gate", 700, false, Sound::gate, "bus:/SFX")};
  DemoBank musicBank;
  musicBank.file = "Music.bank";
  musicBank.name = "bank:/Music";
  musicBank.events = {music, beat, cloud, carpenter, victory};
  return {master, musicBank};
}

// Writes the buses first, then each event with its timeline, and adds the sample block at the end,
// when the indices the waveforms use are settled.
Bytes writeDemoBank(const DemoBank& demo) {
  Bank bank;
  bank.guid = guidOf(demo.name);
  bank.flags = 0x2;  // keep sample names
  BankBuilder::BusItem master;
  master.guid = guidOf(kMasterBus);
  bank.lists["MBSS"].push_back(master.chunk("MBUS", "MBSB", 142));
  for (const std::string& path : demo.groupBuses) {
    BankBuilder::BusItem bus;
    bus.guid = guidOf(path);
    // A bus sends to the group bus its path lies under, else to the master.
    const std::string parent = path.substr(0, path.rfind('/'));
    // "bus:/music/Score" gives the parent "bus:/music", which is listed. "bus:/SFX" gives "bus:",
    // which is not, so it goes to the master.
    const bool nested = std::find(demo.groupBuses.begin(), demo.groupBuses.end(), parent) != demo.groupBuses.end();
    bus.routing.route = nested ? guidOf(parent) : master.guid;
    bank.lists["GBSS"].push_back(bus.chunk("GBUS", "GBSB", 142));
  }

  BankWriter::Fsb5 samples;
  samples.mode = 2;
  std::memcpy(samples.hash.data(), bank.guid.data(), 16);
  // A wave instrument playing the next sample of the block, placed on the timeline.
  auto place = [&](const DemoEvent& demoEvent, BankBuilder::TimelineItem& timeline, BankWriter::FsbSample sample,
                   const DemoSound& sound, const std::string& key) {
    BankBuilder::InstrumentItem instrument;
    instrument.item = "WAIT";
    instrument.body = "WAIB";
    // The key tells the instruments of one event apart: it is empty for the first and "#1" for the
    // second. Without it their GUIDs, and those of their waves, would coincide.
    instrument.guid = guidOf(demoEvent.path + "#instrument" + key);
    const TestGuid wave = guidOf(demoEvent.path + "#wave" + key);
    instrument.fields = Bytes().guid(wave);
    instrument.instrument.flags = sound.looping ? 1 : 0;
    if (!sound.parameter.empty()) {
      // Must be built exactly as the parameter's own GUID is further down, from the event path,
      // "#" and the parameter name; the music event's condition refers to
      // "event:/music/Music#Song".
      instrument.instrument.guidA = guidOf(demoEvent.path + "#" + sound.parameter);
      instrument.instrument.floatA = sound.value;
    }
    bank.lists["WAIS"].push_back(instrument.chunk(142));
    // Taken before the sample is appended, so it is the position the sample is about to get.
    const uint32_t index = static_cast<uint32_t>(samples.samples.size());
    bank.lists["WAVS"].push_back(BankBuilder::WaveItem{wave, 0, index, sound.streams ? 2u : 1u, {}}.chunk(142));
    samples.samples.push_back(std::move(sample));
    timeline.firstRefs.push_back(Bytes().guid(instrument.guid).u32(sound.positionMs).u32(sound.lengthMs));
  };
  for (const DemoEvent& demoEvent : demo.events) {
    BankBuilder::EventItem event;
    event.guid = eventGuid(demoEvent);
    event.guid2 = guidOf(demoEvent.path + "#timeline");
    // An event without a bus gets a GUID made from its own path here; guid5 holds the master bus
    // in either case.
    event.guid3 = demoEvent.bus.empty() ? guidOf(demoEvent.path + "#input") : guidOf(demoEvent.bus);
    event.guid5 = master.guid;
    event.valueA = demoEvent.lengthMs;
    event.valueB = demoEvent.looping ? 1 : 0;
    if (demoEvent.is3D) {
      event.valueD = 1;
      event.valueH = bitsOf(demoEvent.minimumDistance);
      event.valueI = bitsOf(demoEvent.maximumDistance);
    }
    BankBuilder::TimelineItem timeline;
    timeline.guid = event.guid2;
    for (const auto& [name, maximum] : demoEvent.parameters) {
      BankBuilder::ParameterItem parameter;
      parameter.guid = guidOf(demoEvent.path + "#" + name);
      parameter.name = name;
      parameter.maximum = maximum;
      parameter.flags = 0x8;  // discrete
      // The event refers to the parameter by GUID, while the parameter's own chunk goes to the
      // bank's shared list.
      event.firstList.push_back(parameter.guid);
      bank.lists["PRMS"].push_back(parameter.chunk(142));
    }
    for (const auto& [name, position] : demoEvent.markers) {
      timeline.named.push_back({guidOf(demoEvent.path + "#" + name), position, name, 0});
    }
    for (const auto& tempo : demoEvent.tempoMarkers) timeline.quads.push_back({guidOf(demoEvent.path + "#tempo"), tempo});
    // The last path part names the sample: "event:/UI/tap" gives "tap".
    const std::string name = demoEvent.path.substr(demoEvent.path.rfind('/') + 1);
    if (demoEvent.playsSample && demoEvent.sounds.empty()) {
      DemoSound whole;
      whole.lengthMs = demoEvent.lengthMs;
      // The number of samples so far is this tone's index, so successive tones differ in pitch.
      // The argument is evaluated before place appends the sample.
      place(demoEvent, timeline, tone(samples.samples.size(), name), whole, "");
    }
    for (size_t i = 0; i < demoEvent.sounds.size(); ++i) {
      const DemoSound& sound = demoEvent.sounds[i];
      const std::string key = i == 0 ? "" : "#" + std::to_string(i);
      place(demoEvent, timeline, DemoSounds::synthesize(sound.sound, name + key), sound, key);
    }
    // Serialized only now, because the parameter loop and place have been adding to event and
    // timeline; anything added later would not be in the chunk.
    bank.lists["EVTS"].push_back(event.chunk(142));
    bank.lists["TLNS"].push_back(timeline.chunk(142));
  }
  // A supplied block replaces the generated one whole, but the waveforms keep the indices given
  // above, so its samples must come in the order in which place was called. A bank of silent
  // events gets no block.
  if (demo.samples) bank.sampleBanks.push_back(*demo.samples);
  else if (!samples.samples.empty()) bank.sampleBanks.push_back(samples.write());
  return bank.write();
}

Bytes writeStringsBank(const std::vector<DemoBank>& banks) {
  // The master bus and the strings bank itself appear in no description's lists, so they are
  // entered by hand.
  std::vector<std::pair<std::string, TestGuid>> paths = {{kMasterBus, guidOf(kMasterBus)},
                                                         {"bank:/MasterBank.strings", guidOf("bank:/MasterBank.strings")}};
  for (const DemoBank& bank : banks) {
    paths.emplace_back(bank.name, guidOf(bank.name));
    for (const std::string& bus : bank.groupBuses) paths.emplace_back(bus, guidOf(bus));
    for (const DemoEvent& event : bank.events) paths.emplace_back(event.path, eventGuid(event));
  }
  Bank strings;
  strings.guid = guidOf("bank:/MasterBank.strings");
  strings.stdt = BankWriter::StringTableParts::build(paths).write(1);
  return strings.write();
}

// Describes the banks once and derives the path table and the bank files from that one list. The
// path table comes first in the result.
std::vector<std::pair<std::string, Bytes>> demoBanks() {
  const std::vector<DemoBank> banks = demoBankDescriptions();
  std::vector<std::pair<std::string, Bytes>> files = {{"MasterBank.strings.bank", writeStringsBank(banks)}};
  for (const DemoBank& bank : banks) files.emplace_back(bank.file, writeDemoBank(bank));
  return files;
}

}  // namespace DemoBanks
