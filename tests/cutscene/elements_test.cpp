// The element kinds against fake look and sprite components: moves, spline
// moves, events, animations, texts and the tweens.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/hermite.h"
#include "cutscene/action.h"
#include "cutscene/animation_element.h"
#include "cutscene/entity_adapter.h"
#include "cutscene/flow_elements.h"
#include "cutscene/movement.h"
#include "cutscene/thread.h"
#include "cutscene_fixture.h"
#include "cutscene/tween_elements.h"
#include "services/locale_strings.h"
#include "services/spreadsheet.h"
#include "world/entity_manager.h"
#include "core/atof_cases.h"

namespace {

using Lines = std::vector<std::string>;
using Vesk::Vector3;
using cutscene_test::FakeLook;

class Elements : public cutscene_test::CutsceneWorld {
 protected:
  // The journal lines that begin with the prefix, from frames of dt until
  // the thread "t" has run dry (at most frames frames).
  Lines runFiltered(const std::string& prefix, float dt, int frames) {
    Lines kept;
    for (int i = 0; i < frames; ++i) {
      frame(dt);
      for (const std::string& line : take()) {
        if (line.rfind(prefix, 0) == 0) kept.push_back(line);
      }
      if (cutscene->getThread("t")->isEmpty()) break;
    }
    return kept;
  }
  // Starts "fly" on "t" and records the subject's position after each
  // quarter-second frame until the thread has run dry (at most 12 frames).
  std::vector<Vector3> flight(const FakeLook& look) {
    cutscene->createThread("t", "fly");
    std::vector<Vector3> positions;
    for (int i = 0; i < 12 && !cutscene->getThread("t")->isEmpty(); ++i) {
      frame(0.25f);
      positions.push_back(look.getEntity()->getPosition());
    }
    return positions;
  }
};

TEST_F(Elements, MoveCarriesThePositionOverItsSpan) {
  FakeLook* look = nullptr;
  makeEntity("hero", &look);
  look->recordPositions = true;
  load(R"(<ActionChain name="m" subject="hero"><Move duration="2" delay="1"><Vector x="10" y="0"/></Move></ActionChain>)");
  cutscene->createThread("t", "m");
  // Time after each step: 0.5 (waiting), 1, 1.5, ... 3, then 3.5 is past
  // the end and the action completes with the destination.
  EXPECT_EQ(runFiltered("hero position", 0.5f, 10),
            (Lines{"hero position 0,0,0", "hero position 2.5,0,0", "hero position 5,0,0", "hero position 7.5,0,0",
                   "hero position 10,0,0", "hero position 10,0,0"}));
}

// In the second window the first move, past its end, writes its destination
// first and the second, which started from there, wins (child order).
TEST_F(Elements, TwoMovesInWindowsOneAfterTheOtherOnOneSubject) {
  FakeLook* look = nullptr;
  makeEntity("hero", &look);
  look->recordPositions = true;
  load(R"(
    <ActionChain name="m" subject="hero">
      <Move duration="1"><Vector x="10"/></Move>
      <Move duration="1" delay="1"><Vector x="10" y="20"/></Move>
    </ActionChain>)");
  cutscene->createThread("t", "m");
  EXPECT_EQ(runFiltered("hero position", 0.5f, 10),
            (Lines{"hero position 5,0,0", "hero position 10,0,0", "hero position 10,0,0", "hero position 10,0,0",
                   "hero position 10,10,0", "hero position 10,0,0", "hero position 10,20,0", "hero position 10,0,0",
                   "hero position 10,20,0"}));
  EXPECT_EQ(look->getEntity()->getPosition(), Vector3(10, 20, 0));
}

TEST_F(Elements, MoveWithASpeedStartsAtOnceAndTakesDistanceOverSpeed) {
  FakeLook* look = nullptr;
  makeEntity("hero", &look);
  look->recordPositions = true;
  load(R"(<ActionChain name="m" subject="hero"><Move name="go" duration="2" delay="1"><Vector x="10"/></Move></ActionChain>)");
  auto* move = dynamic_cast<Vesk::CutsceneMovement*>(cutscene->getElement("go"));
  ASSERT_NE(move, nullptr);
  move->setSpeed(5);
  Vesk::CutsceneThread* thread = cutscene->createThread("t", "m");
  frame(0.5f);
  Vesk::ElementInstance* running = thread->getCurrent()->getInstance("go");
  EXPECT_FLOAT_EQ(running->getSpeed(), 5.0f);  // 7.5 to go in 1.5 s
  const std::string out = printed([&] { running->setSpeed(std::numeric_limits<float>::infinity()); });
  EXPECT_NE(out.find("speed inf refused"), std::string::npos);
  EXPECT_EQ(take(), (Lines{"hero position 2.5,0,0"}));
  EXPECT_EQ(runFiltered("hero position", 0.5f, 10),
            (Lines{"hero position 5,0,0", "hero position 7.5,0,0", "hero position 10,0,0", "hero position 10,0,0"}));

  move->setDuration(4);  // the duration is in charge again
  EXPECT_EQ(move->getSpeed(), 0.0f);
}

// Speed 0 makes the way left take for ever: the move holds, its action open,
// until a speed moves it on; a move with no way left completes at once.
TEST_F(Elements, SpeedZeroHoldsAMoveUntilAnotherSpeed) {
  struct Case {
    const char* subject;
    float startX;
    Lines held;  // what eight half-second frames after setSpeed(0) write
  };
  const Case cases[] = {
      {"walker", 0.0f, Lines(8, "walker position 2.5,0,0")},
      {"arrived", 10.0f, {"arrived position 10,0,0"}},
  };
  for (const Case& c : cases) {
    const std::string subject = c.subject;
    FakeLook* look = nullptr;
    makeEntity(c.subject, &look)->setPosition(Vector3(c.startX, 0, 0), false);
    look->recordPositions = true;
    load("<ActionChain name=\"" + subject + "\" subject=\"" + subject + "\"><Move name=\"go-" + subject +
         "\" duration=\"2\"><Vector x=\"10\"/></Move></ActionChain>");
    Vesk::CutsceneThread* thread = cutscene->createThread(subject, subject);
    const auto run = [&](int frames) {
      Lines kept;
      for (int i = 0; i < frames && !thread->isEmpty(); ++i) {
        frame(0.5f);
        for (const std::string& line : take()) {
          if (line.rfind(subject + " position", 0) == 0) kept.push_back(line);
        }
      }
      return kept;
    };
    run(1);
    Vesk::ElementInstance* running = thread->getCurrent()->getInstance("go-" + subject);
    EXPECT_EQ(printed([&] { running->setSpeed(0); }), "") << subject;
    EXPECT_EQ(running->getSpeed(), 0.0f) << subject;
    EXPECT_EQ(run(8), c.held) << subject;
    if (!thread->isEmpty()) {
      running->setSpeed(5);  // 7.5 to go: 1.5 s
      EXPECT_EQ(run(10), (Lines{"walker position 5,0,0", "walker position 7.5,0,0", "walker position 10,0,0",
                                "walker position 10,0,0"}));
    }
    EXPECT_TRUE(thread->isEmpty()) << subject;
  }
}

TEST_F(Elements, MoveKindsAndTheirStartValues) {
  FakeLook* look = nullptr;
  makeEntity("cam", &look);
  look->followOffset = Vector3(2, 2, 0);
  look->zoom = Vector3(5, 5, 5);
  load(R"(
    <ActionChain name="m" subject="cam">
      <Move type="offset" duration="1"><Vector x="4" y="6"/></Move>
      <Move type="zoom"><Vector x="3" y="3" z="3"/></Move>
      <Move type="Zoom"><Vector x="8"/></Move>
    </ActionChain>)");
  cutscene->createThread("t", "m");
  frame(0.5f);
  EXPECT_EQ(take(), (Lines{"cam offset 3,4,0", "cam zoom 4,4,4"}));
  EXPECT_EQ(cutscene->getThread("t")->getCurrent()->getSubject()->getPosition(), Vector3(4, 0, 0));
}

TEST_F(Elements, UnansweredQuestionsGiveTheirDefaults) {
  Vesk::Entity* bare = Vesk::EntityManager::getSingleton()->createEntity("bare");
  const Vesk::CutsceneEntityAdapter& adapter = *cutscene->getAdapter();
  for (Vesk::Entity* entity : {bare, static_cast<Vesk::Entity*>(nullptr)}) {
    EXPECT_EQ(adapter.getFollowOffset(entity), Vector3(0, 0, 0));
    EXPECT_EQ(adapter.getZoom(entity), Vector3(1, 1, 1));
    EXPECT_EQ(adapter.getColour(entity), Vesk::Colour(255, 255, 255, 255));
    EXPECT_EQ(adapter.getAlpha(entity), 0.0f);
    EXPECT_EQ(adapter.getRotation(entity), 0.0f);
    Vector3 scale(7, 7, 7);
    adapter.getScale(entity, scale);
    EXPECT_EQ(scale, Vector3(7, 7, 7));
    EXPECT_FALSE(adapter.setAnimation(entity, "s", "a", false));
    EXPECT_FALSE(adapter.setAnimationSpeed(entity, 1));
  }
  EXPECT_EQ(adapter.getPosition(nullptr), Vector3(0, 0, 0));
  adapter.setPosition(nullptr, Vector3(1, 1, 1));
}

TEST_F(Elements, MoveSplineRunsThroughTheMiddlePointsAndEndsOnTheLast) {
  FakeLook* look = nullptr;
  makeEntity("bird", &look);
  look->recordPositions = true;
  const Vector3 a(0, 0, 1), b(10, 0, 1), c(20, 10, 1), d(30, 10, 1);
  load(R"(
    <ActionChain name="fly" subject="bird">
      <MoveSpline speed="1">
        <Point><Vector x="0" y="0" z="1"/></Point><Point><Vector x="10" y="0" z="1"/></Point>
        <Point><Vector x="20" y="10" z="1"/></Point><Point><Vector x="30" y="10" z="1"/></Point>
      </MoveSpline>
    </ActionChain>)");
  const std::vector<Vector3> positions = flight(*look);
  // Segment B to C for the first second, C to D for the next, then the end
  // is reached at the ninth step and the tenth finishes on D. The expected
  // points come from the engine's Hermite curve, which agrees with the
  // element's 64-bit one in this range; z is the segment's first point's.
  ASSERT_EQ(positions.size(), 10u);
  auto expected = [](const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t) {
    Vector3 v = Vesk::HermiteInterpolate(p0, p1, p2, p3, t);
    v.z = p0.z;
    return v;
  };
  EXPECT_EQ(positions[0], expected(a, b, c, d, 0.25f));
  EXPECT_EQ(positions[3], expected(a, b, c, d, 1.0f));
  EXPECT_EQ(positions[4], expected(b, c, d, d, 0.25f));
  EXPECT_EQ(positions[8], expected(c, d, d, d, 0.25f));
  EXPECT_EQ(positions[9], d);
  EXPECT_LT(positions[3].getDistanceBetween(c), 0.2f);
}

TEST_F(Elements, MoveSplineFarFromTheOriginDoesNotWrap) {
  // The same path 1500 units away: with whole-unit offsets the fixed-point
  // curve moves by exactly the offset (each term's shift stays exact).
  FakeLook* look = nullptr;
  makeEntity("bird", &look);
  load(R"(
    <ActionChain name="near" subject="bird"><MoveSpline speed="1">
      <Point><Vector x="0" y="0"/></Point><Point><Vector x="10" y="0"/></Point>
      <Point><Vector x="20" y="10"/></Point><Point><Vector x="30" y="10"/></Point>
    </MoveSpline></ActionChain>
    <ActionChain name="far" subject="bird"><MoveSpline speed="1">
      <Point><Vector x="1500" y="1500"/></Point><Point><Vector x="1510" y="1500"/></Point>
      <Point><Vector x="1520" y="1510"/></Point><Point><Vector x="1530" y="1510"/></Point>
    </MoveSpline></ActionChain>)");
  for (const float dt : {0.3f, 0.55f, 0.8f, 1.3f}) {
    Vesk::CutsceneThread* thread = cutscene->createThread("t", "near");
    thread->process(dt);
    thread->sendActions();
    const Vector3 nearPosition = look->getEntity()->getPosition();
    thread->setCurrent(cutscene->getAction("far"));
    thread->process(dt);
    thread->sendActions();
    EXPECT_EQ(look->getEntity()->getPosition(), nearPosition + Vector3(1500, 1500, 0)) << dt;
    cutscene->destroyThread("t", true);
  }
}

TEST_F(Elements, MoveSplineAtExtremeSpeedsStaysOnItsEndSegments) {
  FakeLook* look = nullptr;
  makeEntity("bird", &look);
  load(R"(
    <ActionChain name="fly" subject="bird"><MoveSpline>
      <Point><Vector x="0" y="0"/></Point><Point><Vector x="10" y="0"/></Point>
      <Point><Vector x="20" y="10"/></Point><Point><Vector x="30" y="10"/></Point>
    </MoveSpline></ActionChain>)");
  const Vector3 a(0, 0, 0), b(10, 0, 0), c(20, 10, 0), d(30, 10, 0);
  const Vector3 atEnd = Vesk::HermiteInterpolate(c, d, d, d, 1.0f);
  const Vector3 atStart = Vesk::HermiteInterpolate(a, b, c, d, 0.0f);
  // Far past the end of the path, the curve is read at the end of its last
  // segment; before its start (or at NaN), at the start of the first.
  struct Case { float speed; Vector3 expected; };
  const Case cases[] = {
      {1e7f, atEnd}, {3e9f, atEnd}, {1e30f, atEnd}, {INFINITY, atEnd},
      {-1e7f, atStart}, {-1e30f, atStart}, {NAN, atStart},
  };
  auto* spline = dynamic_cast<Vesk::CutsceneMovementSpline*>(cutscene->getAction("fly")->getChildren().front());
  for (const Case& speedCase : cases) {
    spline->setSpeed(speedCase.speed);
    Vesk::CutsceneThread* thread = cutscene->createThread("t", "fly");
    thread->process(0.25f);
    thread->sendActions();
    EXPECT_EQ(look->getEntity()->getPosition(), speedCase.expected) << speedCase.speed;
    cutscene->destroyThread("t", true);
  }
}

TEST_F(Elements, MoveSplineWithoutAPathFinishesAndMovesNothing) {
  FakeLook* look = nullptr;
  makeEntity("bird", &look);
  look->recordPositions = true;
  load(R"(<ActionChain name="fly" subject="bird"><MoveSpline><Point><Vector x="5"/></Point></MoveSpline></ActionChain>)");
  cutscene->createThread("t", "fly");
  take();
  frame();
  EXPECT_EQ(take(), (Lines{"notifyAction fly onDone", "notifyThread t onDead"}));

  auto* spline = dynamic_cast<Vesk::CutsceneMovementSpline*>(cutscene->getAction("fly")->getChildren().front());
  spline->clearPoints();
  spline->addPoint(Vector3(1, 0, 0));
  spline->addPoint(Vector3(2, 0, 0));
  EXPECT_EQ(spline->getPointCount(), 3);  // the first point twice
}

// A script's path A, B, C holds A, A, B, C: the bird runs from A through B
// to C in two seconds and ends on C.
TEST_F(Elements, APathBuiltWithAddPointRunsThroughItsPointsInOrder) {
  FakeLook* look = nullptr;
  makeEntity("bird", &look);
  load(R"(<ActionChain name="fly" subject="bird"><MoveSpline name="p" speed="1"/></ActionChain>)");
  ASSERT_EQ(run(R"(
    cutscenes.fly.p:addPoint(Vesk.Vector3(0, 0, 0))
    cutscenes.fly.p:addPoint(Vesk.Vector3(10, 0, 0))
    cutscenes.fly.p:addPoint(Vesk.Vector3(20, 10, 0)))"),
            "");
  EXPECT_EQ(eval("cutscenes.fly.p.pointCount"), "4");
  const Vector3 a(0, 0, 0), b(10, 0, 0), c(20, 10, 0);
  const std::vector<Vector3> positions = flight(*look);
  ASSERT_EQ(positions.size(), 10u);
  EXPECT_EQ(positions[0], Vesk::HermiteInterpolate(a, a, b, c, 0.25f));
  EXPECT_EQ(positions[3], Vesk::HermiteInterpolate(a, a, b, c, 1.0f));
  EXPECT_LT(positions[3].getDistanceBetween(b), 0.2f);
  EXPECT_EQ(positions[4], Vesk::HermiteInterpolate(a, b, c, c, 0.25f));
  EXPECT_EQ(positions[8], Vesk::HermiteInterpolate(b, c, c, c, 0.25f));
  EXPECT_EQ(positions[9], c);
}

TEST_F(Elements, AMoveSplineOfSpeedZeroNeverFinishes) {
  FakeLook* look = nullptr;
  makeEntity("bird", &look);
  load(R"(
    <ActionChain name="fly" subject="bird"><MoveSpline speed="0">
      <Point><Vector x="0" y="0"/></Point><Point><Vector x="10" y="0"/></Point>
      <Point><Vector x="20" y="10"/></Point><Point><Vector x="30" y="10"/></Point>
    </MoveSpline></ActionChain>)");
  cutscene->createThread("t", "fly");
  take();
  for (int i = 0; i < 40; ++i) frame(0.5f);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(cutscene->getThread("t")->getActiveElementCount(), 1u);
  EXPECT_EQ(look->getEntity()->getPosition(), Vector3(10, 0, 0));  // held at the start of its first segment
}

// The subject goes mid-action: the elements write to nobody from then on and
// the action still runs to its end.
TEST_F(Elements, ASubjectDestroyedMidActionLeavesTheActionToRunOut) {
  Vesk::Entity* hero = makeEntity("hero");
  load(R"(
    <ActionChain name="m" subject="hero">
      <Move duration="1"><Vector x="10"/></Move><Alpha alpha="0" duration="1"/><Scale duration="1"><Vector x="2"/></Scale>
    </ActionChain>)");
  Vesk::CutsceneThread* thread = cutscene->createThread("t", "m");
  frame();
  take();
  Vesk::EntityManager::getSingleton()->destroyEntity(hero);
  EXPECT_EQ(thread->getCurrent()->getSubject(), nullptr);
  frame();
  frame();
  frame();
  frame();
  EXPECT_EQ(take(), (Lines{"notifyAction m onDone", "notifyThread t onDead"}));
}

TEST_F(Elements, EventArgumentsAreALuaTable) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> attributes;
    const char* text;
  };
  const Case cases[] = {
      {{{"a", "1"}, {"b", "word"}, {"c", "true"}, {"d", "0.25x"}}, R"({a=1,b="word",c=true,d=0.25})"},
      {{{"name", "e1"}, {"duration", "2"}}, R"({name="e1",duration=2})"},
      {{{"n", "1234567"}, {"m", "12abc"}, {"k", " -3"}, {"f", "false"}}, R"({n=1.23457e+06,m=12,k=-3,f=false})"},
      // strtod's reading: hexadecimal, infinities and NaN are numbers; the
      // text is written so that Lua reads the same values back.
      {{{"h", "0x1A"}, {"o", "1e400"}, {"i", "inf"}, {"j", "nan"}, {"m", "12abc"}},
       R"({h=26,o=1/0,i=1/0,j=0/0,m=12})"},
      {{{"u", "-inf"}, {"l", "Nancy"}, {"e", "1e5"}, {"w", "  "}}, R"({u=-1/0,l=0/0,e=100000,w="  "})"},
      {{{"not a name", "say \"hi\"\n"}, {"end", "x"}}, R"({["not a name"]="say \"hi\"\n",["end"]="x"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(Vesk::CutsceneEvent::buildArguments(c.attributes), c.text);

  const std::string read = "local t = " + Vesk::CutsceneEvent::buildArguments(cases[3].attributes) +
                           " return t.h, t.o == math.huge, t.i == math.huge, t.j ~= t.j, t.m";
  EXPECT_EQ(eval("(function() " + read + " end)()"), "26, true, true, true, 12");
}

TEST_F(Elements, EventFiresAtItsFirstActiveSendAndDoesNotHoldItsAction) {
  load(R"(
    <ActionChain name="e">
      <Event eventName="onStep" a="1" b="word" duration="10"/>
      <Event eventName="onLate" duration="0" delay="5"/>
    </ActionChain>)");
  cutscene->createThread("t", "e");
  ASSERT_EQ(run(R"(
    cutscenes.threads.t.onStep = function(args) journal('onStep ' .. args.a .. ' ' .. args.b .. ' ' .. args.duration) end
    cutscenes.threads.t.onLate = function(args) journal('onLate ' .. tostring(args.delay)) end)"),
            "");
  take();
  frame();
  EXPECT_TRUE(take().empty());  // queued at the send, run at the next step
  frame();
  EXPECT_EQ(take(), (Lines{"notifyAction e onDone", "onStep 1 word 10", "onLate 5", "notifyThread t onDead"}));
}

TEST_F(Elements, EventWithoutAnEventNameIsReportedAndTheThreadGoesOn) {
  load(R"(
    <ActionChain name="e"><Event a="1"/></ActionChain>
    <Action name="next"><Event eventName="onNext"/></Action>)");
  cutscene->createThread("t", "e");
  ASSERT_EQ(run("cutscenes.threads.t.onNext = function() journal('onNext') end"), "");
  take();
  const std::string out = printed([&] {
    frame();
    frame();
  });
  EXPECT_NE(out.find("Error: [string \"line\"]:1: '<name>' expected near ','"), std::string::npos) << out;
  EXPECT_EQ(take(), (Lines{"notifyAction e onDone", "notifyAction next onDone", "onNext", "notifyThread t onDead"}));
}

// With duration 1 and delay 5 the event fires at a send between 5 and 6; a
// frame that jumps over that span leaves it to the action's completion.
TEST_F(Elements, EventWhoseSpanOneLongFrameJumpsOverFiresWhenItsActionCompletes) {
  load(R"(<ActionChain name="e"><Event eventName="onLate" duration="1" delay="5"/></ActionChain>)");
  cutscene->createThread("t", "e");
  ASSERT_EQ(run("cutscenes.threads.t.onLate = function() journal('onLate') end"), "");
  take();
  frame(2.0f);
  EXPECT_TRUE(take().empty());
  frame(5.0f);  // to 7: past the span, so the action completes
  EXPECT_EQ(take(), (Lines{"notifyAction e onDone", "onLate", "notifyThread t onDead"}));

  cutscene->createThread("t", "e");
  frame(2.0f);
  frame(3.5f);  // to 5.5: sent inside the span, run at the next step
  EXPECT_TRUE(take().empty());
  frame(0.25f);
  EXPECT_EQ(take(), (Lines{"notifyAction e onDone", "onLate", "notifyThread t onDead"}));
}

TEST_F(Elements, EventOnAStoppedThreadWaits) {
  load(R"(<ActionChain name="e"><Event eventName="onStep" duration="1"/></ActionChain>)");
  Vesk::CutsceneThread* thread = cutscene->createThread("t", "e");
  ASSERT_EQ(run("cutscenes.threads.t.onStep = function() journal('onStep') end"), "");
  frame();
  thread->stop();
  take();
  frame();
  frame();
  EXPECT_TRUE(take().empty());
  thread->play();
  frame();
  EXPECT_EQ(take(), (Lines{"notifyAction e onDone", "onStep", "notifyThread t onDead"}));
}

class Animations : public Elements {
 protected:
  void loadWalk(const char* attributes) {
    load(std::string(R"(<ActionChain name="anim" subject="hero"><Animation name="walk" view="heroSprite" state="walk" )") +
         attributes + "/></ActionChain>");
    ASSERT_EQ(run("cutscenes.anim.walk.onDone = function() journal('onDone') end"), "");
    cutscene->createThread("t", "anim");
    take();
  }
  FakeLook* look = nullptr;
};

TEST_F(Animations, LoopZeroFinishesTheFrameAfterTheSpriteCompletes) {
  Vesk::Entity* hero = makeEntity("hero", &look);
  loadWalk(R"(loop="0" keepTime="True")");
  frame();
  EXPECT_EQ(take(), (Lines{"hero animation heroSprite/walk keepTime", "hero animationSpeed 1", "hero loops 0"}));
  frame();
  EXPECT_TRUE(take().empty());
  hero->emit("onAnimationComplete");
  hero->emit("onAnimationComplete");  // heard once: the connection is gone
  EXPECT_EQ(take(), (Lines{"onDone"}));
  frame();  // marked finished by this frame's send
  EXPECT_TRUE(take().empty());
  frame();
  EXPECT_EQ(take(), (Lines{"notifyAction anim onDone", "notifyThread t onDead"}));
}

// The element's span is over before the sprite completes: the completion
// still calls onDone, but the element is never marked finished, so its
// action never completes.
TEST_F(Animations, AnAnimationWhoseSpanEndsBeforeTheSpriteCompletesHoldsItsAction) {
  Vesk::Entity* hero = makeEntity("hero", &look);
  loadWalk(R"(duration="0.5")");
  frame();
  EXPECT_EQ(take(), (Lines{"hero animation heroSprite/walk", "hero animationSpeed 1", "hero loops 0"}));
  frame();
  frame();  // time 0.75
  hero->emit("onAnimationComplete");
  EXPECT_EQ(take(), (Lines{"onDone"}));
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(cutscene->getThread("t")->getActiveElementCount(), 1u);
}

TEST_F(Animations, LoopMinusOneWaitsUntilTheThreadIsKilled) {
  makeEntity("hero", &look);
  loadWalk(R"(loop="-1")");
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_EQ(look->loops, -1.0f);
  EXPECT_EQ(cutscene->getThread("t")->getActiveElementCount(), 1u);
  cutscene->getThread("t")->clear();
  take();
  frame();
  EXPECT_EQ(take(), (Lines{"notifyThread t onDead"}));
}

TEST_F(Animations, SpeedZeroIsDoneAtOnce) {
  makeEntity("hero", &look);
  loadWalk(R"(speed="0")");
  frame();
  EXPECT_EQ(take(), (Lines{"hero animation heroSprite/walk", "hero animationSpeed 0", "hero loops 0", "onDone"}));
  frame();
  frame();
  EXPECT_EQ(take(), (Lines{"notifyAction anim onDone", "notifyThread t onDead"}));
}

TEST_F(Animations, ASubjectWithoutASpriteFailsWithAWarning) {
  makeEntity("hero", &look);
  look->sprite = false;
  const std::string out = printed([&] {
    loadWalk("");
    frame();
  });
  EXPECT_NE(out.find("Warning: failed to set animation heroSprite/walk for hero"), std::string::npos) << out;
  frame();
  frame();
  EXPECT_EQ(take(), (Lines{"notifyAction anim onDone", "notifyThread t onDead"}));  // no onDone of the element
}

TEST_F(Animations, ASpeedThatNobodyAnswersFailsToo) {
  makeEntity("hero", &look);
  look->answersSpeed = false;
  const std::string out = printed([&] {
    loadWalk("");
    frame();
  });
  EXPECT_NE(out.find("failed to set animation"), std::string::npos);
  EXPECT_EQ(take(), (Lines{"hero animation heroSprite/walk"}));
}

TEST_F(Animations, KeepTimeIsTrueInAnyLetterCase) {
  makeEntity("hero", &look);
  load(R"(
    <ActionChain name="k" subject="hero">
      <Animation name="a" keepTime="true"/><Animation name="b" keepTime="TRUE"/><Animation name="c" keepTime="yes"/>
    </ActionChain>)");
  const auto keepTimeOf = [&](const char* name) {
    return dynamic_cast<Vesk::CutsceneAnimation*>(cutscene->getElement(name))->getSettings().keepTime;
  };
  EXPECT_TRUE(keepTimeOf("a"));
  EXPECT_TRUE(keepTimeOf("b"));
  EXPECT_FALSE(keepTimeOf("c"));
}

TEST_F(Elements, TextSendsOnlyWhatItHas) {
  makeEntity("sign");
  {
    Vesk::Spreadsheet sheet(2, 8);
    sheet.parse("key\tEnglish\ngreeting\tlocalised greeting\n");
    LocaleStrings strings;
    strings.load(sheet, "English");
    load(R"(
      <ActionChain name="t1" subject="sign"><Text font="Big"/></ActionChain>
      <ActionChain name="t2" subject="sign"><Text text="plain" locale="greeting"/></ActionChain>)");
  }
  load(R"(<ActionChain name="t3" subject="sign"><Text locale="farewell" delay="1" duration="5"/></ActionChain>)");
  Vesk::CutsceneThread* thread = cutscene->createThread("t", "t1");
  thread->addCurrent(cutscene->getAction("t2"));
  take();
  frame();
  EXPECT_EQ(take(), (Lines{"sign font Big", "sign text localised greeting", "notifyAction t1 onDone",
                           "notifyAction t2 onDone", "notifyThread t onDead"}));

  // Missing its delay in a frame that ends the action, it is sent at the
  // completion; without a string table the key shows as missing.
  thread->setCurrent(cutscene->getAction("t3"));
  frame(7.0f);
  EXPECT_EQ(take(), (Lines{"sign text <<< Missing: farewell >>>", "notifyAction t3 onDone", "notifyThread t onDead"}));
}

TEST_F(Elements, ScaleAndRotateStartFromTheSubjectWhenTheCopyIsMade) {
  FakeLook* look = nullptr;
  makeEntity("box", &look);
  look->scale = Vector3(1, 1, 1);
  look->rotation = 90;
  load(R"(
    <ActionChain name="s" subject="box">
      <Scale duration="2"><Vector x="3" y="3" z="3"/></Scale>
      <Rotate/>
    </ActionChain>)");
  cutscene->createThread("t", "s");
  take();
  frame(1.0f);
  EXPECT_EQ(take(), (Lines{"box scale 2,2,2", "box rotation 45"}));
  frame(1.5f);
  EXPECT_EQ(take(), (Lines{"box scale 3,3,3", "box rotation 0", "notifyAction s onDone", "notifyThread t onDead"}));
}

TEST_F(Elements, AlphaStartsFromTheFirstFrameWhateverItsDelay) {
  FakeLook* look = nullptr;
  makeEntity("ghost", &look);
  load(R"(
    <ActionChain name="fade" subject="ghost">
      <Alpha alpha="0" duration="2"/>
      <Alpha alpha="0.5" delay="2" duration="2"/>
      <BaseAlpha alpha="0.25" delay="0" duration="4"/>
    </ActionChain>)");
  look->baseAlpha = 0.75f;
  cutscene->createThread("t", "fade");
  take();
  frame(1.0f);
  EXPECT_EQ(take(), (Lines{"ghost alpha 0.5", "ghost baseAlpha 0.625"}));
  frame(2.0f);
  // At 3 s: the first is past its end and sends nothing; the second started
  // from alpha 1 (read at the first frame), not from 0.
  EXPECT_EQ(take(), (Lines{"ghost alpha 0.75", "ghost baseAlpha 0.375"}));
}

TEST_F(Elements, ColourWithoutAlphaKeepsTheSubjectsAlpha) {
  FakeLook* look = nullptr;
  makeEntity("lamp", &look);
  look->colour = Vesk::Colour(10, 20, 30, 40);
  look->alpha = 0.5f;
  load(R"(
    <ActionChain name="c" subject="lamp">
      <Colour name="tint" r="110" g="120" b="130" a="250" useAlpha="false" duration="2"/>
    </ActionChain>)");
  cutscene->createThread("t", "c");
  take();
  frame(1.0f);
  // 127 is the low byte of 0.5 x 255 = 127.5 truncated.
  EXPECT_EQ(take(), (Lines{"lamp colour 60,70,80,127"}));

  // A change of the element reaches only copies made afterwards.
  auto* tint = dynamic_cast<Vesk::CutsceneColour*>(cutscene->getElement("tint"));
  tint->setColour(Vesk::Colour(0, 0, 0, 0));
  frame(1.5f);
  EXPECT_EQ(take(), (Lines{"lamp colour 110,120,130,127", "notifyAction c onDone", "notifyThread t onDead"}));
  cutscene->createThread("t", "c");
  frame(2.5f);
  EXPECT_EQ(take(), (Lines{"lamp colour 0,0,0,127", "notifyAction c onDone", "notifyThread t onDead"}));
}

TEST_F(Elements, ActionWithoutSubjectUsesTheThreadsDefaultSubject) {
  FakeLook* look = nullptr;
  Vesk::Entity* hero = makeEntity("hero", &look);
  load(R"(<ActionChain name="spin"><Rotate degrees="30" duration="0"/></ActionChain>)");
  Vesk::CutsceneThread* thread = cutscene->createThread("t", hero);
  thread->addCurrent(cutscene->getAction("spin"));
  EXPECT_EQ(thread->getCurrent()->getSubjectName(), "hero");
  take();
  frame();
  EXPECT_EQ(take(), (Lines{"hero rotation 30", "notifyAction spin onDone", "notifyThread t onDead"}));
}

// An event's arguments are numbers where strtod reads one.
TEST(AtofReaders, NumbersAnEventHandsToTheScripts) {
  for (const atof_cases::Case& c : atof_cases::kCases) {
    EXPECT_EQ(Vesk::CutsceneEvent::buildArguments({{"v", c.text}}), std::string("{v=") + c.lua + "}") << c.text;
  }
}

}  // namespace
