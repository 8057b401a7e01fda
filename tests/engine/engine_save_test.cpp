// Saving and restoring through the engine: which saves are written and what
// they record, the music state, restoring, deleting and reloading, and the
// paths that scripts may not hand in.
#include <lua.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "services/lua_manager.h"
#include "services/persistent_data.h"
#include "engine_fixture.h"

namespace {

using Vesk::PersistentData;

// The bundle holds the scenes "cave" and "forest".
class EngineSaveTest : public EngineTest {
 protected:
  // The scene folders are made before any test starts the engine, so that switches to these two
  // names are not refused as missing.
  EngineSaveTest() {
    for (const char* scene : {"cave", "forest"}) root.makeFolder(std::string("bundle/scenes/") + scene);
  }
  // The config is written first because the engine reads it as it starts. The store pointer is
  // fetched anew each time, since every start makes a new store.
  void startWithConfig(const std::string& config) {
    root.write("bundle/config.txt", config);
    start();
    store = engine()->getPersistentData();
  }
  std::string documentsFile(const std::string& name) const { return root.read("documents/" + name); }
  bool documentsHas(const std::string& name) const {
    return std::filesystem::exists(root.pathOf("documents/" + name));
  }
  // The "engine" scene's entry, read afresh.
  std::string engineString(const std::string& key) {
    // This leaves the store on the "engine" scene, so a test has to call setScene again before it
    // reads or writes another scene's entries.
    store->setScene("engine");
    return store->getString(key);
  }
  // Runs the stored table text in the engine's Lua state and leaves the table
  // as the global "saved".
  void evaluateTable(const std::string& key) {
    // The stored text is the body of a function with its own return, so it is wrapped in a
    // function and called at once to get the table.
    store->setScene("engine");
    const std::string text = "saved = (function() " + store->getTable(key) + " end)()";
    lua_State* lua = engine()->getLuaManager()->getState();
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_NE(lua, nullptr);
    ASSERT_EQ(luaL_dostring(lua, text.c_str()), 0) << text;
  }
  // saved[key] as a Lua value printed through tostring.
  std::string savedField(const std::string& expression) {
    lua_State* lua = engine()->getLuaManager()->getState();
    // Going through tostring turns a missing field into the text "nil"; lua_tostring alone would
    // give a null pointer for it.
    const std::string text = "return tostring(" + expression + ")";
    if (luaL_dostring(lua, text.c_str()) != 0) return "error";
    std::string value = lua_tostring(lua, -1);
    // Takes the result off the engine's own Lua stack, which later calls share.
    lua_pop(lua, 1);
    return value;
  }

  // Belongs to the engine: valid from startWithConfig until stopEverything.
  PersistentData* store = nullptr;
};

// scene recorded, auto-saving, "demo", path: whether the file is written and
// what "theScene" holds afterwards (it held "before").
TEST_F(EngineSaveTest, TheSaveRules) {
  // Two rules are crossed here. Whether the file is written depends on the path: "savedata.bin"
  // needs auto-saving on and no demo, while another name is always written in these rows. Whether
  // the scene is recorded depends on its name alone: titlescreen, comicszone and credits leave
  // "before" in place. So "cave" without auto-saving records the scene in memory and yet writes no
  // file.
  struct Case {
    const char* scene;
    bool autoSaving;
    bool demo;
    const char* path;
    bool written;
    const char* theScene;
  };
  const std::vector<Case> cases = {
      {"cave", true, false, "savedata.bin", true, "cave"},
      {"titlescreen", true, false, "savedata.bin", true, "before"},
      {"comicszone", true, false, "savedata.bin", true, "before"},
      {"credits", true, false, "savedata.bin", true, "before"},
      {"cave", false, false, "savedata.bin", false, "cave"},
      {"cave", true, true, "savedata.bin", false, "cave"},
      {"cave", false, true, "savedata.bin", false, "cave"},
      {"cave", false, false, "slot.bin", true, "cave"},
      {"cave", true, true, "slot.bin", true, "cave"},
      {"credits", false, true, "slot.bin", true, "before"},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.scene) + (c.autoSaving ? " autosave" : " no autosave") +
                             (c.demo ? " demo " : " ") + c.path;
    // Each row gets an engine of its own, because the demo setting comes from the config read at
    // the start.
    startWithConfig(c.demo ? "demo yes\n" : "width 320\n");
    // The rows share one Documents folder; a file left by an earlier row would look like one
    // written by this row. Removing a file that is not there is no error.
    std::filesystem::remove(root.pathOf("documents/" + std::string(c.path)));
    store->setScene("engine");
    store->set("theScene", "before", true);
    engine()->setAutoSaving(c.autoSaving);
    engine()->saveGame(c.path, c.scene);
    EXPECT_EQ(documentsHas(c.path), c.written) << what;
    EXPECT_EQ(engineString("theScene"), c.theScene) << what;
    stopEverything();
  }
}

TEST_F(EngineSaveTest, SavingWithoutArgumentsRecordsTheCurrentScene) {
  startWithConfig("");
  engine()->switchScene("cave", false);
  engine()->saveGame();
  ASSERT_TRUE(documentsHas("savedata.bin"));
  // Empties the store, so the scene name read below can only have come from the saved file.
  store->reset();
  engine()->loadGame("savedata.bin");
  EXPECT_EQ(engineString("theScene"), "cave");
}

TEST_F(EngineSaveTest, TheMusicStateIsSavedAsLuaTables) {
  startWithConfig("");
  audio.musicPlaying = true;
  // The second cue holds quotes and a backslash, which would end or change a Lua string if written
  // unescaped. Among the parameters, "odd name" cannot be a bare key, and "]]" would close a long
  // bracket.
  audio.activeCues = {"Mushroom", "say \"hi\"\\"};
  audio.musicParams = {{"Intensity", 0.5f},
                       {"odd name", 1.5f},
                       {"quiet]]", -2.0f},
                       {"Broken", std::numeric_limits<float>::quiet_NaN()}};
  audio.musicVolume = 0.75f;
  engine()->saveGame();
  store->setScene("engine");
  // A "-nan" would be worse than "nan": Lua would try to negate an unset global, an error that
  // loses the whole table.
  EXPECT_EQ(store->getTable("musicParams").find("-nan"), std::string::npos) << store->getTable("musicParams");
  EXPECT_FLOAT_EQ(store->getFloat("musicVolume"), 0.75f);

  evaluateTable("musicCues");
  EXPECT_EQ(savedField("saved[1]"), "Mushroom");
  EXPECT_EQ(savedField("saved[2]"), "say \"hi\"\\");
  // Two cues in, two entries out: the quotes in the second did not split it.
  EXPECT_EQ(savedField("#saved"), "2");
  evaluateTable("musicParams");
  EXPECT_EQ(savedField("saved.Intensity"), "0.5");
  EXPECT_EQ(savedField("saved['odd name']"), "1.5");
  EXPECT_EQ(savedField("saved['quiet]]']"), "-2");
  // "nan" reads as an unset global: the broken value is left out.
  EXPECT_EQ(savedField("saved.Broken"), "nil");
}

TEST_F(EngineSaveTest, CuesAreSavedOnlyWhileTheMusicPlays) {
  startWithConfig("");
  audio.activeCues = {"Mushroom"};
  audio.musicPlaying = false;
  engine()->saveGame();
  store->setScene("engine");
  // The cue is still active in the fake, but with the music stopped no table is written at all,
  // not even an empty one.
  EXPECT_FALSE(store->hasTable("musicCues"));
  EXPECT_FALSE(store->hasTable("musicParams"));
  audio.musicPlaying = true;
  // The other way to have nothing to save: the music plays without cues. The volume is stored all
  // the same.
  audio.activeCues.clear();
  engine()->saveGame();
  store->setScene("engine");
  EXPECT_FALSE(store->hasTable("musicCues"));
  EXPECT_TRUE(store->hasFloat("musicVolume"));
}

// loadGame reads names other than "savedata.bin" from the bundle.
TEST_F(EngineSaveTest, RestoringAGameSwitchesToItsScene) {
  startWithConfig("");
  EventRecorder events(log, {"onLoadScene"});
  store->setScene("forest");
  store->set("apples", 3.0f, true);
  engine()->saveGame("slot.bin", "forest");
  // The save goes to Documents and the restore reads the bundle, so the file is copied across by
  // hand.
  root.write("bundle/slot.bin", documentsFile("slot.bin"));
  // Everything the save holds is changed after it was written, apples to 9 and the scene to cave,
  // so 3 and "forest" can only come back from the file.
  store->setScene("forest");
  store->set("apples", 9.0f, true);
  store->setScene("engine");
  store->set("theScene", "cave", true);
  engine()->switchScene("cave", false);

  testing::internal::CaptureStdout();
  engine()->restoreGame("slot.bin");
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find(">>> Loading slot.bin"), std::string::npos) << printed;
  EXPECT_EQ(engine()->getSceneName(), "forest");
  // The restore makes a normal scene switch, so the scene left behind becomes the last one.
  EXPECT_EQ(engine()->getLastSceneName(), "cave");
  store->setScene("forest");
  EXPECT_FLOAT_EQ(store->getFloat("apples"), 3.0f);
}

// With no file to read there is no recorded scene, and a missing string reads as empty. The switch
// still goes ahead, so the current name changes from "cave" to "": the empty name is not refused
// as the names that leave the scenes folder are.
TEST_F(EngineSaveTest, RestoringAFileWithoutASceneSwitchesToTheEmptyName) {
  startWithConfig("");
  engine()->switchScene("cave", false);
  engine()->restoreGame("missing.bin");
  EXPECT_EQ(engine()->getSceneName(), "");
}

TEST_F(EngineSaveTest, ADeletedSaveIsIgnoredByTheNextLoad) {
  startWithConfig("");
  store->setScene("cave");
  store->set("torch", true, true);
  engine()->saveGame();
  engine()->deleteSave();
  // Deleting overwrites the save with a single space; the file itself stays.
  EXPECT_EQ(documentsFile("savedata.bin"), " ");
  store->reset();
  store->setScene("cave");
  // The deleted save held true. The store holds false before the load, so true afterwards would
  // mean the old content was read.
  store->set("torch", false, true);
  engine()->loadGame("savedata.bin");
  store->setScene("cave");
  EXPECT_FALSE(store->getBool("torch"));
}

TEST_F(EngineSaveTest, ReloadingReadsTheSaveAgainAndSwitches) {
  startWithConfig("");
  EventRecorder events(log, {"onLoadScene"});
  store->setScene("cave");
  store->set("torch", true, true);
  engine()->saveGame();
  // Both changes come after the save: torch has to go back to true, and "unsaved", which the file
  // never held, has to vanish. The reload replaces the store and does not merge into it.
  store->setScene("cave");
  store->set("torch", false, true);
  store->setScene("forest");
  store->set("unsaved", 1.0f, true);
  log.calls.clear();
  engine()->reloadGameAndGoToScene("forest");
  store->setScene("cave");
  EXPECT_TRUE(store->getBool("torch"));
  store->setScene("forest");
  EXPECT_FALSE(store->hasFloat("unsaved"));
  EXPECT_EQ(engine()->getSceneName(), "forest");
  // Exactly one load is asked for, although the call both reads the save and switches.
  EXPECT_EQ(log.calls, std::vector<std::string>{"event onLoadScene"});
}

// A save names the scene to restore; one that leads outside the bundle's
// scenes is an error line and nothing loads, from a save or from a script.
TEST_F(EngineSaveTest, SceneNamesThatLeaveTheScenesFolderAreRefused) {
  startWithConfig("");
  EventRecorder events(log, {"onLoadScene", "onLoadCommonPackage"});
  engine()->switchScene("cave", false);
  // The names are judged by their form, not by where they end up: "a/.." and "./cave" would stay
  // inside the folder and are refused as well.
  const std::vector<std::string> refused = {"../../../../x", "/etc", "a//b", "cave/", "./cave", "a/.."};
  for (const std::string& name : refused) {
    // The name is put into the save's "theScene", so that restoreGame meets it as it would in a
    // damaged or edited file; the direct calls below meet it as a script's argument.
    store->setScene("engine");
    store->set("theScene", name, true);
    engine()->saveGame("slot.bin", name.c_str());
    root.write("bundle/slot.bin", documentsFile("slot.bin"));
    log.calls.clear();
    testing::internal::CaptureStdout();
    engine()->restoreGame("slot.bin");
    engine()->switchScene(name, false);
    engine()->loadCommonPackage(name);
    engine()->restartScene(false);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The restore has no message of its own here: it passes the name on to switchScene, which
    // refuses it.
    for (const char* operation : {"switchScene", "loadCommonPackage"}) {
      const std::string line = std::string("Error: ") + operation + ": the scene name \"" + name + "\" is refused";
      EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
    }
    // A refused switch leaves the current scene as it was, so restartScene still has "cave" to
    // load.
    EXPECT_EQ(engine()->getSceneName(), "cave") << name;
    // Only the restart of the current scene asked for a load.
    EXPECT_EQ(log.calls, std::vector<std::string>{"event onLoadScene"}) << name;
  }
}

TEST_F(EngineSaveTest, PathsThatLeaveTheirFolderAreRefused) {
  startWithConfig("");
  // An empty file beside the Documents and bundle folders, the target of "../outside.bin"; any
  // write that got through would change it.
  root.write("outside.bin", "");
  const std::vector<std::string> refused = {"",         "/tmp/x.bin", "../outside.bin", "a/../../outside.bin",
                                            "./x.bin",  "a/..",       ".."};
  for (const std::string& path : refused) {
    // A marker in the store: a restore that emptied the store before it checked the path would
    // lose it.
    store->setScene("cave");
    store->set("torch", true, true);
    testing::internal::CaptureStdout();
    engine()->saveGame(path, nullptr);
    engine()->loadGame(path);
    engine()->restoreGame(path);
    const std::string printed = testing::internal::GetCapturedStdout();
    for (const char* operation : {"saveGame", "loadGame", "restoreGame"}) {
      // Each operation names itself in its line, so one refusal cannot stand in for another.
      const std::string line = std::string(operation) + ": the path \"" + path + "\" is refused";
      EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
    }
    EXPECT_EQ(root.read("outside.bin"), "") << path;
    store->setScene("cave");
    EXPECT_TRUE(store->getBool("torch")) << "restoreGame emptied the store for " << path;
  }
  // A plain name and a name inside a folder are taken.
  testing::internal::CaptureStdout();
  engine()->saveGame("backup.bin", nullptr);
  // There is no such file in the bundle, but a missing file is not a refused path, so the word
  // "refused" must not appear.
  engine()->loadGame("saves/slot.bin");
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("refused"), std::string::npos);
  EXPECT_TRUE(documentsHas("backup.bin"));
}

}  // namespace
