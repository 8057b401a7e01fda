// Effects and their typed parameter values at the versions where their
// records change.
#include "model_fixture.h"
#include "soundbank/effect_items.h"

#include <gtest/gtest.h>

namespace SoundBankTest {
namespace {

using BankBuilder::BuiltinEffectItem;
using BankBuilder::EffectValue;
using BankBuilder::PluginEffectItem;
using BankBuilder::SendEffectItem;
using BankBuilder::SidechainEffectItem;
using BankWriter::Bytes;
using namespace Vesk::SoundBank;

// flagA is set to 1 so that a version without the flag can be told apart: there it reads back as
// 0.
BuiltinEffectItem builtin(std::vector<EffectValue> values) {
  BuiltinEffectItem e;
  e.guid = BankWriter::guid(0xEF);
  e.dspType = 3;
  e.flagA = 1;
  e.values = std::move(values);
  return e;
}

TEST(EffectItems, ParameterBlockCountsAndValueTypes) {
  EXPECT_EQ(readItems("BEFX", 142, {builtin({}).chunk(142)}).result, FMOD_OK);
  // 1023 values are the most a parameter block may hold. One more is refused as a bad file.
  EXPECT_EQ(readItems("BEFX", 142, {builtin(std::vector<EffectValue>(1023)).chunk(142)}).result, FMOD_OK);
  EXPECT_EQ(readItems("BEFX", 142, {builtin(std::vector<EffectValue>(1024)).chunk(142)}).result, FMOD_ERR_FILE_BAD);
  EffectValue bad;
  // Value types run up to 3, so 4 is the first one refused.
  bad.type = 4;
  EXPECT_EQ(readItems("BEFX", 142, {builtin({bad}).chunk(142)}).result, FMOD_ERR_FILE_BAD);

  EffectValue empty, truthy;
  // A type 3 value holds a block of data. Without any bytes its pointer stays null.
  empty.type = 3;
  truthy.type = 2;
  // Any nonzero byte counts as true and is stored as 1, so 0x80 does not survive the read.
  truthy.boolean = 0x80;
  ListRead read = readItems("BEFX", 142, {builtin({empty, truthy}).chunk(142)});
  ASSERT_EQ(read.result, FMOD_OK);
  const BuiltinEffect& effect = read.item<BuiltinEffect>();
  EXPECT_EQ(effect.parameters.values[0].data, nullptr);
  EXPECT_EQ(effect.parameters.values[1].boolean, 1);
  // The writer puts out the stored 1, so the expected item is changed to match before the bytes
  // are compared.
  truthy.boolean = 1;
  EXPECT_EQ(writtenItem(effect), builtin({empty, truthy}).chunk(142).write().data);
}

TEST(EffectItems, LegacyPanBlockBecomesAnIntegerFirstValue) {
  std::vector<EffectValue> twenty(20);
  // The first value of an old pan block is a number that the reader converts to an integer by
  // cutting off the fraction, so 2.9 becomes 2 and not 3.
  twenty[0] = EffectValue::number(2.9f);
  BuiltinEffectItem pan = builtin(twenty);
  pan.dspType = kPanDspType;
  // Property 1000 is dropped from an old pan effect, while property 5 is kept.
  pan.props = {BankBuilder::Property::of(1000), BankBuilder::Property::of(5)};
  ListRead read = readItems("BEFX", 58, {pan.chunk(58)});
  ASSERT_EQ(read.result, FMOD_OK);
  const BuiltinEffect& effect = read.item<BuiltinEffect>();
  EXPECT_EQ(effect.parameters.values[0].type, kIntegerValue);
  EXPECT_EQ(effect.parameters.values[0].integer, 2);
  ASSERT_EQ(effect.parameters.properties.size(), 1u);
  EXPECT_EQ(effect.parameters.properties.front().id, 5u);

  BuiltinEffectItem nineteen = pan;
  // At 58 a pan block with 19 values is too short for the conversion and is refused.
  nineteen.values.resize(19);
  EXPECT_EQ(readItems("BEFX", 58, {nineteen.chunk(58)}).result, FMOD_ERR_FILE_BAD);
  BuiltinEffectItem integerFirst = pan;
  // The conversion expects a number in first place, so a block that already starts with an integer
  // is refused at 58.
  integerFirst.values[0] = EffectValue::integer(2);
  EXPECT_EQ(readItems("BEFX", 58, {integerFirst.chunk(58)}).result, FMOD_ERR_FILE_BAD);
  // From 59 the pan block is an ordinary one.
  EXPECT_EQ(readItems("BEFX", 59, {nineteen.chunk(59)}).result, FMOD_OK);
}

TEST(EffectItems, BodiesFollowTheirVersions) {
  BuiltinEffectItem b = builtin({});
  // effectMode is part of the body at 90 and gone at 91, where it reads as 0. Checking dspType at
  // both versions shows that the rest of the body still lines up.
  b.effectMode = 1;
  ListRead read = readItems("BEFX", 90, {b.chunk(90)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<BuiltinEffect>().effectMode, 1u);
  EXPECT_EQ(read.item<BuiltinEffect>().dspType, 3u);
  read = readItems("BEFX", 91, {b.chunk(91)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<BuiltinEffect>().effectMode, 0u);
  EXPECT_EQ(read.item<BuiltinEffect>().dspType, 3u);
  // flagA was set by the builder, but version 60 does not store it, so the reader's default of 0
  // appears.
  read = readItems("BEFX", 60, {b.chunk(60)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<BuiltinEffect>().flagA, 0);

  // 36 is the highest DSP type accepted for a built-in effect, and 37 is refused.
  b.dspType = 36;
  EXPECT_EQ(readItems("BEFX", 142, {b.chunk(142)}).result, FMOD_OK);
  b.dspType = 37;
  EXPECT_EQ(readItems("BEFX", 142, {b.chunk(142)}).result, FMOD_ERR_FILE_BAD);

  PluginEffectItem p;
  p.guid = BankWriter::guid(0xEE);
  p.firstText = "one";
  p.secondText = "two";
  // At 53 the record has the first text alone, so the second stays empty. From 54 both are read.
  read = readItems("PEFX", 53, {p.chunk(53)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<PluginEffect>().firstText, "one");
  EXPECT_EQ(read.item<PluginEffect>().secondText, "");
  read = readItems("PEFX", 54, {p.chunk(54)});
  EXPECT_EQ(read.item<PluginEffect>().secondText, "two");

  SendEffectItem s;
  s.guid = BankWriter::guid(0xED);
  s.sendValue = 0.5f;
  s.flagA = 1;
  // The send value is stored at 60, while flagA is not and stays 0 despite being set above.
  read = readItems("SEFX", 60, {s.chunk(60)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<SendEffect>().sendValue, 0.5f);
  EXPECT_EQ(read.item<SendEffect>().flagA, 0);
}

TEST(EffectItems, SidechainBodyByVersion) {
  SidechainEffectItem s;
  s.guid = BankWriter::guid(0x5C);
  s.flag = 1;
  s.firstList = {BankWriter::guid(1)};
  s.effectMode = 2;
  s.secondList = {BankWriter::guid(2), BankWriter::guid(3)};
  s.value = 4;
  struct Case {
    uint32_t version;
    uint32_t mode;
    size_t second;
    uint32_t value;
  };
  // The mode is absent at 73, present at 80 and 85, and absent again at 95. The second list is
  // missing at 80 and present at 85. Those rows bracket the changes, while 135 and 136 pin the
  // version where the value begins.
  for (const Case& c : {Case{73, 0, 0, 0}, Case{80, 2, 0, 0}, Case{85, 2, 2, 0}, Case{95, 0, 2, 0}, Case{135, 0, 2, 0},
                        Case{136, 0, 2, 4}}) {
    SCOPED_TRACE(c.version);
    ListRead read = readItems("SCFX", c.version, {s.chunk(c.version)});
    ASSERT_EQ(read.result, FMOD_OK);
    const SidechainEffect& got = read.item<SidechainEffect>();
    EXPECT_EQ(got.sidechainFlag, 1);
    EXPECT_EQ(got.effectMode, c.mode);
    EXPECT_EQ(got.secondList.size(), c.second);
    EXPECT_EQ(got.sidechainValue, c.value);
  }
  // A 136 file needs the "SCFF" LIST and its properties.
  EXPECT_EQ(readItems("SCFX", 136, {s.chunk(135)}).result, FMOD_ERR_FILE_NOTFOUND);
  BankWriter::Chunk noProperties = s.chunk(136);
  // Takes off the last child, which holds the properties. The reader reports them as not found and
  // does not go on with an empty set.
  noProperties.children.pop_back();
  EXPECT_EQ(readItems("SCFX", 136, {noProperties}).result, FMOD_ERR_FILE_NOTFOUND);
}

}  // namespace
}  // namespace SoundBankTest
