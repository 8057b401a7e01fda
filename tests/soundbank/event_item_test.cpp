// Events: their versioned body, their entry lists and the key-GUID test.
#include "model_fixture.h"
#include "soundbank/event_item.h"

#include <gtest/gtest.h>

namespace SoundBankTest {
namespace {

using BankBuilder::EventItem;
using BankWriter::Bytes;
using Vesk::SoundBank::Event;

// Gives all five GUIDs nonzero values, so each test can clear just the ones it is about. valueC
// and byteC are the two stored forms of one field: the byte goes into files before 52, the word
// into later ones.
EventItem keyedEvent() {
  EventItem e;
  e.guid = BankWriter::guid(0xE1);
  e.guid2 = BankWriter::guid(0xE2);
  e.guid3 = BankWriter::guid(0xE3);
  e.guid4 = BankWriter::guid(0xE4);
  e.guid5 = BankWriter::guid(0xE5);
  e.valueC = 7;
  e.byteC = 0;
  return e;
}

// GUIDs 3 and 5 must each be nonzero. GUIDs 2 and 4 form a pair in which one may be zero, but not
// both. An event that breaks the rule makes the read fail, in the oldest form tested as well as
// the newest.
TEST(EventItem, KeyGuidsDecideWhetherTheEventLoads) {
  const BankWriter::TestGuid zero{};
  struct Case {
    const char* name;
    bool zero2, zero3, zero4, zero5;
    FMOD_RESULT result;
  };
  const Case cases[] = {
      {"all set", false, false, false, false, FMOD_OK},
      {"GUID 2 and 4 zero", true, false, true, false, FMOD_ERR_FILE_BAD},
      {"GUID 4 zero, 2 set", false, false, true, false, FMOD_OK},
      {"GUID 2 zero, 4 set", true, false, false, false, FMOD_OK},
      {"GUID 3 zero", false, true, false, false, FMOD_ERR_FILE_BAD},
      {"GUID 5 zero", false, false, false, true, FMOD_ERR_FILE_BAD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventItem e = keyedEvent();
    if (c.zero2) e.guid2 = zero;
    if (c.zero3) e.guid3 = zero;
    if (c.zero4) e.guid4 = zero;
    if (c.zero5) e.guid5 = zero;
    for (uint32_t v : {48u, 142u}) EXPECT_EQ(readItems("EVTS", v, {e.chunk(v)}).result, c.result) << v;
  }
}

TEST(EventItem, ValueCIsTheNegatedByteBefore52AndAWordFrom52) {
  EventItem e = keyedEvent();
  ListRead read = readItems("EVTS", 51, {e.chunk(51)});
  ASSERT_EQ(read.result, FMOD_OK);
  // The stored byte is 0, and the reader negates it to 1.
  EXPECT_EQ(read.item<Event>().valueC, 1u);
  read = readItems("EVTS", 52, {e.chunk(52)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<Event>().valueC, 7u);
  // The writer puts both back from the one field: the byte as 0 for 7.
  EventItem back = e;
  back.byteC = 0;
  EXPECT_EQ(writtenItem(read.item<Event>()), back.chunk(142).write().data);
}

TEST(EventItem, BodyFieldsFollowTheirVersions) {
  EventItem e = keyedEvent();
  // One record of 12 bytes and one of none. The reader must skip each by its own length, or the
  // fields after them would be read from the wrong place.
  e.obsolete = {Bytes().u32(1).u32(2).u32(3), Bytes()};
  // Deliberately out of alphabetical order, since the list must keep the order of the file.
  e.stringValues = {{"b", 2}, {"a", 1}};
  e.stringPairs = {{"k", "v"}};
  e.valueE = 1;
  e.valueF = 2;
  e.valueG = 3;
  e.secondList = {BankWriter::guid(1)};
  e.pairs = {{4, 5}};
  e.thirdList = {BankWriter::guid(2)};
  e.valueH = 6;
  e.valueI = 8;
  struct Case {
    uint32_t version;
    uint32_t valueE, valueG;
    size_t second, pairs, third;
    uint32_t valueH;
  };
  // valueE appears between 47 and 59, valueG between 60 and 106, and the lists, pairs and valueH
  // between 106 and 137. The rows show presence and absence but do not fix the exact versions. The
  // strings are expected in every row.
  for (const Case& c : {Case{47, 0, 0, 0, 0, 0, 0}, Case{59, 1, 0, 0, 0, 0, 0}, Case{60, 1, 0, 0, 0, 0, 0},
                        Case{106, 1, 3, 0, 0, 0, 0}, Case{137, 1, 3, 1, 1, 1, 6}}) {
    SCOPED_TRACE(c.version);
    ListRead read = readItems("EVTS", c.version, {e.chunk(c.version)});
    ASSERT_EQ(read.result, FMOD_OK);
    const Event& got = read.item<Event>();
    EXPECT_EQ(got.valueE, c.valueE);
    EXPECT_EQ(got.valueG, c.valueG);
    EXPECT_EQ(got.secondList.size(), c.second);
    EXPECT_EQ(got.pairs.size(), c.pairs);
    EXPECT_EQ(got.thirdList.size(), c.third);
    EXPECT_EQ(got.valueH, c.valueH);
    ASSERT_EQ(got.stringValues.size(), 2u);
    EXPECT_EQ(got.stringValues.front().text, "b");
    EXPECT_EQ(got.stringValues.back().value, 1u);
    EXPECT_EQ(got.stringPairs.front().second, "v");
  }
  // An event without strings reads back with an empty list.
  EventItem bare = keyedEvent();
  ListRead read = readItems("EVTS", 142, {bare.chunk(142)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_TRUE(read.item<Event>().stringValues.empty());
}

TEST(EventItem, FormsByVersion) {
  EventItem e = keyedEvent();
  // The event's form changes between 48 and 49, and a form from the wrong side is refused in both
  // directions.
  EXPECT_EQ(readItems("EVTS", 48, {e.chunk(49)}).result, FMOD_ERR_FILE_BAD);
  EXPECT_EQ(readItems("EVTS", 49, {e.chunk(48)}).result, FMOD_ERR_FILE_BAD);
  // The old form carries no properties, and unlike an old VCA the event is not given one on
  // demand.
  ListRead read = readItems("EVTS", 48, {e.chunk(48)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_TRUE(read.item<Event>().properties.empty());
}

}  // namespace
}  // namespace SoundBankTest
