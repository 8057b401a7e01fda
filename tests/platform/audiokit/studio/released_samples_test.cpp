// A voice that leaves the mix fades out from the sample it had, so that
// sample is not let go until the fade is done, however many snapshots the
// mixer passed over meanwhile: it passes over them while an earlier fade
// holds it back, and a device's mixer whenever two updates fall inside one
// of its blocks. The suite runs under AddressSanitizer, which fails these
// tests wherever a fade reads a freed sample.
#include <algorithm>
#include <vector>

#include "mix_fixture.h"
#include "platform/audiokit/studio/bank.h"

namespace FMOD::Studio {
namespace {

TEST(MixerRelease, ALeavingVoicesSampleIsHeldUntilItHasFaded) {
  DecodedSample tone;
  tone.samples.assign(4800, 0.25f);
  Kit::VoiceParams voice;
  voice.id = 1;
  voice.sample = &tone;
  voice.gainLeft = voice.gainRight = 1.0f;
  voice.looping = true;
  Kit::Mixer mixer;
  std::vector<float> out(Kit::Mixer::blockFrames * 2);
  mixer.publish(&voice, 1, 0);
  mixer.mix(out.data(), Kit::Mixer::blockFrames);
  // Two snapshots without it, taken as one: its sample may go from the first on.
  mixer.publish(nullptr, 0, 0);
  const uint64_t without = mixer.publishedSerial();
  mixer.publish(nullptr, 0, 0);
  for (int block = 0; block < 3; ++block) {  // 192 of its 240 frames of fading
    mixer.mix(out.data(), 64);
    ASSERT_GT(out[0], 0.0f) << "block " << block;
    ASSERT_LT(mixer.releasedSerial(), without) << "block " << block;
  }
  mixer.mix(out.data(), 64);
  EXPECT_EQ(out[127], 0.0f);
  EXPECT_EQ(mixer.releasedSerial(), mixer.publishedSerial());
}

// Headless: the unloaded bank's voice waits behind another's fade, then
// fades out over its own ramp from its own samples.
TEST_F(MixTest, AnUnloadedBanksVoiceFadesFromItsSampleBehindAnotherFade) {
  load({loopingEvent("event:/first", wave("high", std::vector<float>(480, 0.25f)))});
  banks.add("second.bank", bankOf("second", {loopingEvent("event:/second", wave("low", std::vector<float>(480, 0.125f)))}));
  Bank* secondBank = nullptr;
  ASSERT_EQ(system->loadBankFile("second.bank", FMOD_STUDIO_LOAD_BANK_NORMAL, &secondBank), FMOD_OK);
  EventInstance* stopped = play("event:/first");
  play("event:/second");
  mixFrames(480);
  mixFrames(480);
  ASSERT_EQ(stopped->stop(FMOD_STUDIO_STOP_IMMEDIATE), FMOD_OK);
  mixFrames(64);
  ASSERT_EQ(secondBank->unload(), FMOD_OK);
  output.samples.clear();
  for (int i = 0; i < 8; ++i) mixFrames(64);
  // The first voice has 64 of its 240 frames of fading behind it. The
  // second plays on until the first is gone (in the block of frames 128 to
  // 191), and leaves from the next block on.
  const int ramp = Kit::Mixer::rampFrames;
  for (int k = 0; k < 512; ++k) {
    const float stopping = 0.25f * std::max(0.0f, 1.0f - static_cast<float>(k + 65) / static_cast<float>(ramp));
    const float unloaded =
        k < 192 ? 0.125f : 0.125f * std::max(0.0f, 1.0f - static_cast<float>(k - 191) / static_cast<float>(ramp));
    ASSERT_NEAR(output.left(static_cast<size_t>(k)), stopping + unloaded, 1e-6f) << "frame " << k;
  }
}

class DeviceMixTest : public MixTest {
 protected:
  FMOD::MixOutput& mixOutput() override { return device; }
  GrantedDevice device;
};

// A device's mixer takes the newest snapshot at each block of 128 frames,
// passing over the updates between, which come 0 to 1 ms apart (as a scene
// switch's wait updates): a bank loaded, its looping tone played, and the
// bank unloaded, thirty times over.
TEST_F(DeviceMixTest, ABanksVoicesFadeFromTheirSamplesWhenUpdatesFallInsideABlock) {
  banks.add("tone.bank", bankOf("tone", {loopingEvent("event:/tone", wave("tone", std::vector<float>(480, 0.25f)))}));
  auto updateFor30Ms = [&] {
    for (int update = 0; update < 60; ++update) {
      seconds += update % 2 == 0 ? 0.0 : 0.001;
      ASSERT_EQ(system->update(), FMOD_OK);
      if (update % 5 == 4) device.take(128);
    }
  };
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    Bank* bank = nullptr;
    ASSERT_EQ(system->loadBankFile("tone.bank", FMOD_STUDIO_LOAD_BANK_NORMAL, &bank), FMOD_OK);
    play("event:/tone");
    updateFor30Ms();
    EXPECT_EQ(device.samples.back(), 0.25f);
    ASSERT_EQ(bank->unload(), FMOD_OK);
    updateFor30Ms();
    EXPECT_EQ(device.samples.back(), 0.0f);
  }
  EXPECT_TRUE(std::all_of(device.samples.begin(), device.samples.end(), [](float s) { return s >= 0.0f && s <= 0.25f; }));
}

}  // namespace
}  // namespace FMOD::Studio
