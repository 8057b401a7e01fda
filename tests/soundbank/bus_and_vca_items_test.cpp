// Buses, ports and VCAs at the versions where their records change.
#include "model_fixture.h"
#include "soundbank/bus_and_vca_items.h"

#include <gtest/gtest.h>

namespace SoundBankTest {
namespace {

using BankBuilder::BusItem;
using BankBuilder::VcaItem;
using BankWriter::Bytes;
using BankWriter::Chunk;
using Vesk::SoundBank::Bus;
using Vesk::SoundBank::Vca;

// The values differ from what the reader uses for absent fields, so a field that a version leaves
// out shows up as a default and not as the value set here.
BusItem someBus() {
  BusItem bus;
  bus.guid = BankWriter::guid(0xB05);
  bus.routing = {BankWriter::guid(0xB06), 1, 2};
  bus.flags = 1;
  bus.valueA = 5;
  bus.valueB = 6;
  bus.stripList = {BankWriter::guid(0xB07)};
  return bus;
}

// Writes the same bus at each version and compares what is read back. Below its version a field
// keeps the reader's default: 0x7FFFFFFF for valueA, 0 for valueB and 0xFFFFFFFF for valueC.
TEST(MixerItems, BusFieldsFollowTheirVersions) {
  struct Case {
    uint32_t version;
    uint32_t valueA, valueB;
    size_t stripGuids;
    uint32_t valueC;
  };
  // The rows 65 and 66, and 107 and 108, sit on either side of a change. For valueC the table
  // shows that it is absent at 108 and present at 111, without fixing the exact version between
  // them.
  const Case cases[] = {
      {65, 0x7FFFFFFFu, 0, 0, 0xFFFFFFFFu},  // bus values A and B from 66
      {66, 5, 6, 0, 0xFFFFFFFFu},
      {107, 5, 6, 0, 0xFFFFFFFFu},  // the strip GUID list from 108
      {108, 5, 6, 1, 0xFFFFFFFFu},
      {111, 5, 6, 1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    BusItem bus = someBus();
    bus.valueC = 9;
    ListRead read = readItems("GBSS", c.version, {bus.chunk("GBUS", "GBSB", c.version)});
    ASSERT_EQ(read.result, FMOD_OK);
    // The reference points into read, so read must stay alive and unchanged while got is used.
    const Bus& got = read.item<Bus>();
    EXPECT_EQ(got.valueA, c.valueA);
    EXPECT_EQ(got.valueB, c.valueB);
    EXPECT_EQ(got.strip.guids.size(), c.stripGuids);
    EXPECT_EQ(got.valueC, c.valueC);
    EXPECT_EQ(got.type, Vesk::SoundBank::kGroupBusType);
  }
}

TEST(MixerItems, FlagsAreOneByteBefore140AndAWordFrom140) {
  BusItem bus = someBus();
  bus.flags = 1;
  ListRead read = readItems("IBSS", 139, {bus.chunk("IBUS", "IBSB", 139)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<Bus>().flags, 1u);
  bus.flags = 0;
  read = readItems("IBSS", 139, {bus.chunk("IBUS", "IBSB", 139)});
  EXPECT_EQ(read.item<Bus>().flags, 0u);
  // 0x12 has two bits set, so it comes back intact only if the field is no longer reduced to 0 or
  // 1.
  bus.flags = 0x12;
  read = readItems("IBSS", 140, {bus.chunk("IBUS", "IBSB", 140)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<Bus>().flags, 0x12u);
}

TEST(MixerItems, RoutingRecordIsReadToItsLengthAndMasterBusesCarryItFrom73) {
  BusItem bus = someBus();
  // A longer record (a newer layout) is read for its first 24 bytes.
  Chunk longer = bus.chunk("RBUS", "RBSB", 142);
  // The record holds a 16-byte GUID and three words, 28 bytes in all. The reader takes the GUID, 1
  // and 2, and skips the 99 by the record's length.
  longer.children[0].body = Bytes().guid(bus.guid).record(Bytes().guid(bus.routing.route).u32(1).u32(2).u32(99));
  ListRead read = readItems("RBSS", 142, {longer});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<Bus>().routing.value, 2u);
  Chunk shorter = longer;
  // This record stops after 20 bytes, so the routing value is missing. A short record is an error
  // and is not filled up with defaults.
  shorter.children[0].body = Bytes().guid(bus.guid).record(Bytes().guid(bus.routing.route).u32(1));
  EXPECT_EQ(readItems("RBSS", 142, {shorter}).result, FMOD_ERR_FILE_ENDOFDATA);

  // At 72 a master bus has no routing record, so its routing keeps the defaults: a zero route,
  // mode 0 and value 0xFFFFFFFF.
  read = readItems("MBSS", 72, {bus.chunk("MBUS", "MBSB", 72, false)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_TRUE(read.item<Bus>().routing.route.isZero());
  EXPECT_EQ(read.item<Bus>().routing.mode, 0u);
  EXPECT_EQ(read.item<Bus>().routing.value, 0xFFFFFFFFu);
  read = readItems("MBSS", 73, {bus.chunk("MBUS", "MBSB", 73, true)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<Bus>().routing.value, 2u);
}

TEST(MixerItems, PortTypeMustBe0To6) {
  BusItem port = someBus();
  // 6 is the last port type accepted; 7 makes the whole read fail.
  port.portType = 6;
  EXPECT_EQ(readItems("PRTS", 140, {port.chunk("PORT", "PRTB", 140)}).result, FMOD_OK);
  port.portType = 7;
  EXPECT_EQ(readItems("PRTS", 140, {port.chunk("PORT", "PRTB", 140)}).result, FMOD_ERR_FILE_BAD);
}

TEST(MixerItems, VcaFormsAndTheirOnDemandProperty) {
  VcaItem vca;
  vca.guid = BankWriter::guid(0xCA);
  vca.vcaList = {BankWriter::guid(0xCB)};
  // At 68 the builder writes the older list form, which has no property of its own. The reader
  // adds one with id 0.
  ListRead read = readItems("VCAS", 68, {vca.chunk(68)});
  ASSERT_EQ(read.result, FMOD_OK);
  const Vca& old = read.item<Vca>();
  ASSERT_EQ(old.properties.size(), 1u);
  EXPECT_EQ(old.properties.front().id, 0u);
  // Its property was made on demand, so the writer leaves it out.
  VcaItem expected = vca;
  // The writer uses the current form whatever version the item was read from, so the expected
  // bytes are built at 142.
  EXPECT_EQ(writtenItem(old), expected.chunk(142).write().data);

  // The list form in a pre-69 file, and the plain form from 69, fail.
  EXPECT_EQ(readItems("VCAS", 68, {vca.chunk(69)}).result, FMOD_ERR_FILE_BAD);
  EXPECT_EQ(readItems("VCAS", 69, {vca.chunk(68)}).result, FMOD_ERR_FILE_BAD);
}

TEST(MixerItems, LegacyBusModeIsAnIndexUpTo58) {
  BusItem bus = someBus();
  // Up to 58 the stored number is an index into a table, where index 1 stands for mode 3.
  bus.busMode = 1;
  ListRead read = readItems("IBSS", 58, {bus.chunk("IBUS", "IBSB", 58)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.item<Bus>().busMode, 3u);
  // Index 3 lies past the end of that table and fails at 58. At 59 the same 3 is taken directly as
  // the mode and is accepted.
  bus.busMode = 3;
  EXPECT_EQ(readItems("IBSS", 58, {bus.chunk("IBUS", "IBSB", 58)}).result, FMOD_ERR_FILE_BAD);
  EXPECT_EQ(readItems("IBSS", 59, {bus.chunk("IBUS", "IBSB", 59)}).result, FMOD_OK);
}

}  // namespace
}  // namespace SoundBankTest
