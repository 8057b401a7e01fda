// Vesk.Engine as scripts see it: each method's results (echoed texts
// included) and what it did to the engine, the properties, and the argument
// and self errors.
#include <filesystem>
#include <string>

#include "services/persistent_data.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/spline_map.h"
#include "engine_api_fixture.h"

namespace {

// A float as Lua's tostring writes it.
std::string luaText(float value) {
  char text[32];
  // Lua numbers are doubles, so the float is widened before formatting. Fourteen digits with sign,
  // point and exponent fit well within the 32 characters.
  std::snprintf(text, sizeof text, "%.14g", static_cast<double>(value));
  return text;
}

TEST_F(EngineApiTest, ScenesAndPackages) {
  // The cases build on each other: the scene goes from cave to lake, to an empty name and to 7,
  // and the restarts leave both names alone, so the later read gives 7 and an empty last name.
  // Text arguments come back as results. The two numbers in the scene event are purge and save: a
  // switch gives 0 1 by default, a restart 0 0.
  const Case cases[] = {
      {"E:getPlatformName()", "iPhone", ""},
      {"E:switchScene('cave')", "cave", "event onLoadScene scenes/cave 0 1"},
      {"E.sceneName, E:getSceneName(), E.lastSceneName", "cave, cave, ", ""},
      {"E:switchScene('lake', true, 0)", "lake", "event onLoadScene scenes/lake 1 1"},
      {"E:getSceneName(), E:getLastSceneName()", "lake, cave", ""},
      {"E:switchScene(nil)", "", "event onLoadScene scenes/ 0 1"},
      {"E:switchScene(7)", "7", "event onLoadScene scenes/7 0 1"},
      {"E:restartScene()", "", "event onLoadScene scenes/7 0 0"},
      {"E:restartScene(true)", "", "event onLoadScene scenes/7 1 0"},
      {"E.sceneName, E.lastSceneName", "7, ", ""},
      {"E:reloadGameAndGoToScene('forest')", "forest", "event onLoadScene scenes/forest 0 1"},
      {"E:loadCommonPackage('birds')", "birds", "event onLoadCommonPackage scenes/common/birds birds"},
      {"E:loadCommonPackage('birds')", "birds", ""},  // once per Lua state
      {"E:loadSounds('sounds/Music.bank')", "sounds/Music.bank", "event onLoadSound sounds/Music.bank"},
  };
  expectAll(cases);

  // A new Lua state loads the package again.
  Vesk::LuaManager::getSingleton()->resetState();
  // The global E went with the old state and has to be fetched again. Clearing the log next leaves
  // only the event of the repeated load.
  run("E = Vesk.Engine:getSingleton()");
  log.calls.clear();
  EXPECT_EQ(eval("E:loadCommonPackage('birds')"), "birds");
  EXPECT_EQ(joinedCalls(), "event onLoadCommonPackage scenes/common/birds birds");
}

TEST_F(EngineApiTest, SwitchSceneAsksForTheSceneAndReturnsAtOnce) {
  // The call only asks for the scene, which the game state loads at its next
  // update: the rest of the chunk runs on in the same Lua state.
  EXPECT_EQ(run("marker = 1 E:switchScene('cave') after = marker + 1"), "");
  // The assignment after the call was carried out, and its globals are still there for a second
  // chunk.
  EXPECT_EQ(eval("after"), "2");
  // The log was not cleared beforehand, so this also requires that starting the engine logged
  // nothing besides audio updates.
  EXPECT_EQ(joinedCalls(), "event onLoadScene scenes/cave 0 1");
}

TEST_F(EngineApiTest, CamerasAndCoordinates) {
  // Without cameras the getters give nil and both rotations are 90. The two conversions return
  // nothing, as they work on the vector passed in.
  const Case cases[] = {
      {"E.activeCamera, E:getActiveCamera(), E:getHudCamera()", "nil, nil, nil", ""},
      {"E:getActiveCameraRotation(), E:getHudCameraRotation()", "90, 90", ""},
      {"E:screenToWorld(Vesk.Vector3(0, 0, 0))", "", ""},
      {"E:worldToScreen(Vesk.Vector3(0, 0, 0))", "", ""},
  };
  expectAll(cases);

  // The vector given is converted in place (without a camera the screen's
  // y runs down from 480).
  EXPECT_EQ(eval("(function() local v = Vesk.Vector3(100, 50, 0) E:worldToScreen(v) return v.x, v.y end)()"),
            "100, 430");
  // Without a camera this direction leaves the point as it is, whereas worldToScreen turns y = 50
  // into 480 - 50 = 430.
  EXPECT_EQ(eval("(function() local v = Vesk.Vector3(100, 50, 0) E:screenToWorld(v) return v.x, v.y end)()"),
            "100, 50");

  // The world position of a touch is a copy owned by the script; the slot
  // number is truncated.
  input.positions[1] = Vesk::Vector3(100.0f, 50.0f, 0.0f);
  // The expected point goes through the engine's own conversion, so the test depends on the slot's
  // position and not on the conversion formula.
  Vesk::Vector3 expected(100.0f, 50.0f, 0.0f);
  engine().screenToWorld(expected);
  EXPECT_EQ(eval("(function() local c = E:getCursorInWorldSpace(1.7) return tolua.type(c), c.x, c.y end)()"),
            "Vesk::Vector3, " + luaText(expected.x) + ", " +
                luaText(expected.y));
  // The two calls return separate copies, so the comparison is by value.
  EXPECT_EQ(eval("E:getCursorInWorldSpace(1) == E:getCursorInWorldSpace(1)"), "true");

  // A camera entity comes back as the scene's own object.
  Vesk::Entity* camera = Vesk::EntityManager::getSingleton()->createEntity("camera");
  // One entity serves as both cameras, which is enough to see that each getter returns the object
  // that was set.
  engine().setActiveCamera(camera);
  engine().setHudCamera(camera);
  EXPECT_EQ(eval("E.activeCamera:getName(), E:getActiveCamera() == E.activeCamera, E:getHudCamera():getName()"),
            "camera, true, camera");
  EXPECT_EQ(eval("E:getActiveCameraRotation()"), "0");  // a camera that does not answer
}

// syncMoonSegment depends on the current day, so no fixed segment is expected after it. The test
// checks relations instead: the days until dark are 0 exactly when the segment is 0, and the days
// until bright exactly when it is 4.
TEST_F(EngineApiTest, MoonSegment) {
  // Assigning a segment clears moonSynced, which the sync had set. The value is truncated, 2.9 to
  // 2, and a numeric text such as '5' is accepted as a number.
  const Case cases[] = {
      {"E:syncMoonSegment()", "", ""},
      {"E.moonSynced", "true", ""},
      {"(function() E.moonSegment = 2.9 end)()", "", ""},
      {"E:getMoonSegment(), E.moonSegment, E.moonSynced", "2, 2, false", ""},
      {"(function() E.moonSegment = '5' end)()", "", ""},
      {"E.moonSegment", "5", ""},
  };
  expectAll(cases);

  // The day counts are whole numbers; today's segment decides which is 0.
  EXPECT_EQ(eval("(function() E:syncMoonSegment() local dark, bright = E:getMoonDaysUntilDark(), "
                 "E:getMoonDaysUntilBright() return dark == math.floor(dark), bright == math.floor(bright), "
                 "(dark == 0) == (E.moonSegment == 0), (bright == 0) == (E.moonSegment == 4) end)()"),
            "true, true, true, true");
}

TEST_F(EngineApiTest, SavesAndTheirFiles) {
  Vesk::PersistentData* store = Vesk::PersistentData::getSingleton();
  store->setScene("meadow");
  store->set("apples", 3.0f, true);
  // Without a name the save goes to savedata.bin; with one it goes to a file of that name in the
  // documents folder. The number 5 is taken as the text "5" and names a file too.
  const Case cases[] = {
      {"E:isAutoSaving()", "true", ""},
      {"E:saveGame()", "", ""},
      {"E:saveGame('slot.bin')", "slot.bin", ""},
      {"E:saveGame(5)", "5", ""},
  };
  expectAll(cases);
  // The result is the full path alone; the name is not echoed after it.
  EXPECT_EQ(eval("E:getSaveFilePath('slot.bin')"), root.pathOf("documents/slot.bin"));
  EXPECT_TRUE(std::filesystem::exists(root.pathOf("documents/savedata.bin")));
  EXPECT_TRUE(std::filesystem::exists(root.pathOf("documents/slot.bin")));
  EXPECT_TRUE(std::filesystem::exists(root.pathOf("documents/5")));

  // Loading reads the save file back into the store; restoring also
  // switches to the scene the save recorded.
  store->setScene("meadow");
  // The store is emptied first, so the 3 read below can come only from the file.
  store->unsetAll();
  EXPECT_EQ(eval("E:loadGame('savedata.bin')"), "savedata.bin");
  // The value was stored with meadow as the scene, so meadow is set again before it is read.
  store->setScene("meadow");
  EXPECT_EQ(store->getFloat("apples"), 3.0f);

  // The save is made in meadow and the engine then moves to cave, so a switch back to meadow can
  // come only from the scene recorded in the file. The log is cleared after these switches to keep
  // their events out of the check.
  engine().switchScene("meadow", false);
  engine().saveGame();
  engine().switchScene("cave", false);
  log.calls.clear();
  EXPECT_EQ(evalQuietly("E:restoreGame('savedata.bin')"), "savedata.bin");
  EXPECT_NE(printed.find(">>> Loading savedata.bin\n"), std::string::npos) << printed;
  EXPECT_EQ(joinedCalls(), "event onLoadScene scenes/meadow 0 1");

  // Without auto-saving nothing goes to "savedata.bin"; deleteSave blanks it.
  const std::string saved = root.read("documents/savedata.bin");
  // Lua evaluates the list from left to right, so the second call sees the new setting. A call
  // without results yields nil when another expression follows it.
  EXPECT_EQ(eval("E:setAutoSaving(false), E:isAutoSaving()"), "nil, false");
  // A changed store makes the comparison below meaningful: a save would now write different
  // contents.
  store->set("pears", 1.0f, true);
  EXPECT_EQ(eval("E:saveGame()"), "");
  EXPECT_EQ(root.read("documents/savedata.bin"), saved);
  EXPECT_EQ(eval("E:deleteSave()"), "");
  // The file stays in place and holds a single space.
  EXPECT_EQ(root.read("documents/savedata.bin"), " ");
}

TEST_F(EngineApiTest, FlagsAndPlatformQuestions) {
  // The toggles carry over from case to case: debug mode goes on and then off again, and its event
  // carries the new value, 1 and then 0. Toggling the frame rate display sends no event.
  const Case cases[] = {
      {"E:getDebugMode(), E:getFpsDisplay()", "false, false", ""},
      {"E:toggleDebugMode()", "", "event onDebugMode 1"},
      {"E:toggleDebugMode(), E:getDebugMode()", "nil, false", "event onDebugMode 0"},
      {"E:toggleFpsDisplay(), E:getFpsDisplay()", "nil, true", ""},
      {"E:isiPad(), E:hasDynamicIsland(), E:useTwitter()", "false, true, false", ""},
      {"E:setRenderStyle('Dark')", "Dark", "graphics.setRenderStyle Dark"},
      {"E:unlockAchievement('first')", "first", ""},
      {"E:messageBox('title', 'text')", "title, text", ""},
      {"E:cleariOSAccounts()", "", ""},
  };
  expectAll(cases);

  // The text is not echoed here; it reaches the host's alerts, whose count is asserted before the
  // first one is read.
  EXPECT_EQ(eval("E:alertBox('The pond is frozen')"), "");
  ASSERT_EQ(host.alerts().size(), 1u);
  EXPECT_EQ(host.alerts()[0], "The pond is frozen");
}

TEST_F(EngineApiTest, LanguageFromTheSettingElseTheDevice) {
  // No language is configured yet, so the device's code "ja" decides and comes back as the name
  // Japanese.
  host.setPreferredLanguage("ja");
  EXPECT_EQ(eval("E:getLanguage()"), "Japanese");
  // The setting takes effect once the file is loaded. The device still prefers "ja", so English
  // shows that the setting wins.
  root.write("bundle/config.txt", "language English\n");
  engine().getConfigFile().load();
  EXPECT_EQ(eval("E:getLanguage()"), "English");
}

TEST_F(EngineApiTest, SpritesAndConfiguration) {
  // The call returns the new entity followed by its three text arguments, four results in total,
  // which the select('#') check below counts.
  EXPECT_EQ(evalQuietly("(function() local e, n, s, a = E:createSpriteEntity('bird', 'finch', 'fly') "
                        "return tolua.type(e), e:getName(), n, s, a end)()"),
            "Vesk::Entity, bird, bird, finch, fly");
  EXPECT_NE(Vesk::EntityManager::getSingleton()->findEntity("bird"), nullptr);
  EXPECT_EQ(evalQuietly("select('#', E:createSpriteEntity('owl', 'owl', 'sit'))"), "4");
  EXPECT_EQ(evalQuietly("E:preloadSprite('finch')"), "finch");

  root.write("bundle/config.txt", "speed 2\n");
  engine().getConfigFile().load();
  // get returns the value found, 2, and then echoes the key and the default it was given.
  EXPECT_EQ(eval("tolua.type(E.configFile), E:getConfigFile() == E.configFile, E.configFile:get('speed', 1)"),
            "Vesk::ConfigFile, true, 2, speed, 1");
}

TEST_F(EngineApiTest, Ambiance) {
  // Made-up addresses that serve as identities and must never be dereferenced. They show up in the
  // log, so a stop can be matched to its event.
  auto* wind = reinterpret_cast<FMOD::Studio::EventInstance*>(0x1000);
  auto* rain = reinterpret_cast<FMOD::Studio::EventInstance*>(0x2000);
  // The fake driver reports these two events as playing, which ambianceIsPlaying needs to answer
  // true.
  audio.playing = {wind, rain};
  Vesk::LuaManager* lua = Vesk::LuaManager::getSingleton();
  // The usertype name must match the one the binding checks, or assigning the global to E.ambiance
  // would raise a type error.
  lua->setGlobalUsertype(wind, "wind", "FMOD::Studio::EventInstance");
  lua->setGlobalUsertype(rain, "rain", "FMOD::Studio::EventInstance");
  // Setting an ambiance stops the one before it: rain replaces wind and stops 0x1000, then nil
  // stops 0x2000. When none is set there is nothing to stop, so setting the first one, or nil
  // again, logs no call.
  const Case cases[] = {
      {"E.ambiance, E:getAmbiance(), E:ambianceIsPlaying()", "nil, nil, false", ""},
      {"(function() E.ambiance = wind end)()", "", ""},
      {"E.ambiance == wind, E:getAmbiance() == wind, E:ambianceIsPlaying()", "true, true, true", ""},
      {"E:setAmbiance(rain)", "", "audio.stopEvent 0x1000"},
      {"E:getAmbiance() == rain", "true", ""},
      {"(function() E.ambiance = nil end)()", "", "audio.stopEvent 0x2000"},
      {"E.ambiance", "nil", ""},
      {"E:setAmbiance(wind)", "", ""},
      {"E:stopAmbiance()", "", "audio.stopEvent 0x1000"},
      {"E:getAmbiance(), E:ambianceIsPlaying()", "nil, false", ""},
      {"E:setAmbiance(nil), E:getAmbiance()", "nil, nil", ""},
  };
  expectAll(cases);
}

TEST_F(EngineApiTest, Properties) {
  // Later cases read what earlier ones assigned. The refused assignments name the value and not an
  // argument number, as a property write has no argument list.
  const Case cases[] = {
      {"E.restoreSoundOnNextScene", "false", ""},
      {"(function() E.restoreSoundOnNextScene = true end)()", "", ""},
      {"E.restoreSoundOnNextScene", "true", ""},
      {"E.splineMap", "nil", ""},  // nobody answers "onGetSplineMap"
      {"(function() E.moonSegment = {} end)()",
       "error: invalid type in variable assignment.\n     value is 'table'; 'number' expected.\n", ""},
      {"(function() E.ambiance = 1 end)()",
       "error: invalid type in variable assignment.\n     value is 'number'; 'FMOD::Studio::EventInstance' expected.\n", ""},
      // A read-only property takes the value into the object's peer table
      // only; the engine keeps its own.
      {"(function() E.sceneName = 'elsewhere' end)()", "", ""},
      {"E.sceneName, E:getSceneName()", "elsewhere, ", ""},
  };
  expectAll(cases);
  // A writable property does reach the engine, unlike sceneName above.
  EXPECT_TRUE(engine().getRestoreSoundOnNextScene());
}

// The scene's spline map is whatever answers "onGetSplineMap", asked afresh
// at every read.
struct SplineMapAnswer {
  // The engine receives a pointer to this map, so the struct has to outlive the connection.
  Vesk::SplineMap map;
  Vesk::TConnection<SplineMapAnswer> connection;
  // The event is a question whose sender reads the reply from its first word, so the handler
  // writes the map's address there.
  void answer(void* data) { static_cast<Vesk::Event*>(data)->setPointer(Vesk::Event::DATA1, &map); }
};

TEST_F(EngineApiTest, SplineMapIsTheAnsweredOne) {
  SplineMapAnswer answer;
  answer.connection.connect(Vesk::EventManager::getSingleton()->getSignal("onGetSplineMap"), &answer,
                            &SplineMapAnswer::answer);
  // The lock marks this particular map; finding it from the script shows that the script got the
  // same object and not an empty one.
  answer.map.lock(3);
  EXPECT_EQ(eval("tolua.type(E.splineMap), E.splineMap == E.splineMap, E.splineMap:isLocked(3)"),
            "Vesk::SplineMap, true, true");
  // Disconnecting before the local answer goes out of scope keeps the signal from calling a dead
  // object. The read that follows gives nil, so the earlier map was not remembered.
  answer.connection.disconnect();
  EXPECT_EQ(eval("E.splineMap"), "nil");
}

TEST_F(EngineApiTest, ArgumentAndSelfErrors) {
  // Argument numbers include the object, so the first value after the colon is argument 2. A
  // missing object fails the type check as '[no object]', while nil passes that check and is then
  // refused as an invalid 'self'. An argument too many is reported at its own position, with '[no
  // object]' expected there.
  const Case cases[] = {
      {"Vesk.Engine.getSingleton()",
       "error: error in function 'getSingleton'.\n     argument #1 is '[no object]'; 'Vesk::Engine' expected.\n",
       ""},
      {"Vesk.Engine:getSingleton() == E", "true", ""},
      {"E.switchScene()",
       "error: error in function 'switchScene'.\n     argument #1 is '[no object]'; 'Vesk::Engine' expected.\n",
       ""},
      {"E:switchScene('cave', 'yes')",
       "error: error in function 'switchScene'.\n     argument #3 is 'string'; 'boolean' expected.\n", ""},
      {"E:switchScene({})", "error: error in function 'switchScene'.\n     argument #2 is 'table'; 'string' expected.\n",
       ""},
      {"E:saveGame('a', 'b')",
       "error: error in function 'saveGame'.\n     argument #3 is 'string'; '[no object]' expected.\n", ""},
      {"E:saveGame({})", "error: error in function 'saveGame'.\n     argument #2 is 'table'; 'string' expected.\n", ""},
      {"E:getPlatformName(1)",
       "error: error in function 'getPlatformName'.\n     argument #2 is 'number'; '[no object]' expected.\n", ""},
      {"E:screenToWorld(nil)",
       "error: error in function 'screenToWorld'.\n     argument #2 is 'nil'; 'Vesk::Vector3' expected.\n", ""},
      {"Vesk.Engine.switchScene(nil, 'cave')", "error: invalid 'self' in function 'switchScene'", ""},
      // The object is checked before a long name is copied, so the error
      // leaks no string (the leak checker of the sanitizer build sees it).
      {"Vesk.Engine.loginSocial(nil, string.rep('u', 64), string.rep('p', 64))",
       "error: invalid 'self' in function 'loginSocial'", ""},
      {"Vesk.Engine.getLanguage(nil)", "error: invalid 'self' in function 'getLanguage'", ""},
      {"Vesk.Engine.saveGame(nil)", "error: invalid 'self' in function 'saveGame'", ""},
      {"Vesk.Engine.moonSegment", "error: invalid 'self' in accessing variable 'moonSegment'", ""},
      {"(function() Vesk.Engine.moonSegment = 1 end)()",
       "error: invalid 'self' in accessing variable 'moonSegment'", ""},
      {"Vesk.Engine.moonSynced", "error: invalid 'self' in accessing variable 'moonSynced'", ""},
  };
  expectAll(cases);
  // The refused switchScene calls did not get as far as changing the scene.
  EXPECT_EQ(engine().getSceneName(), "");
}

// Every name scripts can reach on the class, properties apart: nothing more
// (nothing that hands out the social driver's keys or
// tokens) and nothing less.
TEST_F(EngineApiTest, TheClassHoldsExactlyItsMembers) {
  // A Lua function in parentheses, so that appending an argument list calls it. It skips keys
  // starting with '.' or '__' and the tolua_ubox table, which belong to the binding itself, and
  // sorts the rest because pairs has no fixed order. Adding or removing a binding means updating
  // the lists below.
  const char* listNames =
      "(function(t) local names = {} for k, v in pairs(t) do if type(k) == 'string' and k:sub(1, 1) ~= '.' and "
      "k:sub(1, 2) ~= '__' and k ~= 'tolua_ubox' then names[#names + 1] = k end end table.sort(names) "
      "return table.concat(names, ' ') end)";
  EXPECT_EQ(eval(std::string(listNames) + "(Vesk.Engine)"),
            "alertBox ambianceIsPlaying cleariOSAccounts createParticleSystem createParticleSystemAtCursor "
            "createSpriteEntity deleteSave getActiveCamera getActiveCameraRotation "
            "getActiveiOSAccountIndex getAmbiance getConfigFile getCursorInWorldSpace getDebugMode getFpsDisplay "
            "getHudCamera getHudCameraRotation getLanguage getLastSceneName getMoonDaysUntilBright "
            "getMoonDaysUntilDark getMoonSegment getPlatformName getSaveFilePath getSceneName getSingleton "
            "getiOSAccountAtIndex getiOSAccountCount hasDynamicIsland isAutoSaving isLoggedInSocial isiPad "
            "loadCommonPackage loadGame loadSounds loginSocial logoutSocial messageBox preloadSprite "
            "publishSocial reloadGameAndGoToScene requestAccountsAccess restartScene restoreGame "
            "saveGame saveXAuthAccountToiOSAccountStore screenToWorld setActiveiOSAccount setAmbiance "
            "setAutoSaving setRenderStyle stopAmbiance switchScene syncMoonSegment toggleDebugMode "
            "toggleFpsDisplay unlockAchievement useTwitter useiOSAccounts worldToScreen");
  // The tables '.get' and '.set' hold the property readers and writers. Of the nine readable names
  // three can be written; the other six are read-only.
  EXPECT_EQ(eval(std::string(listNames) + "(Vesk.Engine['.get'])"),
            "activeCamera ambiance configFile lastSceneName moonSegment moonSynced restoreSoundOnNextScene "
            "sceneName splineMap");
  EXPECT_EQ(eval(std::string(listNames) + "(Vesk.Engine['.set'])"), "ambiance moonSegment restoreSoundOnNextScene");
}

}  // namespace
