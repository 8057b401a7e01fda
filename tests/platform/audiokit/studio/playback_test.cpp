/*
 * Drives event instances through their playback states on a clock stepped by hand, checking state,
 * timeline position and values after each step. The fixture loads one bank of three events that
 * the tests take their instances from, and the mixer test adds a bank of its own. Calls such as
 * stop and keyOff change the state at once, but a started instance begins to play, and time moves,
 * only in advance. That is why start is often followed by advance(0), which brings the instance to
 * position 0 before anything is measured.
 */
#include "kit_fixture.h"

namespace FMOD::Studio {
namespace {

class PlaybackTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // Steps of the test clock are sums of powers of two, so that the times
    // the kit computes are exact.
    NamedEvent shot = eventNamed("event:/fx/shot", 500);
    shot.definition.fadeOutMs = 250;
    NamedEvent held = eventNamed("event:/fx/held", 1000);
    // The point lies inside the length, which leaves 700 ms to play after the key-off.
    held.definition.sustainPointMs = 300;
    // A length of zero and no fade-out set here: the zero-length and zero-fade tests both rest on
    // this event.
    NamedEvent wind = eventNamed("event:/fx/wind", 0);
    // After the name and ID come minimum, maximum, default and seek speed; a seek speed of 0 means
    // the value jumps.
    ParameterSpec strength{"Strength", {1, 2}, 0.0f, 10.0f, 2.0f, 0.0f};
    ParameterSpec gust{"Gust", {3, 4}, -1.0f, 1.0f, 0.0f, 4.0f};  // 4 units a second
    wind.definition.parameters = {strength, gust};
    banks.add("fx.bank", bankOf("fx", {shot, held, wind}));
    load("fx.bank");
  }
};

TEST_F(PlaybackTest, OneShotStartsInUpdateAndStopsAtItsEnd) {
  EventInstance* shot = instanceOf("event:/fx/shot");
  EXPECT_EQ(stateOf(shot), FMOD_STUDIO_PLAYBACK_STOPPED);
  ASSERT_EQ(shot->start(), FMOD_OK);
  EXPECT_EQ(stateOf(shot), FMOD_STUDIO_PLAYBACK_STARTING);
  advance(0.25);  // samples load, the instance starts at position 0
  EXPECT_EQ(stateOf(shot), FMOD_STUDIO_PLAYBACK_PLAYING);
  // The update that started the instance did not move it, so this step ends at 250 and not at 500;
  // the next reaches the length of 500 and stops it.
  advance(0.25);
  int position = 0;
  shot->getTimelinePosition(&position);
  EXPECT_EQ(position, 250);
  EXPECT_EQ(stateOf(shot), FMOD_STUDIO_PLAYBACK_PLAYING);
  advance(0.25);
  EXPECT_EQ(stateOf(shot), FMOD_STUDIO_PLAYBACK_STOPPED);
}

TEST_F(PlaybackTest, StopModes) {
  EventInstance* shot = instanceOf("event:/fx/shot");
  shot->start();
  advance(0);
  ASSERT_EQ(shot->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT), FMOD_OK);
  EXPECT_EQ(stateOf(shot), FMOD_STUDIO_PLAYBACK_STOPPING);
  advance(0.125);
  EXPECT_EQ(stateOf(shot), FMOD_STUDIO_PLAYBACK_STOPPING);  // fade-out of 250 ms
  advance(0.125);
  EXPECT_EQ(stateOf(shot), FMOD_STUDIO_PLAYBACK_STOPPED);

  shot->start();
  advance(0);
  shot->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT);
  ASSERT_EQ(shot->stop(FMOD_STUDIO_STOP_IMMEDIATE), FMOD_OK);  // cuts a fade short
  EXPECT_EQ(stateOf(shot), FMOD_STUDIO_PLAYBACK_STOPPED);

  // With no update in between, the instance is still starting when the stop comes.
  shot->start();
  ASSERT_EQ(shot->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT), FMOD_OK);  // not yet playing: fades all the same
  EXPECT_EQ(stateOf(shot), FMOD_STUDIO_PLAYBACK_STOPPING);
  // A start during the fade is accepted, and the immediate stop then ends the instance without
  // waiting for an update.
  shot->start();
  shot->stop(FMOD_STUDIO_STOP_IMMEDIATE);
  EXPECT_EQ(stateOf(shot), FMOD_STUDIO_PLAYBACK_STOPPED);
  EXPECT_EQ(shot->stop(static_cast<FMOD_STUDIO_STOP_MODE>(2)), FMOD_ERR_INVALID_PARAM);
}

TEST_F(PlaybackTest, FadeOutOfZeroEndsAtTheNextUpdate) {
  EventInstance* wind = instanceOf("event:/fx/wind");
  wind->start();
  advance(0);
  wind->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT);
  EXPECT_EQ(stateOf(wind), FMOD_STUDIO_PLAYBACK_STOPPING);
  // The stop alone leaves the instance stopping; it takes an update to end it, though one of no
  // elapsed time is enough.
  advance(0);
  EXPECT_EQ(stateOf(wind), FMOD_STUDIO_PLAYBACK_STOPPED);
}

TEST_F(PlaybackTest, PausedInstanceHoldsItsPlace) {
  EventInstance* shot = instanceOf("event:/fx/shot");
  shot->start();
  advance(0);
  advance(0.125);
  ASSERT_EQ(shot->setPaused(true), FMOD_OK);
  // Long enough to run past the end at 500 if paused time counted. The state stays playing, since
  // pausing is a flag beside it, and the position resumes from 125: 125 + 250 = 375.
  advance(0.875);
  EXPECT_EQ(stateOf(shot), FMOD_STUDIO_PLAYBACK_PLAYING);
  bool paused = false;
  shot->getPaused(&paused);
  EXPECT_TRUE(paused);
  shot->setPaused(false);
  advance(0.25);
  int position = 0;
  shot->getTimelinePosition(&position);
  EXPECT_EQ(position, 375);
}

TEST_F(PlaybackTest, SustainPointHoldsUntilKeyOff) {
  EventInstance* held = instanceOf("event:/fx/held");
  held->start();
  advance(0);
  // The step would reach 500, but the position is held at exactly 300, where the sustain point
  // lies.
  advance(0.5);
  EXPECT_EQ(stateOf(held), FMOD_STUDIO_PLAYBACK_SUSTAINING);
  advance(5.0);
  int position = 0;
  held->getTimelinePosition(&position);
  EXPECT_EQ(position, 300);
  ASSERT_EQ(held->keyOff(), FMOD_OK);
  EXPECT_EQ(stateOf(held), FMOD_STUDIO_PLAYBACK_PLAYING);
  // From 300 this would reach 1050, past the length of 1000. The key-off has let go of the point,
  // so the instance runs to its end.
  advance(0.75);
  EXPECT_EQ(stateOf(held), FMOD_STUDIO_PLAYBACK_STOPPED);
}

TEST_F(PlaybackTest, ZeroLengthOneShotEndsAtTheFirstUpdateAfterStarting) {
  EventInstance* wind = instanceOf("event:/fx/wind");
  wind->start();
  advance(0);
  EXPECT_EQ(stateOf(wind), FMOD_STUDIO_PLAYBACK_PLAYING);
  // Even with no length the instance is seen playing for one update, and the end is noticed in the
  // next.
  advance(0);
  EXPECT_EQ(stateOf(wind), FMOD_STUDIO_PLAYBACK_STOPPED);
}

TEST_F(PlaybackTest, ValuesAreKeptAsSet) {
  EventInstance* shot = instanceOf("event:/fx/shot");
  ASSERT_EQ(shot->setVolume(0.4f), FMOD_OK);
  ASSERT_EQ(shot->setPitch(1.5f), FMOD_OK);
  FMOD_3D_ATTRIBUTES attributes;
  attributes.position = {1.0f, 2.0f, 3.0f};
  attributes.forward = {0.0f, 1.0f, 0.0f};
  attributes.up = {0.0f, 0.0f, -1.0f};
  ASSERT_EQ(shot->set3DAttributes(&attributes), FMOD_OK);
  float volume = 0.0f, finalVolume = 0.0f, pitch = 0.0f;
  shot->getVolume(&volume, &finalVolume);
  shot->getPitch(&pitch);
  EXPECT_EQ(volume, 0.4f);
  EXPECT_EQ(finalVolume, 0.4f);
  EXPECT_EQ(pitch, 1.5f);
  FMOD_3D_ATTRIBUTES read;
  shot->get3DAttributes(&read);
  EXPECT_EQ(read.position.y, 2.0f);
  EXPECT_EQ(read.up.z, -1.0f);

  // A refused value must leave the earlier one in place, and a single bad component is enough to
  // refuse a whole set of attributes.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(shot->setVolume(nan), FMOD_ERR_INVALID_FLOAT);
  attributes.position.x = nan;
  EXPECT_EQ(shot->set3DAttributes(&attributes), FMOD_ERR_INVALID_FLOAT);
  shot->getVolume(&volume);
  EXPECT_EQ(volume, 0.4f);
}

TEST_F(PlaybackTest, ParametersClampAndFollowTheirSeekSpeed) {
  EventInstance* wind = instanceOf("event:/fx/wind");
  float value = 0.0f, current = 0.0f;
  ASSERT_EQ(wind->getParameterByName("strength", &value), FMOD_OK);
  EXPECT_EQ(value, 2.0f);  // the default
  ASSERT_EQ(wind->setParameterByName("STRENGTH", 25.0f), FMOD_OK);
  // The first output is the target after clamping, here 25 to 10; the second is where the value
  // has got to on its way there.
  wind->getParameterByName("Strength", &value, &current);
  EXPECT_EQ(value, 10.0f);
  EXPECT_EQ(current, 10.0f);  // no seek speed: at once

  ASSERT_EQ(wind->setParameterByName("Gust", 1.0f), FMOD_OK);
  wind->getParameterByName("Gust", &value, &current);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(current, 0.0f);
  // The instance was never started, yet its parameter moves: 4 × 0.125 = 0.5.
  advance(0.125);  // 4 units a second
  wind->getParameterByName("Gust", &value, &current);
  EXPECT_EQ(current, 0.5f);
  // Four units of travel would overshoot; the value stops at its target.
  advance(1.0);
  wind->getParameterByName("Gust", &value, &current);
  EXPECT_EQ(current, 1.0f);
  // The last argument skips the seek speed, so the value drops from 1 to -1 without an update.
  ASSERT_EQ(wind->setParameterByID({3, 4}, -1.0f, true), FMOD_OK);
  wind->getParameterByID({3, 4}, &value, &current);
  EXPECT_EQ(current, -1.0f);

  EXPECT_EQ(wind->setParameterByName("Song", 1.0f), FMOD_ERR_EVENT_NOTFOUND);
  EXPECT_EQ(wind->getParameterByID({9, 9}, &value), FMOD_ERR_EVENT_NOTFOUND);
  // Infinity is refused, not clamped to the maximum.
  EXPECT_EQ(wind->setParameterByName("Gust", std::numeric_limits<float>::infinity()), FMOD_ERR_INVALID_FLOAT);

  FMOD_STUDIO_PARAMETER_DESCRIPTION parameter;
  EventDescription* description = event("event:/fx/wind");
  int count = 0;
  description->getParameterDescriptionCount(&count);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(description->getParameterDescriptionByIndex(1, &parameter), FMOD_OK);
  EXPECT_STREQ(parameter.name, "Gust");
  EXPECT_EQ(parameter.id, (FMOD_STUDIO_PARAMETER_ID{3, 4}));
  EXPECT_EQ(description->getParameterDescriptionByIndex(2, &parameter), FMOD_ERR_INVALID_PARAM);
  EXPECT_EQ(description->getParameterDescriptionByName("strength", &parameter), FMOD_OK);
  EXPECT_EQ(parameter.maximum, 10.0f);
}

TEST_F(PlaybackTest, SuspendedMixerHoldsTimelinesAndLongStallsAreCut) {
  FMOD::System* core = nullptr;
  ASSERT_EQ(system->getCoreSystem(&core), FMOD_OK);
  // A minute long, so that none of the steps below reaches its end.
  NamedEvent loop = eventNamed("event:/fx/loop", 60000, true);
  banks.add("loop.bank", bankOf("loop", {loop}));
  load("loop.bank");
  EventInstance* instance = instanceOf("event:/fx/loop");
  instance->start();
  advance(0);
  core->mixerSuspend();
  advance(3.0);
  int position = -1;
  instance->getTimelinePosition(&position);
  EXPECT_EQ(position, 0);
  core->mixerResume();
  // The three suspended seconds are dropped, not caught up on: this step gives 250, and the long
  // one adds 1000.
  advance(0.25);
  advance(30.0);  // one update runs at most a second
  instance->getTimelinePosition(&position);
  EXPECT_EQ(position, 1250);
}

}  // namespace
}  // namespace FMOD::Studio
