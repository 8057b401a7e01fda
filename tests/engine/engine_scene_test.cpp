// Scene requests through the engine: the switch with its minimum load time,
// the restart, and common packages once per Lua state.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/event_words.h"
#include "engine/engine.h"
#include "platform/host/headless_host.h"
#include "services/event_manager.h"
#include "engine_fixture.h"
#include "services/lua_manager.h"

namespace {

// Keeps every record of one global event: the path and name texts that
// data1 and data2 may point to are copied while the event runs.
struct SceneRequests {
  struct Request {
    std::string text1;
    uint64_t data2 = 0;
    // Stays empty unless the recorder was built with secondIsText; data2 keeps the raw word in
    // either case.
    std::string text2;
    uint64_t data3 = 0;
  };
  // secondIsText must match the event. Where data2 is a plain number, such as the 0 or 1 of a
  // restart, it has to be false, or that number would be followed as an address.
  SceneRequests(const char* name, bool secondIsText) : textInData2(secondIsText) {
    // The signal belongs to the event manager, so a recorder is built after the engine has
    // started. The connection holds this object's address, so the recorder must stay where it is
    // while connected.
    connection.connect(Vesk::EventManager::getSingleton()->getSignal(name), this, &SceneRequests::heard);
  }
  void heard(void* data) {
    const auto* event = static_cast<const Vesk::Event*>(data);
    Request request;
    // Read without a null check: the recorder fits events whose first word points to a
    // std::string.
    request.text1 = *event->pointer<const std::string>(Vesk::Event::DATA1);
    request.data2 = event->data2;
    if (textInData2) request.text2 = *event->pointer<const std::string>(Vesk::Event::DATA2);
    request.data3 = event->data3;
    heardRequests.push_back(request);
  }

  bool textInData2;
  std::vector<Request> heardRequests;
  Vesk::TConnection<SceneRequests> connection;
};

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search resumes one character after each match, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Compares the whole text of a call. An update logged with a camera position, such as
// "audio.update 0,0,0", is not counted, so this serves tests without an active camera.
long audioUpdates(const CallLog& log) { return std::count(log.calls.begin(), log.calls.end(), "audio.update"); }

// The bundle holds the scenes "cave" and "forest".
class EngineSceneTest : public EngineTest {
 protected:
  EngineSceneTest() {
    for (const char* scene : {"cave", "forest"}) root.makeFolder(std::string("bundle/scenes/") + scene);
    start();
  }

  // The platform's millisecond clock, the one the wait reads.
  static uint32_t milliseconds() { return Vesk::DriverPlatform::getSingleton()->getMilliseconds(); }

  // The switch with its standard output.
  std::string switchTo(const std::string& name, float minLoadTime) {
    // GoogleTest allows one capture of standard output at a time, so a caller must not have one
    // open here.
    testing::internal::CaptureStdout();
    engine()->switchScene(name, false, minLoadTime);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(EngineSceneTest, AMinimumLoadTimeHoldsTheSwitchWithTheAudioUpdated) {
  // Done before the recorder connects, so the single request expected below is the one for
  // "forest", while "cave" becomes the last scene name.
  engine()->switchScene("cave", false);
  SceneRequests requests("onLoadScene", false);
  // host.waits() is not cleared along with the log, so the equal counts below also need the first
  // switch to have waited for nothing.
  log.calls.clear();
  const uint32_t before = milliseconds();
  const std::string printed = switchTo("forest", 2.0f);
  // Both readings are unsigned, so the difference stays right even if the millisecond counter
  // wraps between them.
  EXPECT_GE(milliseconds() - before, 2000u);
  EXPECT_LE(milliseconds() - before, 2000u + 17u);
  EXPECT_EQ(countOf(printed, "waiting for minLoadTime 2.000000\n"), 1u) << printed;
  EXPECT_EQ(countOf(printed, "waiting done!\n"), 1u) << printed;
  // The text is 14 characters long with its line end, so nothing may be printed after it.
  EXPECT_EQ(printed.rfind("waiting done!\n"), printed.size() - 14) << printed;
  // One audio update and one moment waited in each pass.
  EXPECT_GT(audioUpdates(log), 0);
  EXPECT_EQ(audioUpdates(log), static_cast<long>(host.waits().size()));
  EXPECT_EQ(engine()->getSceneName(), "forest");
  EXPECT_EQ(engine()->getLastSceneName(), "cave");
  ASSERT_EQ(requests.heardRequests.size(), 1u);
  EXPECT_EQ(requests.heardRequests[0].text1, "scenes/forest");
  // data3 is 1 for a switch; a restart sends 0.
  EXPECT_EQ(requests.heardRequests[0].data3, 1u);
}

TEST_F(EngineSceneTest, NoMinimumLoadTimeWaitsForNothing) {
  // NaN makes every ordered comparison false, so it is neither above nor below zero and needs its
  // own case beside 0 and -1.
  for (const float none : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    log.calls.clear();
    const double before = host.now();
    EXPECT_EQ(switchTo("cave", none), "") << none;
    // An exact comparison of doubles is right here: the clock must not have moved at all.
    EXPECT_EQ(host.now(), before);
    EXPECT_EQ(audioUpdates(log), 0);
  }
  EXPECT_TRUE(host.waits().empty());
}

TEST_F(EngineSceneTest, AnEndlessMinimumLoadTimeIsHeldToAMinute) {
  // 5e6 seconds are 5e9 milliseconds, above the 4294967295 that a uint32_t holds, so this value
  // would overflow a 32-bit millisecond count if it were not clamped first.
  for (const float endless : {std::numeric_limits<float>::infinity(), 1e30f, 5e6f}) {
    const uint32_t before = milliseconds();
    const std::string printed = switchTo("cave", endless);
    EXPECT_GE(milliseconds() - before, 60000u) << endless;
    EXPECT_LE(milliseconds() - before, 60000u + 17u) << endless;
    EXPECT_NE(printed.find("clamped to 60 seconds\n"), std::string::npos) << printed;
    // The wait reports the clamped time, not the one asked for.
    EXPECT_EQ(countOf(printed, "waiting for minLoadTime 60.000000\n"), 1u) << printed;
    EXPECT_EQ(engine()->getSceneName(), "cave");
  }
}

// The headless host's clock moves only by frames and by the moments waited,
// so the wait must move it itself.
TEST_F(EngineSceneTest, TheWaitEndsOnTheHeadlessClock) {
  // The fixture's engine runs on the other host, so it is stopped before the headless one takes
  // its place.
  stopEverything();
  Vesk::Platform::HeadlessHost headless({root.pathOf("bundle"), root.pathOf("documents")});
  Vesk::Platform::ScopedHost installedHeadless(headless);
  start();
  headless.advanceFrame();
  const uint32_t before = milliseconds();
  const std::string printed = switchTo("forest", 0.5f);
  EXPECT_GE(milliseconds() - before, 500u);
  EXPECT_EQ(countOf(printed, "waiting for minLoadTime 0.500000\n"), 1u) << printed;
  EXPECT_EQ(countOf(printed, "waiting done!\n"), 1u) << printed;
  // The headless host and its installation end with this body, before the fixture is torn down, so
  // the engine must stop while they still exist.
  stopEverything();
}

TEST_F(EngineSceneTest, ARestartReloadsTheSceneWithoutSavingOrRenaming) {
  engine()->switchScene("cave", false);
  // Two switches leave "forest" current and "cave" last. A restart that renamed would put "forest"
  // in both places.
  engine()->switchScene("forest", false);
  SceneRequests requests("onLoadScene", false);
  for (const bool purge : {false, true}) engine()->restartScene(purge);
  ASSERT_EQ(requests.heardRequests.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(requests.heardRequests[i].text1, "scenes/forest");
    // data2 carries the purge flag: the first restart passes false and the second true, which
    // equals the index i.
    EXPECT_EQ(requests.heardRequests[i].data2, i);
    EXPECT_EQ(requests.heardRequests[i].data3, 0u);
  }
  EXPECT_EQ(engine()->getSceneName(), "forest");
  EXPECT_EQ(engine()->getLastSceneName(), "cave");
}

TEST_F(EngineSceneTest, ACommonPackageLoadsOncePerLuaState) {
  // Here data2 points to the package name, so the recorder copies it as text.
  SceneRequests requests("onLoadCommonPackage", true);
  engine()->loadCommonPackage("tools");
  // The repeated name sends no event, which is why three calls leave two records.
  engine()->loadCommonPackage("tools");
  engine()->loadCommonPackage("maps");
  ASSERT_EQ(requests.heardRequests.size(), 2u);
  EXPECT_EQ(requests.heardRequests[0].text1, "scenes/common/tools");
  EXPECT_EQ(requests.heardRequests[0].text2, "tools");
  EXPECT_EQ(requests.heardRequests[1].text1, "scenes/common/maps");

  // A new Lua state has none of the packages, so the engine must forget what it loaded and ask for
  // "tools" again.
  engine()->getLuaManager()->resetState();
  engine()->loadCommonPackage("tools");
  EXPECT_EQ(requests.heardRequests.size(), 3u);
}

TEST_F(EngineSceneTest, TheSoundBankAndSplineMapQuestionsGoToTheSceneLoader) {
  SceneRequests sounds("onLoadSound", false);
  engine()->loadSounds("ORV/Forest");
  ASSERT_EQ(sounds.heardRequests.size(), 1u);
  // The bank name arrives as given, without the "scenes/" that scene requests get in front.
  EXPECT_EQ(sounds.heardRequests[0].text1, "ORV/Forest");
  EXPECT_EQ(engine()->getSplineMap(), nullptr);
}

}  // namespace
