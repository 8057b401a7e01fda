// Game states: their ids and names, and the engine's stack of them.
#include "world/game_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace {

// Records enter, isBlocking and update with its name and the step.
class RecordingState final : public Vesk::GameState {
 public:
  // Keeps a reference to the log, which therefore has to outlive the state.
  RecordingState(CallLog& calls, std::string label, bool blocks = false)
      : log(calls), tag(std::move(label)), blocking(blocks) {}

  void enter() override {
    // The count at the moment of entering tells whether the state is already on the stack. This
    // needs a running engine.
    log.add(tag + ".enter with " + std::to_string(Vesk::Engine::getSingleton()->getStateCount()));
  }
  void exit() override { log.add(tag + ".exit"); }
  void update(float dt) override {
    char text[64];
    std::snprintf(text, sizeof text, "%s.update %g", tag.c_str(), static_cast<double>(dt));
    log.add(text);
  }
  bool isBlocking() override {
    // The question is logged too, so a test sees whether it came before or after the update.
    log.add(tag + ".isBlocking");
    return blocking;
  }

 private:
  CallLog& log;
  std::string tag;
  bool blocking;
};

TEST(GameState, IdsCountUpAndNameTheStateInHex) {
  CallLog log;
  RecordingState first(log, "a");
  RecordingState second(log, "b");
  // Compared with the first id and not with a fixed number, since states made earlier in the same
  // run may have used up ids.
  EXPECT_EQ(second.getId(), first.getId() + 1);
  // Twenty more take the ids past 9, where hex and decimal text differ: 21 would read 15.
  std::vector<std::unique_ptr<RecordingState>> more;
  while (more.size() < 20) more.push_back(std::make_unique<RecordingState>(log, "x"));
  char expected[32];
  std::snprintf(expected, sizeof expected, "GameState: %x", static_cast<unsigned>(more.back()->getId()));
  EXPECT_STREQ(more.back()->getName(), expected);
  EXPECT_EQ(more.back()->getId(), first.getId() + 21);
}

using StateStackTest = EngineTest;

TEST_F(StateStackTest, PushEntersTheStateBeforeStoringIt) {
  start();
  RecordingState state(log, "a");
  engine()->pushState(&state);
  // "with 0" means that enter() ran while the stack still counted no state.
  EXPECT_EQ(log.calls, std::vector<std::string>{"a.enter with 0"});
  EXPECT_EQ(engine()->getStateCount(), 1);
}

TEST_F(StateStackTest, ANinthStateIsRefusedWithAnError) {
  start();
  std::vector<std::unique_ptr<RecordingState>> states;
  for (int i = 0; i < 9; ++i) states.push_back(std::make_unique<RecordingState>(log, "s" + std::to_string(i)));
  for (int i = 0; i < 8; ++i) engine()->pushState(states[static_cast<std::size_t>(i)].get());
  // Drops the eight enter lines, so any line left at the end comes from a refused push.
  log.calls.clear();
  testing::internal::CaptureStdout();
  engine()->pushState(states[8].get());
  // The stack is full here too, yet a null state is reported as missing and not as one too many.
  engine()->pushState(nullptr);
  const std::string logged = testing::internal::GetCapturedStdout();
  EXPECT_EQ(engine()->getStateCount(), 8);
  EXPECT_TRUE(log.calls.empty()) << "the refused state was entered";
  EXPECT_NE(logged.find("Error: Engine::pushState: the stack already holds 8 states; \"" +
                        std::string(states[8]->getName()) + "\" refused\n"),
            std::string::npos)
      << logged;
  EXPECT_NE(logged.find("Error: Engine::pushState: no state given\n"), std::string::npos) << logged;
}

TEST_F(StateStackTest, StatesUpdateTopDownAndABlockingStateStopsTheWalk) {
  struct Case {
    bool lowerBlocks;
    bool upperBlocks;
    std::vector<std::string> expected;
  };
  // A state is asked first and then updated even if it blocks; blocking only keeps the states
  // below it from their turn. In the last row the lower state blocks, but nothing lies under it.
  const Case cases[] = {
      {false, false, {"upper.isBlocking", "upper.update 0", "lower.isBlocking", "lower.update 0"}},
      {false, true, {"upper.isBlocking", "upper.update 0"}},
      {true, false, {"upper.isBlocking", "upper.update 0", "lower.isBlocking", "lower.update 0"}},
  };
  for (const Case& c : cases) {
    start();
    RecordingState lower(log, "lower", c.lowerBlocks);
    RecordingState upper(log, "upper", c.upperBlocks);
    engine()->pushState(&lower);
    engine()->pushState(&upper);
    log.calls.clear();
    testing::internal::CaptureStdout();
    engine()->update();
    testing::internal::GetCapturedStdout();
    std::vector<std::string> states;
    // Keeps the lines of the two states and leaves out whatever else wrote to the log during the
    // update.
    for (const std::string& call : log.calls) {
      if (call.rfind("upper", 0) == 0 || call.rfind("lower", 0) == 0) states.push_back(call);
    }
    EXPECT_EQ(states, c.expected) << c.lowerBlocks << c.upperBlocks;
    // The engine was given plain pointers to lower and upper, so it is stopped while both still
    // exist. The next row then starts with an empty stack.
    stopEverything();
  }
}

}  // namespace
