// The music's beat and marker notices as the scripts hear them.
#include <gmock/gmock.h>

#include <string>

#include "audio_fixture.h"
#include "drivers/music_timeline.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"

namespace Vesk {
namespace {

// A Lua state whose notifyObject writes down every call.
class ScriptsListen {
 public:
  ScriptsListen() {
    EventManager::initialise();
    LuaManager::initialise();
    // tostring turns a missing argument into the word nil, which table.concat could not join
    // itself, so the expected strings below show all four argument places. takeHeard empties the
    // list as it hands it over.
    LuaManager::getSingleton()->executeString(R"(
      heard = {}
      function notifyObject(object, event, a, b, c, d)
        heard[#heard + 1] = table.concat({object, event, tostring(a), tostring(b), tostring(c), tostring(d)}, ' ')
      end
      function takeHeard()
        local text = table.concat(heard, ' | ')
        heard = {}
        return text
      end
    )");
  }
  ~ScriptsListen() {
    // Taken down in the reverse of the order in the constructor.
    LuaManager::shutdown();
    EventManager::shutdown();
  }
  // The calls since the last take, joined by " | ".
  std::string take() {
    std::string text;
    LuaManager::getSingleton()->callFunction("takeHeard", ">T", &text);
    return text;
  }
};

// The bar heard is the timeline's bar less 60 and the beat heard is two later, carried into the
// next bar past 4. Bar 62 beat 4 becomes bar 2 beat 6, which is bar 3 beat 2. Bar 60 beat 3 would
// come out as bar 1 beat 1, yet bars before 61 give no notice.
TEST(MusicTimeline, BeatsBecomeBarsAndBeatsFromBar61) {
  ScriptsListen scripts;
  struct Case {
    int bar;
    int beat;
    const char* heard;
  } cases[] = {
      {61, 1, "audio onBeat 1 3 nil nil"}, {61, 2, "audio onBeat 1 4 nil nil"}, {61, 3, "audio onBeat 2 1 nil nil"},
      {62, 4, "audio onBeat 3 2 nil nil"}, {60, 3, ""},                         {60, 4, ""},
      {1, 1, ""},                          {-5, 2, ""},
  };
  for (const Case& c : cases) {
    FMOD_STUDIO_TIMELINE_BEAT_PROPERTIES beat;
    beat.bar = c.bar;
    beat.beat = c.beat;
    EXPECT_EQ(onMusicTimeline(FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_BEAT, nullptr, &beat), FMOD_OK);
    EXPECT_EQ(scripts.take(), c.heard) << c.bar << "." << c.beat;
  }
}

// A marker counts only by its whole name, case included: "the devil3" and "The devil" are both
// near misses of "The devil3" and stay silent, as does an empty name.
TEST(MusicTimeline, NamedMarkersBecomeSegmentNotices) {
  ScriptsListen scripts;
  struct Case {
    const char* marker;
    const char* heard;
  } cases[] = {
      {"The Cloud_fullchordchange", "audio onSegmentStart 162 nil nil nil"},
      {"The devil3", "audio onSegmentStart 188 nil nil nil"},
      {"triangleVictory_end", "audio onSegmentEnd 236 nil nil nil"},
      {"the devil3", ""},
      {"The devil", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    FMOD_STUDIO_TIMELINE_MARKER_PROPERTIES marker;
    marker.name = c.marker;
    EXPECT_EQ(onMusicTimeline(FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_MARKER, nullptr, &marker), FMOD_OK);
    EXPECT_EQ(scripts.take(), c.heard) << c.marker;
  }
  // These kinds come with null parameters, so the callback must settle on the kind before it reads
  // them.
  for (FMOD_STUDIO_EVENT_CALLBACK_TYPE other :
       {FMOD_STUDIO_EVENT_CALLBACK_STARTED, FMOD_STUDIO_EVENT_CALLBACK_RESTARTED, FMOD_STUDIO_EVENT_CALLBACK_STOPPED}) {
    EXPECT_EQ(onMusicTimeline(other, nullptr, nullptr), FMOD_OK);
  }
  EXPECT_EQ(scripts.take(), "");
}

class AudioNoticesTest : public AudioDriverTest {
 protected:
  // The listeners exist before the callback is installed, so a notice finds a Lua state to go to.
  void SetUp() override {
    AudioDriverTest::SetUp();
    scripts = std::make_unique<ScriptsListen>();
    installMusicCallback();
  }
  void TearDown() override {
    scripts.reset();
    AudioDriverTest::TearDown();
  }
  std::unique_ptr<ScriptsListen> scripts;
};

TEST_F(AudioNoticesTest, NoticesReachTheScriptsOnlyWhileMarkersAreActive) {
  std::string triangle = "triangle", cabin = "Cabin", cloud = "theCloud";
  audio->beginMusicCue(triangle);
  advance(0.0);
  for (int i = 0; i < 3; ++i) advance(0.75);  // 240 fast beats of bars 1 to 60: no notice
  EXPECT_EQ(scripts->take(), "");
  advance(0.5);  // bar 61 begins at 2400 ms, a beat every 500 ms
  // The clock now stands at 2.25 + 0.5 + 1.0 = 3.75 s. Beats fell at 2.4, 2.9 and 3.4 s and the
  // next is due at 3.9 s, hence three notices.
  advance(1.0);
  EXPECT_EQ(scripts->take(), "audio onBeat 1 3 nil nil | audio onBeat 1 4 nil nil | audio onBeat 2 1 nil nil");

  audio->beginMusicCue(cabin);
  for (int i = 0; i < 4; ++i) advance(0.5);
  EXPECT_EQ(scripts->take(), "");

  // Two seconds of this cue yield one segment notice and no beats.
  audio->beginMusicCue(cloud);
  advance(0.0);
  advance(1.0);
  advance(1.0);
  EXPECT_EQ(scripts->take(), "audio onSegmentStart 162 nil nil nil");

  // A cleared callback (the start of a scene switch) hears nothing.
  audio->setBeatCallback(nullptr);
  audio->beginMusicCue(cloud);
  advance(0.0);
  advance(1.5);
  EXPECT_EQ(scripts->take(), "");
}

}  // namespace
}  // namespace Vesk
