// Instruments: the common "INST" chunk, playlists and the kind-specific
// bodies at the versions where they change.
#include "model_fixture.h"
#include "soundbank/instrument_items.h"

#include <gtest/gtest.h>

namespace SoundBankTest {
namespace {

using namespace Vesk::SoundBank;
using BankBuilder::InstrumentItem;
using BankBuilder::PlaylistItem;
using BankBuilder::ScatterFields;
using BankWriter::Bytes;

// Builds an instrument item whose common fields hold distinct values, 5 to 8, so a field read from
// the wrong place or left at its default shows up as a wrong number. The caller's fields become
// the kind-specific body, and the playlist stays unset for the caller to add.
InstrumentItem item(const char* id, const char* body, Bytes fields = {}) {
  InstrumentItem i;
  i.item = id;
  i.body = body;
  i.guid = BankWriter::guid(0x1A5);
  i.fields = std::move(fields);
  i.instrument.flags = 1;
  i.instrument.valueE = 5;
  i.instrument.valueF = 6;
  i.instrument.valueG = 7;
  i.instrument.valueH = 8;
  i.instrument.condition = BankBuilder::program(Bytes().u32(0));
  return i;
}

// Writes and reads one effect instrument at versions on both sides of a layout change. A zero in a
// row means that version's chunk does not carry the field, so the reader leaves it at 0 although
// the item sets it.
TEST(InstrumentItems, InstrumentChunkByVersion) {
  struct Case {
    uint32_t version;
    uint32_t e, f, g, h;
    size_t condition;
  };
  // valueE arrives at 53 and valueG at 72. valueF is there by 71 and valueH by 80. The condition's
  // 4 bytes, one u32, appear at 130 but not at 129.
  for (const Case& c : {Case{52, 0, 0, 0, 0, 0}, Case{53, 5, 0, 0, 0, 0}, Case{71, 5, 6, 0, 0, 0},
                        Case{72, 5, 6, 7, 0, 0}, Case{80, 5, 6, 7, 8, 0}, Case{129, 5, 6, 7, 8, 0},
                        Case{130, 5, 6, 7, 8, 4}}) {
    SCOPED_TRACE(c.version);
    // Writer and reader get the same version, since the layout depends on it.
    ListRead read = readItems("EFIS", c.version, {item("EFIT", "EFIB", Bytes().guid(BankWriter::guid(2))).chunk(c.version)});
    ASSERT_EQ(read.result, FMOD_OK);
    const InstrumentFields& f = read.item<EffectInstrument>().instrument;
    EXPECT_EQ(f.flags, 1u);
    EXPECT_EQ(f.valueE, c.e);
    EXPECT_EQ(f.valueF, c.f);
    EXPECT_EQ(f.valueG, c.g);
    EXPECT_EQ(f.valueH, c.h);
    EXPECT_EQ(f.condition.bytes.size(), c.condition);
  }
  InstrumentItem badKind = item("EFIT", "EFIB", Bytes().guid(BankWriter::guid(2)));
  // A kind of 3 must fail the whole read rather than be carried into the model.
  badKind.instrument.kind = 3;
  EXPECT_EQ(readItems("EFIS", 142, {badKind.chunk(142)}).result, FMOD_ERR_FILE_BAD);
}

TEST(InstrumentItems, PlaylistModesAndTheLegacyShuffleByte) {
  InstrumentItem multi = item("MUIT", "MUIB");
  // The same item reads back as mode 3 at 102 and as its stored mode 1 at 104, so the shuffle byte
  // changes the mode only in the older layout.
  multi.playlist = PlaylistItem{1, 0, {{BankWriter::guid(3), 1}}, 1};
  ListRead read = readItems("MUIS", 102, {multi.chunk(102)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<MultiInstrument>().playlist.mode, 3u);
  read = readItems("MUIS", 104, {multi.chunk(104)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<MultiInstrument>().playlist.mode, 1u);

  multi.playlist->mode = 5;
  EXPECT_EQ(readItems("MUIS", 142, {multi.chunk(142)}).result, FMOD_ERR_FILE_BAD);
  // The mode goes back to 4 first, so the second refusal tests the order value and not the mode of
  // 5 again.
  multi.playlist->mode = 4;
  multi.playlist->order = 3;
  EXPECT_EQ(readItems("MUIS", 142, {multi.chunk(142)}).result, FMOD_ERR_FILE_BAD);
}

TEST(InstrumentItems, ScatterValueBAdjustment) {
  struct Case {
    uint32_t version, stored, read;
  };
  // Up to 137 a stored 0 reads as 33, while 138 keeps it. 0x7FFFFFFF still reads as 33 at 141 and
  // is kept from 142. An ordinary value such as 5 passes through unchanged.
  for (const Case& c : {Case{137, 0, 33}, Case{138, 0, 0}, Case{137, 0x7FFFFFFF, 33}, Case{141, 0x7FFFFFFF, 33},
                        Case{142, 0x7FFFFFFF, 0x7FFFFFFF}, Case{93, 5, 5}, Case{103, 5, 5}, Case{104, 5, 5}}) {
    ScatterFields scatter;
    scatter.b = c.stored;
    scatter.c = 9;
    scatter.d = 5.5f;
    InstrumentItem s = item("SPIT", "SPIB", scatter.bytes(c.version));
    s.playlist = PlaylistItem{};
    ListRead read = readItems("SPIS", c.version, {s.chunk(c.version)});
    ASSERT_EQ(read.result, FMOD_OK) << c.version;
    const ScattererInstrument& got = read.item<ScattererInstrument>();
    EXPECT_EQ(got.scatterB, c.read) << c.version;
    EXPECT_EQ(got.scatterC, 9u) << c.version;
    // Only the row at 93 lies below 94, where the chunk has no such value and the reader supplies
    // 100.
    EXPECT_EQ(got.scatterD, c.version >= 94 ? 5.5f : 100.0f);
  }
}

TEST(InstrumentItems, KindBodiesByVersion) {
  // At 69 the wave body starts with a loading mode, here 2, ahead of the wave's guid. A mode of 4
  // is refused.
  ListRead read = readItems("WAIS", 69, {item("WAIT", "WAIB", Bytes().u32(2).guid(BankWriter::guid(7))).chunk(69)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<WaveInstrument>().loadingMode, 2u);
  EXPECT_EQ(read.item<WaveInstrument>().waveGuid, toGuid(BankWriter::guid(7)));
  EXPECT_EQ(readItems("WAIS", 69, {item("WAIT", "WAIB", Bytes().u32(4).guid(BankWriter::guid(7))).chunk(69)}).result,
            FMOD_ERR_FILE_BAD);
  // From 70 the body is the guid alone, and the loading mode reads as 3.
  read = readItems("WAIS", 70, {item("WAIT", "WAIB", Bytes().guid(BankWriter::guid(7))).chunk(70)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<WaveInstrument>().loadingMode, 3u);
  EXPECT_EQ(read.item<WaveInstrument>().waveGuid, toGuid(BankWriter::guid(7)));

  read = readItems("CMDS", 127, {item("CMDI", "CMDB", Bytes().u32(1).guid(BankWriter::guid(8))).chunk(127)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<CommandInstrument>().commandB, 0u);

  // Two entries naming one property id make one property.
  Bytes entries = Bytes().guid(BankWriter::guid(9)).f32(1.0f);
  entries.raw(BankWriter::recordArray({Bytes().u32(4).guid(BankWriter::guid(10)).u32(1),
                                       Bytes().u32(4).guid(BankWriter::guid(11)).u32(2)},
                                      true));
  read = readItems("EVIS", 142, {item("EVIT", "EVIB", entries).chunk(142)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<EventInstrument>().entries.size(), 2u);
  ASSERT_EQ(read.item<EventInstrument>().properties.size(), 1u);
  // A property made only because an entry names it has present 0, as no body was read for it.
  EXPECT_EQ(read.item<EventInstrument>().properties.front().present, 0);
}

TEST(InstrumentItems, ScrambledEntryIdsMakeTheirPropertiesInOneMerge) {
  // 4000 entries naming ids 0 to 1999 twice in a scrambled order; the item's
  // "PRPS" then gives id 7 a body.
  std::vector<Bytes> records;
  // 7919 shares no factor with 2000, so each run of 2000 entries visits each id once: 0, 1919,
  // 1838 and so on. Entry i + 2000 repeats the id of entry i.
  for (uint32_t i = 0; i < 4000; ++i) records.push_back(Bytes().u32((i * 7919u) % 2000u).guid(BankWriter::guid(i)).u32(i));
  InstrumentItem instrument = item("EVIT", "EVIB", Bytes().guid(BankWriter::guid(9)).f32(1.0f).raw(BankWriter::recordArray(records, true)));
  instrument.instrument.props = {BankBuilder::Property::of(7)};
  ListRead read = readItems("EVIS", 142, {instrument.chunk(142)});
  ASSERT_EQ(read.result, FMOD_OK);
  // Bounds the work as well as the result: ordering the ids must stay within the budget for 4000
  // entries.
  EXPECT_LE(read.orderingSteps, orderingBudget(4000));
  const EventInstrument& e = read.item<EventInstrument>();
  ASSERT_EQ(e.entries.size(), 4000u);
  uint32_t i = 0;
  for (const EventInstrumentEntry& entry : e.entries) EXPECT_EQ(entry.value, i++);  // file order
  ASSERT_EQ(e.properties.size(), 2000u);
  uint32_t id = 0;
  for (const PropertyRecord& p : e.properties) {
    EXPECT_EQ(p.id, id);
    // Only id 7 has a body in the item's own property list, which turns its present from 0 to -1
    // without adding a second record.
    EXPECT_EQ(p.present, id == 7 ? -1 : 0) << id;
    ++id;
  }
}

}  // namespace
}  // namespace SoundBankTest
