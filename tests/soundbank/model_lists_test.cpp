// List chunks: their count, the GUID order of the arrays and the forward-only
// search for each item's chunks.
#include "fixtures.h"
#include "model_fixture.h"

#include <gtest/gtest.h>

namespace SoundBankTest {
namespace {

using namespace Vesk::SoundBank;
using BankBuilder::ControllerItem;
using BankWriter::Chunk;

// Items alike but for their GUID, so only order and duplicates matter to the tests.
Chunk controller(const BankWriter::TestGuid& g) { return ControllerItem{g, {}, {}, 1}.chunk(142); }

std::vector<Guid> guidsOf(const ListRead& read) {
  std::vector<Guid> out;
  for (const ModelItem* item : read.items) out.push_back(item->guid);
  return out;
}

TEST(ModelLists, CountChunkDecidesHowManyItemsAreRead) {
  const std::vector<Chunk> items = {controller(BankWriter::guid(1)), controller(BankWriter::guid(2))};
  // Two items without a count chunk: neither is read.
  EXPECT_TRUE(readListChunk("CTRS", 142, BankBuilder::list("CTRS", items, false)).items.empty());
  ListRead none = readListChunk("CTRS", 142, BankBuilder::list("CTRS", {}, true));
  ASSERT_EQ(none.result, FMOD_OK);
  EXPECT_EQ(none.bank->controllers.capacity(), 0u);
  // A count larger than the items present fails at the first missing one.
  Chunk tooMany = BankBuilder::list("CTRS", items);
  // children[0] is the count chunk, which now says 3 where two items follow.
  tooMany.children[0].body = BankWriter::Bytes().u32(3);
  EXPECT_EQ(readListChunk("CTRS", 142, tooMany).result, FMOD_ERR_FILE_NOTFOUND);
  Chunk negative = tooMany;
  // As a signed 32-bit number this is -2147483648. It is refused as a bad file, not by way of a
  // missing item as above.
  negative.children[0].body = BankWriter::Bytes().u32(0x80000000u);
  EXPECT_EQ(readListChunk("CTRS", 142, negative).result, FMOD_ERR_FILE_BAD);
  // A missing list, and one of the wrong kind.
  MemoryReader reader(BankWriter::bankFile(142, {Chunk::plain("CTRS")}));
  ASSERT_EQ(reader->openRiff(fourCC("FEV ")), FMOD_OK);
  BankModel bank;
  EXPECT_EQ(Serialization::readControllerList(*reader, bank), FMOD_ERR_FILE_BAD);
  MemoryReader empty(BankWriter::bankFile(142, {}));
  ASSERT_EQ(empty->openRiff(fourCC("FEV ")), FMOD_OK);
  EXPECT_EQ(Serialization::readControllerList(*empty, bank), FMOD_ERR_FILE_NOTFOUND);
}

TEST(ModelLists, ArraysAreSortedByStoredBytes) {
  // Stored first bytes 0x02, 0x01 and 0x03 although the little-endian data1
  // values would order them otherwise.
  const auto a = BankWriter::guid(0xFF000002u), b = BankWriter::guid(0x00000001u), c = BankWriter::guid(0x00000103u);
  // a is stored as 02 00 00 FF, b as 01 00 00 00 and c as 03 01 00 00, so the bytes give b, a, c.
  // By the value of data1 it would be b, c, a.
  ListRead read = readItems("CTRS", 142, {controller(a), controller(b), controller(c)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(guidsOf(read), (std::vector<Guid>{toGuid(b), toGuid(a), toGuid(c)}));

  // Descending order comes out ascending; GUIDs differing in their last byte are both kept.
  const auto last1 = BankWriter::guid(5, 0, 0, 1), last2 = BankWriter::guid(5, 0, 0, 2);
  read = readItems("CTRS", 142, {controller(last2), controller(last1)});
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(guidsOf(read), (std::vector<Guid>{toGuid(last1), toGuid(last2)}));

  EXPECT_EQ(readItems("CTRS", 142, {controller(a), controller(a)}).result, FMOD_ERR_INTERNAL);
}

TEST(ModelLists, ScrambledListsComeOutSortedAndDuplicatesStillFail) {
  std::vector<Chunk> scrambled;
  // 7919 and 3000 share no factor, so the remainder takes each value from 0 to 2999 once, starting
  // 0, 1919, 838. The shift puts it in the second and third stored bytes, low byte first: 256 is
  // stored as 00 00 01 00 and sorts before 1, stored as 00 01 00 00.
  for (uint32_t i = 0; i < 3000; ++i) scrambled.push_back(controller(BankWriter::guid(((i * 7919u) % 3000u) << 8)));
  ListRead read = readItems("CTRS", 142, scrambled);
  ASSERT_EQ(read.result, FMOD_OK);
  ASSERT_EQ(read.items.size(), 3000u);
  for (size_t i = 1; i < read.items.size(); ++i) {
    // Strictly below 0, so equal neighbours fail as well as a wrong order.
    EXPECT_LT(compareModelOrder(read.items[i - 1]->guid, read.items[i]->guid), 0) << i;
  }
  // Counts steps instead of time, so the check does not depend on the speed of the machine.
  EXPECT_LE(read.orderingSteps, orderingBudget(3000));
  // A duplicate far from its twin, then a missing item: the duplicate's 28 wins.
  scrambled.push_back(controller(BankWriter::guid(17u << 8)));
  EXPECT_EQ(readItems("CTRS", 142, scrambled).result, FMOD_ERR_INTERNAL);
  Chunk tooMany = BankBuilder::list("CTRS", scrambled);
  // The count says 3002 for 3001 items. The missing item alone would give FMOD_ERR_FILE_NOTFOUND,
  // so this result shows that the duplicate is reported first.
  tooMany.children[0].body = BankWriter::Bytes().u32(static_cast<uint32_t>(scrambled.size() + 1));
  EXPECT_EQ(readListChunk("CTRS", 142, tooMany).result, FMOD_ERR_INTERNAL);
}

TEST(ModelLists, InsertionAppendsItemsThatArriveInOrder) {
  ModelArray<Controller> array;
  for (uint32_t i = 1; i <= 20; ++i) {
    auto item = std::make_shared<Controller>();
    item->guid.data1 = i << 24;  // the first stored byte
    ASSERT_EQ(Serialization::insertSortedByGuid(array, item), FMOD_OK);
    // Checked after each insertion, so an item that goes anywhere but to the back is caught at
    // once.
    ASSERT_EQ(array.back(), item);
  }
  EXPECT_GE(array.capacity(), 20u);
}

TEST(ModelLists, SameGuidInTwoListsOfOneBankIsAccepted) {
  BankBuilder::Bank bank = SoundBankFixtures::wholeBank(142);
  // A GUID must be unique within its list, not across the lists of a bank: a group bus and a VCA
  // share this one.
  const auto shared = BankWriter::guid(0xAAAA);
  BankBuilder::BusItem bus;
  bus.guid = shared;
  BankBuilder::VcaItem vca;
  vca.guid = shared;
  bank.lists["GBSS"].push_back(bus.chunk("GBUS", "GBSB", 142));
  bank.lists["VCAS"].push_back(vca.chunk(142));
  std::vector<uint8_t> bytes = bank.bytes();
  EXPECT_EQ(SoundBankFixtures::readWholeBank(bytes.data(), bytes.size()), FMOD_OK);
}

TEST(ModelLists, ItemChunksAreFoundForwardOnly) {
  BankBuilder::SendEffectItem send;
  send.guid = BankWriter::guid(0x5E);
  Chunk item = send.chunk(142);
  Chunk withJunk = item;
  // A chunk the reader does not look for, ahead of the item's own, is passed over.
  withJunk.children.insert(withJunk.children.begin(), Chunk::plain("JUNK", BankWriter::Bytes().u8(1)));
  EXPECT_EQ(readItems("SEFX", 142, {withJunk}).result, FMOD_OK);
  Chunk propertiesFirst = item;
  // With the two swapped, finding the first wanted chunk takes the search past the other, and it
  // does not go back.
  std::swap(propertiesFirst.children[0], propertiesFirst.children[1]);
  EXPECT_EQ(readItems("SEFX", 142, {propertiesFirst}).result, FMOD_ERR_FILE_NOTFOUND);
}

TEST(ModelLists, PortsAreNotLookedForBefore140) {
  BankBuilder::Bank bank = SoundBankFixtures::wholeBank(139);
  BankBuilder::BusItem port;
  port.guid = BankWriter::guid(0x9071);
  // The port list stands before the master buses of a version 139 bank, and the search for the
  // next list goes past it.
  bank.before["MBSS"] = {BankBuilder::list("PRTS", {port.chunk("PORT", "PRTB", 140)})};
  std::vector<uint8_t> bytes = bank.bytes();
  EXPECT_EQ(SoundBankFixtures::readWholeBank(bytes.data(), bytes.size()), FMOD_OK);
}

}  // namespace
}  // namespace SoundBankTest
