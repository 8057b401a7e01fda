// The application shell over the real engine, headless on the demo bundle:
// the launch, the frame source and its interval, the frame callback's
// run-loop passes, the layout pass, the active state, and a launch that
// fails.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/audio_driver.h"
#include "drivers/input_driver.h"
#include "drivers/platform_driver.h"
#include "engine/app_shell.h"
#include "engine/engine.h"
#include "engine/script_state.h"
#include "platform/audiokit/studio/call_recording.h"
#include "platform/gl/egl/egl_headless.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"
#include "platform/host/main_queue.h"

namespace {

class Shell : public testing::Test {
 protected:
  Shell() {
    host.setBundleFolder(DEMO_BUNDLE);
    host.setDocumentsFolder(documents.path());
  }

  // Launches on the demo bundle; the launch's result.
  int32_t launch(Vesk::AppShell& shell) {
    testing::internal::CaptureStdout();
    const int32_t code = shell.launch([] { return std::make_unique<ScriptState>(); });
    testing::internal::GetCapturedStdout();
    return code;
  }
  // How many of count refreshes ticked.
  static int ticked(Vesk::AppShell& shell, int count) {
    testing::internal::CaptureStdout();
    int ticks = 0;
    for (int i = 0; i < count; ++i) ticks += shell.refresh() ? 1 : 0;
    testing::internal::GetCapturedStdout();
    return ticks;
  }

  // Launches with the host's clock standing at 10 s; afterwards
  // atMilliseconds(ms) sets the clock so that the platform driver reads ms.
  // The clock read at the launch's own time moves its start back to read 1;
  // half a millisecond keeps each reading off a truncation edge.
  void launchOnAStillClock(Vesk::AppShell& shell) {
    host.setNow(10.0);
    ASSERT_EQ(launch(shell), 0);
    clockBase = Vesk::DriverPlatform::getSingleton()->getMilliseconds();
  }
  void atMilliseconds(uint32_t ms) {
    host.setNow(10.0 + (ms - clockBase + 0.5) / 1000.0);
    ASSERT_EQ(Vesk::DriverPlatform::getSingleton()->getMilliseconds(), ms);
  }

  Vesk::Platform::TemporaryFolder documents;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installedHost{host};
  Vesk::Platform::EglHeadlessView view{320, 480};
  uint32_t clockBase = 0;
};

// A bundle whose configuration or first scene is missing says so instead of
// showing a blank screen in silence.
TEST_F(Shell, AMissingConfigurationOrFirstSceneIsNamed) {
  const struct {
    const char* config;  // null: no file
    const char* sceneFolder;
    const char* expected;
  } cases[] = {
      {nullptr, "scenes/titlescreen", "Warning: The bundle has no readable \"config.txt\""},
      {"", "scenes/titlescreen", "Warning: \"config.txt\" names no first scene (key \"scene\")"},
      {"wid", "scenes/titlescreen", "Warning: \"config.txt\" names no first scene (key \"scene\")"},
      {"scene cave\n", "scenes/meadow",
       "Error: The first scene \"cave\" has no folder \"scenes/cave\" in the bundle\n"},
  };
  for (const auto& c : cases) {
    Vesk::Platform::TemporaryFolder bundle;
    if (c.config != nullptr) bundle.write("config.txt", c.config);
    bundle.makeFolder(c.sceneFolder);
    host.setBundleFolder(bundle.path());
    const Vesk::Platform::ScopedGlView installedView(view);
    std::string logged;
    {
      Vesk::AppShell shell;
      testing::internal::CaptureStdout();
      shell.launch([] { return std::make_unique<ScriptState>(); });
      logged = testing::internal::GetCapturedStdout();
    }
    EXPECT_NE(logged.find(c.expected), std::string::npos) << c.expected << "\n" << logged;
  }
}

TEST_F(Shell, NothingTicksBeforeTheLaunch) {
  Vesk::AppShell shell;
  shell.startAnimation();
  EXPECT_FALSE(shell.refresh());
}

TEST_F(Shell, TheLaunchRequestsTheConfiguredSceneAndEveryRefreshTicks) {
  const Vesk::Platform::ScopedGlView installedView(view);
  Vesk::AppShell shell;
  ASSERT_EQ(launch(shell), 0);
  EXPECT_EQ(shell.getFirstScene(), "titlescreen");
  EXPECT_EQ(Vesk::Engine::getSingleton()->getSceneName(), "titlescreen");
  EXPECT_EQ(Vesk::Engine::getSingleton()->getStateCount(), 1);
  EXPECT_TRUE(shell.isAnimating());
  EXPECT_EQ(ticked(shell, 3), 3);
  EXPECT_EQ(shell.getTickCount(), 3u);
  EXPECT_EQ(Vesk::DriverInput::getSingleton()->getViewFit().width, 320.0f);
}

TEST_F(Shell, TheFrameIntervalSetsRefreshesPerTickAndIgnoresValuesBelowOne) {
  const Vesk::Platform::ScopedGlView installedView(view);
  Vesk::AppShell shell;
  ASSERT_EQ(launch(shell), 0);
  shell.setAnimationFrameInterval(2);
  EXPECT_EQ(ticked(shell, 6), 3);
  shell.setAnimationFrameInterval(0);
  shell.setAnimationFrameInterval(-3);
  EXPECT_EQ(shell.getAnimationFrameInterval(), 2);
  shell.startAnimation();  // running already: one source
  EXPECT_EQ(ticked(shell, 4), 2);
}

// A device that does not multitask has the frame callback give the run loop
// a pass instead of a tick once more than 150 ms have gone since the last
// pass; the first such callback ticks and stamps instead.
TEST_F(Shell, WithoutMultitaskingTheFrameCallbackPumpsTheRunLoopEvery151Ms) {
  host.setMultitaskingSupported(false);
  const Vesk::Platform::ScopedGlView installedView(view);
  Vesk::AppShell shell;
  ASSERT_NO_FATAL_FAILURE(launchOnAStillClock(shell));
  struct Step {
    uint32_t ms;
    bool ticks;
  };
  const Step steps[] = {{120, true},  {200, true},  {300, true},  {351, false}, {1000, false}, {1100, true},
                        {1150, true}, {1151, false}, {1200, true}, {1250, true}, {1302, false}, {1400, true}};
  for (const Step& step : steps) {
    ASSERT_NO_FATAL_FAILURE(atMilliseconds(step.ms));
    int drained = 0;
    Vesk::Platform::mainQueue().post([&drained] { ++drained; });
    const uint64_t ticksBefore = shell.getTickCount();
    testing::internal::CaptureStdout();
    EXPECT_EQ(shell.drawView(), step.ticks) << step.ms;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(shell.getTickCount() - ticksBefore, step.ticks ? 1u : 0u) << step.ms;
    EXPECT_EQ(drained, 1) << step.ms;  // a pass or a tick, the queue is served
  }
}

// The sequence from a first stamp at 1000 ms; a multitasking device (every
// host here) ticks at each of them.
TEST_F(Shell, TheRunLoopSequenceFromAFreshStampAndNoPumpingWhenTheDeviceMultitasks) {
  for (const bool multitasking : {false, true}) {
    host.setMultitaskingSupported(multitasking);
    const Vesk::Platform::ScopedGlView installedView(view);
    Vesk::AppShell shell;
    ASSERT_NO_FATAL_FAILURE(launchOnAStillClock(shell));
    std::vector<bool> ticks;
    for (const uint32_t ms : {1000u, 1100u, 1200u, 1250u, 1400u}) {
      ASSERT_NO_FATAL_FAILURE(atMilliseconds(ms));
      ticks.push_back(ticked(shell, 1) == 1);
    }
    const std::vector<bool> expected =
        multitasking ? std::vector<bool>{true, true, true, true, true} : std::vector<bool>{true, true, false, true, false};
    EXPECT_EQ(ticks, expected) << multitasking;
  }
}

// An exposed view draws one frame, even while the frame source is stopped;
// before the launch nothing.
TEST_F(Shell, ALayoutPassDrawsOneFrame) {
  const Vesk::Platform::ScopedGlView installedView(view);
  Vesk::AppShell shell;
  shell.viewExposed();
  EXPECT_EQ(shell.getTickCount(), 0u);
  ASSERT_EQ(launch(shell), 0);
  shell.stopAnimation();
  testing::internal::CaptureStdout();
  shell.viewExposed();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(shell.getTickCount(), 1u);
}

TEST_F(Shell, ResigningStopsFramesAndSilencesAndBecomingActiveUndoesIt) {
  const Vesk::Platform::ScopedGlView installedView(view);
  Vesk::AppShell shell;
  ASSERT_EQ(launch(shell), 0);
  Vesk::DriverAudio* audio = Vesk::DriverAudio::getSingleton();
  ASSERT_NE(audio, nullptr);
  shell.resignActive();
  EXPECT_FALSE(shell.isAnimating());
  EXPECT_EQ(audio->getVolume(), 0.0f);
  EXPECT_EQ(ticked(shell, 3), 0);
  shell.stopAnimation();  // stopped already: nothing
  shell.becomeActive();
  EXPECT_TRUE(shell.isAnimating());
  EXPECT_EQ(audio->getVolume(), 1.0f);
  EXPECT_EQ(ticked(shell, 2), 2);
}

// Back from the background the moon segment is taken from the clock again:
// 2000-01-21 04:00 is a full moon (segment 4).
TEST_F(Shell, BecomingActiveSyncsTheMoonToTheClock) {
  const Vesk::Platform::ScopedGlView installedView(view);
  Vesk::AppShell shell;
  ASSERT_EQ(launch(shell), 0);
  Vesk::Engine* engine = Vesk::Engine::getSingleton();
  shell.resignActive();
  engine->setMoonSegment(1);
  host.setCalendarNow(948427200);  // 2000-01-21 04:00 UTC
  ASSERT_EQ(host.localDate(948427200).hour, 4);
  shell.becomeActive();
  EXPECT_TRUE(engine->isMoonSynced());
  EXPECT_EQ(engine->getMoonSegment(), 4);
}

// An audio interruption reaches the kit's mixer: its beginning suspends it,
// its end resumes it; a memory warning is one line on standard output.
TEST_F(Shell, InterruptionsSuspendAndResumeTheMixerAndAMemoryWarningIsALine) {
  const Vesk::Platform::ScopedGlView installedView(view);
  Vesk::AppShell shell;
  ASSERT_EQ(launch(shell), 0);
  FMOD::Studio::CallRecording kitCalls;
  shell.audioInterruption(true);
  shell.audioInterruption(false);
  EXPECT_EQ(kitCalls.texts("System::mixer"),
            (std::vector<std::string>{"System::mixerSuspend()", "System::mixerResume()"}));
  testing::internal::CaptureStdout();
  shell.memoryWarning();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "------------MEMORY WARNING!--------------\n");
}

TEST_F(Shell, AFailedStartReturnsTheEnginesCodeAndNothingTicks) {
  // No GL view is installed: the graphics driver cannot start.
  Vesk::AppShell shell;
  EXPECT_EQ(launch(shell), 12);
  EXPECT_FALSE(shell.isLaunched());
  EXPECT_EQ(ticked(shell, 2), 0);
}

}  // namespace
