// Every item kind built at version 142, read and written back by the model
// writer, gives the builder's bytes.
#include "fixtures.h"
#include "model_fixture.h"

#include <gtest/gtest.h>

namespace SoundBankTest {
namespace {

TEST(ModelRoundTrip, EveryItemKindWritesBackTheBytesItWasReadFrom) {
  size_t checked = 0;
  for (const SoundBankFixtures::ItemCase& item : SoundBankFixtures::itemOfEveryKind(142)) {
    SCOPED_TRACE(item.name);
    ListRead read = readItems(item.list, 142, {item.chunk});
    ASSERT_EQ(read.result, FMOD_OK);
    ASSERT_EQ(read.items.size(), 1u);
    if (item.list == "WAVS") {
      // Waves have no writer and take no part in comparisons.
      EXPECT_EQ(writtenItem(*read.items[0]), std::vector<uint8_t>());
      continue;
    }
    EXPECT_EQ(writtenItem(*read.items[0]), item.chunk.write().data);
    ++checked;
  }
  EXPECT_EQ(checked, 28u);
}

TEST(ModelRoundTrip, ImageHeaderIsTheSame28BytesForEveryItem) {
  BankWriter::Bytes header;
  header.tag("RIFF").u32(0).tag("FEV ").tag("FMT ").u32(8).u32(142).u32(140);
  Vesk::SoundBank::ModelImageComparer comparer;
  for (const SoundBankFixtures::ItemCase& item : SoundBankFixtures::itemOfEveryKind(142)) {
    if (item.list == "WAVS") continue;
    SCOPED_TRACE(item.name);
    ListRead read = readItems(item.list, 142, {item.chunk});
    ASSERT_EQ(read.result, FMOD_OK);
    bool equal = false;
    ASSERT_EQ(comparer.compare(*read.items[0], *read.items[0], &equal), FMOD_OK);
    EXPECT_TRUE(equal);
    const std::vector<uint8_t> image = comparer.lastImage();
    ASSERT_GE(image.size(), 28u);
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 28), header.data);
  }
}

}  // namespace
}  // namespace SoundBankTest
