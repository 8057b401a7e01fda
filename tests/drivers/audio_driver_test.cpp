/*
 * Runs a started DriverAudio over simulated banks and checks start-up, the mapping of sound names
 * to event paths, effect volumes and positions, reuse of pool slots, keep lists, error texts, the
 * listener and the suspended mixer. The tests act through the driver's public methods and then
 * read the outcome back from the kit's instances, the pool slots, the last error or the recorded
 * calls. They share the fixture's driver, host clock and recording. An instance leaves its
 * starting state only when the driver is updated, so the order of plays, updates and checks
 * matters.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio_fixture.h"
#include "engine/config_file.h"
#include "engine/vector3.h"

namespace Vesk {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The recorded texts include the arguments, so a changed start-up setting, a changed load flag or
// two swapped calls in the driver all fail here. Start banks load with flag 0 and scanned banks
// with 1, the kit's non-blocking load.
TEST_F(AudioDriverTest, StartUpCallsTheKitInOrder) {
  // This path ends in a slash and the scan adds another before the file name. A start bank met
  // again therefore has a different path, which is why the same file can stand twice among the
  // recorded banks below.
  const std::string sounds = root.pathOf("bundle/sounds/");
  std::vector<std::string> expected = {
      "Studio::System::create(0x00020216)",
      "Studio::System::getCoreSystem()",
      "Studio::System::setBankSource()",
      "Studio::System::setMixOutput()",
      "Studio::System::setClock()",
      "System::setSoftwareFormat(192000, 6, 0)",
      "System::set3DSettings(1, 1000, 1e-05)",
      "System::set3DNumListeners(1)",
      "Studio::System::initialize(64, 8, 0)",
      "Studio::System::loadBankFile(" + sounds + "MasterBank.strings.bank, 0)",
      "Studio::System::loadBankFile(" + sounds + "MasterBank.bank, 0)",
      "Bank::loadSampleData(" + sounds + "MasterBank.bank)",
      "Studio::System::loadBankFile(" + sounds + "Music.bank, 0)",
      "Bank::loadSampleData(" + sounds + "Music.bank)",
      // The scan, in name order, without the strings bank; the two banks
      // already loaded are taken, and refused when the kit merges them.
      "Studio::System::loadBankFile(" + sounds + "/Forest_Birds.bank, 1)",
      "Studio::System::loadBankFile(" + sounds + "/MasterBank.bank, 1)",
      "Studio::System::loadBankFile(" + sounds + "/Music.bank, 1)",
      "Studio::System::getEvent(event:/music/Music)",
      "EventDescription::createInstance(event:/music/Music)",
      // The music bank's sample data load in the first update.
      "EventDescription::getSampleLoadingState(event:/music/Music)",
      "Studio::System::update()",
      "EventDescription::getSampleLoadingState(event:/music/Music)",
      "EventInstance::start(event:/music/Music#1)",
      "EventInstance::setParameterByName(event:/music/Music#1, Song, 0, false)",
  };
  // The driver looks the markers up by GUID, while the calls that follow print the event's path,
  // so each row needs both. The last member is the callback mask expected in setCallback.
  const struct {
    const char* guid;
    const char* path;
    int kind;
  } markers[] = {{beatMarker, "event:/music/markers/beat", 4096},
                 {cloudMarker, "event:/music/markers/cloud", 2048},
                 {carpenterMarker, "event:/music/markers/carpenter", 2048},
                 {victoryMarker, "event:/music/markers/victory", 2048}};
  // Instance numbers count from 1 in order of creation. The music instance is #1, so the markers
  // become #2 to #5 in the order of the table above.
  int serial = 2;
  for (const auto& m : markers) {
    const std::string instance = std::string(m.path) + "#" + std::to_string(serial++);
    expected.push_back(std::string("Studio::System::getEvent(") + m.guid + ")");
    expected.push_back(std::string("EventDescription::createInstance(") + m.path + ")");
    expected.push_back(std::string("EventDescription::getSampleLoadingState(") + m.path + ")");
    expected.push_back("EventInstance::setVolume(" + instance + ", 0)");
    expected.push_back("EventInstance::setCallback(" + instance + ", " + std::to_string(m.kind) + ")");
  }
  expected.push_back("Memory_GetStats(true)");
  expected.push_back("Studio::System::update()");  // the fixture's first update

  // The match covers length and order as well as content, so one extra call fails the test just as
  // a missing one does.
  EXPECT_THAT(calls.texts(), ElementsAreArray(expected));
  const auto& made = calls.calls();
  // Counted from 0, entries 15 and 16 are the scan's loads of MasterBank.bank and Music.bank. Both
  // calls still answer FMOD_OK, because the refusal appears only later, in the loading state of
  // the bank they returned.
  EXPECT_EQ(made[15].result, FMOD_OK);
  EXPECT_EQ(made[16].result, FMOD_OK);
  EXPECT_EQ(audio->getLastError(), "");

  // Banks recorded: the three start-up banks under their full paths, the
  // scanned ones under their relative paths. The start banks met again end
  // in the merge's refusal; the loaded ones stay.
  std::vector<std::string> recorded;
  for (const auto& [path, bank] : audio->getBanks()) recorded.push_back(path);
  EXPECT_THAT(recorded, ElementsAre(sounds + "MasterBank.bank", sounds + "MasterBank.strings.bank",
                                    sounds + "Music.bank", "sounds//Forest_Birds.bank", "sounds//MasterBank.bank",
                                    "sounds//Music.bank"));
  // Checks the result of the query and hands back the state. A path that is not recorded makes
  // at() throw, so a missing bank fails the test instead of passing unnoticed.
  auto loadingState = [&](const std::string& path, FMOD_RESULT result) {
    FMOD_STUDIO_LOADING_STATE state = FMOD_STUDIO_LOADING_STATE_UNLOADED;
    EXPECT_EQ(audio->getBanks().at(path)->getLoadingState(&state), result) << path;
    return state;
  };
  for (const char* name : {"MasterBank.bank", "Music.bank"}) {
    EXPECT_EQ(loadingState(sounds + name, FMOD_OK), FMOD_STUDIO_LOADING_STATE_LOADED) << name;
    EXPECT_EQ(loadingState(std::string("sounds//") + name, FMOD_ERR_EVENT_ALREADY_LOADED),
              FMOD_STUDIO_LOADING_STATE_ERROR)
        << name;
  }
  EXPECT_EQ(stateOf(music()), FMOD_STUDIO_PLAYBACK_PLAYING);
  EXPECT_EQ(parameterOf(music(), "Song"), 0.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(stateOf(audio->getBeatMarker(i)), FMOD_STUDIO_PLAYBACK_STOPPED) << i;
    EXPECT_EQ(volumeOf(audio->getBeatMarker(i)), 0.0f) << i;
  }
  EXPECT_FALSE(audio->areMarkersActive());
}

// SetUp has already started a driver, so that one is shut down first and the singleton is fetched
// again. Start-up without a bank source still returns 0, and the failure shows in null instances
// and in the last error.
TEST_F(AudioDriverTest, StartUpWithoutBanksGoesOnWithNullMusic) {
  DriverAudio::shutdown();
  DriverAudio::setBankSource(nullptr);
  ASSERT_EQ(DriverAudio::initialise(), 0);
  audio = DriverAudio::getSingleton();
  EXPECT_EQ(audio->getMusicInstance(), nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(audio->getBeatMarker(i), nullptr);
  EXPECT_THAT(audio->getLastError(), StartsWith("FMOD error = "));
  // There is no music instance behind the cue calls and no event behind the play. They have to
  // return quietly, with the last one giving null.
  std::string cue = "Bones";
  audio->beginMusicCue(cue);
  audio->endMusicCue(cue);
  audio->setVolume(0.5f);
  EXPECT_EQ(audio->playEvent("ORV/forest/birds"), nullptr);
}

// The rows show that "ORV/" becomes "event:/" only in that exact case, that "__novibe" and "_Pond"
// are dropped, and that a voice folder turns into its lower-case "_jpn" form only when the
// language reads exactly "Japanese". A mapped name with no event in the banks plays nothing.
TEST_F(AudioDriverTest, SoundNamesMapToKitPaths) {
  struct Case {
    const char* name;
    const char* language;
    const char* played;  // null: nothing plays
  } cases[] = {
      {"ORV/forest/birds", "English", "event:/forest/birds"},
      {"event:/forest/birds", "English", "event:/forest/birds"},
      {"orv/forest/birds", "English", nullptr},
      {"ORV/ui/tap__novibe", "English", "event:/ui/tap"},
      {"ORV/voice/LOGFELLA/hello", "Japanese", "event:/voice/logfella_jpn/hello"},
      {"ORV/voice/LOGFELLA/hello", "English", "event:/voice/LOGFELLA/hello"},
      {"ORV/voice/LOGFELLA/hello", "japanese", "event:/voice/LOGFELLA/hello"},
      {"ORV/voice/tamjam/hi", "Japanese", "event:/voice/tamjam_jpn/hi"},
      {"ORV/envStorm/envRain_Pond", "English", "event:/envStorm/envRain"},
      {"event:/envStorm/envRain_Pond", "Japanese", "event:/envStorm/envRain"},
      {"ORV/forest/none", "English", nullptr},
  };
  for (const Case& c : cases) {
    // The source is replaced for each row before the play, because the language is part of what
    // picks the voice folder.
    audio->setLanguageSource([&] { return std::string(c.language); });
    EventInstance* played = audio->playEvent(c.name);
    if (!c.played) {
      EXPECT_EQ(played, nullptr) << c.name;
      continue;
    }
    // An ASSERT, since the next lines use the instance and must not be reached with null.
    ASSERT_NE(played, nullptr) << c.name;
    EXPECT_EQ(audio->getEventName(played), c.played) << c.name << " in " << c.language;
    // No update has run since the play, so the instance is still starting and not yet playing.
    EXPECT_EQ(stateOf(played), FMOD_STUDIO_PLAYBACK_STARTING) << c.name;
  }
  // Only the full prefix with its slash is replaced. A bare "ORV" and a GUID come back unchanged,
  // so callers may pass either through the same function.
  EXPECT_EQ(DriverAudio::toEventPath("ORV/a/b"), "event:/a/b");
  EXPECT_EQ(DriverAudio::toEventPath("ORV"), "ORV");
  EXPECT_EQ(DriverAudio::toEventPath("{4d295fd4-3d43-4423-86cc-be0ed44382a0}"),
            "{4d295fd4-3d43-4423-86cc-be0ed44382a0}");
}

// An effect gets master volume times user effects volume when it is played, here 0.5 x 0.5 = 0.25.
// These values are exact in binary, so the comparisons need no tolerance.
TEST_F(AudioDriverTest, EffectPlaysAtTheEffectVolumesAndItsPosition) {
  audio->setVolume(0.5f);
  audio->setUserSFXVolume(0.5f);
  const Vector3 at(3.0f, 4.0f, 5.0f);
  EventInstance* birds = audio->playEvent("ORV/forest/birds", &at);
  ASSERT_NE(birds, nullptr);
  EXPECT_EQ(volumeOf(birds), 0.25f);
  FMOD_3D_ATTRIBUTES attributes;
  birds->get3DAttributes(&attributes);
  EXPECT_EQ(attributes.position.y, 4.0f);
  // Effects face along +y with up along -z, the same orientation the listener test expects.
  // Changing one without the other would turn sounds relative to the listener.
  EXPECT_EQ(attributes.forward.y, 1.0f);
  EXPECT_EQ(attributes.up.z, -1.0f);

  // The instance overload multiplies the given volume by both settings: 0.5 x 0.5 x 0.5 = 0.125.
  audio->setVolume(birds, 0.5f);  // x master x user effects volume
  EXPECT_EQ(volumeOf(birds), 0.125f);
  audio->setUserSFXVolume(1.0f);
  EXPECT_EQ(volumeOf(birds), 0.125f);  // running effects keep theirs
}

// The offset is added to the height alone: y = 2 + 12.5 = 14.5, while x stays 1. The file is
// written inside the bundle and opened by its name relative to it.
TEST_F(AudioDriverTest, EventLocationIsRaisedByTheConfiguredOffset) {
  root.write("bundle/config.txt", "soundHeightOffset = 12.5\n");
  ConfigFile config("config.txt", true);
  audio->setConfiguration(&config);
  EventInstance* birds = audio->playEvent("ORV/forest/birds");
  audio->setEventLocation(birds, Vector3(1.0f, 2.0f, 3.0f));
  FMOD_3D_ATTRIBUTES attributes;
  birds->get3DAttributes(&attributes);
  EXPECT_EQ(attributes.position.x, 1.0f);
  EXPECT_EQ(attributes.position.y, 14.5f);
  EXPECT_EQ(attributes.velocity.x, 0.0f);

  // The kit refuses a coordinate that is not finite, and the driver turns the refusal into the
  // last error. The null instance in the last call has to be passed over without a crash.
  const float nan = std::nanf("");
  audio->setEventLocation(birds, Vector3(nan, 0.0f, 0.0f));
  EXPECT_EQ(audio->getLastError(), "set3DAttributes failed: A value that must be a finite number is not.\n");
  audio->setEventLocation(nullptr, Vector3());
}

// Fills the pool for tests about which slot a new effect takes. Start-up makes instances #1 to #5,
// so played[n] is instance #(n + 6) in the recorded calls.
class AudioPoolTest : public AudioDriverTest {
 protected:
  // n plays of the long event, all left playing.
  std::vector<EventInstance*> play(int n) {
    // The single update takes all the instances from starting to playing. The host clock stands
    // still meanwhile, so none of the 60-second events can end before the test acts.
    std::vector<EventInstance*> played;
    for (int i = 0; i < n; ++i) played.push_back(audio->playEvent("ORV/forest/birds"));
    audio->update();
    return played;
  }
};

// The pool has 96 slots, and its index names the slot filled last, 95 after 96 plays. With every
// slot playing, the 97th play wraps round to slot 0, stops and replaces what is there, and leaves
// a message in the last error.
TEST_F(AudioPoolTest, FullRingOfPlayingEffectsEvictsTheOldest) {
  std::vector<EventInstance*> played = play(96);
  for (int slot = 0; slot < 96; ++slot) EXPECT_EQ(audio->getPoolSlot(slot), played[slot]) << slot;
  EXPECT_EQ(audio->getPoolCount(), 96);
  EXPECT_EQ(audio->getPoolIndex(), 95);
  EXPECT_EQ(audio->getLastError(), "");

  EventInstance* newest = audio->playEvent("ORV/forest/birds");
  EXPECT_EQ(audio->getLastError(), "Unable to find event instance to evict! Trying oldest.\n");
  EXPECT_EQ(audio->getPoolSlot(0), newest);
  EXPECT_EQ(audio->getPoolIndex(), 0);
  // The kept handle of the oldest is refused from now on.
  EXPECT_FALSE(audio->isValidEvent(played[0]));
  // The driver released the evicted instance, so a caller still holding the pointer gets an error
  // from the kit.
  EXPECT_EQ(played[0]->setVolume(1.0f), FMOD_ERR_INVALID_HANDLE);
  EXPECT_THAT(calls.texts("EventInstance::stop"), ElementsAre("EventInstance::stop(event:/forest/birds#6, 1)"));
}

// The search begins one slot after the index and wraps at the end. After 96 plays it starts at
// slot 0, passes the five playing effects in slots 0 to 4 and takes slot 5.
TEST_F(AudioPoolTest, StoppedSlotIsReusedAndTheNextSearchStartsAfterIt) {
  std::vector<EventInstance*> played = play(96);
  played[5]->stop(FMOD_STUDIO_STOP_IMMEDIATE);
  EventInstance* reused = audio->playEvent("ORV/forest/birds");
  EXPECT_EQ(audio->getPoolSlot(5), reused);
  EXPECT_EQ(audio->getPoolIndex(), 5);
  EXPECT_EQ(audio->getPoolSlot(0), played[0]);
  EXPECT_EQ(audio->getLastError(), "");

  played[3]->stop(FMOD_STUDIO_STOP_IMMEDIATE);
  played[7]->stop(FMOD_STUDIO_STOP_IMMEDIATE);
  // Slots 3 and 7 are both free. Starting at 6, the search meets 7 first and never comes round to
  // 3, which keeps its stopped instance.
  audio->playEvent("ORV/forest/birds");  // the search starts at slot 6
  EXPECT_EQ(audio->getPoolIndex(), 7);
  EXPECT_EQ(audio->getPoolSlot(3), played[3]);
}

TEST_F(AudioPoolTest, StoppingInstanceIsPreferredOverTheOldest) {
  std::vector<EventInstance*> played = play(96);
  // A stop with fade-out leaves the instance in the stopping state, since no update follows. The
  // slot is therefore neither free nor fully in use, which is the case under test.
  played[40]->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT);
  ASSERT_EQ(stateOf(played[40]), FMOD_STUDIO_PLAYBACK_STOPPING);
  // Drops the test's own stop from the recording, so the calls listed below are the driver's
  // alone.
  calls.clear();
  EventInstance* newest = audio->playEvent("ORV/forest/birds");
  EXPECT_EQ(audio->getPoolSlot(40), newest);
  EXPECT_EQ(audio->getPoolSlot(0), played[0]);
  EXPECT_EQ(audio->getLastError(), "");
  // Slot 40 holds instance #46, which is 40 + 6. The driver cuts its fade short with an immediate
  // stop and then releases it, and no eviction message is left.
  EXPECT_THAT(calls.texts("EventInstance::stop"), ElementsAre("EventInstance::stop(event:/forest/birds#46, 1)"));
  EXPECT_THAT(calls.texts("EventInstance::release"), ElementsAre("EventInstance::release(event:/forest/birds#46)"));
}

// A slot is taken before the event turns out to be missing, so the instance that was in slot 10 is
// lost and null is stored in its place.
TEST_F(AudioPoolTest, MissingEventStillTakesASlot) {
  std::vector<EventInstance*> played = play(96);
  played[10]->stop(FMOD_STUDIO_STOP_IMMEDIATE);
  // Set to a live instance beforehand, so that the null found afterwards proves getEvent wrote to
  // it.
  EventInstance* out = played[1];
  EXPECT_EQ(audio->getEvent("ORV/forest/none", out), nullptr);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(audio->getPoolSlot(10), nullptr);
  EXPECT_FALSE(audio->isValidEvent(played[10]));
  // The empty slot is taken first by the next search that meets it.
  audio->playEvent("ORV/forest/birds");
  // The index already stood at 10, so this search starts at 11, passes the playing slots 11 to 95
  // and 0 to 9, and comes back to the empty slot at the end of the lap.
  EXPECT_EQ(audio->getPoolIndex(), 10);
}

// Names match the whole path after its prefix, ignoring case, so "forest" does not keep
// "forest/birds". For a bank file the folder and ending are ignored, and a slash in the name also
// matches an underscore. The lower-case word "ambiances" stands for a group that holds summit and
// CryingOneShot but not wind.
TEST_F(AudioDriverTest, KeepListNames) {
  struct Case {
    const char* path;
    std::vector<std::string> names;
    bool kept;
  } cases[] = {
      {"bus:/SFX", {"sfx"}, true},
      {"bus:/SFX", {"ambience"}, false},
      {"event:/forest/birds", {"FOREST/birds"}, true},
      {"event:/forest/birds", {"forest"}, false},
      {"event:/Ascent/summit", {"ambiances"}, true},
      {"event:/Boor/CryingOneShot", {"ambiances"}, true},
      {"event:/Ascent/summit", {"Ambiances"}, false},
      {"event:/Ascent/wind", {"ambiances"}, false},
      {"sounds/Forest_Birds.bank", {"forest/birds"}, true},
      {"sounds/Forest_Birds.bank", {"forest_birds"}, true},
      {"sounds/Forest_Birds.bank", {"forest"}, false},
      {"", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(audio->isInKeepList(c.path, c.names), c.kept) << c.path;
}

// The first call spares the two effects in the "ambiances" group, and the second, without a list,
// stops them too. Both fade out, hence stopping rather than stopped. The music is not touched by
// either call.
TEST_F(AudioDriverTest, StopAllEventsStopsThePoolButTheKeptAndTheMusic) {
  EventInstance* summit = audio->playEvent("ORV/Ascent/summit");
  EventInstance* wind = audio->playEvent("ORV/Ascent/wind");
  EventInstance* crying = audio->playEvent("ORV/Boor/CryingOneShot");
  advance(0.5);
  audio->stopAllEvents({"ambiances"});
  EXPECT_EQ(stateOf(summit), FMOD_STUDIO_PLAYBACK_PLAYING);
  EXPECT_EQ(stateOf(crying), FMOD_STUDIO_PLAYBACK_PLAYING);
  EXPECT_EQ(stateOf(wind), FMOD_STUDIO_PLAYBACK_STOPPING);
  audio->stopAllEvents();
  EXPECT_EQ(stateOf(summit), FMOD_STUDIO_PLAYBACK_STOPPING);
  EXPECT_EQ(stateOf(music()), FMOD_STUDIO_PLAYBACK_PLAYING);
}

TEST_F(AudioDriverTest, InstanceControls) {
  EventInstance* birds = audio->playEvent("ORV/forest/birds");
  audio->setPitch(birds, 0.5f);
  float pitch = 0.0f;
  birds->getPitch(&pitch);
  EXPECT_EQ(pitch, 0.5f);
  // The event has no "Song" parameter. Infinity is the answer for a value that could not be read,
  // so callers can tell it from a real 0.
  EXPECT_EQ(audio->getParameter(birds, "Song"), std::numeric_limits<float>::infinity());
  advance(0.5);
  EXPECT_FALSE(audio->isPlaying(birds));
  std::string name = "unused";
  audio->keyOff(birds, name);
  audio->keyOff(nullptr, name);
  audio->stopEvent(birds);
  EXPECT_EQ(stateOf(birds), FMOD_STUDIO_PLAYBACK_STOPPING);
  audio->stopEvent(nullptr);
  // Playing an instance that is fading out starts it again. No new instance is made, and the
  // handle stays the same.
  audio->playEvent(birds);
  EXPECT_EQ(stateOf(birds), FMOD_STUDIO_PLAYBACK_STARTING);
  // The cast selects the overload that takes an instance rather than the one that takes a name.
  audio->playEvent(static_cast<EventInstance*>(nullptr));
  // Categories are given without the "bus:/" part. A name with no bus gives null.
  EXPECT_NE(audio->getCategory("SFX"), nullptr);
  EXPECT_EQ(audio->getCategory("Nothing"), nullptr);
}

TEST_F(AudioDriverTest, FailedCallsAreFormattedIntoTheLastError) {
  EventInstance* birds = audio->playEvent("ORV/forest/birds");
  audio->setParam(birds, "Nothing", 1.0f);
  const std::string& error = audio->getLastError();
  // The match stops before the line number, which moves with every edit of the driver. The end of
  // the text is checked on its own below.
  EXPECT_THAT(error, StartsWith("FMOD error = The requested event, parameter, bus or vca could not be found. \n"
                                "[file: src/drivers_iPhone/VeskDriverAudio\n   func: setParam\n   line: "));
  EXPECT_EQ(error.back(), '\n');
  EXPECT_THAT(error, HasSubstr("]\n"));

  // The name alone is longer than the buffer. The text before it takes 24 characters, so 4071 of
  // the 5000 letters fit before the terminator, and the reason for the failure is cut off.
  std::string bus(5000, 'x');
  audio->setCategoryVolume(bus, 0.5f);
  EXPECT_EQ(audio->getLastError().size(), 4095u);  // bounded by the 4096-byte buffer
  EXPECT_THAT(audio->getLastError(), StartsWith("setCategoryVolume(\"bus:/xxx"));
  std::string missing = "Missing";
  audio->setCategoryVolume(missing, 0.5f);
  EXPECT_EQ(audio->getLastError(),
            "setCategoryVolume(\"bus:/Missing\") failed because The requested event, parameter, bus or vca could "
            "not be found.\n");
}

TEST_F(AudioDriverTest, StartingAStaleInstanceIsLogged) {
  EventInstance* birds = audio->playEvent("ORV/forest/birds");
  birds->release();
  // This failure is printed and not only stored, so the capture has to begin before the play.
  // Releasing the instance first makes its handle stale.
  testing::internal::CaptureStdout();
  audio->playEvent(birds);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: FMOD error in DriverAudio::playEvent()! (30) An invalid object handle was used.\n");
}

// An event whose sample data fail never reaches the loaded state, so each wait has to give up on
// the error state as well. A driver that waited for success alone would hang here instead of
// failing a check.
TEST_F(AudioDriverTest, WaitsEndWhenSampleDataFail) {
  EventInstance* broken = audio->createEventInstance("event:/broken/samples", true);
  EXPECT_NE(broken, nullptr);
  EXPECT_EQ(audio->getLastError(), "Failed to load an fmod event instance\n");
  std::string name = "ORV/broken/samples";
  audio->triggerMusicCue(name);
  EXPECT_EQ(audio->getLastError(), "Failed to load an fmod event instance\n");
  EXPECT_EQ(audio->playEvent("ORV/broken/samples") != nullptr, true);
  // Nothing is compared after these two calls. Returning at all is the result, both for the broken
  // instance and for null.
  audio->waitUntilEventLoaded(broken);
  audio->waitUntilEventLoaded(nullptr);
}

TEST_F(AudioDriverTest, ListenerFollowsTheGivenPoint) {
  audio->update(Vector3(7.0f, 8.0f, 9.0f));
  FMOD_3D_ATTRIBUTES listener;
  ASSERT_EQ(audio->getStudioSystem()->getListenerAttributes(0, &listener), FMOD_OK);
  EXPECT_EQ(listener.position.x, 7.0f);
  EXPECT_EQ(listener.position.z, 9.0f);
  EXPECT_EQ(listener.forward.y, 1.0f);
  EXPECT_EQ(listener.up.z, -1.0f);
  // The recording was not cleared, so the single entry also shows that the plain update in SetUp
  // leaves the listener alone.
  EXPECT_THAT(calls.texts("Studio::System::setListenerAttributes"),
              ElementsAre("Studio::System::setListenerAttributes(0, (7 8 9) (0 0 0) (0 1 0) (0 0 -1), null)"));
}

// The "triangle" cue starts the beat marker, whose timeline is used as a clock. Half a second
// passes while the mixer is suspended and adds nothing. After the resume another half second gives
// 500 ms, so the lost time is not made up.
TEST_F(AudioDriverTest, SuspendedMixerHoldsTheMusic) {
  audio->mixerSuspend();
  std::string cue = "triangle";
  audio->beginMusicCue(cue);
  advance(0.5);
  // Starts at -1 so that the 0 read below can only come from the kit.
  int position = -1;
  audio->getBeatMarker(0)->getTimelinePosition(&position);
  EXPECT_EQ(position, 0);
  audio->mixerResume();
  advance(0.5);
  audio->getBeatMarker(0)->getTimelinePosition(&position);
  EXPECT_EQ(position, 500);
}

}  // namespace
}  // namespace Vesk
