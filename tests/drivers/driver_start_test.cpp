// The audio driver's start-up over the demo bundle's real bank files, read by
// the bank file reader on the kit's threads.
#include "demo_banks.h"
#include "soundbank/fixtures.h"
#include "soundbank/bank_file_reader.h"

#include "drivers/audio_driver.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"
#include "services/file_system.h"
#include "source_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <thread>

namespace SoundBankTest {
namespace {

using Vesk::DriverAudio;

class DriverOnBankFiles : public testing::Test {
 protected:
  void SetUp() override { host.setBundleFolder(root.pathOf("bundle")); }
  void TearDown() override {
    DriverAudio::shutdown();
    DriverAudio::setBankSource(nullptr);
    Vesk::DriverFileSystem::shutdown();
  }
  void writeBank(const std::string& name, const BankWriter::Bytes& bytes) {
    root.write("bundle/sounds/" + name, std::string(bytes.data.begin(), bytes.data.end()));
  }
  DriverAudio& start() {
    EXPECT_EQ(Vesk::DriverFileSystem::initialise(), 0);
    DriverAudio::setBankSource(&reader);
    EXPECT_EQ(DriverAudio::initialise(), 0);
    return *DriverAudio::getSingleton();
  }

  Vesk::Platform::TemporaryFolder root;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installed{host};
  Vesk::SoundBank::BankFileReader reader;
};

TEST_F(DriverOnBankFiles, StartUpLoadsTheDemoBanksWithoutAnError) {
  for (const auto& [name, bytes] : DemoBanks::demoBanks()) writeBank(name, bytes);
  testing::internal::CaptureStdout();
  DriverAudio& audio = start();
  const std::string logged = testing::internal::GetCapturedStdout();
  EXPECT_EQ(logged.find("Warning"), std::string::npos) << "the start banks met again in the folder are no failure";
  EXPECT_EQ(audio.getLastError(), "");
  // The scan meets the master and music banks again: recorded, and refused
  // by the merge without touching the loaded ones.
  EXPECT_EQ(audio.getBanks().size(), 5u);
  for (const char* name : {"sounds//MasterBank.bank", "sounds//Music.bank"}) {
    FMOD_STUDIO_LOADING_STATE loading = FMOD_STUDIO_LOADING_STATE_LOADING;
    FMOD_RESULT result = FMOD_OK;
    while (loading == FMOD_STUDIO_LOADING_STATE_LOADING) {
      audio.update();
      result = audio.getBanks().at(name)->getLoadingState(&loading);
      std::this_thread::yield();
    }
    EXPECT_EQ(result, FMOD_ERR_EVENT_ALREADY_LOADED) << name;
    EXPECT_EQ(loading, FMOD_STUDIO_LOADING_STATE_ERROR) << name;
  }
  ASSERT_NE(audio.getMusicInstance(), nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_NE(audio.getBeatMarker(i), nullptr) << i;
  audio.update();
  FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
  ASSERT_EQ(audio.getMusicInstance()->getPlaybackState(&state), FMOD_OK);
  EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_PLAYING);
  EXPECT_NE(audio.getCategory("SFX"), nullptr);
  // Effects play from the pool.
  FMOD::Studio::EventInstance* tap = audio.playEvent("ORV/UI/tap");
  ASSERT_NE(tap, nullptr);
  EXPECT_EQ(audio.getEventName(tap), "event:/UI/tap");
  EXPECT_EQ(audio.getLastError(), "");
}

TEST_F(DriverOnBankFiles, StartUpGoesOnWhenABanksSampleDataCannotBeDecoded) {
  for (const auto& [name, bytes] : DemoBanks::demoBanks()) {
    if (name != "MasterBank.bank") writeBank(name, bytes);
  }
  // The master bank's one sample is Vorbis whose setup nobody registered.
  DemoBanks::DemoBank master = DemoBanks::demoBankDescriptions()[0];
  master.events.resize(1);
  master.samples = SoundBankFixtures::vorbisFsbBlock(SoundBankFixtures::smallVorbisStream());
  writeBank("MasterBank.bank", DemoBanks::writeDemoBank(master));
  // A scanned file that is no bank at all fails alone.
  writeBank("Broken.bank", BankWriter::Bytes({'R', 'I', 'F', 'F'}));
  DriverAudio& audio = start();
  EXPECT_NE(audio.getMusicInstance(), nullptr);
  FMOD::Studio::EventInstance* button = audio.createEventInstance("event:/UI/playButtonNormal", true);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(audio.getLastError(), "Failed to load an fmod event instance\n");
  FMOD::Studio::EventDescription* description = nullptr;
  ASSERT_EQ(button->getDescription(&description), FMOD_OK);
  FMOD_STUDIO_LOADING_STATE state = FMOD_STUDIO_LOADING_STATE_LOADED;
  ASSERT_EQ(description->getSampleLoadingState(&state), FMOD_OK);
  EXPECT_EQ(state, FMOD_STUDIO_LOADING_STATE_ERROR);
}

// A start bank that cannot be loaded is a warning naming it and why; the
// driver still starts.
TEST_F(DriverOnBankFiles, ABankThatFailsToLoadIsNamedOnTheLog) {
  for (const auto& [name, bytes] : DemoBanks::demoBanks()) {
    if (name != "MasterBank.bank") writeBank(name, bytes);
  }
  writeBank("MasterBank.bank", BankWriter::Bytes({'R', 'I', 'F', 'F'}));
  testing::internal::CaptureStdout();
  start();
  const std::string logged = testing::internal::GetCapturedStdout();
  EXPECT_NE(logged.find("Warning: Bank \"" + root.pathOf("bundle/sounds/MasterBank.bank") + "\" not loaded: "),
            std::string::npos)
      << logged;
}

}  // namespace
}  // namespace SoundBankTest

namespace SoundBankTest {
namespace {

// The bundle's bank files are the tool's output of the descriptions now.
TEST(DemoBundle, SoundBanksAreTheWritersOutput) {
  for (const auto& [name, bytes] : DemoBanks::demoBanks()) {
    std::ifstream in(sourceFolder() + "/data/sounds/" + name, std::ios::binary);
    const std::vector<uint8_t> stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(stored, bytes.data) << name << " differs: regenerate it as data/README.md says";
  }
}

}  // namespace
}  // namespace SoundBankTest

namespace SoundBankTest {
namespace {

std::vector<double> humSamples() {
  const BankWriter::FsbSample hum = DemoSounds::synthesize(DemoSounds::Sound::hum, "hum");
  std::vector<double> samples;
  for (size_t at = 0; at + 1 < hum.data.data.size(); at += 2) {
    samples.push_back(static_cast<int16_t>(hum.data.data[at] | hum.data.data[at + 1] << 8));
  }
  return samples;
}

// Amplitude of the frequency in the samples at the rate (Goertzel's filter
// over all of them; exact for a whole number of cycles).
double amplitudeAt(const std::vector<double>& samples, double hertz, double rate) {
  const double w = 2.0 * M_PI * hertz / rate;
  double s1 = 0.0, s2 = 0.0;
  for (double x : samples) {
    const double s0 = x + 2.0 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
  return 2.0 * std::sqrt(power) / static_cast<double>(samples.size());
}

// The hum is the sum of its partials' sines: each sample within 20 of it
// (the sine's rational approximation is within 0.2 % of full scale, so 13.5
// at the hum's level and weights, plus the integer steps' truncations), and
// its spectrum holds the partials at their weights and nothing else.
TEST(DemoSounds, TheHumIsTheSumOfItsPartialsSines) {
  const std::vector<double> samples = humSamples();
  ASSERT_EQ(samples.size(), size_t{DemoSounds::kRate});
  double worst = 0.0;
  for (size_t i = 0; i < samples.size(); ++i) {
    double expected = 0.0;
    for (const DemoSounds::Partial& partial : DemoSounds::kHumPartials) {
      expected += DemoSounds::kHumLevel * partial.weight / 256.0 *
                  std::sin(2.0 * M_PI * static_cast<double>(partial.milliHertz) / 1000.0 * static_cast<double>(i) /
                           DemoSounds::kRate);
    }
    worst = std::max(worst, std::fabs(samples[i] - expected));
  }
  EXPECT_LE(worst, 20.0);

  double energy = 0.0;
  for (double x : samples) energy += x * x;
  double inPartials = 0.0;
  for (const DemoSounds::Partial& partial : DemoSounds::kHumPartials) {
    const double amplitude = amplitudeAt(samples, static_cast<double>(partial.milliHertz) / 1000.0, DemoSounds::kRate);
    EXPECT_NEAR(amplitude, DemoSounds::kHumLevel * partial.weight / 256.0, 0.01 * DemoSounds::kHumLevel)
        << partial.milliHertz << " mHz";
    inPartials += amplitude * amplitude / 2.0 * static_cast<double>(samples.size());
  }
  // What lies outside the partials: under a ten-thousandth of the energy.
  EXPECT_LT((energy - inPartials) / energy, 1e-4);
}

}  // namespace
}  // namespace SoundBankTest
