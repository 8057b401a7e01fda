// The engine's facades: the social network, the debug switches, the platform
// questions, the ambiance and the moon.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/event.h"
#include "engine/engine.h"
#include "platform/audiokit/studio/event_instance.h"
#include "engine_fixture.h"
#include "services/event_manager.h"

namespace {

// 2000-01-21 04:00 UTC: a full moon (segment 4); the fake host reads dates
// in UTC.
constexpr std::time_t kFullMoon = 946684800 + 20 * 86400 + 4 * 3600;

// Starts the engine in the constructor with a social driver factory that counts its calls, so the
// tests can tell when the driver is made.
class EngineFacadeTest : public EngineTest {
 protected:
  EngineFacadeTest() {
    // The start-up lines are captured and dropped to keep them out of the test's output.
    testing::internal::CaptureStdout();
    Vesk::EngineParts parts = fakeDriverParts();
    // The engine calls this later, on the first social operation, so it captures the fixture and
    // not locals of the constructor.
    parts.socialDriver = [this](Vesk::ConfigFile&) {
      ++socialDriversMade;
      auto driver = std::make_unique<FakeSocial>(log);
      // The address is kept before ownership passes to the engine with the returned pointer.
      social = driver.get();
      return driver;
    };
    startCode = Vesk::Engine::initialise("Orren Vale", parts);
    testing::internal::GetCapturedStdout();
  }

  int socialDriversMade = 0;
  FakeSocial* social = nullptr;  // owned by the engine
};

// Each row makes one call and compares the single line the driver logged. The publish rows show
// that ";" and "~" are removed while spaces stay: "~;~ hi; there~" arrives as " hi there", hence
// the two spaces in its expected line.
TEST_F(EngineFacadeTest, EachSocialOperationForwardsToTheOneDriver) {
  struct Case {
    const char* name;
    std::function<std::string(Vesk::Engine&)> call;
    std::string logged;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"isLoggedInSocial", [](Vesk::Engine& e) { return std::to_string(e.isLoggedInSocial()); },
       "social.isLoggedIn", "1"},
      {"loginSocial", [](Vesk::Engine& e) { e.loginSocial("mira", "pass word"); return std::string(); },
       "social.login mira pass word", ""},
      {"logoutSocial", [](Vesk::Engine& e) { e.logoutSocial(); return std::string(); }, "social.logout", ""},
      {"publishSocial", [](Vesk::Engine& e) { e.publishSocial("a;b~c"); return std::string(); },
       "social.publish abc", ""},
      {"publishSocial plain", [](Vesk::Engine& e) { e.publishSocial("~;~ hi; there~"); return std::string(); },
       "social.publish  hi there", ""},
      {"useiOSAccounts", [](Vesk::Engine& e) { return std::to_string(e.useiOSAccounts()); },
       "social.useiOSAccounts", "1"},
      {"requestAccountsAccess", [](Vesk::Engine& e) { e.requestAccountsAccess(); return std::string(); },
       "social.requestAccountsAccess", ""},
      {"saveXAuthAccountToiOSAccountStore",
       [](Vesk::Engine& e) { e.saveXAuthAccountToiOSAccountStore(); return std::string(); },
       "social.saveXAuthAccountToiOSAccountStore", ""},
      {"getiOSAccountCount", [](Vesk::Engine& e) { return std::to_string(e.getiOSAccountCount()); },
       "social.getiOSAccountCount", "2"},
      {"getActiveiOSAccountIndex", [](Vesk::Engine& e) { return std::to_string(e.getActiveiOSAccountIndex()); },
       "social.getActiveiOSAccountIndex", "1"},
      {"getiOSAccountAtIndex", [](Vesk::Engine& e) { return e.getiOSAccountAtIndex(1); },
       "social.getiOSAccountAtIndex 1", "@rook"},
      {"setActiveiOSAccount", [](Vesk::Engine& e) { e.setActiveiOSAccount(0); return std::string(); },
       "social.setActiveiOSAccount 0", ""},
  };
  // Starting the engine makes no social driver; the first row's call does.
  EXPECT_EQ(socialDriversMade, 0);
  for (const Case& c : cases) {
    // The state is set afresh before each call, so no row depends on what an earlier one, such as
    // logoutSocial, left behind. The expected results follow from it: two accounts give "2", the
    // active index gives "1", and account 1 is "@rook". The pointer is still null in the first
    // pass.
    if (social != nullptr) {
      social->loggedIn = true;
      social->accountStore = true;
      social->accounts = {"@mira", "@rook"};
      social->activeIndex = 1;
    }
    log.calls.clear();
    const std::string result = c.call(*engine());
    // Comparing the whole list also fails when an operation reaches the driver twice or calls
    // another one besides.
    EXPECT_EQ(log.calls, std::vector<std::string>{c.logged}) << c.name;
    // The first call made the driver with its defaults.
    if (socialDriversMade == 1 && c.name != cases.front().name) {
      EXPECT_EQ(result, c.result) << c.name;
    }
  }
  // Twelve operations and still one driver: it is kept after the first call.
  EXPECT_EQ(socialDriversMade, 1);
}

// These calls must not even cause the driver to be made, which is why the count stays 0.
TEST_F(EngineFacadeTest, TheStubsTouchNoDriver) {
  engine()->cleariOSAccounts();
  engine()->unlockAchievement("firstRub");
  EXPECT_FALSE(engine()->useTwitter());
  EXPECT_EQ(socialDriversMade, 0);
}

TEST_F(EngineFacadeTest, TheDebugToggleTellsTheNewValue) {
  // A signal calls back into an object's method, so the listener is a small struct; the new value
  // travels in data1 as 1 or 0.
  struct Heard {
    std::vector<uint64_t> values;
    Vesk::TConnection<Heard> connection;
    void heard(void* data) { values.push_back(static_cast<Vesk::Event*>(data)->data1); }
  } heard;
  heard.connection.connect(Vesk::EventManager::getSingleton()->getSignal("onDebugMode"), &heard, &Heard::heard);
  EXPECT_FALSE(engine()->getDebugMode());
  engine()->toggleDebugMode();
  EXPECT_TRUE(engine()->getDebugMode());
  engine()->toggleDebugMode();
  EXPECT_FALSE(engine()->getDebugMode());
  EXPECT_EQ(heard.values, (std::vector<uint64_t>{1, 0}));
  engine()->toggleFpsDisplay();
  EXPECT_TRUE(engine()->getFpsDisplay());
}

TEST_F(EngineFacadeTest, ThePlatformQuestions) {
  EXPECT_STREQ(engine()->getPlatformName(), "iPhone");
  EXPECT_FALSE(engine()->isiPad());
  EXPECT_TRUE(engine()->hasDynamicIsland());
  engine()->alertBox("The door is locked");
  // A null text reaches the host as an empty alert, while messageBox below adds no alert at all.
  engine()->alertBox(nullptr);
  engine()->messageBox("title", "text");
  EXPECT_EQ(host.alerts(), (std::vector<std::string>{"The door is locked", ""}));
  log.calls.clear();
  engine()->setRenderStyle("Ghosty");
  EXPECT_EQ(log.calls, std::vector<std::string>{"graphics.setRenderStyle Ghosty"});
  EXPECT_FALSE(engine()->isScreenFlipped());
  engine()->setScreenFlipped(true);
  // The flip is asked of the engine and of the platform driver, because the two must agree.
  EXPECT_TRUE(engine()->isScreenFlipped());
  EXPECT_TRUE(Vesk::DriverPlatform::getSingleton()->isScreenFlipped());
}

TEST_F(EngineFacadeTest, TheAmbianceIsStoppedWhenReplacedAndAnswersFromItsState) {
  // The instances are used for their addresses alone; the fake audio decides which of them count
  // as playing.
  FMOD::Studio::EventInstance rain;
  FMOD::Studio::EventInstance wind;
  // Builds the line the fake audio logs for a stop, with the same %p form, so the test can tell
  // which instance was stopped.
  const auto stopped = [](const FMOD::Studio::EventInstance& instance) {
    char text[48];
    std::snprintf(text, sizeof text, "audio.stopEvent %p", static_cast<const void*>(&instance));
    return std::string(text);
  };
  log.calls.clear();
  EXPECT_FALSE(engine()->ambianceIsPlaying());
  engine()->setAmbiance(&rain);
  // There was no ambiance before, so setting the first one stops nothing.
  EXPECT_TRUE(log.calls.empty());
  audio.playing = {&rain};
  EXPECT_TRUE(engine()->ambianceIsPlaying());
  EXPECT_TRUE(engine()->ambianceIsPlaying()) << "the instance is kept";
  EXPECT_EQ(engine()->getAmbiance(), &rain);

  // Replacing stops the old instance and not the new one. The list of playing events still holds
  // just rain, so the engine answers false for wind even though it is set.
  engine()->setAmbiance(&wind);
  EXPECT_EQ(log.calls, std::vector<std::string>{stopped(rain)});
  EXPECT_EQ(engine()->getAmbiance(), &wind);
  EXPECT_FALSE(engine()->ambianceIsPlaying());

  log.calls.clear();
  engine()->stopAmbiance();
  // The second stop finds no ambiance and must not stop wind again, so the log keeps one line.
  engine()->stopAmbiance();
  EXPECT_EQ(log.calls, std::vector<std::string>{stopped(wind)});
  EXPECT_EQ(engine()->getAmbiance(), nullptr);
  // Setting null when nothing is set is also without effect: the count stays at the one stop from
  // above.
  engine()->setAmbiance(nullptr);
  EXPECT_EQ(log.calls.size(), 1u);
}

TEST_F(EngineFacadeTest, TheMoonFollowsTheCalendar) {
  host.setCalendarNow(kFullMoon);
  int32_t segment = -1;
  // A null time means the host's calendar now, here the full moon.
  EXPECT_GT(engine()->computeMoonPhase(nullptr, &segment), 0.99);
  EXPECT_EQ(segment, 4);
  // Fifteen days on is 2000-02-05 04:00, about nine hours before the new moon. The host's clock
  // stays at the full moon, so segment 0 can only come from the time passed in.
  const std::time_t newMoon = kFullMoon + 15 * 86400;
  engine()->computeMoonPhase(&newMoon, &segment);
  EXPECT_EQ(segment, 0);

  EXPECT_FALSE(engine()->isMoonSynced());
  // Syncing takes the segment from the calendar, 4 here. Setting a segment by hand afterwards wins
  // and ends the synced state.
  engine()->syncMoonSegment();
  EXPECT_EQ(engine()->getMoonSegment(), 4);
  EXPECT_TRUE(engine()->isMoonSynced());
  engine()->setMoonSegment(2);
  EXPECT_EQ(engine()->getMoonSegment(), 2);
  EXPECT_FALSE(engine()->isMoonSynced());
}

// Segment 0 spans 22.5 degrees of moon age either side of the new moon of
// 2000-02-05 13:03 UTC, about 1.8 days; counted from a 04:00 the first day
// inside is 2000-02-04, 14 days after 2000-01-21. The full moon after that
// new moon is 2000-02-19 16:27 UTC; its segment starts 2000-02-18.
TEST_F(EngineFacadeTest, DaysUntilTheDarkAndTheBrightMoon) {
  struct Case {
    std::time_t now;
    int untilDark;
    int untilBright;
  };
  // Today counts as day 0, so the segment the moon is already in gives 0. The second row starts on
  // 2000-02-04, and 14 days later is 2000-02-18, the first day of the bright segment.
  const std::vector<Case> cases = {
      {kFullMoon, 14, 0},
      {kFullMoon + 14 * 86400, 0, 14},
  };
  for (const Case& c : cases) {
    host.setCalendarNow(c.now);
    EXPECT_EQ(engine()->getMoonDaysUntilDark(), c.untilDark) << c.now;
    EXPECT_EQ(engine()->getMoonDaysUntilBright(), c.untilBright) << c.now;
  }
}

// A calendar whose dates cannot be told reads every day as the same date
// (1970-01-01, a waning crescent): the count stops at its bound.
TEST_F(EngineFacadeTest, TheDayCountIsBounded) {
  // The time lies far outside the dates a calendar can tell, yet a hundred days can still be added
  // before the value overflows.
  host.setCalendarNow(std::numeric_limits<std::time_t>::max() - 86400 * 100);
  EXPECT_EQ(engine()->getMoonDaysUntilDark(), Vesk::Engine::kMoonSearchDays);
  EXPECT_EQ(engine()->getMoonDaysUntilBright(), Vesk::Engine::kMoonSearchDays);
}

}  // namespace
