// The engine's start-up: the order of its parts, their failure codes, what a
// good start reads and logs, the title and the language.
#include "engine/engine.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/camera_component.h"
#include "components/text_services.h"
#include "services/lua_manager.h"
#include "services/persistent_data.h"
#include "services/save_buffer.h"
#include "world/entity.h"
#include "engine_fixture.h"

namespace {

using Vesk::Engine;
using Vesk::EngineParts;

// A part whose start records its name and answers the given result; it makes
// nothing.
template <typename T>
Vesk::EnginePart<T> recordingPart(std::vector<std::string>& started, const char* name, int32_t result) {
  // The vector is captured by reference and must outlive the parts. The getter answers null, so
  // after a start with such parts there is no object behind them to use.
  return {[&started, name, result] {
            started.push_back(name);
            return result;
          },
          [] { return static_cast<T*>(nullptr); },
          {}};
}

struct StartStep {
  const char* name;
  int32_t code;  // -1: a failure is not looked at
};

// The rows stand in the order in which the parts must start. The code is what initialise returns
// when that part fails, whatever the part itself answered. Three parts share code 1, so the code
// alone does not tell them apart.
constexpr StartStep kSteps[] = {
    {"fileSystem", 14},     {"platform", 9},        {"eventManager", 4},
    {"timeManager", 10},    {"input", 11},          {"audio", 15},
    {"graphics", 12},       {"graphics2d", 13},     {"positionManager", 1},
    {"spriteManager", 1},   {"entityManager", 5},   {"eventListenerManager", 1},
    {"fontManager", -1},    {"particleManager", -1}, {"luaManager", 6},
    {"persistentData", 7},
};

// Every part recording, the one named failing with 3.
EngineParts recordingParts(std::vector<std::string>& started, const std::string& failing) {
  // 3 is none of the codes in kSteps, so a part's own result handed through unchanged would show.
  // The names must be spelled as in kSteps, or no part fails at all.
  const auto result = [&failing](const char* name) { return failing == name ? 3 : 0; };
  EngineParts parts;
  parts.fileSystem = recordingPart<Vesk::DriverFileSystem>(started, "fileSystem", result("fileSystem"));
  parts.platform = recordingPart<Vesk::DriverPlatform>(started, "platform", result("platform"));
  parts.eventManager = recordingPart<Vesk::EventManager>(started, "eventManager", result("eventManager"));
  parts.timeManager = recordingPart<Vesk::TimeManager>(started, "timeManager", result("timeManager"));
  parts.input = recordingPart<Vesk::DriverInputInterface>(started, "input", result("input"));
  parts.audio = recordingPart<Vesk::DriverAudioInterface>(started, "audio", result("audio"));
  parts.graphics = recordingPart<Vesk::DriverGraphicsInterface>(started, "graphics", result("graphics"));
  parts.graphics2d = recordingPart<Vesk::DriverGraphics2dInterface>(started, "graphics2d", result("graphics2d"));
  parts.positionManager = recordingPart<Vesk::PositionManager>(started, "positionManager", result("positionManager"));
  parts.spriteManager = recordingPart<SpriteManager>(started, "spriteManager", result("spriteManager"));
  parts.entityManager = recordingPart<Vesk::EntityManager>(started, "entityManager", result("entityManager"));
  parts.eventListenerManager =
      recordingPart<Vesk::EventListenerManager>(started, "eventListenerManager", result("eventListenerManager"));
  parts.fontManager = recordingPart<FontManager>(started, "fontManager", result("fontManager"));
  parts.particleManager = recordingPart<Vesk::ParticleManager>(started, "particleManager", result("particleManager"));
  parts.luaManager = recordingPart<Vesk::LuaManager>(started, "luaManager", result("luaManager"));
  parts.persistentData = recordingPart<Vesk::PersistentData>(started, "persistentData", result("persistentData"));
  return parts;
}

TEST_F(EngineTest, StartUpStopsAtTheFirstFailureWithThatPartsCode) {
  // Each round makes one part fail and starts the engine afresh.
  for (std::size_t failing = 0; failing < std::size(kSteps); ++failing) {
    const StartStep& step = kSteps[failing];
    std::vector<std::string> started;
    testing::internal::CaptureStdout();
    const int32_t code = Engine::initialise("Orren Vale", recordingParts(started, step.name));
    const std::string logged = testing::internal::GetCapturedStdout();

    std::vector<std::string> expected;
    // With "input" failing, at index 4, the first five parts are expected and code 11. With
    // "fontManager" failing, all sixteen start and the code is 0.
    const std::size_t last = step.code < 0 ? std::size(kSteps) - 1 : failing;
    for (std::size_t i = 0; i <= last; ++i) expected.push_back(kSteps[i].name);
    EXPECT_EQ(started, expected) << step.name;
    EXPECT_EQ(code, step.code < 0 ? 0 : step.code) << step.name;
    // The closing line must appear exactly when the start counts as good, so a failed font or
    // particle manager still brings it.
    EXPECT_EQ(logged.find("Engine::initialise() ok!") != std::string::npos, step.code < 0) << step.name;
    // The engine is reached through static functions, so each round has to take it down before the
    // next one initialises it.
    stopEverything();
  }
}

TEST_F(EngineTest, AfterAFailureNothingIsReadOrConnected) {
  // A configuration that would make the engine Japanese if it were read.
  root.write("bundle/config.txt", "language Japanese\n");
  EngineParts parts = fakeDriverParts();
  // The last part to start is the one that fails, so the other parts have already started when
  // initialise gives up with 7.
  parts.persistentData.start = [] { return 1; };
  testing::internal::CaptureStdout();
  EXPECT_EQ(Engine::initialise("Orren Vale", parts), 7);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(engine()->isJapanese());
  // The fallback comes back because the file, though present, was not read.
  EXPECT_EQ(engine()->getConfigFile().get("language", "unread"), "unread");
  EXPECT_EQ(engine()->getPersistentData(), nullptr);
  // The parts made before the failure stay.
  EXPECT_NE(engine()->getLuaManager(), nullptr);
  EXPECT_EQ(engine()->getAudio(), &audio);
  // The engine's handler did not register its units into the next state.
  testing::internal::CaptureStdout();
  // A good start leaves a handler that registers the engine into each new Lua state. Resetting the
  // state here shows that the failed start did not connect it.
  Vesk::LuaManager::getSingleton()->resetState();
  Vesk::LuaManager::getSingleton()->executeString("engineKnown = Vesk.Engine ~= nil");
  testing::internal::GetCapturedStdout();
  lua_State* state = Vesk::LuaManager::getSingleton()->getState();
  lua_getglobal(state, "engineKnown");
  EXPECT_FALSE(lua_toboolean(state, -1));
  // lua_getglobal pushed one value; popping it leaves the stack as it was.
  lua_pop(state, 1);
}

TEST_F(EngineTest, AGoodStartLogsEachPartThenTheEngine) {
  const std::string logged = start();
  ASSERT_EQ(startCode, 0);
  const char* lines[] = {
      "Debug: Vesk::DriverFileSystem::initialise() OK!\n",
      "Debug: Vesk::DriverPlatform::initialise() OK!\n",
      "Debug: EventManager::initialise() OK!\n",
      "Debug: LuaManager::initialise() OK!\n",
      "Debug: PersistentData::initialise() OK!\n",
      "Debug: Engine::initialise() ok!\n",
  };
  // The search position moves past each line found, so the lines must come in this order, with
  // other output allowed between them. A missing line leaves the position alone, and the later
  // lines are still looked for.
  std::size_t from = 0;
  for (const char* line : lines) {
    const std::size_t at = logged.find(line, from);
    EXPECT_NE(at, std::string::npos) << line << "in\n" << logged;
    if (at != std::string::npos) from = at + 1;
  }
  // Nothing may be logged after the engine's own line.
  EXPECT_EQ(logged.substr(logged.size() - std::string(lines[5]).size()), lines[5]);
  EXPECT_EQ(engine()->getInput(), &input);
  EXPECT_EQ(engine()->getGraphics2d(), &graphics2d);
}

TEST_F(EngineTest, AGoodStartReadsTheSaveFileAndTheConfiguration) {
  {
    // A store is run on its own to produce a real save file. It is shut down before the engine
    // starts, so "visited" can reach the engine's store only through that file.
    Vesk::PersistentData::initialise();
    Vesk::PersistentData* store = Vesk::PersistentData::getSingleton();
    store->setScene("cave");
    store->set("visited", true, true);
    Vesk::SaveBuffer buffer;
    buffer.beginWrite();
    buffer.writeFrom(*store);
    const std::vector<uint8_t>& bytes = buffer.endWrite();
    // Built from a range, so zero bytes in the save data are kept.
    root.write("documents/savedata.bin", std::string(bytes.begin(), bytes.end()));
    Vesk::PersistentData::shutdown();
  }
  root.write("bundle/config.txt", "scene forest\n");
  start();
  ASSERT_EQ(startCode, 0);
  Vesk::PersistentData* store = engine()->getPersistentData();
  ASSERT_NE(store, nullptr);
  // "visited" was set while "cave" was selected, so the same scene is selected before the value is
  // asked for.
  store->setScene("cave");
  EXPECT_TRUE(store->getBool("visited"));
  // "titlescreen" is the fallback; getting "forest" proves that the file was read.
  EXPECT_EQ(engine()->getConfigFile().get("scene", "titlescreen"), "forest");
}

TEST_F(EngineTest, SaveFilesOfUnderTwoBytesAreSkippedSilently) {
  // One byte: the file exists and is not empty, yet it is below the two bytes from which a save
  // file is looked at.
  root.write("documents/savedata.bin", " ");
  const std::string logged = start();
  EXPECT_EQ(startCode, 0);
  EXPECT_EQ(logged.find("Warning"), std::string::npos) << logged;
}

TEST_F(EngineTest, ABrokenSaveFileIsIgnoredWithAWarningAndKept) {
  // The length 12 is passed because the text contains zero bytes, at the first of which a plain
  // conversion would stop. The later pieces are separate literals because a hex escape takes in
  // all hex digits that follow: the "ca" of "cave" would otherwise become part of "\x01".
  const std::string broken = std::string("O&V\0\x0c\0\0\0\x09\0\0\0", 12) + "\x01" "cave" "\x01" "\x02" "k";
  root.write("documents/savedata.bin", broken);
  const std::string logged = start();
  ASSERT_EQ(startCode, 0);
  EXPECT_NE(logged.find("Warning: Save file \"" + root.pathOf("documents/savedata.bin") + "\" ignored: "),
            std::string::npos)
      << logged;
  // The bytes contain the name "cave", but nothing of a rejected file may stay in the store.
  EXPECT_FALSE(engine()->getPersistentData()->hasScene("cave"));
  // The file on disk must be byte for byte what it was; neither the failed read nor the start may
  // rewrite it.
  EXPECT_EQ(root.read("documents/savedata.bin"), broken);
}

TEST_F(EngineTest, TheTitleKeepsThirtyTwoCharacters) {
  // Forty digits go in and the first 32 come back: three runs of ten and then "01".
  start("0123456789012345678901234567890123456789");
  EXPECT_STREQ(engine()->getTitle(), "01234567890123456789012345678901");
  stopEverything();
  // A shorter title after a longer one must come back whole, with no digits of the old one behind
  // it.
  start("Orren Vale");
  EXPECT_STREQ(engine()->getTitle(), "Orren Vale");
}

TEST_F(EngineTest, TheLanguageComesFromTheConfigurationElseTheDevice) {
  struct Case {
    const char* config;
    const char* device;
    const char* language;
    bool japanese;
  };
  // Names are compared exactly. "japanese" is kept as the language but does not count as Japanese,
  // and the device code "ja-JP" is not "ja", so it gives English. A language in the configuration
  // wins over the device, as "English" on a "ja" device shows.
  const Case cases[] = {
      {"language Japanese\n", "en", "Japanese", true},
      {"language japanese\n", "ja", "japanese", false},
      {"language English\n", "ja", "English", false},
      {"", "ja", "Japanese", true},
      {"", "en", "English", false},
      {"", "ja-JP", "English", false},
  };
  for (const Case& c : cases) {
    // The file and the device language are set before the start, since the start is what settles
    // the language.
    root.write("bundle/config.txt", c.config);
    host.setPreferredLanguage(c.device);
    start();
    EXPECT_EQ(engine()->getLanguage(), c.language) << c.config << c.device;
    EXPECT_EQ(engine()->isJapanese(), c.japanese) << c.config << c.device;
    stopEverything();
  }
}

// Gives the Lua function below its way to the fixture's clock. Lua takes a plain function pointer,
// and a lambda that captured the host could not be turned into one.
Vesk::Platform::FakeHost* budgetHost = nullptr;

TEST_F(EngineTest, TheLuaCallBudgetComesFromTheConfiguration) {
  struct Case {
    const char* config;
    double budget;
  };
  // A missing budget and a budget of 0 both come out as 10 seconds; 0 does not mean unlimited.
  const Case cases[] = {{"", 10.0}, {"luaCallBudget 2\n", 2.0}, {"luaCallBudget 0\n", 10.0}};
  budgetHost = &host;
  for (const Case& c : cases) {
    root.write("bundle/config.txt", c.config);
    start();
    Vesk::LuaManager* lua = Vesk::LuaManager::getSingleton();
    // Registered again in each round, because the function belongs to the Lua state of that start.
    lua_register(lua->getState(), "wait", [](lua_State* inner) {
      budgetHost->advance(luaL_checknumber(inner, 1));
      // Ends the loop when no budget does, so that a failure shows as a wrong message instead of a
      // test that hangs. luaL_error does not return; it leaves through Lua's error handling.
      if (budgetHost->now() > 1000.0) return luaL_error(inner, "no budget stopped the loop");
      return 0;
    });
    const double began = host.now();
    testing::internal::CaptureStdout();
    // Each pass moves the fake clock by a millisecond, so a budget of 2 seconds takes about 2000
    // passes and one of 10 seconds about 10000.
    lua->executeString("while true do wait(0.001) end");
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("ran past its time budget"), std::string::npos) << c.config << logged;
    EXPECT_GE(host.now() - began, c.budget) << c.config;
    // The stop may come late, but by less than a second of the fake clock.
    EXPECT_LT(host.now() - began, c.budget + 1.0) << c.config;
    stopEverything();
  }
  // The host belongs to this test's fixture, so the pointer must not outlive the test.
  budgetHost = nullptr;
}

TEST_F(EngineTest, EachNewLuaStateGetsTheEngineAndTheSaveStore) {
  root.makeFolder("bundle/scenes/cave");
  start();
  testing::internal::CaptureStdout();
  Vesk::LuaManager* lua = Vesk::LuaManager::getSingleton();
  // Replaces the state made during the start, so the script below sees what was registered into
  // the second one.
  lua->resetState();
  engine()->switchScene("cave", false);
  // Reads the scene name through the bound engine and asks tolua for the type of the global store,
  // so one string shows both registrations.
  lua->executeString("known = tostring(Vesk.Engine:getSingleton().sceneName) .. ' ' .. tolua.type(persistence)");
  testing::internal::GetCapturedStdout();
  lua_getglobal(lua->getState(), "known");
  // The text belongs to Lua and is sure to stay valid only while its value is on the stack, so the
  // comparison comes before the pop.
  EXPECT_STREQ(lua_tostring(lua->getState(), -1), "cave Vesk::PersistentData");
  lua_pop(lua->getState(), 1);
}

TEST_F(EngineTest, TheComponentsReachTheEngineWhileItLives) {
  root.write("bundle/config.txt", "language Japanese\n");
  start();
  Vesk::Entity* camera = Vesk::EntityManager::getSingleton()->createEntity(nullptr);
  // The components know the engine through these seats, not directly; what is set here must show
  // up in the engine itself.
  Vesk::cameraSeats().setActiveCamera(camera);
  Vesk::cameraSeats().setHudCamera(camera);
  EXPECT_EQ(engine()->getActiveCamera(), camera);
  EXPECT_EQ(Vesk::cameraSeats().hudCamera(), camera);
  EXPECT_TRUE(Vesk::isJapaneseText());
  // The same link in the other direction: a component's service call changes the engine's state.
  Vesk::textServices().setKeyboardPortrait(true);
  EXPECT_TRUE(engine()->isKeyboardPortrait());
  EXPECT_EQ(Vesk::EntityManager::getSingleton()->getServices().sceneName(), "");
  stopEverything();
  // The hook itself is tested, not called. Once the engine is gone it must be empty, so that no
  // component calls into a destroyed engine.
  EXPECT_FALSE(Vesk::cameraSeats().activeCamera);
  // False again although the configuration says Japanese: without an engine the answer falls back
  // to not Japanese.
  EXPECT_FALSE(Vesk::isJapaneseText());
}

}  // namespace
