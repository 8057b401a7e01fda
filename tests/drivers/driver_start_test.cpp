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
