// The audio driver over a bundle whose "sounds/" folder holds the game's
// banks, described in code: the strings bank with the bus paths, the master
// bank with the buses and interface sounds, the music bank with the music
// event and the four marker events, and a scanned bank of effects. Every kit
// call from before start-up on is recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "drivers/audio_driver.h"
#include "platform/audiokit/studio/call_recording.h"
#include "platform/audiokit/studio/registered_banks.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"
#include "services/file_system.h"

namespace Vesk {

using FMOD::Studio::EventInstance;

// Starts a fresh driver for each test and takes it down afterwards. SetUp builds the bundle folder
// and the bank descriptions, then starts the file system and the driver. Tests act through audio,
// move time with advance and read instances with the small getters, which report a failed kit call
// as a test failure.
class AudioDriverTest : public testing::Test {
 protected:
  // These GUIDs are what the driver asks the kit for at start-up. The bank description gives its
  // marker events the same ids, and a mismatch would leave the marker instances null.
  static constexpr const char* beatMarker = "{be3c6546-af38-4cda-b4b5-961c0763c2bf}";
  static constexpr const char* cloudMarker = "{d4f30194-3059-46f0-b69f-95722624ceee}";
  static constexpr const char* carpenterMarker = "{4d295fd4-3d43-4423-86cc-be0ed44382a0}";
  static constexpr const char* victoryMarker = "{b6661a22-7a05-470b-afcc-67f2a4a1f7a0}";

  // The order matters: the bundle folder and the bank source have to be in place before the driver
  // starts, because start-up loads banks at once. If an ASSERT fails here the test body is
  // skipped, but TearDown still runs.
  void SetUp() override {
    host.setBundleFolder(root.pathOf("bundle"));
    host.setNow(10.0);
    describeBanks();
    ASSERT_EQ(DriverFileSystem::initialise(), 0);
    DriverAudio::setBankSource(&banks);
    ASSERT_EQ(DriverAudio::initialise(), 0);
    audio = DriverAudio::getSingleton();
    audio->update();  // the scanned banks finish loading
  }
  // Undoes SetUp in reverse. The bank source is static and outlives the driver, so it is cleared
  // before the fixture's banks are destroyed.
  void TearDown() override {
    DriverAudio::shutdown();
    DriverAudio::setBankSource(nullptr);
    DriverFileSystem::shutdown();
  }

  // The bank file's full path, as the driver builds it at start-up.
  std::string bankPath(const std::string& name) const { return root.pathOf("bundle/sounds/" + name); }

  void describeBanks() {
    using namespace FMOD::Studio;
    // Bus paths are held here, while the buses themselves are in the other banks. Both sides use
    // ids made from the same path text.
    BankContents strings;
    strings.id = makeGuid("strings");
    for (const char* path : {"bus:/", "bus:/SFX", "bus:/Ambience", "bus:/music", "bus:/music/Score", "bus:/Forest"}) {
      addPath(strings, path);
    }

    BankContents master = bankOf("master", {eventNamed("event:/UI/playButtonNormal", 60000),
                                            eventNamed("event:/ui/tap", 200)});
    // The order of this list is the order in which the master volume test expects the buses to be
    // visited.
    master.buses = {{makeGuid("bus:/"), true},
                    {makeGuid("bus:/SFX"), false},
                    {makeGuid("bus:/Ambience"), false},
                    {makeGuid("bus:/music"), false},
                    {makeGuid("bus:/music/Score"), false}};

    NamedEvent music = eventNamed("event:/music/Music", 600000, true);
    // Song has to reach 47, the highest cue value that the cue table test looks up.
    music.definition.parameters = {{"Song", {7, 1}, 0.0f, 47.0f, 0.0f, 0.0f}, {"Intensity", {7, 2}, 0.0f, 1.0f, 0.0f, 0.0f}};
    // Marker #1 beats: 60 fast bars (10 ms a beat), then 120 beats a minute
    // from bar 61 on.
    NamedEvent beats = marker(beatMarker, "event:/music/markers/beat");
    // At 6000 beats a minute a beat lasts 60000 / 6000 = 10 ms and a bar of four 40 ms, so 60 bars
    // end at 2400 ms, where the second tempo begins.
    beats.definition.tempoMarkers = {{0, 6000.0f, 4, 4}, {2400, 120.0f, 4, 4}};
    NamedEvent cloud = marker(cloudMarker, "event:/music/markers/cloud");
    // The two names differ only in case, so a listener that receives both shows that names are
    // passed on unaltered.
    cloud.definition.markers = {{"The Cloud_fullchordchange", 1000}, {"the cloud_fullchordchange", 1500}};
    NamedEvent carpenter = marker(carpenterMarker, "event:/music/markers/carpenter");
    carpenter.definition.markers = {{"The devil3", 500}};
    NamedEvent victory = marker(victoryMarker, "event:/music/markers/victory");
    victory.definition.markers = {{"triangleVictory_end", 2000}};
    BankContents musicBank = bankOf("music", {music, beats, cloud, carpenter, victory});

    NamedEvent broken = eventNamed("event:/broken/samples", 1000);
    broken.definition.sampleDataFails = true;
    // Some events come in pairs, such as envRain and envRain_Pond or LOGFELLA and logfella_jpn.
    // Because both exist, a wrong mapping plays the wrong event instead of just finding none.
    BankContents effects = bankOf(
        "effects", {eventNamed("event:/forest/birds", 60000), eventNamed("event:/Ascent/summit", 60000),
                    eventNamed("event:/Ascent/wind", 60000), eventNamed("event:/envStorm/envRain", 60000),
                    eventNamed("event:/envStorm/envRain_Pond", 60000), eventNamed("event:/ui/tap__novibe", 200),
                    eventNamed("event:/voice/LOGFELLA/hello", 2000), eventNamed("event:/voice/logfella_jpn/hello", 2000),
                    eventNamed("event:/voice/tamjam/hi", 2000), eventNamed("event:/voice/tamjam_jpn/hi", 2000),
                    eventNamed("event:/Boor/CryingOneShot", 60000), eventNamed("event:/music/Sting", 3000), broken});
    // SFX appears in the master bank too, with the same id, so a walk over all banks meets it
    // twice.
    effects.buses = {{makeGuid("bus:/SFX"), false}, {makeGuid("bus:/Forest"), false}};

    // The files are empty and serve only the folder scan, which goes by name. Their contents come
    // from the descriptions registered below under the same paths.
    for (const char* name : {"MasterBank.strings.bank", "MasterBank.bank", "Music.bank", "Forest_Birds.bank"}) {
      root.write(std::string("bundle/sounds/") + name, "");
    }
    banks.add(bankPath("MasterBank.strings.bank"), strings);
    banks.add(bankPath("MasterBank.bank"), master);
    banks.add(bankPath("Music.bank"), musicBank);
    banks.add(bankPath("Forest_Birds.bank"), effects);
  }

  static FMOD::Studio::NamedEvent marker(const char* guid, const char* path) {
    FMOD::Studio::NamedEvent event = FMOD::Studio::eventNamed(path, 10000, true);
    // Replaces the id that eventNamed gave the event, since markers are found by a fixed GUID and
    // not by path.
    FMOD::Studio::parseID(guid, &event.definition.id);
    return event;
  }

  FMOD::Studio::EventInstance* music() const { return audio->getMusicInstance(); }
  float parameterOf(EventInstance* instance, const char* name) const {
    // A negative start value keeps a failed read from looking like a real 0. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    float value = -1.0f;
    EXPECT_EQ(instance->getParameterByName(name, &value), FMOD_OK) << name;
    return value;
  }
  float volumeOf(EventInstance* instance) const {
    float value = -1.0f;
    EXPECT_EQ(instance->getVolume(&value), FMOD_OK);
    return value;
  }
  FMOD_STUDIO_PLAYBACK_STATE stateOf(EventInstance* instance) const {
    FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
    EXPECT_EQ(instance->getPlaybackState(&state), FMOD_OK);
    return state;
  }
  bool paused(EventInstance* instance) const {
    bool value = false;
    EXPECT_EQ(instance->getPaused(&value), FMOD_OK);
    return value;
  }
  // Moves the host clock on and updates the driver once.
  void advance(double seconds) {
    // The clock moves first, so the update that follows covers the whole step. A step of 0 runs an
    // update without any time passing.
    host.advance(seconds);
    audio->update();
  }

  Platform::TemporaryFolder root;
  Platform::FakeHost host;
  // Declared after the host, so it is destroyed before the host it refers to.
  Platform::ScopedHost installed{host};
  FMOD::Studio::RegisteredBanks banks;
  // As a member it exists before SetUp runs, which is how the start-up calls get into it.
  FMOD::Studio::CallRecording calls;
  // Belongs to the driver class. A test that restarts the driver has to fetch it again.
  DriverAudio* audio = nullptr;
};

}  // namespace Vesk
