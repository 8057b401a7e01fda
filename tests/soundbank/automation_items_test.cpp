// Parameters, layouts, controllers, curves and mappings: version conversions
// and the coefficients computed while reading.
#include "model_fixture.h"
#include "soundbank/automation_items.h"

#include <gtest/gtest.h>

#include <cmath>

namespace SoundBankTest {
namespace {

using namespace Vesk::SoundBank;
using BankBuilder::ControllerItem;
using BankBuilder::CurveItem;
using BankBuilder::LayoutItem;
using BankBuilder::ParameterItem;

// A parameter the tests below adjust; chunk(version) writes it in the form of that version. The
// maximum of 4 and the valueZ of 3 are the values they look for after reading.
ParameterItem parameter() {
  ParameterItem p;
  p.guid = BankWriter::guid(0x9A);
  p.name = "Song";
  p.minimum = 0;
  p.maximum = 4;
  p.valueZ = 3;
  return p;
}

TEST(AutomationItems, ParameterFlagsFromBytesBefore112) {
  ParameterItem p = parameter();
  p.byteA = 1;
  p.byteB = 0;
  p.byteC = 1;
  ListRead read = readItems("PRMS", 111, {p.chunk(111)});
  ASSERT_EQ(read.result, FMOD_OK);
  // Byte A gives bit 0 and byte C gives bit 2: 1 + 4 = 5.
  EXPECT_EQ(read.item<Parameter>().flags, 5u);
  EXPECT_EQ(read.item<Parameter>().valueZ, 3u);

  read = readItems("PRMS", 81, {p.chunk(81)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<Parameter>().flags, 1u);  // no byte C before 82
  // The item holds 3, but at version 81 valueZ reads as 0. The name still comes out right, so the
  // missing fields have not shifted the ones that are there.
  EXPECT_EQ(read.item<Parameter>().valueZ, 0u);
  EXPECT_EQ(read.item<Parameter>().name, "Song");

  // From 112 the stored flags are taken as they are: bytes A and C are still 1 in the item, yet
  // they add nothing to 0x30.
  p.flags = 0x30;
  read = readItems("PRMS", 112, {p.chunk(112)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<Parameter>().flags, 0x30u);
}

TEST(AutomationItems, DiscreteMaximumLoweredUpTo134) {
  struct Case {
    uint32_t version, flags;
    float maximum;
  };
  // Both conditions are needed: a discrete parameter at 134 has its maximum of 4 lowered to 3,
  // while the same one at 135, or one without the flag at 134, keeps 4.
  for (const Case& c : {Case{134, kParameterDiscrete, 3.0f}, Case{135, kParameterDiscrete, 4.0f}, Case{134, 0, 4.0f}}) {
    ParameterItem p = parameter();
    p.flags = c.flags;
    ListRead read = readItems("PRMS", c.version, {p.chunk(c.version)});
    ASSERT_EQ(read.result, FMOD_OK);
    EXPECT_EQ(read.item<Parameter>().maximum, c.maximum) << c.version << " " << c.flags;
  }
  // The type's upper limit: 9 is accepted and 10 makes the whole read fail.
  ParameterItem p = parameter();
  p.type = 10;
  EXPECT_EQ(readItems("PRMS", 142, {p.chunk(142)}).result, FMOD_ERR_FILE_BAD);
  p.type = 9;
  EXPECT_EQ(readItems("PRMS", 142, {p.chunk(142)}).result, FMOD_OK);
}

TEST(AutomationItems, ParameterLabelsOfDifferentLengthsWriteBack) {
  ParameterItem p = parameter();
  // Labels of 1 and 12 bytes, so neither reading nor writing can assume one size for the whole
  // list.
  p.labels = {"a", "longer label"};
  ListRead read = readItems("PRMS", 142, {p.chunk(142)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<Parameter>().labels, p.labels);
  EXPECT_EQ(writtenItem(read.item<Parameter>()), p.chunk(142).write().data);
}

TEST(AutomationItems, LayoutEntriesBecomeTheGuidList) {
  LayoutItem layout;
  layout.guid = BankWriter::guid(0x1A);
  layout.entries = {{BankWriter::guid(0x1B), 2.5f, 1.5f, 0}};
  ListRead read = readItems("PMLS", 105, {layout.chunk(105)});
  ASSERT_EQ(read.result, FMOD_OK);
  const ParameterLayout& old = read.item<ParameterLayout>();
  ASSERT_EQ(old.entries.size(), 1u);
  EXPECT_EQ(old.entries[0].start, 2.5f);
  // The entry stores a start and a length, and reading turns them into an end: 2.5 + 1.5 = 4.0.
  // The flag comes out as 1 although the item was given 0.
  EXPECT_EQ(old.entries[0].end, 4.0f);
  EXPECT_EQ(old.entries[0].flag, 1);
  ASSERT_EQ(old.layoutList.size(), 1u);
  EXPECT_EQ(old.layoutList[0], toGuid(BankWriter::guid(0x1B)));
  // Written back in the 142 form: the list, no entries.
  LayoutItem converted = layout;
  converted.layoutList = {BankWriter::guid(0x1B)};
  EXPECT_EQ(writtenItem(old), converted.chunk(142).write().data);

  // The item still has its old entry, but at 130 the guid list is what gets read, so entries must
  // stay empty.
  layout.layoutList = {BankWriter::guid(0x1C), BankWriter::guid(0x1D)};
  read = readItems("PMLS", 130, {layout.chunk(130)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_TRUE(read.item<ParameterLayout>().entries.empty());
  EXPECT_EQ(read.item<ParameterLayout>().layoutList.size(), 2u);
}

TEST(AutomationItems, CurveCoefficientsByShapeKind) {
  // Position, value, shape and shape kind of four points: two of kind 0, one of kind 1 and one of
  // kind 2.
  CurveItem curve{BankWriter::guid(0xC0), BankWriter::guid(0xC1), {{1, 2, 0.005f, 0}, {3, 4, 1.0f, 0}, {5, 6, 0.25f, 1}, {7, 8, 3.0f, 2}}};
  ListRead read = readItems("CRVS", 142, {curve.chunk(142)});
  ASSERT_EQ(read.result, FMOD_OK);
  const std::vector<CurvePoint>& points = read.item<Curve>().points;
  ASSERT_EQ(points.size(), 4u);
  // A shape of 0.005 with kind 0 gives zero for both coefficients, while the same kind with shape
  // 1.0 gives the exponential pair checked next.
  EXPECT_EQ(points[0].c1, 0.0f);
  EXPECT_EQ(points[0].c2, 0.0f);
  EXPECT_EQ(points[1].c1, 6.9521976f);
  // 1 / (e^6.9521976 - 1) in single precision.
  EXPECT_EQ(points[1].c2, 1.0f / (std::exp(6.9521976f) - 1.0f));
  EXPECT_NEAR(points[1].c2, 0.000957f, 0.000001f);
  // Kind 1 turns the shape 0.25 into a first coefficient of 1.5. Kind 2 leaves it at 0 and keeps
  // its kind.
  EXPECT_EQ(points[2].c1, 1.5f);
  EXPECT_EQ(points[3].c1, 0.0f);
  EXPECT_EQ(points[3].shapeKind, 2u);
  // The coefficients are not written.
  EXPECT_EQ(writtenItem(read.item<Curve>()), curve.chunk(142).write().data);
}

TEST(AutomationItems, ControllerHoldsAnExtraGuidBefore90) {
  ControllerItem c{BankWriter::guid(1), BankWriter::guid(2), BankWriter::guid(3), 4};
  // The versions on either side of the change. The second guid and the value must come out the
  // same from both, so at 89 the extra guid has to be consumed without shifting the fields around
  // it.
  for (uint32_t v : {89u, 90u}) {
    ListRead read = readItems("CTRS", v, {c.chunk(v)});
    ASSERT_EQ(read.result, FMOD_OK) << v;
    EXPECT_EQ(read.item<Controller>().secondGuid, toGuid(BankWriter::guid(3))) << v;
    EXPECT_EQ(read.item<Controller>().value, 4u) << v;
  }
}

}  // namespace
}  // namespace SoundBankTest
