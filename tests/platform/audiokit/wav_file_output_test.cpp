/*
 * Writes short mixes through WavFileOutput and reads the finished files back as bytes, checking
 * header fields and samples at fixed offsets. The order is open, write, close; the file is read
 * only after close, when its sizes must be right.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/audiokit/wav_file_output.h"
#include "platform/host/fake/temporary_folder.h"

namespace FMOD {
namespace {

std::vector<uint8_t> bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// WAV numbers are little-endian. The top byte is widened to unsigned first, since shifting a
// promoted int by 24 could reach the sign bit.
uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The index counts single samples after the 44-byte header, so frame n has its left sample at 2n
// and its right at 2n + 1.
int16_t sampleAt(const std::vector<uint8_t>& b, size_t index) {
  return static_cast<int16_t>(b[44 + index * 2] | b[45 + index * 2] << 8);
}

class WavFileOutputTest : public ::testing::Test {
 protected:
  // Must stay above folder, which is initialised from it.
  const Vesk::Platform::TemporaryFolder temporary;
  const std::filesystem::path folder = temporary.path();
};

TEST_F(WavFileOutputTest, WritesA16BitStereoFileWithItsSizes) {
  WavFileOutput output;
  const std::filesystem::path path = folder / "mix.wav";
  ASSERT_EQ(output.open(path.string()), "");
  EXPECT_TRUE(output.clockDriven());
  // Full scale both ways, half, the smallest steps around 0 (rounded to nearest).
  const float first[] = {1.0f, -1.0f, 0.5f, -0.5f};
  const float second[] = {0.4f / 32767.0f, 0.6f / 32767.0f, -0.6f / 32767.0f, 0.0f};
  // The count is in frames: four floats make 2 stereo frames, or 8 bytes on disk.
  output.write(first, 2);
  output.write(second, 2);
  ASSERT_EQ(output.close(), "");

  const std::vector<uint8_t> b = bytesOf(path);
  ASSERT_EQ(b.size(), 44u + 16u);
  EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
  // The RIFF size leaves out its own first 8 bytes: 60 - 8 = 52.
  EXPECT_EQ(u32At(b, 4), 36u + 16u);
  EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(u32At(b, 16), 16u);
  EXPECT_EQ(u32At(b, 20), 1u | 2u << 16);  // PCM, two channels
  EXPECT_EQ(u32At(b, 24), 48000u);
  EXPECT_EQ(u32At(b, 28), 48000u * 4);
  EXPECT_EQ(u32At(b, 32), 4u | 16u << 16);  // 4 bytes a frame, 16 bits a sample
  EXPECT_EQ(std::memcmp(b.data() + 36, "data", 4), 0);
  EXPECT_EQ(u32At(b, 40), 16u);
  // Samples are scaled by 32767: 0.5 gives 16383.5, which rounds away from zero to 16384, and 0.6
  // of a step becomes 1.
  const int16_t expected[] = {32767, -32767, 16384, -16384, 0, 1, -1, 0};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(sampleAt(b, i), expected[i]) << i;
}

TEST_F(WavFileOutputTest, AnEmptyRunIsAValidEmptyFileAndABadPathIsNamed) {
  WavFileOutput output;
  const std::filesystem::path path = folder / "silent.wav";
  ASSERT_EQ(output.open(path.string()), "");
  ASSERT_EQ(output.close(), "");
  const std::vector<uint8_t> b = bytesOf(path);
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(u32At(b, 40), 0u);

  // The parent folder does not exist, so open fails; its error text must contain the path, where
  // success returns an empty string.
  const std::string missing = (folder / "no such folder" / "x.wav").string();
  const std::string error = output.open(missing);
  EXPECT_NE(error.find(missing), std::string::npos) << error;
}

}  // namespace
}  // namespace FMOD
