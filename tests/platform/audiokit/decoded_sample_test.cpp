// Decoding a whole sound for the mixer: the frames and the memory follow
// what the sample's bytes give, never the frame count its header claims.
#include "platform/audiokit/decoded_sample.h"
#include "platform/audiokit/system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "claim_codec.h"

namespace {

using AudioKitTest::Claim;
using AudioKitTest::claimedFormat;

TEST(DecodedSample, FramesAndMemoryFollowWhatTheBytesGiveNotTheClaim) {
  constexpr uint32_t kClaim = 1u << 22;  // 4 M frames, against a few stored ones
  struct Case {
    const char* name;
    Claim claim;
    uint32_t frames;  // decoded; the buffer holds exactly these (two channels at most)
  } cases[] = {
      // 16-bit PCM without blocks reads as stored: its bytes bound its frames,
      // even from a codec that would give more.
      {"stored mono, claims more than 40 bytes hold", {claimedFormat(FMOD_SOUND_FORMAT_PCM16, 1, kClaim, 40), kClaim}, 20},
      {"stored stereo, its data end with its bytes", {claimedFormat(FMOD_SOUND_FORMAT_PCM16, 2, kClaim, 80), 20}, 20},
      {"stored, claims fewer than its bytes hold", {claimedFormat(FMOD_SOUND_FORMAT_PCM16, 1, 10, 40), 20}, 10},
      {"stored, a byte short of a frame", {claimedFormat(FMOD_SOUND_FORMAT_PCM16, 2, kClaim, 3), 20}, 0},
      // A compressed sample decodes more frames than its bytes hold as PCM,
      // up to the claim, and its buffer grows only with them.
      {"compressed float, decodes less than it claims", {claimedFormat(FMOD_SOUND_FORMAT_PCMFLOAT, 1, kClaim, 16), 3000}, 3000},
      {"compressed float, decodes more than it claims", {claimedFormat(FMOD_SOUND_FORMAT_PCMFLOAT, 2, 100, 16), 3000}, 100},
      {"compressed float, six channels", {claimedFormat(FMOD_SOUND_FORMAT_PCMFLOAT, 6, kClaim, 16), 5000}, 5000},
      {"16-bit in blocks", {claimedFormat(FMOD_SOUND_FORMAT_PCM16, 1, kClaim, 36, 64), 64}, 64},
  };
  for (const Case& c : cases) {
    FMOD::System system;
    system.registerCodec(std::make_unique<AudioKitTest::ClaimFactory>(c.claim, FMOD_SOUND_TYPE_UNKNOWN));
    const uint8_t bytes[64] = {};
    FMOD_CREATESOUNDEXINFO info;
    info.length = sizeof bytes;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system.createSound(reinterpret_cast<const char*>(bytes), FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &info, &sound),
              FMOD_OK)
        << c.name;
    const std::shared_ptr<const FMOD::DecodedSample> decoded = FMOD::decodeSample(*sound);
    sound->release();
    if (c.frames == 0) {
      EXPECT_EQ(decoded, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(decoded, nullptr) << c.name;
    EXPECT_EQ(decoded->frames(), c.frames) << c.name;
    const size_t kept = static_cast<size_t>(std::min(c.claim.format.channels, 2));
    EXPECT_EQ(decoded->samples.capacity(), size_t{c.frames} * kept) << c.name;
  }
}

// Decodes a sound of the claim codec made by a system with the limit.
std::shared_ptr<const FMOD::DecodedSample> decodeClaim(const Claim& claim, unsigned int limit, FMOD_RESULT* result) {
  FMOD::System system;
  EXPECT_EQ(system.setDecodedSampleLimit(limit), FMOD_OK);
  system.registerCodec(std::make_unique<AudioKitTest::ClaimFactory>(claim, FMOD_SOUND_TYPE_UNKNOWN));
  const uint8_t bytes[64] = {};
  FMOD_CREATESOUNDEXINFO info;
  info.length = sizeof bytes;
  FMOD::Sound* sound = nullptr;
  EXPECT_EQ(system.createSound(reinterpret_cast<const char*>(bytes), FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &info, &sound),
            FMOD_OK);
  if (!sound) return nullptr;
  std::shared_ptr<const FMOD::DecodedSample> decoded = FMOD::decodeSample(*sound, result);
  sound->release();
  return decoded;
}

// A compressed sample's packets may each give hundreds of frames, so neither
// its bytes nor its claim bound what it decodes to: the limit of the system
// that made it does, counted in the floats kept. A sample that would pass it
// is refused with the memory error as it gets there, its buffer never
// growing past the limit.
TEST(DecodedSample, DecodedSamplesAreHeldToTheSystemsLimit) {
  FMOD::System defaults;
  unsigned int limit = 0;
  EXPECT_EQ(defaults.getDecodedSampleLimit(&limit), FMOD_OK);
  EXPECT_EQ(limit, 256u << 20);
  EXPECT_EQ(defaults.setDecodedSampleLimit(0), FMOD_ERR_INVALID_PARAM);

  constexpr uint32_t kClaim = 0x3FFFFFFF;
  constexpr FMOD_SOUND_FORMAT kFloat = FMOD_SOUND_FORMAT_PCMFLOAT;
  struct Case {
    const char* name;
    Claim claim;
    unsigned int limit;
    FMOD_RESULT result;
    uint32_t frames;  // decoded when the result is 0
  } cases[] = {
      {"mono filling the limit", {claimedFormat(kFloat, 1, kClaim, 16), 10000}, 40000, FMOD_OK, 10000},
      {"a frame past the limit", {claimedFormat(kFloat, 1, kClaim, 16), 10001}, 40000, FMOD_ERR_MEMORY, 0},
      {"six channels, two of them kept", {claimedFormat(kFloat, 6, kClaim, 16), 5000}, 40000, FMOD_OK, 5000},
      {"claims past the limit, decodes within it", {claimedFormat(kFloat, 2, kClaim, 16), 3000}, 24000, FMOD_OK, 3000},
      {"stored 16-bit PCM, counted as the floats it gives", {claimedFormat(FMOD_SOUND_FORMAT_PCM16, 1, 20, 40), 20}, 79,
       FMOD_ERR_MEMORY, 0},
      {"a million frames against 64 KB", {claimedFormat(kFloat, 1, kClaim, 16), 1u << 20}, 65536, FMOD_ERR_MEMORY, 0},
  };
  for (Case& c : cases) {
    uint32_t given = 0;
    c.claim.given = &given;
    FMOD_RESULT result = FMOD_ERR_INTERNAL;
    const std::shared_ptr<const FMOD::DecodedSample> decoded = decodeClaim(c.claim, c.limit, &result);
    EXPECT_EQ(result, c.result) << c.name;
    // Reads come 4096 frames at a time: the decode stops at the first that
    // would pass the limit.
    const uint32_t kept = static_cast<uint32_t>(std::min(c.claim.format.channels, 2));
    EXPECT_LE(given, c.limit / (4 * kept) + 4096) << c.name;
    if (c.result != FMOD_OK) {
      EXPECT_EQ(decoded, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(decoded, nullptr) << c.name;
    EXPECT_EQ(decoded->frames(), c.frames) << c.name;
    EXPECT_EQ(decoded->samples.capacity(), size_t{c.frames} * kept) << c.name;
  }
}

// What the loader tells a sample that fails from one that is empty by.
TEST(DecodedSample, ASoundThatDoesNotDecodeSaysWhy) {
  constexpr FMOD_SOUND_FORMAT kFloat = FMOD_SOUND_FORMAT_PCMFLOAT;
  FMOD::t_CodecWaveFormat noRate = claimedFormat(kFloat, 1, 100, 16);
  noRate.frequency = 0;
  struct Case {
    const char* name;
    Claim claim;
    FMOD_RESULT result;
  } cases[] = {
      {"claims no frames", {claimedFormat(FMOD_SOUND_FORMAT_PCM16, 1, 0, 40), 20}, FMOD_OK},
      {"claims frames, gives none", {claimedFormat(kFloat, 1, 100, 16), 0}, FMOD_ERR_FILE_EOF},
      {"stored, its bytes short of a frame", {claimedFormat(FMOD_SOUND_FORMAT_PCM16, 2, 100, 3), 20}, FMOD_ERR_FILE_EOF},
      {"its codec fails after some frames", {claimedFormat(kFloat, 1, 100000, 16), 3000, FMOD_ERR_FILE_BAD},
       FMOD_ERR_FILE_BAD},
      {"no rate", {noRate, 20}, FMOD_ERR_FORMAT},
      {"no format the mixer takes", {claimedFormat(FMOD_SOUND_FORMAT_NONE, 1, 100, 16), 20}, FMOD_ERR_FORMAT},
  };
  for (const Case& c : cases) {
    FMOD_RESULT result = FMOD_ERR_INTERNAL;
    EXPECT_EQ(decodeClaim(c.claim, FMOD::System::defaultDecodedSampleLimit, &result), nullptr) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
  }
}

// A sound whose file ends inside its data reads what is there and then the
// end of the file, which is not the end of its data: it does not decode,
// however many frames those reads give.
TEST(DecodedSample, ASoundWhoseFileEndsInsideItsDataDoesNotDecode) {
  for (FMOD_SOUND_FORMAT format : {FMOD_SOUND_FORMAT_PCM16, FMOD_SOUND_FORMAT_PCMFLOAT}) {
    Claim claim{claimedFormat(format, 1, 100, 40), 20};
    claim.format.truncated = true;
    FMOD_RESULT result = FMOD_ERR_INTERNAL;
    EXPECT_EQ(decodeClaim(claim, FMOD::System::defaultDecodedSampleLimit, &result), nullptr) << format;
    EXPECT_EQ(result, FMOD_ERR_FILE_EOF) << format;
  }
}

}  // namespace
