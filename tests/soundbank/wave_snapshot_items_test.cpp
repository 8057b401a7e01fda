// Waves, loose waves, snapshots and modulators at the versions where their
// records change.
#include "model_fixture.h"
#include "soundbank/snapshot_items.h"
#include "soundbank/wave_items.h"

#include <gtest/gtest.h>

#include <cmath>

namespace SoundBankTest {
namespace {

using namespace Vesk::SoundBank;
using BankBuilder::LooseWaveItem;
using BankBuilder::ModulatorItem;
using BankBuilder::SnapshotItem;
using BankBuilder::WaveItem;
using BankWriter::Bytes;

TEST(WaveItems, RecordsByVersion) {
  ListRead read = readItems("WAVS", 69, {WaveItem{BankWriter::guid(1), 2, 3, 1, {}}.chunk(69)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<Wave>().sndhIndex, 2u);
  EXPECT_EQ(read.item<Wave>().subSoundIndex, 3u);
  // A version-69 record has no loading mode, so the 1 given to the builder is not stored and the
  // wave gets 3.
  EXPECT_EQ(read.item<Wave>().loadingMode, 3u);
  EXPECT_EQ(read.item<Wave>().bank, read.bank.get());

  // The four bytes after the loading mode are unknown to the reader and are passed over.
  read = readItems("WAVS", 70, {WaveItem{BankWriter::guid(1), 2, 3, 2, Bytes().u32(77)}.chunk(70)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<Wave>().loadingMode, 2u);
  // A version-70 record of 8 bytes lacks its loading mode.
  EXPECT_EQ(readItems("WAVS", 70, {WaveItem{BankWriter::guid(1), 2, 3, 2, {}}.chunk(69)}).result,
            FMOD_ERR_FILE_ENDOFDATA);
  // A loading mode of 4 is out of range for waves and, below, for loose waves.
  EXPECT_EQ(readItems("WAVS", 70, {WaveItem{BankWriter::guid(1), 2, 3, 4, {}}.chunk(70)}).result, FMOD_ERR_FILE_BAD);

  EXPECT_EQ(readItems("LWVS", 98, {LooseWaveItem{BankWriter::guid(2), "a.ogg", 4, 0}.chunk(98)}).result,
            FMOD_ERR_FILE_BAD);
  read = readItems("LWVS", 98, {LooseWaveItem{BankWriter::guid(2), "a.ogg", 1, 9}.chunk(98)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<LooseWave>().fileName, "a.ogg");
  // The builder was given 9, but the value is stored only from 99 on; at 98 it stays 0.
  EXPECT_EQ(read.item<LooseWave>().value, 0u);
  read = readItems("LWVS", 99, {LooseWaveItem{BankWriter::guid(2), "a.ogg", 1, 9}.chunk(99)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<LooseWave>().value, 9u);
}

TEST(SnapshotItems, FloatModeAndEntries) {
  SnapshotItem s;
  s.guid = BankWriter::guid(0x5A);
  s.value = 25.0f;
  s.entries = {{4, BankWriter::guid(1), 1, 2}, {4, BankWriter::guid(2), 3, 4}};
  ListRead read = readItems("SNAS", 50, {s.chunk(50)});
  ASSERT_EQ(read.result, FMOD_OK);
  // At version 50 the 25 given above comes back as 100; from 51 the stored number is used.
  EXPECT_EQ(read.item<Snapshot>().value, 100.0f);
  EXPECT_EQ(read.item<Snapshot>().entries.size(), 2u);
  // The two entries share id 4. Both are kept, but they need only one property between them.
  EXPECT_EQ(read.item<Snapshot>().properties.size(), 1u);
  read = readItems("SNAS", 51, {s.chunk(51)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<Snapshot>().value, 25.0f);
  // 6 is the highest mode accepted.
  s.mode = 6;
  EXPECT_EQ(readItems("SNAS", 142, {s.chunk(142)}).result, FMOD_OK);
  s.mode = 7;
  EXPECT_EQ(readItems("SNAS", 142, {s.chunk(142)}).result, FMOD_ERR_FILE_BAD);
}

TEST(SnapshotItems, ScrambledEntryIdsMakeTheirPropertiesInOneMerge) {
  SnapshotItem s;
  // 7919 shares no factor with 2000, so each id from 0 to 1999 turns up exactly twice, in
  // scrambled order: 0, 1919, 1838 and so on.
  for (uint32_t i = 0; i < 4000; ++i) s.entries.push_back({(i * 7919u) % 2000u, BankWriter::guid(i), i, 0});
  s.props = {BankBuilder::Property::of(1999)};
  ListRead read = readItems("SNAS", 142, {s.chunk(142)});
  ASSERT_EQ(read.result, FMOD_OK);
  // The step count is limited so that placing the missing properties one at a time, with a search
  // or shift for each entry, would fail the test.
  EXPECT_LE(read.orderingSteps, orderingBudget(4000));
  const Snapshot& snapshot = read.item<Snapshot>();
  ASSERT_EQ(snapshot.entries.size(), 4000u);
  // Entries keep their file order; only the properties are sorted by id.
  EXPECT_EQ(snapshot.entries.back().firstValue, 3999u);
  ASSERT_EQ(snapshot.properties.size(), 2000u);
  uint32_t id = 0;
  for (const PropertyRecord& p : snapshot.properties) {
    EXPECT_EQ(p.id, id);
    // The property that came with the file reads -1, while those made for the entries hold 0.
    EXPECT_EQ(p.present, id == 1999 ? -1 : 0) << id;
    ++id;
  }
}

// The fields are raw bytes, so the caller must lay them out as the type and version expect.
ModulatorItem modulator(uint32_t type, Bytes fields) {
  ModulatorItem m;
  m.guid = BankWriter::guid(0x3D);
  m.secondGuid = BankWriter::guid(0x3E);
  m.header = 4;
  m.type = type;
  m.mode = 1;
  m.fields = std::move(fields);
  return m;
}

TEST(ModulatorItems, FormsAndTypeLayoutsByVersion) {
  // A version-84 type-1 modulator holds A and B; written back it holds C.
  ListRead read = readItems("MODS", 84, {modulator(1, Bytes().u32(5).u32(6)).chunk(84)});
  ASSERT_EQ(read.result, FMOD_OK);
  const auto& one = read.item<Type1Modulator>();
  EXPECT_EQ(one.a, 5u);
  EXPECT_EQ(one.b, 6u);
  // The builder's mode is 1, but the version-84 form carries neither mode nor properties, so both
  // stay at their defaults.
  EXPECT_EQ(one.mode, 0u);
  EXPECT_TRUE(one.properties.empty());
  ModulatorItem back = modulator(1, Bytes().u32(0));
  back.mode = 0;
  EXPECT_EQ(writtenItem(one), back.chunk(142).write().data);

  // Type 2 in an 82 file holds GUID E where later files hold F and G.
  read = readItems("MODS", 82, {modulator(2, Bytes().u32(1).u32(2).u32(3).u32(4).guid(BankWriter::guid(5))).chunk(82)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<Type2Modulator>().e, toGuid(BankWriter::guid(5)));
  EXPECT_EQ(read.item<Type2Modulator>().d, 4u);
  // At 125 there is no GUID: five numbers and a byte follow, and the fifth number is G.
  read = readItems("MODS", 125, {modulator(2, Bytes().u32(1).u32(2).u32(3).u32(4).u32(5).u8(1)).chunk(125)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<Type2Modulator>().h, 1u);
  EXPECT_EQ(read.item<Type2Modulator>().g, 5u);
  EXPECT_EQ(read.item<Type2Modulator>().i, 1);

  // From 85 the LIST form is required.
  EXPECT_EQ(readItems("MODS", 85, {modulator(3, Bytes()).chunk(84)}).result, FMOD_ERR_FILE_BAD);
  read = readItems("MODS", 85, {modulator(3, Bytes().u32(1).u32(2).u32(3).u32(4).u32(5).u32(6)).chunk(85)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<Type3Modulator>().mode, 1u);
}

TEST(ModulatorItems, Type0DerivesItsShapePairs) {
  Bytes fields = Bytes().u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).f32(9.0f).f32(0.005f).f32(1.0f).f32(-1.0f).u32(7);
  ListRead read = readItems("MODS", 142, {modulator(0, fields).chunk(142)});
  ASSERT_EQ(read.result, FMOD_OK);
  const auto& m = read.item<Type0Modulator>();
  // A k of 0 needs its own case, since 1 / (exp(0) - 1) would divide by zero; c is then 0.
  EXPECT_EQ(m.derived[0].k, 0.0f);
  EXPECT_EQ(m.derived[0].c, 0.0f);
  EXPECT_EQ(m.derived[1].k, 6.9521976f);
  // For k = 6.9521976, exp(k) is about 1045, so c is about 1 / 1044. The comparison is exact and
  // relies on the same single-precision arithmetic on both sides.
  EXPECT_EQ(m.derived[1].c, 1.0f / (std::exp(6.9521976f) - 1.0f));
  // This is the last number of the fields, not the k of a derived pair.
  EXPECT_EQ(m.k, 7u);
  // The pairs are not written.
  EXPECT_EQ(writtenItem(m), modulator(0, fields).chunk(142).write().data);
}

TEST(ModulatorItems, LongerHeaderRecordsAndUnknownTypes) {
  ModulatorItem longer = modulator(3, Bytes().u32(1).u32(2).u32(3).u32(4).u32(5).u32(6));
  // Four more bytes at the end of the header record must be skipped by its length; otherwise A
  // would not read as 1.
  longer.headerExtra = Bytes().u32(0xFFFF);
  ListRead read = readItems("MODS", 142, {longer.chunk(142)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<Type3Modulator>().a, 1u);

  ModulatorItem badMode = longer;
  badMode.mode = 3;
  EXPECT_EQ(readItems("MODS", 142, {badMode.chunk(142)}).result, FMOD_ERR_FILE_BAD);

  // A type of 4 makes no model: the item is skipped, the next one is kept.
  ModulatorItem unknown = modulator(4, Bytes().u32(1));
  unknown.guid = BankWriter::guid(0x3C);
  // The unknown item comes first, to show that reading goes on correctly after it.
  read = readItems("MODS", 142, {unknown.chunk(142), longer.chunk(142)});
  ASSERT_EQ(read.result, FMOD_OK);
  ASSERT_EQ(read.items.size(), 1u);
  EXPECT_EQ(read.items[0]->guid, toGuid(longer.guid));
}

}  // namespace
}  // namespace SoundBankTest
