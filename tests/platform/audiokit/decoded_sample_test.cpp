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

}  // namespace
