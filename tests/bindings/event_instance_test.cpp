// FMOD.Studio.EventInstance as scripts see it.
#include <string>

#include "audio_script_fixture.h"

namespace {

// Each test begins with one event played through the global a, its instance kept in the script
// global e. played() reaches that instance from C++ through pool slot 0, so a script call can be
// checked against the playback state FMOD itself reports.
class EventInstanceScriptTest : public AudioScriptTest {
 protected:
  EventInstanceScriptTest() { EXPECT_EQ(run("e = a:playEvent('ORV/forest/birds')"), ""); }

  FMOD::Studio::EventInstance* played() const { return audio().getPoolSlot(0); }
  FMOD_STUDIO_PLAYBACK_STATE state() const {
    FMOD_STUDIO_PLAYBACK_STATE value = FMOD_STUDIO_PLAYBACK_STOPPED;
    played()->getPlaybackState(&value);
    return value;
  }
};

TEST_F(EventInstanceScriptTest, ClassAndConstants) {
  EXPECT_EQ(eval("type(FMOD.Studio.EventInstance), FMOD_STUDIO_STOP_ALLOWFADEOUT, FMOD_STUDIO_STOP_IMMEDIATE"),
            "table, 0, 1");
  EXPECT_EQ(eval("tolua.type(e), FMOD.Studio.EventInstance.new"), "FMOD::Studio::EventInstance, nil");
}

TEST_F(EventInstanceScriptTest, StopModes) {
  // Takes the instance past STARTING, where a bare start() leaves it, before the default stop,
  // whose fade-out shows as STOPPING.
  audio().update();
  ASSERT_EQ(run("e:stop()"), "");
  EXPECT_EQ(state(), FMOD_STUDIO_PLAYBACK_STOPPING);
  ASSERT_EQ(run("e:start() e:stop(FMOD_STUDIO_STOP_IMMEDIATE)"), "");
  EXPECT_EQ(state(), FMOD_STUDIO_PLAYBACK_STOPPED);
  // The mode is cut to a whole number, so 1.7 becomes 1, the immediate stop.
  ASSERT_EQ(run("e:start() e:stop(1.7)"), "");
  EXPECT_EQ(state(), FMOD_STUDIO_PLAYBACK_STOPPED);
  ASSERT_EQ(run("e:start() e:stop(5)"), "");  // refused by the kit, silently
  EXPECT_EQ(state(), FMOD_STUDIO_PLAYBACK_STARTING);
}

TEST_F(EventInstanceScriptTest, GettersStartFromTheScriptsValue) {
  // The rows share e and run in order: the first needs the untouched pitch 1, which the second
  // changes to 2. A successful read replaces the number passed in.
  const ScriptCase cases[] = {
      {"e:getPitch(5)", "1"},
      {"(function() e:setPitch(2) return e:getPitch(0) end)()", "2"},
      {"(function() e:setVolume(0.5) return e:getVolume(0) end)()", "0.5"},
      {"(function() e:setPaused(true) return e:getPaused(false) end)()", "true"},
      {"(function() e:setPaused(false) return e:getPaused(nil) end)()", "false"},
      {"e:getVolume()", "error: error in function 'getVolume'.\n     argument #2 is '[no object]'; 'number' expected.\n"},
      {"e:getPaused()",
       "error: error in function 'getPaused'.\n     argument #2 is '[no object]'; 'boolean' expected.\n"},
      {"FMOD.Studio.EventInstance.start(nil)", "error: invalid 'self' in function 'start'"},
  };
  for (const ScriptCase& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;
}

TEST_F(EventInstanceScriptTest, OwnVolumeIsRawWhileTheDriversIsScaled) {
  ASSERT_EQ(run("a:setVolume(0.5) e:setVolume(0.5)"), "");
  EXPECT_EQ(eval("e:getVolume(0)"), "0.5");
  // The driver multiplies by its own volume: 0.5 * 0.5 gives 0.25.
  ASSERT_EQ(run("a:setVolume(e, 0.5)"), "");
  EXPECT_EQ(eval("e:getVolume(0)"), "0.25");
}

TEST_F(EventInstanceScriptTest, StaleInstanceGettersGiveBackTheirStart) {
  played()->release();
  // Reads on a released instance fail, so the passed values come back unchanged.
  EXPECT_EQ(eval("e:getVolume(3), e:getPitch(4), e:getPaused(true)"), "3, 4, true");
  EXPECT_EQ(run("e:start() e:stop() e:setVolume(1)"), "");
}

}  // namespace
