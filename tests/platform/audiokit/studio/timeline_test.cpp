/*
 * Checks which timeline callbacks an event instance delivers, in what order and when. The tests
 * register listen, which turns callbacks into text in heard, then move the clock with advance and
 * compare the texts. Starting or stopping an instance is heard at the next update, not inside the
 * call itself. Both heard and onHeard are globals shared by the tests, so SetUp resets them each
 * time.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "kit_fixture.h"

namespace FMOD::Studio {
namespace {

using ::testing::ElementsAre;

// What the callback heard, as text: "marker Intro@0", "beat 1.2@500",
// "started", "stopped".
std::vector<std::string> heard;
// Called by listen while the callback is still running, which lets a test act on the kit from
// there. It must not outlast its test, because the lambdas capture locals by reference.
std::function<void()> onHeard;

// The type decides what parameters points to, so it is cast only for markers and beats. Types
// without a branch add no text but still run onHeard.
FMOD_RESULT listen(FMOD_STUDIO_EVENT_CALLBACK_TYPE type, EventInstance*, void* parameters) {
  if (type == FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_MARKER) {
    auto* marker = static_cast<FMOD_STUDIO_TIMELINE_MARKER_PROPERTIES*>(parameters);
    heard.push_back("marker " + std::string(marker->name) + "@" + std::to_string(marker->position));
  } else if (type == FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_BEAT) {
    auto* beat = static_cast<FMOD_STUDIO_TIMELINE_BEAT_PROPERTIES*>(parameters);
    heard.push_back("beat " + std::to_string(beat->bar) + "." + std::to_string(beat->beat) + "@" +
                    std::to_string(beat->position));
  } else if (type == FMOD_STUDIO_EVENT_CALLBACK_STARTED) {
    heard.push_back("started");
  } else if (type == FMOD_STUDIO_EVENT_CALLBACK_RESTARTED) {
    heard.push_back("restarted");
  } else if (type == FMOD_STUDIO_EVENT_CALLBACK_STOPPED) {
    heard.push_back("stopped");
  }
  if (onHeard) onHeard();
  return FMOD_OK;
}

class TimelineTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    heard.clear();
    onHeard = nullptr;
    // 120 beats a minute in 3/4: a beat every 500 ms, a bar every 1500 ms.
    NamedEvent song = eventNamed("event:/music/song", 4000, true);
    song.definition.tempoMarkers = {{0, 120.0f, 3, 4}};
    // Late sits on the last millisecond of the 4000 ms song, just before the loop wraps.
    song.definition.markers = {{"Intro", 0}, {"Verse", 1000}, {"Late", 3999}};
    // Not marked as looping, unlike the song, so it ends by itself after 400 ms.
    NamedEvent shot = eventNamed("event:/fx/shot", 400);
    shot.definition.markers = {{"Hit", 100}};
    banks.add("music.bank", bankOf("music", {song, shot}));
    load("music.bank");
  }
  // Advancing by 0 lets the start take effect without moving the timeline, so the caller's next
  // advance begins at position 0.
  EventInstance* playing(const char* path, FMOD_STUDIO_EVENT_CALLBACK_TYPE mask = FMOD_STUDIO_EVENT_CALLBACK_ALL) {
    EventInstance* instance = instanceOf(path);
    instance->setCallback(listen, mask);
    instance->start();
    advance(0);
    return instance;
  }
};

// An update covers its start but not its end: the first second runs from 0 up to 1000, so the beat
// and marker at 1000 come with the next one. At equal positions the beat precedes the marker.
TEST_F(TimelineTest, MarkersAndBeatsArriveInTimelineOrderInsideUpdate) {
  playing("event:/music/song");
  EXPECT_THAT(heard, ElementsAre("started"));
  heard.clear();
  advance(1.0);
  EXPECT_THAT(heard, ElementsAre("beat 1.1@0", "marker Intro@0", "beat 1.2@500"));
  heard.clear();
  advance(1.0);
  EXPECT_THAT(heard, ElementsAre("beat 1.3@1000", "marker Verse@1000", "beat 2.1@1500"));
}

// A tempo marker opens a new bar even when the old one is incomplete: after two of four beats,
// 2000 is beat 2.1. The third second covers 2000 to 2500 and then 0 to 500, where counting
// restarts at 1.1.
TEST_F(TimelineTest, BarsCountAcrossTempoMarkersAndTheLoopStartsOver) {
  NamedEvent changes = eventNamed("event:/music/changes", 2500, true);
  // Two beats of 4/4 at 60 (one a second), then 3/4 at 120 from 2000 ms.
  changes.definition.tempoMarkers = {{0, 60.0f, 4, 4}, {2000, 120.0f, 3, 4}};
  banks.add("changes.bank", bankOf("changes", {changes}));
  load("changes.bank");
  playing("event:/music/changes", FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_BEAT);
  advance(1.0);
  advance(1.0);
  advance(1.0);
  EXPECT_THAT(heard, ElementsAre("beat 1.1@0", "beat 1.2@1000", "beat 2.1@2000", "beat 1.1@0"));
}

TEST_F(TimelineTest, LoopWrapsWithinOneUpdate) {
  playing("event:/music/song", FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_MARKER);
  for (int i = 0; i < 3; ++i) advance(1.0);
  // Drops the Intro and Verse heard during the first three seconds.
  heard.clear();
  advance(1.0);  // 3000 to 4000 and on to 0
  advance(0.5);  // 0 to 500
  EXPECT_THAT(heard, ElementsAre("marker Late@3999", "marker Intro@0"));
}

TEST_F(TimelineTest, MaskSelectsTheKindsHeard) {
  EventInstance* shot = playing("event:/fx/shot", FMOD_STUDIO_EVENT_CALLBACK_STOPPED);
  // Passes the Hit marker at 100 ms, which the mask keeps silent; the next 0.3 s goes beyond the
  // end at 400 ms.
  advance(0.25);
  EXPECT_TRUE(heard.empty());
  advance(0.3);
  EXPECT_THAT(heard, ElementsAre("stopped"));
  heard.clear();
  shot->setCallback(nullptr);
  shot->start();
  advance(0);
  advance(1.0);
  EXPECT_TRUE(heard.empty());
}

TEST_F(TimelineTest, StopAndRestartAreHeardAtTheNextUpdate) {
  EventInstance* shot = playing("event:/fx/shot", FMOD_STUDIO_EVENT_CALLBACK_STOPPED |
                                                      FMOD_STUDIO_EVENT_CALLBACK_RESTARTED);
  // Starting a playing instance is a restart, but the stop before the next update supersedes it,
  // so only "stopped" is heard.
  shot->start();
  shot->stop(FMOD_STUDIO_STOP_IMMEDIATE);
  EXPECT_TRUE(heard.empty());
  advance(0);
  EXPECT_THAT(heard, ElementsAre("stopped"));
  heard.clear();
  // This start follows a stop and is no restart; the one after the updates hits a playing instance
  // and is.
  shot->start();
  advance(0);
  advance(0);
  shot->start();
  advance(0);
  EXPECT_THAT(heard, ElementsAre("restarted"));
}

TEST_F(TimelineTest, CallbacksOfAnInstanceReleasedMeanwhileAreDropped) {
  EventInstance* first = playing("event:/fx/shot");
  EventInstance* second = playing("event:/fx/shot");
  heard.clear();
  // The first callback releases the other instance, whose callbacks are queued
  // behind it, and updates the kit from inside the callback.
  onHeard = [&] {
    if (second->isValid()) second->release();
    onHeard = nullptr;
    system->update();
  };
  // Both shots pass their marker at 100 ms in this update, yet a single text is expected, as the
  // second instance is gone before its turn.
  advance(0.25);
  EXPECT_THAT(heard, ElementsAre("marker Hit@100"));
  EXPECT_TRUE(first->isValid());
}

TEST_F(TimelineTest, ReleaseFromInsideACallbackIsRefused) {
  playing("event:/fx/shot");
  // Starts as FMOD_OK so that the check also fails if the callback never runs.
  FMOD_RESULT result = FMOD_OK;
  onHeard = [&] {
    result = system->release();
    onHeard = nullptr;
  };
  advance(0.25);
  EXPECT_EQ(result, FMOD_ERR_UNSUPPORTED);
}

}  // namespace
}  // namespace FMOD::Studio
