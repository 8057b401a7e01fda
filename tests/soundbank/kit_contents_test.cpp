// What the kit plays of a read bank: the instruments an event's timeline
// places (wave and multi-instruments; other kinds stay silent), their
// placement, loop, volume, pitch and parameter, the event's bus and 3-D
// distances, bus routes and the buses a VCA scales.
#include "fixtures.h"
#include "model_fixture.h"
#include "soundbank/bank_loader.h"
#include "soundbank/kit_contents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace SoundBankTest {
namespace {

using BankBuilder::InstrumentItem;
using BankWriter::Bytes;
using BankWriter::guid;
using Vesk::SoundBank::BankLoader;
using Vesk::SoundBank::LoadSource;
using Vesk::SoundBank::LoadSourceKind;

// The event item stores its distances in integer fields, so the float's bits are copied, not its
// value: 5.0f becomes 0x40A00000, where a cast would give 5.
uint32_t bitsOf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// Splits the 16 guid bytes into the kit's struct at offsets 0, 4, 6 and 8, so ids in the described
// contents can be compared with the ones the test wrote.
FMOD_GUID kitId(const BankWriter::TestGuid& g) {
  FMOD_GUID id;
  std::memcpy(&id.Data1, g.data(), 4);
  std::memcpy(&id.Data2, g.data() + 4, 2);
  std::memcpy(&id.Data3, g.data() + 6, 2);
  std::memcpy(id.Data4, g.data() + 8, 8);
  return id;
}

// The body is the wave's guid alone, which is the layout from version 70 on, so chunks made from
// this item must be written at a later version such as the 142 used here.
InstrumentItem waveInstrument(const BankWriter::TestGuid& id, const BankWriter::TestGuid& wave) {
  InstrumentItem item;
  item.item = "WAIT";
  item.body = "WAIB";
  item.guid = id;
  item.fields = Bytes().guid(wave);
  return item;
}

// What the kit plays of the bank, read from memory.
FMOD_RESULT describe(const BankBuilder::Bank& bank, FMOD::Studio::BankContents& contents) {
  // The load source holds a bare pointer into this vector, so it has to stay alive while the bank
  // is read.
  const std::vector<uint8_t> bytes = bank.bytes();
  FMOD::System system;
  BankModel model;
  LoadSource source;
  source.kind = static_cast<uint32_t>(LoadSourceKind::Memory);
  source.memory = bytes.data();
  source.length = static_cast<int64_t>(bytes.size());
  model.setLoadSource(source);
  // A failed read returns here, so a caller sees the loader's error and contents stays untouched.
  if (FMOD_RESULT r = BankLoader::readBank(model, system); r != FMOD_OK) return r;
  Vesk::SoundBank::EventWaves waves;
  return Vesk::SoundBank::describeBank(model, contents, waves);
}

// Builds one bank with two events. One has a timeline placing a wave instrument, a
// multi-instrument and a scatterer, and plays into the group bus. The other has an empty timeline
// and names a bus the bank does not hold. The checks then follow each into the described contents.
TEST(KitContents, TimelinesPlaceWaveAndMultiInstrumentsAndEventsPlayIntoTheirBus) {
  const auto master = guid(0x10), group = guid(0x11), vca = guid(0x12), song = guid(0x20);
  const auto waveA = guid(0x30), waveB = guid(0x31), single = guid(0x40), other = guid(0x41);
  const auto multi = guid(0x50), scatterer = guid(0x60), timeline = guid(0x70);
  const auto spatial = guid(0x80), plain = guid(0x81), plainTimeline = guid(0x71);

  BankBuilder::Bank bank;
  BankBuilder::BusItem masterBus;
  masterBus.guid = master;
  bank.lists["MBSS"].push_back(masterBus.chunk("MBUS", "MBSB", 142));
  BankBuilder::BusItem groupBus;
  groupBus.guid = group;
  groupBus.routing.route = master;
  bank.lists["GBSS"].push_back(groupBus.chunk("GBUS", "GBSB", 142));
  BankBuilder::VcaItem vcaItem;
  vcaItem.guid = vca;
  vcaItem.vcaList = {group};
  bank.lists["VCAS"].push_back(vcaItem.chunk(142));
  BankBuilder::ParameterItem parameter;
  parameter.guid = song;
  parameter.name = "Song";
  parameter.maximum = 10;
  bank.lists["PRMS"].push_back(parameter.chunk(142));
  for (const auto& wave : {waveA, waveB}) {
    bank.lists["WAVS"].push_back(BankBuilder::WaveItem{wave, 0, wave == waveA ? 0u : 1u, 1, {}}.chunk(142));
  }

  // Loops at -6.02 dB, an octave up, while "Song" is 3.
  InstrumentItem looping = waveInstrument(single, waveA);
  looping.instrument.flags = 1;
  // The volume is in decibels and the pitch in semitones: 10^(-6.0206 / 20) is 0.5 and 2^(12 / 12)
  // is 2, the values checked below.
  looping.instrument.floatC = -6.0206f;
  looping.instrument.floatD = 12.0f;
  // Ties the instrument to the parameter by guid. The event must list that parameter too, as it
  // does in firstList, and the description then gives its index, 0.
  looping.instrument.guidA = song;
  looping.instrument.floatA = 3.0f;
  bank.lists["WAIS"].push_back(looping.chunk(142));
  bank.lists["WAIS"].push_back(waveInstrument(other, waveB).chunk(142));
  InstrumentItem playlist;
  playlist.item = "MUIT";
  playlist.body = "MUIB";
  playlist.guid = multi;
  // The entries name instruments, not waves. The last guid belongs to no instrument in the bank,
  // and the order of 1 is described as shuffle.
  playlist.playlist = BankBuilder::PlaylistItem{0, 1, {{other, 0}, {single, 0}, {guid(0x99), 0}}, 0};
  bank.lists["MUIS"].push_back(playlist.chunk(142));
  InstrumentItem scatter;
  scatter.item = "SPIT";
  scatter.body = "SPIB";
  scatter.guid = scatterer;
  scatter.fields = BankBuilder::ScatterFields{}.bytes(142);
  scatter.playlist = BankBuilder::PlaylistItem{0, 0, {{other, 0}}, 0};
  bank.lists["SPIS"].push_back(scatter.chunk(142));

  BankBuilder::TimelineItem placed;
  placed.guid = timeline;
  // Each reference is an instrument's guid, then its start and its length in milliseconds.
  placed.firstRefs = {Bytes().guid(single).u32(100).u32(400), Bytes().guid(multi).u32(500).u32(0),
                      Bytes().guid(scatterer).u32(0).u32(0)};
  bank.lists["TLNS"].push_back(placed.chunk(142));
  BankBuilder::TimelineItem empty;
  empty.guid = plainTimeline;
  bank.lists["TLNS"].push_back(empty.chunk(142));

  BankBuilder::EventItem event;
  event.guid = spatial;
  event.guid2 = timeline;
  event.guid3 = group;
  event.guid5 = master;
  event.valueD = 1;
  event.valueH = bitsOf(5.0f);
  event.valueI = bitsOf(50.0f);
  event.firstList = {song};
  bank.lists["EVTS"].push_back(event.chunk(142));
  // The same item is reused for the second event, so what is not overwritten carries over, such as
  // guid5 and the distance values. Setting valueD to 0 is what makes this event not 3-D.
  event.guid = plain;
  event.guid2 = plainTimeline;
  event.guid3 = guid(0xAA);  // no bus: the event plays into the master bus
  event.valueD = 0;
  event.firstList = {};
  bank.lists["EVTS"].push_back(event.chunk(142));

  FMOD::Studio::BankContents contents;
  ASSERT_EQ(describe(bank, contents), FMOD_OK);
  ASSERT_EQ(contents.events.size(), 2u);

  // Picks the events by id, so the test does not depend on the order in which they are described.
  const FMOD::Studio::EventSpec& heard = contents.events[0].id == kitId(spatial) ? contents.events[0] : contents.events[1];
  const FMOD::Studio::EventSpec& silent = &heard == &contents.events[0] ? contents.events[1] : contents.events[0];
  ASSERT_EQ(heard.instruments.size(), 2u);  // the scatterer is not mixed
  const FMOD::Studio::InstrumentSpec& first = heard.instruments[0];
  EXPECT_EQ(first.positionMs, 100);
  EXPECT_EQ(first.lengthMs, 400);
  EXPECT_TRUE(first.looping);
  EXPECT_NEAR(first.volume, 0.5f, 1e-4f);
  EXPECT_NEAR(first.pitch, 2.0f, 1e-5f);
  EXPECT_EQ(first.parameter, 0);
  EXPECT_EQ(first.parameterValue, 3.0f);
  EXPECT_EQ(first.waves, std::vector<FMOD_GUID>{kitId(waveA)});
  const FMOD::Studio::InstrumentSpec& second = heard.instruments[1];
  EXPECT_EQ(second.positionMs, 500);
  EXPECT_EQ(second.lengthMs, 0);
  EXPECT_FALSE(second.looping);
  // The playlist names the looping instrument, yet the multi-instrument takes none of its loop,
  // volume, pitch or parameter; only its wave is used. A parameter of -1 means none.
  EXPECT_EQ(second.volume, 1.0f);
  EXPECT_EQ(second.pitch, 1.0f);
  EXPECT_EQ(second.parameter, -1);
  EXPECT_EQ(second.order, FMOD::Studio::PlaylistOrder::shuffle);
  // Each entry is resolved through its instrument to a wave, in playlist order: other gives waveB,
  // then single gives waveA.
  EXPECT_EQ(second.waves, (std::vector<FMOD_GUID>{kitId(waveB), kitId(waveA)}));  // the unknown entry dropped
  EXPECT_EQ(heard.bus, kitId(group));
  EXPECT_TRUE(heard.is3D);
  EXPECT_EQ(heard.minimumDistance, 5.0f);
  EXPECT_EQ(heard.maximumDistance, 50.0f);

  EXPECT_TRUE(silent.instruments.empty());
  EXPECT_EQ(silent.bus, kitId(master));
  EXPECT_FALSE(silent.is3D);

  bool routed = false;
  for (const FMOD::Studio::BusSpec& bus : contents.buses) {
    // If the group bus were not described at all, routed would stay false and the check below
    // would fail.
    if (bus.id == kitId(group)) routed = bus.route == kitId(master);
  }
  EXPECT_TRUE(routed);
  ASSERT_EQ(contents.vcas.size(), 1u);
  EXPECT_EQ(contents.vcas[0].buses, std::vector<FMOD_GUID>{kitId(group)});
}

// An instrument's pitch in semitones is held to two octaves either way: one of
// +2000 semitones would be a rate of 2^166, whose start in its sample is not
// a number.
TEST(KitContents, AnInstrumentsPitchIsHeldToTwoOctavesEitherWay) {
  struct Case {
    float semitones;
    float pitch;
  };
  // 2000 is held to 24, giving 2^(24 / 12) = 4, and -2000 to -24, giving 0.25. 24 itself sits on
  // the limit, -12 passes through as 0.5, and a NaN plays at the normal rate of 1.
  const Case cases[] = {{2000.0f, 4.0f}, {-2000.0f, 0.25f}, {24.0f, 4.0f}, {-12.0f, 0.5f}, {std::nanf(""), 1.0f}};
  const auto master = guid(0x10), wave = guid(0x30), timeline = guid(0x70), event = guid(0x80);
  BankBuilder::Bank bank;
  BankBuilder::BusItem masterBus;
  masterBus.guid = master;
  bank.lists["MBSS"].push_back(masterBus.chunk("MBUS", "MBSB", 142));
  bank.lists["WAVS"].push_back(BankBuilder::WaveItem{wave, 0, 0, 1, {}}.chunk(142));
  BankBuilder::TimelineItem placed;
  placed.guid = timeline;
  for (size_t i = 0; i < std::size(cases); ++i) {
    InstrumentItem instrument = waveInstrument(guid(0x40 + static_cast<uint8_t>(i)), wave);
    instrument.instrument.floatD = cases[i].semitones;
    bank.lists["WAIS"].push_back(instrument.chunk(142));
    // The case's index is written as the start time, so each described instrument carries the
    // number of its case. Guids run from 0x40 to 0x44, clear of the other ids in the bank.
    placed.firstRefs.push_back(Bytes().guid(guid(0x40 + static_cast<uint8_t>(i))).u32(static_cast<uint32_t>(i)).u32(0));
  }
  bank.lists["TLNS"].push_back(placed.chunk(142));
  BankBuilder::EventItem item;
  item.guid = event;
  item.guid2 = timeline;
  item.guid3 = master;
  item.guid5 = master;
  bank.lists["EVTS"].push_back(item.chunk(142));

  FMOD::Studio::BankContents contents;
  ASSERT_EQ(describe(bank, contents), FMOD_OK);
  ASSERT_EQ(contents.events.size(), 1u);
  const std::vector<FMOD::Studio::InstrumentSpec>& instruments = contents.events[0].instruments;
  // The count must match before the loop, or a dropped instrument would leave its case unchecked.
  ASSERT_EQ(instruments.size(), std::size(cases));
  for (const FMOD::Studio::InstrumentSpec& instrument : instruments) {
    // Reads the index back from the position, so the check holds in whatever order the instruments
    // come.
    const Case& c = cases[static_cast<size_t>(instrument.positionMs)];
    EXPECT_NEAR(instrument.pitch, c.pitch, 1e-6f) << c.semitones << " semitones";
  }
}

}  // namespace
}  // namespace SoundBankTest
