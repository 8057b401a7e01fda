// The scene switch of the game state: the load order of a scene folder, the
// save decision, the music reset, the collected sound banks, and what a load
// does with missing or broken files.
#include <lua.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "components/font_manager.h"
#include "components/particle_manager.h"
#include "components/sprite_manager.h"
#include "game/poi_manager.h"
#include "platform/host/fake/temporary_folder.h"
#include "services/lua_manager.h"
#include "services/persistent_data.h"
#include "services/save_buffer.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/position_manager.h"
#include "scene_fixture.h"
#include "source_folder.h"

namespace {

// An entity file naming one entity.
std::string entityFile(const std::string& name) { return "<Entity name=\"" + name + "\"></Entity>\n"; }

// A script reporting its name and which of the test's entities exist.
std::string tracingScript(const std::string& name) {
  // The nil checks let the script run before any entity has made the scene table, and tostring
  // turns the result into text that can be joined. A log entry then reads "trace cave a
  // common=true cave=true".
  return "trace('" + name + " common=' .. tostring(scene ~= nil and scene.commonThing ~= nil) .. ' cave=' .. "
         "tostring(scene ~= nil and scene.caveThing ~= nil))";
}

// Several files are decoys that must leave no trace: a script in the common entities folder, a
// text file, a script in a subfolder, and a folder whose name ends in ".lua". The cave's b.lua is
// written before a.lua, so the expected order comes from the names and not from the order of
// creation.
TEST_F(SceneTest, AFolderLoadsInItsFixedOrder) {
  bundle("scenes/common/entities/thing.xmlc", entityFile("commonThing"));
  bundle("scenes/common/entities/never.lua", "trace('common/entities script')");
  bundle("scenes/common/b_common.lua", tracingScript("common"));
  bundle("scenes/cave/entities/thing.xmlc", entityFile("caveThing"));
  bundle("scenes/cave/entities/e.lua", tracingScript("cave/entities"));
  bundle("scenes/cave/b.lua", tracingScript("cave b"));
  bundle("scenes/cave/a.lua", tracingScript("cave a"));
  bundle("scenes/cave/notes.txt", "trace('a text file')");
  bundle("scenes/cave/deeper/d.lua", "trace('a subfolder')");
  root.makeFolder("bundle/scenes/cave/folder.lua");
  bundle("scenes/cave/z_functions.lua",
         "function start() trace('start') end function getStats() trace('getStats') end");
  start();
  const std::string logged = load("cave");
  // The common script runs before the cave's entities exist; the script beside those entities runs
  // before the scene's own ones. start() follows the music callback, and getStats() follows the
  // unloading of sounds. The blank that ends "audio.unloadSounds " stands before an empty keep
  // list, as nothing asked for a sound.
  const std::vector<std::string> expected = {
      "event onSceneEnd",
      "audio.fadeOutMusic",
      "audio.stopAllEvents ambiances",
      "audio.clearBeatCallback",
      "trace common common=true cave=false",
      "trace cave/entities common=true cave=true",
      "trace cave a common=true cave=true",
      "trace cave b common=true cave=true",
      "audio.installMusicCallback",
      "trace start",
      "audio.unloadSounds ",
      "trace getStats",
      "event onSceneLoaded",
  };
  EXPECT_EQ(loadCalls(), expected) << logged;
  EXPECT_NE(logged.find("Debug: Loading scene: scenes/cave\n"), std::string::npos) << logged;
  EXPECT_FALSE(state->isLoadPending());
}

// Leaves one mark of each kind in the first scene, namely an entity, a point, a registry entry, a
// Lua global and a live particle, and checks that the second load removes them.
TEST_F(SceneTest, EachLoadStartsAFreshSceneWithItsOwnPointsAndRegistry) {
  root.makeFolder("bundle/scenes/cave");
  root.makeFolder("bundle/scenes/forest");
  start();
  load("cave");
  Vesk::EntityManager::getSingleton()->createEntity("leftOver");
  Vesk::PositionManager::getSingleton()->loadPointText("old 1 2 3\n", "", "test");
  POIManager* registry = POIManager::getSingleton();
  ASSERT_NE(registry, nullptr);
  // A null entry is enough here, since the check below asks just whether the list is empty.
  registry->add(nullptr);
  Vesk::LuaManager::getSingleton()->executeString("leftOverGlobal = 1");
  ASSERT_NE(Vesk::ParticleManager::getSingleton(), nullptr);
  const Vesk::Particle* spark = Vesk::ParticleManager::getSingleton()->createParticle();
  load("forest");
  // The particle is read through a pointer taken before the load, so its storage has to outlive
  // the scene; the load marks it dead instead of freeing it.
  EXPECT_FALSE(spark->bAlive);
  EXPECT_EQ(Vesk::EntityManager::getSingleton()->findEntity("leftOver"), nullptr);
  EXPECT_FALSE(Vesk::PositionManager::getSingleton()->hasPosition("old"));
  ASSERT_NE(POIManager::getSingleton(), nullptr);
  EXPECT_TRUE(POIManager::getSingleton()->getPoints().empty());
  EXPECT_EQ(engine().getPointFilePath(), "scenes/forest/positions.pnt");
  // The Lua state is fetched after the load because each load makes a fresh one; a pointer kept
  // from the first scene would be stale.
  lua_State* lua = Vesk::LuaManager::getSingleton()->getState();
  lua_getglobal(lua, "leftOverGlobal");
  EXPECT_TRUE(lua_isnil(lua, -1));
  lua_pop(lua, 1);
  Vesk::PersistentData* store = engine().getPersistentData();
  EXPECT_EQ(store->getSceneName(), "forest");
}

// A scene folder that holds nothing.
TEST_F(SceneTest, MissingFoldersLoadNothingAndTheLoadGoesOn) {
  // The folder has to exist, though empty: a request for a scene without one is refused and no
  // load would take place.
  root.makeFolder("bundle/scenes/nowhere");
  start();
  const std::string logged = load("nowhere");
  EXPECT_NE(logged.find("Loading scene: scenes/nowhere\n"), std::string::npos);
  EXPECT_EQ(logged.find("Error"), std::string::npos) << logged;
  EXPECT_EQ(Vesk::EntityManager::getSingleton()->getEntityCount(), 0u);
  // The frame that performed the load went on to its drawing and its end.
  EXPECT_EQ(log.calls.back(), "graphics.endFrame");
}

// The broken files sort before the good ones, so finding caveThing and the "good" trace proves
// that loading went on past the failure and didn't merely start well.
TEST_F(SceneTest, ABrokenEntityFileOrScriptIsLoggedAndTheLoadGoesOn) {
  bundle("scenes/cave/entities/a_broken.xmlc", "<Entity name=\"half\"><Components></Entity>");
  bundle("scenes/cave/entities/b_good.xmlc", entityFile("caveThing"));
  bundle("scenes/cave/a_broken.lua", "this is not lua");
  bundle("scenes/cave/b_good.lua", tracingScript("good"));
  start();
  const std::string logged = load("cave");
  EXPECT_NE(logged.find("a_broken.xmlc"), std::string::npos) << logged;
  EXPECT_NE(logged.find("a_broken.lua"), std::string::npos) << logged;
  EXPECT_NE(Vesk::EntityManager::getSingleton()->findEntity("caveThing"), nullptr);
  const std::vector<std::string> calls = loadCalls();
  // common=false is right here, as this bundle has no common entity.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "trace good common=false cave=true"), calls.end()) << logged;
}

TEST_F(SceneTest, FileExtensionsComeFromTheConfiguration) {
  struct Case {
    const char* config;
    const char* scripts;
    const char* entities;
  };
  // Without settings the extensions are "luac64" and "xmlc". A plain "luac" becomes "luac64", but
  // "LUAC" stays as written, so that replacement depends on case.
  const Case cases[] = {
      {"", "luac64", "xmlc"},
      {"luaext luac\n", "luac64", "xmlc"},
      {"luaext lua\nxmlext xml\n", "lua", "xml"},
      {"luaext luac64\n", "luac64", "xmlc"},
      {"luaext LUAC\n", "LUAC", "xmlc"},
  };
  for (const Case& c : cases) {
    // Written before start(), replacing the fixture's own configuration, because the extensions
    // are checked without loading a scene.
    bundle("config.txt", c.config);
    start();
    EXPECT_EQ(state->getScriptExtension(), c.scripts) << c.config;
    EXPECT_EQ(state->getEntityExtension(), c.entities) << c.config;
    stop();
  }
}

// What "savedata.bin" records as the scene to restore; "-" when no file was
// written. The bundle holds each scene switched to.
class SaveDecisionTest : public SceneTest {
 protected:
  // A switch to a scene without a folder would be refused before the save decision. "common" is
  // not listed since the fixture's trace script already creates it.
  SaveDecisionTest() {
    for (const char* scene : {"intro", "cave", "forest", "quickstart", "credits", "titlescreen"}) {
      root.makeFolder(std::string("bundle/scenes/") + scene);
    }
  }
  // Replaces the live store's contents with those of the file, so checks on the running store must
  // come before this call and checks on the file after it. An empty file counts as none, and the
  // store is then left as it is.
  std::string savedScene() {
    const std::string bytes = root.read("documents/savedata.bin");
    if (bytes.empty()) return "-";
    Vesk::PersistentData* store = engine().getPersistentData();
    store->reset();
    Vesk::SaveBuffer buffer;
    buffer.assign(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::string error;
    EXPECT_EQ(buffer.readInto(*store, error), Vesk::SaveBuffer::ReadResult::Whole) << error;
    // The scene to restore is kept under the "engine" scene, which must be selected before the
    // lookup.
    store->setScene("engine");
    return store->getString("theScene");
  }
};

TEST_F(SaveDecisionTest, WhichSwitchesSaveAndWhatTheyRecord) {
  struct Case {
    const char* last;
    const char* scene;
    bool saveFlag;
    const char* saveScene;  // the "engine" scene's "saveScene", or null
    const char* recorded;   // "-": nothing saved
  };
  // The same pair of scenes shows the rules: intro to cave records "cave", with a saveScene of
  // "forest" it records "forest", and without the save flag neither is written. The title screen
  // is saved just when a saveScene names another scene to return to, and leaving "quickstart"
  // doesn't save at all.
  const Case cases[] = {
      {"intro", "cave", true, nullptr, "cave"},
      {"intro", "cave", false, nullptr, "-"},
      {"intro", "", true, nullptr, "-"},
      {"intro", "quickstart", true, nullptr, "-"},
      {"intro", "credits", true, nullptr, "-"},
      {"intro", "common", true, nullptr, "-"},
      {"quickstart", "cave", true, nullptr, "-"},
      {"intro", "titlescreen", true, nullptr, "-"},
      {"intro", "titlescreen", true, "forest", "forest"},
      {"intro", "cave", true, "forest", "forest"},
      {"intro", "cave", false, "forest", "-"},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.last) + " -> " + c.scene + (c.saveFlag ? "" : " no save") +
                             (c.saveScene != nullptr ? std::string(" saveScene ") + c.saveScene : "");
    start();
    Vesk::PersistentData* store = engine().getPersistentData();
    store->setScene("engine");
    if (c.saveScene != nullptr) store->set("saveScene", c.saveScene, true);
    printed([&] {
      // No update runs between the two switches, so the first one loads nothing; it makes c.last
      // the scene that the second switch leaves.
      engine().switchScene(c.last, false);
      engine().switchScene(c.scene, false);
      // The switch above has asked for a load that may save. This event carries nothing but the
      // path and takes that request's place, which gives the case without a save.
      if (!c.saveFlag) {
        std::string path = std::string("scenes/") + c.scene;
        Vesk::Event record;
        record.setPointer(Vesk::Event::DATA1, &path);
        Vesk::EventManager::getSingleton()->emitGlobalEvent("onLoadScene", &record);
      }
      engine().update();
    });
    // The load selects a scene of its own in the store, so "engine" has to be selected again.
    store->setScene("engine");
    const bool saved = std::string(c.recorded) != "-";
    // The store forgets "saveScene" once a save used it; the file keeps it.
    EXPECT_EQ(store->hasString("saveScene"), c.saveScene != nullptr && !saved) << what;
    // Comes after the check on the running store, because savedScene() overwrites that store with
    // the file.
    EXPECT_EQ(savedScene(), c.recorded) << what;
    if (saved && c.saveScene != nullptr) {
      store->setScene("engine");
      // The store now holds what the file held, so this finds the saveScene that the running store
      // had already dropped.
      EXPECT_EQ(store->getString("saveScene"), c.saveScene) << what;
    }
    stop();
    // Emptied so that a row which saves nothing doesn't find the save of the row before.
    root.write("documents/savedata.bin", "");
  }
}

TEST_F(SaveDecisionTest, ARestartDoesNotSaveAndTheNextSwitchMayAgain) {
  start();
  load("intro");
  // Clears whatever the first load wrote; a save found below can then come from the restart alone.
  root.write("documents/savedata.bin", "");
  printed([&] {
    std::string path = "scenes/intro";
    Vesk::Event record;
    record.setPointer(Vesk::Event::DATA1, &path);
    // Naming the scene that is already running, with no more than its path, makes this a restart.
    Vesk::EventManager::getSingleton()->emitGlobalEvent("onLoadScene", &record);
    engine().update();
  });
  EXPECT_EQ(savedScene(), "-");
  load("cave");
  EXPECT_EQ(savedScene(), "cave");
}

// A request for a scene the bundle has no folder for (a slip in its name) is
// refused before anything is torn down, whoever makes it: the running scene
// plays on with its entities and scripts, the store keeps what it holds, and
// nothing is saved.
TEST_F(SceneTest, ARequestForASceneWithoutAFolderIsRefusedAndTheScenePlaysOn) {
  // The first two requests give a bare name and the third a path, yet the expected warning names
  // the same folder for each and differs just in the operation.
  const struct {
    const char* request;  // run by the scripts of the running scene
    const char* operation;
  } cases[] = {
      {"Vesk.Engine:getSingleton():switchScene('nosuch')", "switchScene"},
      {"Vesk.Engine:getSingleton():reloadGameAndGoToScene('nosuch')", "reloadGameAndGoToScene"},
      {"Vesk.EventManager:getSingleton():emitGlobalEvent('onLoadScene', 'scenes/nosuch')", "onLoadScene"},
  };
  bundle("scenes/cave/entities/thing.xmlc", entityFile("caveThing"));
  bundle("scenes/cave/mark.lua", "caveMark = 'here'");
  for (const auto& c : cases) {
    start();
    load("cave");
    const std::string saved = root.read("documents/savedata.bin");
    // The comparison of the file at the end would prove little if there were no save to begin
    // with.
    ASSERT_FALSE(saved.empty());
    Vesk::PersistentData* store = engine().getPersistentData();
    store->setScene("cave");
    // Set after the save was written: a store read again from the file would lack "torch", and a
    // new save would change the file.
    store->set("torch", true, true);
    log.calls.clear();
    const std::string logged = printed([&] {
      Vesk::LuaManager::getSingleton()->executeString(c.request);
      for (int frame = 0; frame < 2; ++frame) engine().update();
    });
    const std::string warning =
        std::string("Warning: Scene folder \"scenes/nosuch\" does not exist: the switch is refused (") +
        c.operation + ")\n";
    // Compared whole, not searched: the warning appears once, and the two updates after it log
    // nothing more.
    EXPECT_EQ(logged, warning) << c.operation;
    EXPECT_EQ(engine().getSceneName(), "cave") << c.operation;
    EXPECT_FALSE(state->isLoadPending()) << c.operation;
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "event onSceneEnd"), 0) << c.operation;
    EXPECT_NE(Vesk::EntityManager::getSingleton()->findEntity("caveThing"), nullptr) << c.operation;
    // The global was set by the cave's script, so it is still there only if the Lua state was not
    // replaced.
    lua_State* lua = Vesk::LuaManager::getSingleton()->getState();
    lua_getglobal(lua, "caveMark");
    EXPECT_TRUE(lua_isstring(lua, -1)) << c.operation;
    lua_pop(lua, 1);
    store->setScene("cave");
    EXPECT_TRUE(store->hasBool("torch")) << c.operation;
    EXPECT_EQ(root.read("documents/savedata.bin"), saved) << c.operation;
    stop();
    // The next row has to find a save that its own load wrote.
    root.write("documents/savedata.bin", "");
  }
}

// A save whose scene the bundle no longer holds goes on, with its progress
// read, in the scene a run starts with; when that one is missing too, the
// running scene plays on.
TEST_F(SceneTest, RestoringASaveOfASceneTheBundleLacksGoesToTheFirstScene) {
  // The configuration's "scene" line names the first scene, and "titlescreen" is the default.
  // "lost" has no folder either, so in that row the cave stays.
  const struct {
    const char* config;
    const char* first;
    const char* scene;  // the scene playing afterwards
  } cases[] = {
      {"", "titlescreen", "titlescreen"},
      {"scene intro\n", "intro", "intro"},
      {"scene lost\n", "lost", "cave"},
  };
  root.makeFolder("bundle/scenes/cave");
  root.makeFolder("bundle/scenes/intro");
  root.makeFolder("bundle/scenes/titlescreen");
  for (const auto& c : cases) {
    bundle("config.txt", std::string("luaext lua\n") + c.config);
    start();
    load("cave");
    Vesk::PersistentData* store = engine().getPersistentData();
    store->setScene("forest");
    store->set("apples", 3.0f, true);
    // Saves under a scene name that has no folder, as if the bundle had dropped the scene since.
    engine().saveGame("savedata.bin", "gone");
    store->setScene("forest");
    // The store moves on to 9 after the save, so reading 3 below proves that the file was read,
    // even in the row where no scene change follows.
    store->set("apples", 9.0f, true);
    const std::string logged = printed([&] {
      Vesk::LuaManager::getSingleton()->executeString("Vesk.Engine:getSingleton():restoreGame('savedata.bin')");
      engine().update();
    });
    const std::string warning =
        "Warning: Scene folder \"scenes/gone\" does not exist: restoreGame of \"savedata.bin\" goes to the first "
        "scene \"" + std::string(c.first) + "\"\n";
    // Searched for rather than compared whole, since the load that follows logs lines of its own.
    EXPECT_NE(logged.find(warning), std::string::npos) << c.first << "\n" << logged;
    EXPECT_EQ(engine().getSceneName(), c.scene) << c.first;
    store->setScene("forest");
    EXPECT_FLOAT_EQ(store->getFloat("apples"), 3.0f) << c.first;
    stop();
    root.write("documents/savedata.bin", "");
  }
}

TEST_F(SceneTest, TheMusicResetFollowsResetMusic) {
  struct Case {
    const char* resetMusic;  // "true", "false" or null for none
    bool mushroomPlays;
    bool fades;
  };
  // The music fades unless resetMusic is false, and a playing "Mushroom" cue makes it fade even
  // then.
  const Case cases[] = {
      {nullptr, false, true},
      {"true", false, true},
      {"false", false, false},
      {"false", true, true},
  };
  root.makeFolder("bundle/scenes/cave");
  for (const Case& c : cases) {
    start();
    Vesk::PersistentData* store = engine().getPersistentData();
    store->setScene("common");
    // With null nothing is stored, which is a different case from storing false.
    if (c.resetMusic != nullptr) store->set("resetMusic", std::string(c.resetMusic) == "true", false);
    if (c.mushroomPlays) audio.activeCues.insert("Mushroom");
    load("cave");
    const std::vector<std::string> calls = loadCalls();
    const bool faded = std::find(calls.begin(), calls.end(), "audio.fadeOutMusic") != calls.end();
    EXPECT_EQ(faded, c.fades) << (c.resetMusic ? c.resetMusic : "none") << c.mushroomPlays;
    store->setScene("common");
    // A load that fades the music also removes the setting; it is left in place just in the row
    // where the music plays on.
    EXPECT_EQ(store->hasBool("resetMusic"), c.resetMusic != nullptr && !c.fades);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "audio.stopAllEvents ambiances"), calls.end());
    stop();
    // The log and the fake audio belong to the fixture and outlive stop(), so the next row would
    // otherwise see this row's calls and cues.
    log.calls.clear();
    audio.activeCues.clear();
  }
}

// The script asks for one sound twice and for a sprite as well. The names are gathered without
// repeats and without the leading "ORV/", and the sprite's name joins them.
TEST_F(SceneTest, SoundsAskedForDuringALoadAreKeptAndPreloadedInNameOrder) {
  bundle("scenes/cave/a.lua",
         "local events = Vesk.EventManager:getSingleton() "
         "events:emitGlobalEvent('onLoadSound', 'ORV/Ghoul/ghoulAmbiance') "
         "events:emitGlobalEvent('onLoadSound', 'Music/plain') "
         "events:emitGlobalEvent('onLoadSprite', 'moth') "
         "events:emitGlobalEvent('onLoadSound', 'ORV/Ghoul/ghoulAmbiance')");
  start();
  load("cave");
  const std::vector<std::string> calls = loadCalls();
  // Guards the step back from the end below, which needs at least five calls.
  ASSERT_GE(calls.size(), 5u);
  const std::vector<std::string> tail(calls.end() - 5, calls.end());
  // The names are sorted by character code, where capitals come before small letters: "Ghoul",
  // "Music", "moth". The unloading gets the whole list as what to keep, before the preloads start.
  const std::vector<std::string> expected = {
      "audio.unloadSounds Ghoul/ghoulAmbiance,Music/plain,moth",
      "audio.preloadSounds Ghoul/ghoulAmbiance",
      "audio.preloadSounds Music/plain",
      "audio.preloadSounds moth",
      "event onSceneLoaded",
  };
  EXPECT_EQ(tail, expected);

  // Outside a load a sound's bank is preloaded at once; a sprite is not kept.
  log.calls.clear();
  printed([] {
    Vesk::EventManager::getSingleton()->emitGlobalEvent("onLoadSound", "ORV/Ghoul/ghoulAmbiance");
    Vesk::EventManager::getSingleton()->emitGlobalEvent("onLoadSprite", "moth");
  });
  EXPECT_EQ(log.calls, std::vector<std::string>{"audio.preloadSounds Ghoul/ghoulAmbiance"});
}

// The request is kept: the scene named by the engine is the one loaded next.
TEST_F(SceneTest, ASwitchRequestedByStartIsPerformedAtTheNextUpdate) {
  // The event goes out from start(), while the cave's load is still under way, so the switch is
  // requested from inside a load.
  bundle("scenes/cave/start.lua",
         "function start() trace('cave start') Vesk.EventManager:getSingleton():emitGlobalEvent('onWantForest', '') end");
  bundle("scenes/forest/start.lua", "function start() trace('forest start') end");
  start();
  struct Requester {
    Vesk::TConnection<Requester> connection;
    void onWantForest(void*) { Vesk::Engine::getSingleton()->switchScene("forest", false); }
  } requester;
  // Connected after start(), as the signal belongs to the event manager that the running engine
  // uses.
  requester.connection.connect(Vesk::EventManager::getSingleton()->getSignal("onWantForest"), &requester,
                               &Requester::onWantForest);
  load("cave");
  // The first load must not clear the request made during it. The engine already gives "forest" as
  // the scene's name, although the cave is the one loaded.
  EXPECT_TRUE(state->isLoadPending());
  EXPECT_EQ(state->getPendingScenePath(), "scenes/forest");
  EXPECT_EQ(engine().getSceneName(), "forest");
  // This second update performs the kept request.
  printed([] { Vesk::Engine::getSingleton()->update(); });
  const std::vector<std::string> calls = loadCalls();
  const std::vector<std::string> traces = [&] {
    std::vector<std::string> out;
    for (const std::string& call : calls) {
      if (call.rfind("trace ", 0) == 0) out.push_back(call);
    }
    return out;
  }();
  EXPECT_EQ(traces, (std::vector<std::string>{"trace cave start", "trace forest start"}));
  EXPECT_FALSE(state->isLoadPending());
  EXPECT_EQ(engine().getLastSceneName(), "cave");
}

TEST_F(SceneTest, ACommonPackageLoadsItsPointsEntitiesAndScripts) {
  bundle("scenes/common/tools/positions.pnt", "");
  bundle("scenes/common/tools/entities/kit.xmlc", entityFile("toolKit"));
  bundle("scenes/common/tools/entities/kit.lua", "trace('tools/entities kit=' .. tostring(scene.toolKit ~= nil))");
  bundle("scenes/common/tools/main.lua", "trace('tools')");
  root.makeFolder("bundle/scenes/cave");
  start();
  load("cave");
  // Drops the calls of the cave's load, so that what is compared below comes from the package
  // alone.
  log.calls.clear();
  printed([] {
    std::string folder = "scenes/common/tools";
    std::string name = "tools";
    Vesk::Event record;
    // The event carries pointers to these strings, which therefore have to live until the emit
    // returns.
    record.setPointer(Vesk::Event::DATA1, &folder);
    record.setPointer(Vesk::Event::DATA2, &name);
    Vesk::EventManager::getSingleton()->emitGlobalEvent("onLoadCommonPackage", &record);
  });
  // The script beside the entities runs first and already finds toolKit. As the whole list is
  // compared, a package also causes no scene event and no audio call.
  EXPECT_EQ(loadCalls(), (std::vector<std::string>{"trace tools/entities kit=true", "trace tools"}));
  EXPECT_NE(Vesk::EntityManager::getSingleton()->findEntity("toolKit"), nullptr);
}

// A package whose script asks for itself (a pasted line), or two that ask for
// each other, load once each: the nested request finds the package loaded.
TEST_F(SceneTest, APackageAskedForWhileItLoadsIsNotLoadedAgain) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> packages;  // name, the package its script asks for
    std::vector<std::string> traces;
  };
  // In the second case the scene asks for "maps", whose script asks for "charts", whose script
  // asks for "maps" again; that last request must change nothing.
  const Case cases[] = {
      {"itself", {{"tools", "tools"}}, {"trace tools"}},
      {"each other", {{"maps", "charts"}, {"charts", "maps"}}, {"trace maps", "trace charts"}},
  };
  for (const Case& c : cases) {
    for (const auto& [package, asked] : c.packages) {
      // One unnamed entity per package: a package loaded twice would raise the entity count above
      // the number of packages, even if its traces looked right.
      bundle("scenes/common/" + package + "/entities/kit.xmlc", "<Entity></Entity>\n");
      bundle("scenes/common/" + package + "/main.lua",
             "trace('" + package + "') Vesk.Engine:getSingleton():loadCommonPackage('" + asked + "')");
    }
    // The scene asks for the first package alone; the other is reached through that one's script.
    bundle("scenes/cave/a.lua", "Vesk.Engine:getSingleton():loadCommonPackage('" + c.packages[0].first + "')");
    start();
    log.calls.clear();
    const std::string logged = load("cave");
    std::vector<std::string> traces;
    for (const std::string& call : loadCalls()) {
      if (call.rfind("trace ", 0) == 0) traces.push_back(call);
    }
    EXPECT_EQ(traces, c.traces) << c.name << "\n" << logged;
    EXPECT_EQ(Vesk::EntityManager::getSingleton()->getEntityCount(), c.packages.size()) << c.name;
    EXPECT_EQ(logged.find("Error"), std::string::npos) << c.name << "\n" << logged;
    stop();
  }
}

// The music the switch saves goes back through the scripts' "audio" object
// (here a table that traces) before "start" runs, and only when asked for:
// the demo's table.unserialize reads the tables the store wrote.
TEST_F(SceneTest, TheSavedMusicIsRestoredWhenAskedBeforeStart) {
  // The digits in the names put the table helpers and the audio object ahead of scripts whose
  // names begin with letters.
  bundle("scenes/common/0_tables.lua", readDemoBundleFile("scenes/common/tables.lua"));
  bundle("scenes/common/1_audio.lua",
         "audio = {setMusicParam = function(self, name, value) trace('param ' .. name .. ' ' .. value) end,\n"
         "         beginMusicCue = function(self, name) trace('cue ' .. name) end,\n"
         "         setMusicVolume = function(self, volume) trace('volume ' .. volume) end}\n"
         "function start() trace('start') end\n");
  for (const char* scene : {"meadow", "cave", "forest"}) root.makeFolder(std::string("bundle/scenes/") + scene);
  start();
  load("meadow");
  // Set while the meadow is running, so that the switch to the cave finds this music to save.
  audio.musicPlaying = true;
  audio.activeCues = {"Mushroom", "Night"};
  audio.musicParams = {{"Intensity", 0.5f}, {"wind speed", 2.0f}};
  audio.musicVolume = 0.75f;
  engine().setRestoreSoundOnNextScene(true);
  log.calls.clear();
  load("cave");
  // The wish holds for one load: the switch has used it up.
  EXPECT_FALSE(engine().getRestoreSoundOnNextScene());
  const std::vector<std::string> expected = {"audio.installMusicCallback", "trace param Intensity 0.5",
                                             "trace param wind speed 2", "trace cue Mushroom",
                                             "trace cue Night", "trace volume 0.75", "trace start"};
  std::vector<std::string> calls = loadCalls();
  const auto from = std::find(calls.begin(), calls.end(), "audio.installMusicCallback");
  // Checked before seven entries are copied, so that a short list fails here instead of being read
  // past its end.
  ASSERT_GE(calls.end() - from, 7) << joined(calls);
  std::vector<std::string> restored(from, from + 7);
  // pairs() gives the parameters in no fixed order.
  if (restored[1] > restored[2]) std::swap(restored[1], restored[2]);
  EXPECT_EQ(restored, expected);

  // The wish was not set again, so the forest's load must not bring the cue back.
  log.calls.clear();
  load("forest");
  calls = loadCalls();
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "trace cue Mushroom"), calls.end());
}

// The first scene of a run syncs the tables its scripts hold on every path
// that syncs, as any later scene does: a save, a restart, a switch, and a
// reload after a save each keep its journal (a save there left it out of
// the file, and a restart dropped it with the old Lua state).
TEST_F(SceneTest, TheFirstSceneOfARunSyncsTheTablesItsScriptsHold) {
  bundle("scenes/common/0_tables.lua", readDemoBundleFile("scenes/common/tables.lua"));
  // Each run of the script adds one "visit" to the journal it finds, which shows how many runs had
  // been synced.
  bundle("scenes/journey/journey.lua",
         "local journal = persistence.journal or {} journal[#journal + 1] = 'visit' persistence.journal = journal\n");
  bundle("scenes/meadow/meadow.lua", "");
  const struct {
    const char* path;
    // A plain function pointer is enough, since the lambdas capture nothing and engine() is
    // static.
    void (*take)();
    bool saved;
    const char* sceneAfter;
  } cases[] = {
      {"a save", [] { engine().saveGame(); }, true, "journey"},
      {"a restart",
       [] {
         engine().restartScene(false);
         engine().update();
       },
       false, "journey"},
      {"a switch",
       [] {
         engine().switchScene("meadow", false);
         engine().update();
       },
       true, "meadow"},
      {"a reload after a save",
       [] {
         engine().saveGame();
         engine().reloadGameAndGoToScene("meadow");
         engine().update();
       },
       true, "meadow"},
  };
  for (const auto& c : cases) {
    // Removed rather than emptied, so each row starts as a first run without a save file; removing
    // a file that isn't there is no error.
    std::filesystem::remove(root.pathOf("documents/savedata.bin"));
    start();
    load("journey");
    printed(c.take);
    EXPECT_EQ(engine().getSceneName(), c.sceneAfter) << c.path;
    Vesk::PersistentData* store = Vesk::PersistentData::getSingleton();
    store->setScene("journey");
    // A restart runs the script a second time, but the entry it adds is still in the new Lua
    // table; the store shows the one entry synced as the first run ended.
    EXPECT_EQ(store->getTable("journal"), "{[1]=\"visit\"}") << c.path;
    // The delimiting byte on both sides makes this match the whole record and not a longer journal
    // that begins the same way.
    EXPECT_EQ(root.read("documents/savedata.bin").find("\x05journal={[1]=\"visit\"}\x05") != std::string::npos,
              c.saved)
        << c.path;
    stop();
  }
}

TEST_F(SceneTest, TheStatePreloadsTheFontsOfTheLanguage) {
  struct Case {
    const char* config;
    std::size_t fonts;
  };
  // The language decides the count, and a language without fonts of its own gives 0 without
  // failing the start. Naming a font leaves the Japanese count at 1.
  const Case cases[] = {
      {"language English\n", 4},
      {"language Japanese\n", 1},
      {"language Japanese\nfont Gothic\n", 1},
      {"language French\n", 0},
  };
  for (const Case& c : cases) {
    bundle("config.txt", std::string("luaext lua\n") + c.config);
    start();
    EXPECT_EQ(FontManager::getSingleton()->getFontCount(), c.fonts) << c.config;
    stop();
  }
}

TEST_F(SceneTest, EnteringTheStateRegistersTheComponentTypesInOrder) {
  start();
  const Vesk::ComponentFactoryTable& table = Vesk::EntityManager::getSingleton()->getComponentFactory();
  // Stops the test before front() is called on an empty table.
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table.front()->getName(), "Sprite");
  EXPECT_NE(Vesk::EntityManager::getSingleton()->createComponent("Sprite"), nullptr);
  // Type names are matched with their case, so "sprite" finds no component.
  EXPECT_EQ(Vesk::EntityManager::getSingleton()->createComponent("sprite"), nullptr);
}

// Without a purge only the sprites nobody holds go after the load; with one
// every cached sprite goes before it, and the names of those loaded again
// join the sound banks' keep list.
TEST_F(SceneTest, SpritesAreSettledAfterTheLoad) {
  bundle("scenes/cave/entities/moth.xmlc",
         "<Entity name=\"moth\"><Components><Sprite><Type>Moth</Type></Sprite></Components></Entity>\n");
  for (const bool purge : {false, true}) {
    start();
    printed([&] {
      // Puts a sprite in the cache that no entity holds. Both ways of switching must drop it: the
      // plain one after the load, the purge before it.
      SpriteManager::getSingleton()->getSpriteData("old");
      engine().switchScene("cave", purge);
      engine().update();
    });
    std::set<std::string> cached;
    SpriteManager::getSingleton()->getLoadedNames(cached);
    // The entity file says "Moth" and the cache lists "moth", so names are kept in lower case.
    EXPECT_EQ(cached, std::set<std::string>{"moth"}) << purge;
    const std::vector<std::string> calls = loadCalls();
    // Announced by its lower-case name, so the purge's list of loaded names
    // adds nothing.
    const std::string keep = "audio.unloadSounds moth";
    EXPECT_NE(std::find(calls.begin(), calls.end(), keep), calls.end()) << purge << " " << joined(calls);
    stop();
    // Without this the first row's unload call would satisfy the second row's search.
    log.calls.clear();
  }
}

TEST_F(SceneTest, TheSplineMapIsAnsweredAndTheStateDropsTheEntitiesWhenDeleted) {
  start();
  Vesk::Event record;
  Vesk::EventManager::getSingleton()->emitGlobalEvent("onGetSplineMap", &record);
  // The listener answers through the record, and the address must be that of the state's own map,
  // not of a copy.
  EXPECT_EQ(record.pointer<Vesk::SplineMap>(Vesk::Event::DATA1), &state->getSplineMap());
  EXPECT_NE(record.data2, Vesk::PARAM_GIVEN);
  // An entity may be made without a name; it counts like the others.
  Vesk::EntityManager::getSingleton()->createEntity(nullptr);
  // Deletes the state while the engine is still running, so that the entity manager can be asked
  // afterwards. The fixture's stop() resets the same pointer again, which does nothing once it is
  // empty.
  printed([&] { state.reset(); });
  EXPECT_EQ(Vesk::EntityManager::getSingleton()->getEntityCount(), 0u);
}

}  // namespace
