/*
 * Checks how the driver runs its music: one music event plays on throughout, and a cue selects the
 * piece by writing its number to the event's "Song" parameter. The driver also keeps a list of
 * active cues and four marker instances, which some cues start so that beats and named markers
 * reach a callback. The tests begin, end and fade cues, then read the parameter, the list and the
 * marker states together, since one call often changes all three. Volume, pausing, parameters for
 * saving and one-shot cues follow.
 */
#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "audio_fixture.h"

namespace Vesk {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// getActiveCues fills a vector passed in by the caller. This returns it by value so that it can
// stand inside a matcher.
std::vector<std::string> activeCuesOf(const DriverAudio& audio) {
  std::vector<std::string> cues;
  audio.getActiveCues(cues);
  return cues;
}

// The look-up is static, so no driver is started. Two cues may share a number, as "Lonestar_cello"
// and "WolfSuspense" do with 24, and 0 means that the name is not known. Case and a trailing space
// both count.
TEST(MusicCueTable, NamesAreExactAndCaseSensitive) {
  struct Case {
    const char* cue;
    int song;
  } cases[] = {
      {"FadeOut1s", 1},      {"FadeOut", 2},           {"FadeOut4s", 3},      {"FadeOutLong", 4},
      {"Bones", 5},          {"Dark Flute", 13},       {"Dark Flute 2", 14},  {"Lonestar_cello", 24},
      {"WolfSuspense", 24},  {"Lonestar_end", 25},     {"theCloud", 41},      {"pinkDawn2Lakeshore", 42},
      {"triangle", 44},      {"triangleVictory", 45},  {"trigonAmbiance", 47}, {"bones", 0},
      {"Dark flute", 0},     {"Dark Flute ", 0},       {"", 0},               {"FadeOut2s", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DriverAudio::getCueValue(c.cue), c.song) << c.cue;
}

TEST_F(AudioDriverTest, CuesBeginAndEnd) {
  std::string bones = "Bones", cabin = "Cabin";
  audio->beginMusicCue(bones);
  // Cues are passed as named strings, and the call must leave the caller's string as it was.
  EXPECT_EQ(bones, "Bones");
  EXPECT_EQ(parameterOf(music(), "Song"), 5.0f);
  EXPECT_TRUE(audio->isCueActive(bones));
  EXPECT_TRUE(audio->isMusicPlaying());
  audio->beginMusicCue(cabin);
  EXPECT_EQ(parameterOf(music(), "Song"), 7.0f);
  EXPECT_THAT(activeCuesOf(*audio), ElementsAre("Bones", "Cabin"));
  // Ending a cue takes it off the list but does not write Song, which keeps Cabin's 7.
  // isMusicPlaying turns false here although Cabin is still listed, so it cannot be used to ask
  // whether a cue is left.
  audio->endMusicCue(bones);
  EXPECT_EQ(parameterOf(music(), "Song"), 7.0f);
  EXPECT_THAT(activeCuesOf(*audio), ElementsAre("Cabin"));
  EXPECT_FALSE(audio->isMusicPlaying());

  // In lower case the name has the value 0. Begin and end then change neither the list nor Song,
  // and there is no instance to return.
  std::string unknown = "bones";
  audio->beginMusicCue(unknown);
  audio->endMusicCue(unknown);
  EXPECT_FALSE(audio->isCueActive(unknown));
  EXPECT_EQ(audio->getCueInstance("bones"), nullptr);
  EXPECT_EQ(parameterOf(music(), "Song"), 7.0f);
}

TEST_F(AudioDriverTest, EndingACueNeverBegunLeavesNoCueActive) {
  std::string cue = "Knots";
  audio->endMusicCue(cue);
  EXPECT_THAT(activeCuesOf(*audio), IsEmpty());
  EXPECT_FALSE(audio->isMusicPlaying());
  EXPECT_EQ(audio->getCueInstance("Knots"), music());  // a known cue joins on asking
  // Asking for the instance put Knots on the list, so it has to be taken off again before the list
  // is empty.
  audio->removeActiveCue("Knots");
  EXPECT_THAT(activeCuesOf(*audio), IsEmpty());
}

// Each fade writes the number of its own cue, for example 3 for the medium fade, the value of
// "FadeOut4s" in the table. That number stays in Song afterwards.
TEST_F(AudioDriverTest, FadesEndEveryCueAndLeaveTheFadeValue) {
  struct Case {
    std::function<void(DriverAudio&)> fade;
    float song;
  } cases[] = {{[](DriverAudio& a) { a.fadeOutMusic(); }, 2.0f},
               {[](DriverAudio& a) { a.fadeOutMusic1s(); }, 1.0f},
               {[](DriverAudio& a) { a.fadeOutMusicMedium(); }, 3.0f},
               {[](DriverAudio& a) { a.fadeOutMusicLong(); }, 4.0f}};
  // All rows use the same driver, so from the second pass on the cues begin while Song still holds
  // the previous fade value.
  for (const Case& c : cases) {
    std::string cue = "theCloud", other = "Cabin";
    audio->beginMusicCue(cue);
    audio->beginMusicCue(other);
    c.fade(*audio);
    EXPECT_EQ(parameterOf(music(), "Song"), c.song);
    EXPECT_THAT(activeCuesOf(*audio), IsEmpty());
    EXPECT_FALSE(audio->isMusicPlaying());
    EXPECT_FALSE(audio->areMarkersActive());
  }
}

// Both ways of ending set Song back to 0 and leave the music event itself playing. The beat marker
// is stopped with a fade, so it is stopping and not yet stopped.
TEST_F(AudioDriverTest, StopMusicAndEndAllClearTheCues) {
  const std::function<void(DriverAudio&)> ends[] = {[](DriverAudio& a) { a.stopMusic(); },
                                                     [](DriverAudio& a) { a.endAllMusicCues(); }};
  for (const auto& endAll : ends) {
    std::string cue = "triangle";
    audio->beginMusicCue(cue);
    endAll(*audio);
    EXPECT_EQ(parameterOf(music(), "Song"), 0.0f);
    EXPECT_THAT(activeCuesOf(*audio), IsEmpty());
    EXPECT_FALSE(audio->isMusicPlaying());
    EXPECT_FALSE(audio->areMarkersActive());
    EXPECT_EQ(stateOf(audio->getBeatMarker(0)), FMOD_STUDIO_PLAYBACK_STOPPING);
    EXPECT_EQ(stateOf(music()), FMOD_STUDIO_PLAYBACK_PLAYING);
  }
}

// The music plays at master x music x user music volume: first 1 x 0.2 x 0.5 = 0.1. setVolume(0.5)
// also overwrites the music volume with 0.5, which gives 0.5 x 0.5 x 0.5 = 0.125.
TEST_F(AudioDriverTest, MasterVolumeWalksTheBusesButMusicAndMaster) {
  audio->setMusicVolume(0.2f);
  audio->setUserMusicVolume(0.5f);
  EXPECT_EQ(volumeOf(music()), 0.1f);
  calls.clear();
  audio->setVolume(0.5f);
  EXPECT_EQ(audio->getVolume(), 0.5f);
  EXPECT_EQ(audio->getMusicVolume(), 0.5f);
  EXPECT_EQ(volumeOf(music()), 0.125f);
  EXPECT_EQ(volumeOf(audio->getBeatMarker(0)), 0.125f);
  // Only the beat marker follows the music volume. The other three stay silent, as they were at
  // start-up.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(volumeOf(audio->getBeatMarker(i)), 0.0f) << i;

  // Banks in path order: the master bank lists SFX and Ambience (and the
  // music and master buses, passed over), the scanned bank SFX again and Forest.
  EXPECT_THAT(calls.texts("Bus::setVolume"),
              ElementsAre("Bus::setVolume(bus:/SFX, 0.5)", "Bus::setVolume(bus:/Ambience, 0.5)",
                          "Bus::setVolume(bus:/SFX, 0.5)", "Bus::setVolume(bus:/Forest, 0.5)"));
  FMOD::Studio::Bus* bus = nullptr;
  float volume = 0.0f;
  // Lowering these buses as well would reduce the music twice, since its instance already carries
  // the master volume.
  for (const char* path : {"bus:/", "bus:/music", "bus:/music/Score"}) {
    ASSERT_EQ(audio->getStudioSystem()->getBus(path, &bus), FMOD_OK);
    bus->getVolume(&volume);
    EXPECT_EQ(volume, 1.0f) << path;
  }
}

TEST_F(AudioDriverTest, CategoryVolumeSetsOneBus) {
  std::string name = "Ambience";
  audio->setCategoryVolume(name, 0.25f);
  FMOD::Studio::Bus* bus = audio->getCategory("Ambience");
  float volume = 0.0f;
  bus->getVolume(&volume);
  EXPECT_EQ(volume, 0.25f);
  EXPECT_EQ(audio->getLastError(), "");
}

TEST_F(AudioDriverTest, MarkerCuesStartTheirMarker) {
  struct Case {
    const char* cue;
    int marker;
  } cases[] = {{"triangle", 0}, {"theCloud", 1}, {"CarpenterUp", 2}, {"triangleVictory", 3}};
  // The passes follow one another without a reset, so each cue also has to silence the marker
  // started by the one before. These stops are immediate, which is why the others read stopped
  // without an update.
  for (const Case& c : cases) {
    std::string cue = c.cue;
    calls.clear();
    audio->beginMusicCue(cue);
    EXPECT_TRUE(audio->areMarkersActive()) << c.cue;
    // All four stop at once (#1, #2, #4, #3), then the cue's own starts.
    EXPECT_THAT(calls.texts("EventInstance::st"),
                ElementsAre("EventInstance::stop(event:/music/markers/beat#2, 1)",
                            "EventInstance::stop(event:/music/markers/cloud#3, 1)",
                            "EventInstance::stop(event:/music/markers/victory#5, 1)",
                            "EventInstance::stop(event:/music/markers/carpenter#4, 1)",
                            "EventInstance::start(" + audio->getEventName(audio->getBeatMarker(c.marker)) + "#" +
                                std::to_string(c.marker + 2) + ")"))
        << c.cue;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(stateOf(audio->getBeatMarker(i)),
                i == c.marker ? FMOD_STUDIO_PLAYBACK_STARTING : FMOD_STUDIO_PLAYBACK_STOPPED)
          << c.cue << " " << i;
    }
  }
  EXPECT_EQ(volumeOf(audio->getBeatMarker(1)), 0.0f);
}

// The callback is a plain function and cannot carry state, so what it hears goes into this shared
// list. A test has to clear it before use.
std::vector<std::string> beats;

// The type tells what the untyped parameters point to, so it has to be tested before the cast. A
// beat is noted as bar.beat and a marker by its name.
FMOD_RESULT hearBeat(FMOD_STUDIO_EVENT_CALLBACK_TYPE type, FMOD::Studio::EventInstance*, void* parameters) {
  if (type == FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_BEAT) {
    auto* beat = static_cast<FMOD_STUDIO_TIMELINE_BEAT_PROPERTIES*>(parameters);
    beats.push_back(std::to_string(beat->bar) + "." + std::to_string(beat->beat));
  } else if (type == FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_MARKER) {
    beats.push_back(static_cast<FMOD_STUDIO_TIMELINE_MARKER_PROPERTIES*>(parameters)->name);
  }
  return FMOD_OK;
}

TEST_F(AudioDriverTest, BeatsReachTheCallbackOnlyWhileMarkersAreActive) {
  beats.clear();
  audio->setBeatCallback(hearBeat);
  audio->setMusicVolume(0.5f);
  std::string triangle = "triangle", cabin = "Cabin";
  audio->beginMusicCue(triangle);
  EXPECT_EQ(volumeOf(audio->getBeatMarker(0)), 0.5f);
  // An update with no time passing takes the marker out of its starting state, so the next step
  // counts in full.
  advance(0.0);
  // Beats fall at 0, 10 and 20 ms. The fourth, due at 30 ms, is not heard in this step.
  advance(0.03);  // three fast beats
  EXPECT_THAT(beats, ElementsAre("1.1", "1.2", "1.3"));
  audio->beginMusicCue(cabin);
  EXPECT_EQ(stateOf(audio->getBeatMarker(0)), FMOD_STUDIO_PLAYBACK_STOPPING);
  EXPECT_FALSE(audio->areMarkersActive());
  // The beat marker is still fading when Cabin has begun, and a second passes. The count stays at
  // 3 because the driver passes nothing on while the markers are inactive.
  advance(0.5);
  advance(0.5);
  EXPECT_EQ(beats.size(), 3u);

  beats.clear();
  std::string cloud = "theCloud";
  audio->beginMusicCue(cloud);
  advance(0.0);
  // The two markers lie at 1000 and 1500 ms, so both have been passed after two seconds.
  advance(1.0);
  advance(1.0);
  EXPECT_THAT(beats, ElementsAre("The Cloud_fullchordchange", "the cloud_fullchordchange"));
  audio->setBeatCallback(nullptr);
  // With no callback set, the driver's own handler still answers FMOD_OK and does not touch its
  // null arguments.
  EXPECT_EQ(DriverAudio::onEventCallback(FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_BEAT, nullptr, nullptr), FMOD_OK);
}

// Pausing the music takes all four markers with it, so that their timelines stay in step. Pausing
// the effects leaves out the music and the play button sound.
TEST_F(AudioDriverTest, PausingMusicAndEffects) {
  audio->pauseMusic();
  EXPECT_TRUE(paused(music()));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(paused(audio->getBeatMarker(i))) << i;
  audio->resumeMusic();
  EXPECT_FALSE(paused(music()));
  EXPECT_FALSE(paused(audio->getBeatMarker(3)));

  EventInstance* button = audio->playEvent("event:/UI/playButtonNormal");
  EventInstance* birds = audio->playEvent("ORV/forest/birds");
  audio->pauseSfx();
  EXPECT_FALSE(paused(button));
  EXPECT_TRUE(paused(birds));
  EXPECT_FALSE(paused(music()));
  audio->resumeSfx();
  EXPECT_FALSE(paused(birds));
}

TEST_F(AudioDriverTest, MusicParametersForTheSaveStore) {
  std::map<std::string, float> params;
  // At start the call with false gives nothing, while true returns both parameters at 0. Once a
  // cue and a parameter have been set, false returns them as well.
  audio->getMusicParams(params, false);
  EXPECT_THAT(params, IsEmpty());
  audio->getMusicParams(params, true);
  EXPECT_THAT(params, ElementsAre(Pair("Intensity", 0.0f), Pair("Song", 0.0f)));

  std::string cue = "Bones", intensity = "Intensity";
  audio->beginMusicCue(cue);
  audio->setMusicParam(intensity, 0.75f);
  EXPECT_EQ(intensity, "Intensity");
  params.clear();
  audio->getMusicParams(params, false);
  EXPECT_THAT(params, ElementsAre(Pair("Intensity", 0.75f), Pair("Song", 5.0f)));
  EXPECT_EQ(audio->getLastError(), "");  // the markers lack the parameter: not looked at
  std::string unknown = "Tempo";
  // The event has no such parameter, so the failure goes into the last error under the method's
  // name.
  audio->setMusicParam(unknown, 1.0f);
  EXPECT_THAT(audio->getLastError(), ::testing::HasSubstr("func: setMusicParam"));
}

TEST_F(AudioDriverTest, TriggeredCuePlaysOnceToItsEnd) {
  std::string sting = "ORV/music/Sting";
  calls.clear();
  audio->triggerMusicCue(sting);
  // The event is started and at once told to stop with mode 0, the kit's stop with fade-out, so it
  // ends by itself. It is #6 because start-up made five instances, and it lands in the first pool
  // slot.
  EXPECT_THAT(calls.texts("EventInstance::st"), ElementsAre("EventInstance::start(event:/music/Sting#6)",
                                                            "EventInstance::stop(event:/music/Sting#6, 0)"));
  EventInstance* played = audio->getPoolSlot(0);
  EXPECT_EQ(stateOf(played), FMOD_STUDIO_PLAYBACK_STOPPING);

  std::string missing = "ORV/music/None";
  audio->triggerMusicCue(missing);
  // As with any missing effect, the index moves on and the slot is left holding null.
  EXPECT_EQ(audio->getPoolIndex(), 1);
  EXPECT_EQ(audio->getPoolSlot(1), nullptr);
}

}  // namespace
}  // namespace Vesk
