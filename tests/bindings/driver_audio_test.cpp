// Vesk.DriverAudio as scripts see it.
#include <string>

#include "audio_script_fixture.h"

namespace {

TEST_F(AudioScriptTest, MembersInTheirOrder) {
  // Lists the functions of the class table, leaving out "new" and names that begin with an
  // underscore. They are sorted because pairs() has no fixed order. Forms that share a name count
  // once; a new binding changes both the number and the list.
  EXPECT_EQ(eval("(function() local n = {} for k, v in pairs(Vesk.DriverAudio) do "
                 "if type(v) == 'function' and k:sub(1, 1) ~= '_' and k ~= 'new' then n[#n + 1] = k end end "
                 "table.sort(n) return #n .. ' ' .. table.concat(n, ' ') end)()"),
            "36 beginMusicCue endAllMusicCues endMusicCue fadeOutMusic fadeOutMusic1s fadeOutMusicLong "
            "fadeOutMusicMedium getMusicVolume getParameter getSingleton getUserMusicVolume getUserSFXVolume "
            "getVolume isCueActive isMusicPlaying isPlaying isValidEvent keyOff pauseMusic pauseSfx playEvent "
            "resumeMusic resumeSfx setCategoryVolume setEventLocation setMusicParam setMusicVolume setParam setPitch "
            "setUserMusicVolume setUserSFXVolume setVolume stopAllEvents stopEvent stopMusic triggerMusicCue");
  EXPECT_EQ(eval("a == Vesk.DriverAudio:getSingleton(), tolua.type(a)"), "true, Vesk::DriverAudio");
}

TEST_F(AudioScriptTest, TextsComeBackAsExtraResults) {
  // The cases run in order, so the cue begun in the first is active until endMusicCue(). Cue names
  // are case-sensitive. In the setParam() case playEvent() is not the last argument, so Lua keeps
  // its first result, the instance, and drops the echoed path. An unknown event gives nil and its
  // path, with no error.
  const ScriptCase cases[] = {
      {"a:beginMusicCue('Bones')", "Bones"},
      {"a:isCueActive('Bones')", "true, Bones"},
      {"a:isCueActive('bones')", "false, bones"},
      {"a:isMusicPlaying()", "true"},
      {"a:endMusicCue('Bones')", "Bones"},
      {"a:isMusicPlaying(), a:isCueActive('Bones')", "false, false, Bones"},
      {"a:setMusicParam('Song', 3)", "Song"},
      {"a:setCategoryVolume('SFX', 0.5)", "SFX"},
      {"a:triggerMusicCue('ORV/ui/tap')", "ORV/ui/tap"},
      {"a:keyOff(nil, 'name')", "name"},
      {"a:setParam(a:playEvent('ORV/ui/tap'), 'x', 1)", ""},
      {"a:playEvent('ORV/ui/none')", "nil, ORV/ui/none"},
  };
  for (const ScriptCase& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;
  float song = 0.0f;
  // Reads back from the music event what setMusicParam() wrote above; starting from 0 shows that
  // the 3 was stored there.
  audio().getMusicInstance()->getParameterByName("Song", &song);
  EXPECT_EQ(song, 3.0f);
}

TEST_F(AudioScriptTest, PlayEventForms) {
  ASSERT_EQ(run("e, path = a:playEvent('ORV/forest/birds')"), "");
  EXPECT_EQ(eval("tolua.type(e), path"), "FMOD::Studio::EventInstance, ORV/forest/birds");
  // Taken at once, since the pool index follows the latest event played and the next playEvent()
  // moves it on. The name shows that 'ORV/' became 'event:/'.
  FMOD::Studio::EventInstance* played = audio().getPoolSlot(audio().getPoolIndex());
  EXPECT_EQ(audio().getEventName(played), "event:/forest/birds");

  ASSERT_EQ(run("p = a:playEvent('ORV/forest/birds', Vesk.Vector3(1, 2, 3))"), "");
  FMOD_3D_ATTRIBUTES attributes;
  audio().getPoolSlot(audio().getPoolIndex())->get3DAttributes(&attributes);
  EXPECT_EQ(attributes.position.z, 3.0f);

  // select('#') counts the results, which tells no result at all from a single nil.
  EXPECT_EQ(eval("select('#', a:playEvent(nil))"), "0");  // the instance form: nothing started
  // Given an instance, playEvent() starts that same one again. No update runs in between, so
  // "played" is still in the starting state.
  ASSERT_EQ(run("e:stop(1) a:playEvent(e)"), "");
  FMOD_STUDIO_PLAYBACK_STATE state;
  played->getPlaybackState(&state);
  EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_STARTING);
  // Both forms fail; the error names the member.
  EXPECT_EQ(eval("a:playEvent(1, 2)"),
            "error: error in function 'playEvent'.\n     argument #3 is 'number'; 'Vesk::Vector3' expected.\n");
}

TEST_F(AudioScriptTest, VolumeForms) {
  // Each case builds on the volumes set before it. A number alone sets the overall and the music
  // volume. With an instance in front, only that event changes: 0.5 overall x 0.5 user SFX x 0.5
  // of its own = 0.125, and the next case finds the overall volume still at 0.5.
  const ScriptCase cases[] = {
      {"(function() a:setVolume(0.5) return a:getVolume(), a:getMusicVolume() end)()", "0.5, 0.5"},
      {"(function() a:setUserSFXVolume(0.5) return a:getUserSFXVolume() end)()", "0.5"},
      {"(function() e = a:playEvent('ORV/forest/birds') a:setVolume(e, 0.5) return e:getVolume(0) end)()",
       "0.125"},
      {"a:getVolume(), a:getMusicVolume()", "0.5, 0.5"},
      {"(function() a:setUserMusicVolume(0.5) return a:getUserMusicVolume() end)()", "0.5"},
      {"(function() a:setMusicVolume(0.25) return a:getMusicVolume() end)()", "0.25"},
      {"a:setVolume('x')",
       "error: error in function 'setVolume'.\n     argument #2 is 'string'; 'FMOD::Studio::EventInstance' "
       "expected.\n"},
  };
  for (const ScriptCase& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;
}

TEST_F(AudioScriptTest, InstanceQueriesThatAnswerFixedly) {
  ASSERT_EQ(run("e = a:playEvent('ORV/forest/birds')"), "");
  // Gets the event past its start, so the false from isPlaying() is not that of an event still
  // waiting to begin.
  audio().update();
  EXPECT_EQ(eval("a:isPlaying(e), a:getParameter(e, 'Song'), a:isValidEvent(e)"), "false, inf, true");
  EXPECT_EQ(eval("a:isValidEvent(nil)"), "false");
}

TEST_F(AudioScriptTest, KeptInstanceGoesStaleWhenThePoolReusesItsSlot) {
  ASSERT_EQ(run("kept = a:playEvent('ORV/forest/birds') kept:setVolume(0.5)"), "");
  // 96 more events bring the pool round to the slot of "kept", which is then given to another
  // event.
  ASSERT_EQ(run("for i = 1, 96 do a:playEvent('ORV/forest/birds') end"), "");
  EXPECT_EQ(eval("a:isValidEvent(kept)"), "false");
  // Calls on a stale instance do nothing and raise no error. getVolume() hands back its argument
  // when the instance supplies no value, hence the 7.
  EXPECT_EQ(eval("(function() kept:setVolume(1) a:setVolume(kept, 1) a:setEventLocation(kept, Vesk.Vector3(1, 1, 1)) "
                 "return kept:getVolume(7) end)()"),
            "7");
}

TEST_F(AudioScriptTest, StopAllEventsLeavesTheMusic) {
  ASSERT_EQ(run("e = a:playEvent('ORV/forest/birds')"), "");
  // Lets the event start, so that stopping it begins a fade-out.
  audio().update();
  ASSERT_EQ(run("a:stopAllEvents() a:pauseSfx() a:resumeSfx() a:pauseMusic() a:resumeMusic() a:stopEvent(nil)"), "");
  FMOD_STUDIO_PLAYBACK_STATE state;
  // Slot 0 holds the one event this test has played. No update follows the stop, so it is still
  // fading.
  audio().getPoolSlot(0)->getPlaybackState(&state);
  EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_STOPPING);
  audio().getMusicInstance()->getPlaybackState(&state);
  EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_PLAYING);
  // The fade is made by the music event itself: the driver sets its "Song" parameter to 3.
  ASSERT_EQ(run("a:fadeOutMusicMedium()"), "");
  float song = 0.0f;
  audio().getMusicInstance()->getParameterByName("Song", &song);
  EXPECT_EQ(song, 3.0f);
}

TEST_F(AudioScriptTest, EveryNewStateHasTheUnit) {
  // The global "a" went with the old state, so the driver is fetched anew.
  Vesk::LuaManager::getSingleton()->resetState();
  EXPECT_EQ(eval("Vesk.DriverAudio:getSingleton():getVolume()"), "1");
}

TEST_F(AudioScriptTest, EndedDriverRaisesInvalidSelf) {
  // The fixture's destructor calls shutdown() again, so a second call must do no harm. The handle
  // "a" outlives the driver and must raise an error.
  Vesk::DriverAudio::shutdown();
  EXPECT_EQ(eval("a:getVolume()"), "error: invalid 'self' in function 'getVolume'");
}

}  // namespace
