// Bank files mixed by the kit: an event's wave, created by the sample
// loader and decoded through the reader's codecs (16-bit PCM and Vorbis),
// sounds as its decoded samples resampled to 48 kHz, on the kit's mixer
// thread beside the loading threads.
#include "voice_bank_fixture.h"
#include "soundbank/fixtures.h"
#include "soundbank/bank_file_reader.h"

#include "platform/audiokit/studio/event_description.h"
#include "platform/audiokit/studio/event_instance.h"
#include "platform/audiokit/mix_output.h"
#include "platform/audiokit/studio/mixer.h"
#include "platform/audiokit/studio/studio_system.h"
#include "platform/host/fake/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace SoundBankTest {
namespace {

using namespace FMOD::Studio;

struct Case {
  const char* name;
  BankWriter::Bytes block;     // the FSB5 block of the event's one wave
  std::vector<float> decoded;  // its samples as a decoder gives them, mono
  int rate;
};

Case pcmCase() {
  BankWriter::FsbSample sample;
  sample.rateIndex = 9;  // 48000 Hz
  sample.sampleCount = 4800;
  std::vector<float> decoded;
  for (uint32_t i = 0; i < sample.sampleCount; ++i) {
    const auto value = static_cast<int16_t>(static_cast<int32_t>(i % 200) * 300 - 30000);
    sample.data.u16(static_cast<uint16_t>(value));
    decoded.push_back(static_cast<float>(value) / 32768.0f);
  }
  BankWriter::Fsb5 block;
  block.mode = 2;
  block.samples.push_back(sample);
  return {"16-bit PCM", block.write(), decoded, 48000};
}

Case vorbisCase() {
  const BankWriter::VorbisStream& stream = SoundBankFixtures::smallVorbisStream();
  return {"Vorbis", SoundBankFixtures::vorbisFsbBlock(stream), stream.decodeWithLibvorbis(), stream.rate};
}

TEST(MixedBankFiles, AWaveSoundsAsItsDecodedSamples) {
  for (const Case& c : {pcmCase(), vorbisCase()}) {
    SCOPED_TRACE(c.name);
    Vesk::Platform::TemporaryFolder folder;
    writeVoiceBanks(folder, {}, c.block);

    Vesk::SoundBank::BankFileReader reader;
    reader.setVorbisSetups({SoundBankFixtures::setupEntryOf(SoundBankFixtures::smallVorbisStream())});
    KeptOutput output;
    double seconds = 0.0;
    System* system = nullptr;
    ASSERT_EQ(System::create(&system), FMOD_OK);
    system->setBankSource(&reader);
    system->setClock([&] { return seconds; });
    system->setMixOutput(&output);
    ASSERT_EQ(system->initialize(64, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    for (const char* name : {"Voice.strings.bank", "Voice.bank"}) {
      ASSERT_EQ(system->loadBankFile(folder.pathOf(name).c_str(), FMOD_STUDIO_LOAD_BANK_NORMAL, nullptr), FMOD_OK);
    }
    EventDescription* description = nullptr;
    ASSERT_EQ(system->getEvent("event:/voice/hello", &description), FMOD_OK);
    EventInstance* instance = nullptr;
    ASSERT_EQ(description->createInstance(&instance), FMOD_OK);
    FMOD_STUDIO_LOADING_STATE state = FMOD_STUDIO_LOADING_STATE_LOADING;
    while (state == FMOD_STUDIO_LOADING_STATE_LOADING) {
      ASSERT_EQ(system->update(), FMOD_OK);  // the clock stands: nothing is mixed
      description->getSampleLoadingState(&state);
      std::this_thread::yield();
    }
    ASSERT_EQ(state, FMOD_STUDIO_LOADING_STATE_LOADED);
    ASSERT_TRUE(output.samples.empty());

    instance->start();
    seconds += 0.5;
    ASSERT_EQ(system->update(), FMOD_OK);
    ASSERT_EQ(output.samples.size(), 24000u * 2);
    const double step = c.rate / 48000.0;
    const size_t played = static_cast<size_t>((c.decoded.size() - 1) / step);
    for (size_t k = 0; k < played; ++k) {
      const double position = static_cast<double>(k) * step;
      const size_t i = static_cast<size_t>(position);
      const float expected = c.decoded[i] + (c.decoded[i + 1] - c.decoded[i]) * static_cast<float>(position - i);
      // The voice comes in over the mixer's ramp.
      const float level = std::min(1.0f, static_cast<float>(k + 1) / static_cast<float>(Kit::Mixer::rampFrames));
      ASSERT_NEAR(output.samples[k * 2], expected * level, 1e-5f) << "frame " << k;
      ASSERT_EQ(output.samples[k * 2 + 1], output.samples[k * 2]) << "frame " << k;
    }
    system->release();
  }
}

}  // namespace
}  // namespace SoundBankTest
