// Timelines and their transitions at the versions where their records change.
#include "model_fixture.h"
#include "soundbank/timeline_item.h"

#include <gtest/gtest.h>

namespace SoundBankTest {
namespace {

using BankBuilder::TimelineItem;
using BankBuilder::TransitionItem;
using BankWriter::Bytes;
using BankWriter::recordArray;
using Vesk::SoundBank::Timeline;
using Vesk::SoundBank::Transition;

// A transition body for version v: conditions in the version's form, flag
// bytes as given.
TransitionItem transition(uint32_t v, std::vector<uint8_t> flagBytes = {}) {
  TransitionItem t;
  t.guid = BankWriter::guid(0x71);
  // Conditions have three forms: one bare GUID with two floats before 67, an array of records from
  // 67 to 129, and a program from 130.
  t.conditions = v >= 130 ? BankBuilder::program({}) : v >= 67 ? recordArray({}, true) : Bytes().guid({}).f32(0).f32(0);
  t.flagBytes = std::move(flagBytes);
  // Up to 67 the transition timeline sits inside the transition body: a first value and three
  // empty arrays. Version 67 therefore has both this and the array form of conditions.
  if (v <= 67) t.timeline = Bytes().u32(0).raw(recordArray({}, true)).raw(recordArray({}, true)).raw(recordArray({}, true));
  return t;
}

TimelineItem timeline(std::vector<TransitionItem> transitions = {}) {
  TimelineItem t;
  t.guid = BankWriter::guid(0x70);
  t.transitions = std::move(transitions);
  return t;
}

// The reference points into the read, which must outlive it, and the timeline must hold at least
// one transition.
const Transition& firstTransition(const ListRead& read) { return read.item<Timeline>().transitions.front(); }

TEST(TimelineItem, TransitionFlagsFromTheirBytes) {
  struct Case {
    uint32_t version;
    std::vector<uint8_t> bytes;  // P Q R S T as the version holds them
    uint32_t flags;
  };
  // Which byte sets the flag depends on the version: the fourth does at 122, but at 124 only the
  // fifth counts, so {0, 0, 0, 1, 0} gives 0. With no bytes at all, version 50 gives 1 and version
  // 53 gives 0.
  const Case cases[] = {
      {50, {}, 1},            {53, {}, 0},           {56, {1}, 1},
      {103, {0, 1}, 1},       {122, {0, 0, 0, 1}, 1}, {124, {0, 0, 0, 1, 0}, 0},
      {124, {0, 0, 0, 0, 1}, 1}, {126, {0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ListRead read = readItems("TLNS", c.version, {timeline({transition(c.version, c.bytes)}).chunk(c.version)});
    ASSERT_EQ(read.result, FMOD_OK);
    EXPECT_EQ(firstTransition(read).flags, c.flags);
  }
  TransitionItem stored = transition(127);
  // From 127 the flags are stored as a number. The value 6 could not come from the byte forms
  // above, which give 0 or 1.
  stored.flags = 6;
  ListRead read = readItems("TLNS", 127, {timeline({stored}).chunk(127)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(firstTransition(read).flags, 6u);
}

TEST(TimelineItem, BodyFieldsFollowTheirVersions) {
  TimelineItem t = timeline();
  // Only the second program has content, 4 bytes, so its size shows whether the version carries
  // programs.
  t.valueEntries = {{5, BankBuilder::program({})}, {9, BankBuilder::program(Bytes().u32(1))}};
  t.named = {{BankWriter::guid(1), 10, "Intro", 3}};
  // The versions come in pairs around each change: the second GUID goes at 109, the named entry's
  // extra value arrives at 121 and the programs at 132.
  for (uint32_t v : {108u, 109u, 120u, 121u, 131u, 132u}) {
    SCOPED_TRACE(v);
    ListRead read = readItems("TLNS", v, {t.chunk(v)});
    ASSERT_EQ(read.result, FMOD_OK);
    const Timeline& got = read.item<Timeline>();
    EXPECT_EQ(got.guid, toGuid(t.guid));  // a second GUID up to 108 is dropped
    ASSERT_EQ(got.valueEntries.size(), 2u);
    EXPECT_EQ(got.valueEntries.front().value, 5u);
    EXPECT_EQ(got.valueEntries.back().value, 9u);
    EXPECT_EQ(got.valueEntries.back().program.bytes.size(), v >= 132 ? 4u : 0u);
    ASSERT_EQ(got.namedEntries.size(), 1u);
    EXPECT_EQ(got.namedEntries[0].name, "Intro");
    EXPECT_EQ(got.namedEntries[0].extra, v >= 121 ? 3u : 0u);
  }
}

TEST(TimelineItem, TransitionListKeepsFileOrderAndRepeatedGuids) {
  // Both transitions carry the same GUID, so valueA is what tells them apart.
  TransitionItem a = transition(142), b = transition(142);
  a.valueA = 1;
  b.valueA = 2;
  ListRead read = readItems("TLNS", 142, {timeline({a, b}).chunk(142)});
  ASSERT_EQ(read.result, FMOD_OK);
  const Timeline& got = read.item<Timeline>();
  ASSERT_EQ(got.transitions.size(), 2u);
  EXPECT_EQ(got.transitions.front().valueA, 1u);
  EXPECT_EQ(got.transitions.back().valueA, 2u);

  // Without its count the list is taken as empty, even though the transitions are there, and the
  // read still succeeds.
  TimelineItem uncounted = timeline({a, b});
  uncounted.transitionCount = false;
  read = readItems("TLNS", 142, {uncounted.chunk(142)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_TRUE(read.item<Timeline>().transitions.empty());
  // The writer writes no "LCNT" for no transitions, and "LCNT" 2 for two.
  EXPECT_EQ(writtenItem(read.item<Timeline>()), timeline().chunk(142).write().data);

  TransitionItem badKind = a;
  // One transition of an unknown kind fails the whole read.
  badKind.kind = 3;
  EXPECT_EQ(readItems("TLNS", 142, {timeline({badKind}).chunk(142)}).result, FMOD_ERR_FILE_BAD);
}

TEST(TimelineItem, LegacyConditionsBecomeAProgram) {
  TransitionItem t = transition(100, {0});
  std::vector<Bytes> three;
  // Each old record takes 16 + 4 + 4 = 24 bytes, 72 for the three. The 112 bytes expected below
  // show that the records are converted and not just copied.
  for (uint32_t i = 1; i <= 3; ++i) three.push_back(Bytes().guid(BankWriter::guid(i)).f32(0).f32(1));
  t.conditions = recordArray(three, true);
  ListRead read = readItems("TLNS", 100, {timeline({t}).chunk(100)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(firstTransition(read).conditions.bytes.size(), 112u);
}

}  // namespace
}  // namespace SoundBankTest
