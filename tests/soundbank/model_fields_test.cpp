// Items are compared by writing them, so a field the reader stores and the
// writer leaves out would make two items that differ in it equal. Every item
// kind is read, written and read again with every field set to a value of
// its own, and each byte of an item is changed on its own to see that what
// the reader stores comes back out of the writer, in a field the lists name.
#include "fixtures.h"
#include "model_fields_fixture.h"
#include "model_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace SoundBankTest {
namespace {

using SoundBankFixtures::ItemCase;
using Vesk::SoundBank::Vca;

// One of every item kind that has a writer, at version v.
std::vector<ItemCase> writtenKinds(uint32_t v) {
  std::vector<ItemCase> kinds;
  for (ItemCase& item : SoundBankFixtures::itemOfEveryKind(v)) {
    if (item.list != "WAVS" && item.list != "MODS") kinds.push_back(std::move(item));
  }
  for (ItemCase& item : SoundBankFixtures::modulatorOfEveryType(v)) kinds.push_back(std::move(item));
  return kinds;
}

// The paths whose values differ, for messages.
std::string changedFields(const std::vector<ListedField>& before, const std::vector<ListedField>& after) {
  std::string changed;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i].path != after[i].path) return changed + " and the item's lists";
    if (before[i].value != after[i].value) changed += " " + before[i].path;
  }
  return before.size() == after.size() ? changed : changed + " and the item's lists";
}

// The item of a list chunk whose LCNT is 1 and whose item is these bytes.
ListRead readItemBytes(const std::string& list, const std::vector<uint8_t>& item) {
  BankWriter::Chunk chunk = BankWriter::Chunk::list(list, {BankWriter::Chunk::plain("LCNT", BankWriter::Bytes().u32(1))});
  chunk.body.data = item;
  return readListChunk(list, 142, chunk);
}

TEST(ModelFields, EveryItemKindReadWrittenAndReadAgainKeepsEveryField) {
  // From files of every version: the image holds what the reader made of them.
  for (uint32_t v = 44; v <= 142; ++v) {
    for (const ItemCase& item : writtenKinds(v)) {
      SCOPED_TRACE(item.name + " of version " + std::to_string(v));
      const ListRead first = readItems(item.list, v, {item.chunk});
      ASSERT_EQ(first.result, FMOD_OK);
      const std::vector<uint8_t> image = writtenItem(*first.items.at(0));
      const ListRead again = readItemBytes(item.list, image);
      ASSERT_EQ(again.result, FMOD_OK);
      ASSERT_EQ(again.items.size(), 1u);

      // A property made on demand that no list names is not written: a VCA
      // of a file before 69 gets its property 0 so, and nothing else is lost.
      Vca withoutMadeProperty;
      const ModelItem* kept = first.items[0];
      if (item.list == "VCAS" && v < 69) {
        withoutMadeProperty = first.item<Vca>();
        ASSERT_EQ(withoutMadeProperty.properties.size(), 1u);
        EXPECT_EQ(withoutMadeProperty.properties.front().present, 0);
        withoutMadeProperty.properties.clear();
        kept = &withoutMadeProperty;
      }
      const std::vector<ListedField> before = listFields(*kept);
      const std::vector<ListedField> after = listFields(*again.items[0]);
      EXPECT_TRUE(after == before) << "read again, it differs in" << changedFields(before, after);
      EXPECT_EQ(writtenItem(*again.items[0]), image);
    }
  }
}

// A field the fixture leaves at its default could be one the writer drops or
// writes from another field holding the same default, unseen.
TEST(ModelFields, TheFixtureGivesEveryFieldOfEveryKindAValueOfItsOwn) {
  for (const ItemCase& item : writtenKinds(142)) {
    SCOPED_TRACE(item.name);
    const ListRead read = readItems(item.list, 142, {item.chunk});
    ASSERT_EQ(read.result, FMOD_OK);
    std::map<std::string, bool> set;  // by field; an element's field counts when set in any element
    for (const ListedField& field : listFields(*read.items.at(0))) set[field.field] |= !field.atDefault;
    std::set<std::string> atDefault;
    for (const auto& [field, isSet] : set) {
      if (!isSet) atDefault.insert(field);
    }
    EXPECT_EQ(atDefault, std::set<std::string>{});
  }
}

// Each byte of an item changed on its own: when the item still reads, either
// its image shows the change, and then a listed field must show it too (else
// the lists miss a field), or the image is as before, and then no listed
// field may have changed (else the reader stores something the writer drops).
// An image that shows neither means the change moved the item's framing.
TEST(ModelFields, EachByteTheReaderStoresComesBackFromTheWriterInAListedField) {
  for (const ItemCase& item : writtenKinds(142)) {
    SCOPED_TRACE(item.name);
    const std::vector<uint8_t> bytes = item.chunk.write().data;
    const ListRead read = readItemBytes(item.list, bytes);
    ASSERT_EQ(read.result, FMOD_OK);
    ASSERT_EQ(writtenItem(*read.items.at(0)), bytes);
    const std::vector<ListedField> listed = listFields(*read.items[0]);
    size_t stored = 0;
    for (size_t at = 0; at < bytes.size(); ++at) {
      // The lowest bit, or the next one where that makes the item unreadable
      // (a range check, a kind of 3).
      for (uint8_t flip : {0x01, 0x02}) {
        std::vector<uint8_t> changed = bytes;
        changed[at] ^= flip;
        const ListRead reread = readItemBytes(item.list, changed);
        if (reread.result != FMOD_OK || reread.items.size() != 1) continue;
        const std::vector<uint8_t> written = writtenItem(*reread.items[0]);
        const std::vector<ListedField> relisted = listFields(*reread.items[0]);
        if (written == changed) {
          EXPECT_TRUE(relisted != listed) << "byte " << at << " ^ " << int{flip} << " reaches the image in no listed field";
          ++stored;
        } else if (written == bytes) {
          EXPECT_TRUE(relisted == listed) << "byte " << at << " ^ " << int{flip} << " changes" << changedFields(listed, relisted)
                                      << ", which the image drops";
        }
        break;
      }
    }
    EXPECT_GT(stored, 0u);
  }
}

}  // namespace
}  // namespace SoundBankTest
