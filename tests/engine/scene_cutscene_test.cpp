// The cutscene manager of a scene: made on each load's fresh Lua state, fed
// the cutscene files of the common folder and then the scene's, published
// before each folder's scripts run, bound after all folders, stepped every
// frame, and replaced by the next load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cutscene/cutscene.h"
#include "scene_fixture.h"

namespace {

// Counts matches that don't overlap, as the search resumes behind each one. The part must not be
// empty: the position would then stand still and the loop would not end.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

std::vector<std::string> traces(const std::vector<std::string>& calls) {
  std::vector<std::string> kept;
  for (const std::string& call : calls) {
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test.
    if (call.rfind("trace ", 0) == 0) kept.push_back(call);
  }
  return kept;
}

// Adds a common and a cave folder whose cutscene files depend on each other, so that the traces
// show when each folder's actions become visible and when they are bound.
class SceneCutsceneTest : public SceneTest {
 protected:
  SceneCutsceneTest() {
    // The functions look up trace when they are called, not when this file runs.
    bundle("scenes/common/1_notices.lua",
           "function notifyAction(action, what) trace('notifyAction ' .. action .. ' ' .. what) end\n"
           "function notifyThread(thread, what) trace('notifyThread ' .. thread .. ' ' .. what) end\n");
    bundle("scenes/common/a_intro.xml",
           "<ActionChain name=\"intro\"><Event eventName=\"onIntro\" line=\"3\"/></ActionChain>\n");
    bundle("scenes/common/b_common.lua",
           "trace('common script intro=' .. tostring(cutscenes.intro ~= nil) .. "
           "' walk=' .. tostring(cutscenes.walk ~= nil))");
    // Triggered by an action of the common folder: bound only once both
    // folders are in.
    bundle("scenes/cave/c_walk.xml",
           "<Action name=\"walk\" trigger=\"intro\"><Event eventName=\"onWalk\"/></Action>\n");
    // The script's body reports what is published while the folder loads; start() then makes the
    // thread on "intro", whose handlers receive the events of both actions.
    bundle("scenes/cave/start.lua",
           "trace('cave script walk=' .. tostring(cutscenes.walk ~= nil))\n"
           "function start()\n"
           "  local thread = cutscenes:createThread('t', 'intro')\n"
           "  thread.onIntro = function(args) trace('onIntro line=' .. args.line) end\n"
           "  thread.onWalk = function() trace('onWalk') end\n"
           "  trace('start thread=' .. tostring(cutscenes.threads.t ~= nil))\n"
           "end\n");
  }

  void frames(int count) {
    printed([&] {
      for (int frame = 0; frame < count; ++frame) engine().update();
    });
  }
};

TEST_F(SceneCutsceneTest, EachFolderIsPublishedBeforeItsScriptsAndAThreadRunsTheBoundActions) {
  start();
  const std::string logged = load("cave");
  frames(3);
  // The common script sees "intro" but not yet "walk", and the cave script sees "walk". In the
  // frames that follow, each action's done notice comes before its event reaches the thread,
  // "intro" triggers "walk", and the thread dies after the last one.
  EXPECT_EQ(traces(log.calls), (std::vector<std::string>{
                                   "trace common script intro=true walk=false",
                                   "trace cave script walk=true",
                                   "trace start thread=true",
                                   "trace notifyAction intro onDone",
                                   "trace onIntro line=3",
                                   "trace notifyAction walk onDone",
                                   "trace onWalk",
                                   "trace notifyThread t onDead",
                               }))
      << logged;
  ASSERT_NE(state->getCutscene(), nullptr);
  EXPECT_EQ(state->getCutscene()->getActions().size(), 2U);
}

TEST_F(SceneCutsceneTest, ABrokenCutsceneFileIsLoggedAnEmptyOneSkippedAndTheLoadGoesOn) {
  // The Wait element is not closed, so the file doesn't parse and its action "half" must not
  // appear.
  bundle("scenes/cave/a_broken.xml", "<Action name=\"half\"><Wait></Action>\n");
  bundle("scenes/cave/b_empty.xml", "");
  start();
  const std::string logged = load("cave");
  // One message for two odd files: the broken one is reported, the empty one passes silently.
  EXPECT_EQ(occurrences(logged, "failed to load cutscene\n"), 1U) << logged;
  ASSERT_NE(state->getCutscene(), nullptr);
  EXPECT_EQ(state->getCutscene()->getAction("half"), nullptr);
  EXPECT_NE(state->getCutscene()->getAction("walk"), nullptr);
  // The scripts and start() still ran after the bad file, and the loading frame itself has not yet
  // carried out an action.
  EXPECT_EQ(traces(log.calls).back(), "trace start thread=true") << logged;
}

TEST_F(SceneCutsceneTest, TheNextLoadReplacesTheManagerWithItsThreads) {
  bundle("scenes/forest/start.lua",
         "function start() trace('forest intro=' .. tostring(cutscenes.intro ~= nil) .. "
         "' walk=' .. tostring(cutscenes.walk ~= nil) .. ' t=' .. tostring(cutscenes.threads.t ~= nil)) end\n");
  start();
  load("cave");
  // This pointer is good until the next load, which replaces the manager; it is not used after
  // that.
  const Vesk::Cutscene* cave = state->getCutscene();
  ASSERT_NE(cave, nullptr);
  ASSERT_NE(cave->getThread("t"), nullptr);
  log.calls.clear();
  load("forest");
  frames(2);
  // Two frames later the forest's own trace is still the last one, so the cave's thread is no
  // longer stepped.
  EXPECT_EQ(traces(log.calls).back(), "trace forest intro=true walk=false t=false");
  ASSERT_NE(state->getCutscene(), nullptr);
  EXPECT_EQ(state->getCutscene()->getThread("t"), nullptr);
  // The common folder's "intro" is read again for the new manager, while the cave's "walk" is
  // gone.
  EXPECT_EQ(state->getCutscene()->getActions().size(), 1U);
}

}  // namespace
