// Threads running action instances: the order of one step (process, finish,
// after-actions, "onDone", queued calls, "onDead"), clearing, kills, and the
// walks that scripts re-enter from inside their notices.
#include <string>
#include <vector>

#include "cutscene/action.h"
#include "cutscene/flow_elements.h"
#include "cutscene/thread.h"
#include "cutscene_fixture.h"

namespace {

using Lines = std::vector<std::string>;
using Vesk::CutsceneThread;

class Threads : public cutscene_test::CutsceneWorld {};

// a completes at its first step (a zero duration is over once time passes
// 0); b follows a; c is triggered by a by name, so it follows a too.
constexpr const char* kChain = R"(
  <ActionChain name="a"><Probe name="a1"/></ActionChain>
  <Action name="b"><Probe name="b1" duration="1"/></Action>
  <ActionChain name="c" trigger="a"><Probe name="c1" duration="1"/></ActionChain>
  <ActionChain name="lone"><Probe name="l1"/></ActionChain>
  <ActionChain name="long"><Probe name="g1" duration="10"/></ActionChain>
)";

TEST_F(Threads, OneStepFinishesThenStartsAfterActionsThenNotifies) {
  load(kChain);
  cutscene->createThread("t", "lone");
  take();
  frame();
  EXPECT_EQ(take(), (Lines{"process l1 @0", "finish l1 @0", "notifyAction lone onDone", "notifyThread t onDead"}));

  cutscene->createThread("u", "a");
  take();
  frame();
  // Both after-actions start in load order in that step and send in the
  // same frame; the thread is not dead.
  EXPECT_EQ(take(), (Lines{"process a1 @1", "finish a1 @1", "notifyAction a onDone", "send b1 @1", "send c1 @1"}));
  frame();
  EXPECT_EQ(take(), (Lines{"process b1 @2", "process c1 @2", "send b1 @2", "send c1 @2"}));
}

TEST_F(Threads, ThreadsStepInNameOrderAndStoppedOnesHoldStill) {
  load(kChain);
  cutscene->createThread("zeta", "b");
  CutsceneThread* alpha = cutscene->createThread("alpha", "long");
  take();
  frame();
  EXPECT_EQ(take(), (Lines{"process g1 @0", "process b1 @0", "send g1 @0", "send b1 @0"}));
  alpha->stop();
  alpha->clear();
  frame();
  // A stopped thread still sends, and its pending clear waits.
  EXPECT_EQ(take(), (Lines{"process b1 @1", "send g1 @1", "send b1 @1"}));
  alpha->play();
  frame();
  EXPECT_EQ(take(), (Lines{"notifyThread alpha onDead", "process b1 @2", "send b1 @2"}));
}

TEST_F(Threads, ClearThenAddCurrentInOneFrameRunsOnlyTheNewAction) {
  load(kChain);
  CutsceneThread* thread = cutscene->createThread("t", "long");
  thread->clear();
  thread->addCurrent(cutscene->getAction("b"));
  EXPECT_EQ(thread->getActiveElementCount(), 1u);
  take();
  frame();
  EXPECT_EQ(take(), (Lines{"process b1 @0", "send b1 @0"}));
}

TEST_F(Threads, NullActionsReportTheStackAndChangeNothing) {
  load(kChain);
  CutsceneThread* thread = cutscene->createThread("t", "long");
  take();
  thread->setCurrent(static_cast<Vesk::CutsceneAction*>(nullptr));
  thread->addCurrent(static_cast<Vesk::CutsceneAction*>(nullptr));
  thread->setCurrent(static_cast<Vesk::ActionInstance*>(nullptr));
  EXPECT_EQ(take(), (Lines{"printStack", "printStack"}));
  EXPECT_EQ(thread->getActiveElementCount(), 1u);
}

TEST_F(Threads, AnInstanceThatAThreadRunsIsNotHandedOver) {
  load(kChain);
  CutsceneThread* first = cutscene->createThread("t", "long");
  CutsceneThread* second = cutscene->createThread("u", "b");
  const std::string out = printed([&] {
    second->setCurrent(first->getCurrent());
    first->addCurrent(first->getCurrent());
  });
  EXPECT_NE(out.find("refused an action instance that a thread runs already"), std::string::npos) << out;
  EXPECT_EQ(first->getActiveElementCount(), 1u);
  EXPECT_EQ(second->getCurrent()->getName(), "b");
}

TEST_F(Threads, DebugStatsAndQueuedCalls) {
  load(kChain);
  CutsceneThread* thread = cutscene->createThread("intro", "long");
  thread->addCurrent(cutscene->getAction("b"));
  std::string stats = ">";
  thread->getDebugStats(stats);
  EXPECT_EQ(stats, ">********intro********\nActive Elements: 2\n");

  ASSERT_EQ(run("cutscenes.threads.intro.go = function(args) journal('go ' .. tostring(args and args.a)) end"), "");
  thread->queueLuaCall("go", "{a=1}");
  thread->queueLuaCall("go", "");
  take();
  cutscene->process(0.1f);
  EXPECT_EQ(take(), (Lines{"process g1 @0", "process b1 @0", "go 1", "go nil"}));
}

TEST_F(Threads, KillOfTheThreadKeepsThisFramesSendsAndEmptiesItAtTheNextStep) {
  load(R"(
    <ActionChain name="k">
      <Probe name="k1" duration="5"/>
      <Kill duration="0"><Thread/></Kill>
      <Probe name="k2" duration="5"/>
    </ActionChain>)");
  cutscene->createThread("t", "k");
  take();
  frame();
  EXPECT_EQ(take(), (Lines{"process k1 @0", "process k2 @0", "send k1 @0", "send k2 @0"}));
  frame();
  EXPECT_EQ(take(), (Lines{"notifyThread t onDead"}));
  EXPECT_TRUE(cutscene->getThread("t")->isEmpty());
}

TEST_F(Threads, KillNamingTheRunningActionDropsItMidSend) {
  load(R"(
    <ActionChain name="self">
      <Probe name="s1" duration="5"/>
      <Kill duration="0"><Action>self</Action></Kill>
      <Probe name="s2" duration="5"/>
    </ActionChain>)");
  cutscene->createThread("t", "self");
  take();
  frame();
  // The running copy is dropped by its own Kill: s2 is not sent, and the
  // copy is freed only after the walk (ASan would catch a use after free).
  EXPECT_EQ(take(), (Lines{"process s1 @0", "process s2 @0", "send s1 @0"}));
  frame();
  EXPECT_EQ(take(), (Lines{"notifyThread t onDead"}));
}

TEST_F(Threads, KillNamingAnActionOfALaterFileWorksAfterTheLaterBind) {
  load(R"(<ActionChain name="killer"><Kill delay="0.5" duration="0"><Action>later</Action></Kill></ActionChain>)");
  auto* kill = dynamic_cast<Vesk::CutsceneKill*>(cutscene->getAction("killer")->getChildren().front());
  ASSERT_NE(kill, nullptr);
  EXPECT_TRUE(kill->hasPendingNames());
  load(R"(<ActionChain name="later"><Probe name="l1" duration="10"/></ActionChain>)");
  EXPECT_FALSE(kill->hasPendingNames());

  CutsceneThread* thread = cutscene->createThread("t", "later");
  thread->addCurrent(cutscene->getAction("killer"));
  take();
  frame();
  EXPECT_EQ(take(), (Lines{"process l1 @0", "send l1 @0"}));
  ASSERT_EQ(thread->getActiveElementCount(), 1u);
  EXPECT_EQ(thread->getCurrent()->getName(), "killer");
}

TEST_F(Threads, ThreadDestroyedByItsOwnNoticeIsDeletedAfterItsStep) {
  load(kChain);
  cutscene->createThread("t", "a");
  ASSERT_EQ(run("onAction = function(name) cutscenes:destroyThread('t', true) end"), "");
  take();
  frame();
  EXPECT_EQ(take(), (Lines{"process a1 @0", "finish a1 @0", "notifyAction a onDone"}));
  EXPECT_EQ(cutscene->getThread("t"), nullptr);
  EXPECT_EQ(eval("cutscenes.threads.t"), "nil");
  frame();
  EXPECT_TRUE(take().empty());
}

TEST_F(Threads, ThreadDestroyedFromItsDeathNoticeAndAThreadStartedThere) {
  load(kChain);
  cutscene->createThread("t", "lone");
  ASSERT_EQ(run(R"(
    onThread = function(name)
      if name == 't' then
        cutscenes:destroyThread('t', true)
        cutscenes:createThread('u', 'long')
        cutscenes:createThread('early', 'b')
      end
    end)"),
            "");
  take();
  frame();
  // Both are made inside the step: u, named after t, is stepped in this
  // frame; early, named before it, is not. The sends reach both.
  EXPECT_EQ(take(), (Lines{"process l1 @0", "finish l1 @0", "notifyAction lone onDone", "notifyThread t onDead",
                           "process g1 @0", "send b1 @0", "send g1 @0"}));
  EXPECT_EQ(eval("cutscenes.threads.t, tolua.type(cutscenes.threads.u)"), "nil, Vesk::CutsceneThread");
  frame();
  EXPECT_EQ(take(), (Lines{"process b1 @1", "process g1 @1", "send b1 @1", "send g1 @1"}));
}

TEST_F(Threads, ScriptReplacingTheRunningActionsStopsTheFinishedWalk) {
  // Two actions finish in one step; the notice of the first replaces the
  // running actions, so the second starts nothing and is not announced.
  load(kChain);
  load(R"(
    <ActionChain name="p"><Probe name="p1"/></ActionChain>
    <Action name="p2"><Probe name="p2a" duration="1"/></Action>
    <ActionChain name="q"><Probe name="q1"/></ActionChain>
    <Action name="q2"><Probe name="q2a" duration="1"/></Action>)");
  CutsceneThread* thread = cutscene->createThread("t", "long");
  thread->addCurrent(cutscene->getAction("p"));
  thread->addCurrent(cutscene->getAction("q"));
  ASSERT_EQ(run("onAction = function(name) if name == 'p' then cutscenes.threads.t:setCurrent(cutscenes.b) end end"),
            "");
  take();
  frame();
  EXPECT_EQ(take(), (Lines{"process g1 @0", "process p1 @0", "finish p1 @0", "process q1 @0", "finish q1 @0",
                           "notifyAction p onDone", "send b1 @0"}));
}

TEST_F(Threads, ScriptSteppingTheManagerFromANoticeNests) {
  load(kChain);
  cutscene->createThread("t", "a");
  ASSERT_EQ(run("onAction = function(name) if name == 'a' then cutscenes:process(0.5) end end"), "");
  take();
  frame();
  EXPECT_EQ(take(), (Lines{"process a1 @0", "finish a1 @0", "notifyAction a onDone", "process b1 @0",
                           "process c1 @0", "send b1 @0", "send c1 @0"}));
}

TEST_F(Threads, ZeroDurationDoActionCycleEndsWithAnErrorLine) {
  load(R"(<ActionChain name="loop"><DoAction actionName="loop"/></ActionChain>)");
  cutscene->createThread("t", "loop");
  const std::string out = printed([&] { frame(); });
  EXPECT_NE(out.find("Error: CutsceneThread t: more than 1000 actions started in one step or send"),
            std::string::npos);
  const Lines lines = take();
  EXPECT_EQ(lines.size(), 1002u);  // 1001 finished copies announce themselves, then the thread is dead
  EXPECT_EQ(lines.back(), "notifyThread t onDead");
}

TEST_F(Threads, ActionStartingItselfTwiceFromItsSendsStaysBounded) {
  // Each copy's sends start two more, and the sends reach copies started
  // meanwhile: the cap ends the round, and no copy starts anything again.
  load(R"(
    <ActionChain name="twin">
      <DoAction actionName="twin" duration="1"/><DoAction actionName="twin" duration="1"/>
    </ActionChain>)");
  CutsceneThread* thread = cutscene->createThread("t", "twin");
  const std::string out = printed([&] { frame(); });
  EXPECT_NE(out.find("Error: CutsceneThread t: more than 1000 actions started in one step or send"),
            std::string::npos);
  EXPECT_EQ(thread->getActiveElementCount(), 1001u);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(thread->getActiveElementCount(), 1001u);
  // The first copy is over after five frames, the others one frame later.
  frame();
  EXPECT_EQ(thread->getActiveElementCount(), 1000u);
  frame();
  EXPECT_TRUE(thread->isEmpty());
}

TEST_F(Threads, DoActionStartsItsActionOnceOnTheSameThread) {
  load(R"(
    <ActionChain name="starter"><DoAction actionName="long" duration="2"/></ActionChain>
    <ActionChain name="nameless"><DoAction duration="2"/></ActionChain>)");
  load(kChain);
  CutsceneThread* thread = cutscene->createThread("t", "starter");
  take();
  frame();
  frame();
  // Started by the first frame's sends, sent in that frame.
  EXPECT_EQ(take(), (Lines{"send g1 @0", "process g1 @1", "send g1 @1"}));
  thread->setCurrent(cutscene->getAction("nameless"));
  frame();
  EXPECT_EQ(take(), (Lines{"printStack"}));
}

}  // namespace
