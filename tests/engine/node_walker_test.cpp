#include "components/node_walker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "walker_fixture.h"

namespace {

using Vesk::ComponentNodeWalker;
using Vesk::Entity;
using Vesk::Vector3;
using testing::ElementsAre;

// Records the floats the entity's "onSetAnimationSpeed" carries.
struct AnimationSpeeds {
  void listen(Entity& entity) {
    connection.connect(Vesk::EventManager::getSingleton()->getObjectSignal(&entity, "onSetAnimationSpeed"), this,
                       &AnimationSpeeds::heard);
  }
  void heard(void* data) { rates.push_back(Vesk::wordToFloat(static_cast<Vesk::Event*>(data)->data1)); }
  std::vector<float> rates;
  Vesk::TConnection<AnimationSpeeds> connection;
};

class Walkers : public WalkerWorld {
 protected:
  // A walker named "walker" standing at the initial node.
  ComponentNodeWalker* walker(const std::string& settings = "<Speed>400</Speed>") {
    Entity* entity = entityWith("walker", "<NodeWalker>" + settings + "</NodeWalker>", 0, 0, 5);
    owner = entity;
    return componentOf<ComponentNodeWalker>(entity);
  }
  float moveTo(int node, float factor = 0.0f) { return ask(owner, "onMoveToNode", static_cast<float>(node), factor); }
  // Frames until the walker stands still (at most limit); the frames run.
  int untilAtRest(const ComponentNodeWalker& walker, int limit = 400) {
    int count = 0;
    while (walker.isTravelling() && count < limit) {
      frames(1);
      ++count;
    }
    return count;
  }
  static std::vector<float> numbersOf(const std::vector<std::string>& notices) {
    std::vector<float> numbers;
    for (const std::string& notice : notices) numbers.push_back(std::stof(notice.substr(notice.rfind(' ') + 1)));
    return numbers;
  }

  Entity* owner = nullptr;
};

TEST_F(Walkers, LoadingSnapsToTheInitialNodeAndPlacesTheEntityWhenAttached) {
  useMap(SplineMaps::line(3, 6));
  ComponentNodeWalker* w = walker("<Speed>55</Speed><InitialNode>2</InitialNode>");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->getBaseSpeed(), 55.0f);
  EXPECT_EQ(w->getSpeed(), 55.0f);
  EXPECT_EQ(w->getToNode()->id, 2);
  EXPECT_EQ(w->getFromNode()->id, 1);
  EXPECT_EQ(owner->getPosition(), Vector3(200.0f, -100.0f, 5.0f));  // the node's point, the entity's own z
  EXPECT_FALSE(w->isTravelling());
  EXPECT_EQ(ask(owner, "onGetTravelSpeed"), 55.0f);
  EXPECT_EQ(ask(owner, "onIsMoving"), 0.0f);
}

TEST_F(Walkers, ASplineOfNPointsTakesNMinusThreeSegmentsAndLandsOnItsLastPoint) {
  for (const int points : {4, 5, 6, 9}) {
    useMap(SplineMaps::line(2, points));
    ComponentNodeWalker* w = walker();
    takeNotices();
    EXPECT_EQ(moveTo(1), 1.0f);
    EXPECT_TRUE(w->isTravelling());
    EXPECT_LT(untilAtRest(*w), 400);
    const std::vector<std::string> rates = takeNotices({"onTravelSpeedChanged"});
    std::vector<float> segments = numbersOf(rates);
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.back(), 0.0f) << "the arrival reports 0";
    segments.pop_back();
    EXPECT_EQ(segments.size(), static_cast<std::size_t>(points - 3)) << points << " points";
    EXPECT_EQ(owner->getPosition(), Vector3(100.0f, -100.0f, 5.0f)) << points << " points";
    entities->clear();
  }
}

TEST_F(Walkers, AStartAndAnArrivalAreReportedToTheScripts) {
  useMap(SplineMaps::line(3, 6));
  ComponentNodeWalker* w = walker();
  takeNotices();
  moveTo(1);
  EXPECT_THAT(takeNotices({"onMoveToNode"}), ElementsAre("walker onMoveToNode 1"));
  EXPECT_EQ(ask(owner, "onIsMoving"), 1.0f);
  untilAtRest(*w);
  EXPECT_THAT(takeNotices({"onArrivedAt", "onMoveToNode"}), ElementsAre("walker onArrivedAt 1 0"));
  EXPECT_EQ(ask(owner, "onGetCurrentNode"), 1.0f);
  // The node it stands at, a node outside the map and a negative id: nothing.
  for (const int node : {1, 3, 99, -1}) {
    EXPECT_EQ(moveTo(node), 1.0f) << node;
    EXPECT_FALSE(w->isTravelling()) << node;
  }
  EXPECT_THAT(takeNotices({"onMoveToNode"}), testing::IsEmpty());
}

TEST_F(Walkers, ATurnBackKeepsTheDistanceAlongTheSegment) {
  useMap(SplineMaps::line(2, 6));
  ComponentNodeWalker* w = walker("<Speed>40</Speed>");
  moveTo(1);
  frames(3);
  const float t = w->getT();
  const uint64_t index = w->getPointIndex();
  const Vector3 before = owner->getPosition();
  ASSERT_GT(t, 0.0f);
  ASSERT_LT(t, 1.0f);
  takeNotices();
  moveTo(0);
  EXPECT_THAT(takeNotices({"onMoveToNode"}), ElementsAre("walker onMoveToNode 0"));
  EXPECT_EQ(w->getT(), 1.0f - t);
  EXPECT_EQ(w->getPointIndex(), 6 - 4 - index);
  EXPECT_EQ(w->getToNode()->id, 0);
  EXPECT_EQ(w->getFromNode()->id, 1);
  frames(1, 0);  // a frame of no time: the walker stands where it turned
  EXPECT_NEAR(owner->getPosition().x, before.x, 1e-3f);
  untilAtRest(*w);
  EXPECT_THAT(takeNotices({"onArrivedAt"}), ElementsAre("walker onArrivedAt 0 1"));
  EXPECT_EQ(owner->getPosition(), Vector3(0.0f, -100.0f, 5.0f));
}

// A spline written with only its bend between the two nodes: the walker
// stands on the node it snapped to, walks to the other one and back, and
// stands on each node it reports reaching.
TEST_F(Walkers, ABentSplineLeadsFromNodeToNode) {
  useMap("node 40 300\nnode 200 300\nspline 0 1 120 260\n");
  ComponentNodeWalker* w = walker("<Speed>40</Speed>");
  EXPECT_EQ(owner->getPosition(), Vector3(40.0f, -300.0f, 5.0f));
  takeNotices();
  struct Leg {
    int to;
    const char* arrival;
    Vector3 at;
  };
  for (const Leg& leg : {Leg{1, "walker onArrivedAt 1 0", {200.0f, -300.0f, 5.0f}},
                         Leg{0, "walker onArrivedAt 0 1", {40.0f, -300.0f, 5.0f}}}) {
    moveTo(leg.to);
    frames(1);
    EXPECT_TRUE(w->isTravelling()) << leg.arrival;
    EXPECT_LT(untilAtRest(*w), 400) << leg.arrival;
    EXPECT_THAT(takeNotices({"onArrivedAt"}), ElementsAre(leg.arrival));
    EXPECT_EQ(owner->getPosition(), leg.at) << leg.arrival;
  }
}

// Without four points behind the walker a turn back would index before the
// spline's first point: right after a snap while travelling, or on a spline
// of three points. It starts the reversed spline from its beginning.
TEST_F(Walkers, ATurnBackWithoutFourPointsBehindStartsTheReversedSpline) {
  struct Case {
    int points;
    bool snapFirst;
  };
  for (const Case c : {Case{6, true}, Case{3, false}, Case{3, true}}) {
    useMap(SplineMaps::line(2, c.points));
    ComponentNodeWalker* w = walker("<Speed>40</Speed>");
    moveTo(1);
    frames(1);
    if (c.snapFirst) {
      ask(owner, "onSnapToNode", 0.0f);
      ASSERT_TRUE(w->isTravelling());  // a snap leaves the travel state
      moveTo(1);                       // the node the snap left it facing away from
    } else {
      moveTo(0);
    }
    EXPECT_EQ(w->getPointIndex(), 0u) << c.points;
    EXPECT_LT(untilAtRest(*w), 400) << c.points;
    const float x = c.snapFirst ? 100.0f : 0.0f;
    EXPECT_EQ(owner->getPosition(), Vector3(x, -100.0f, 5.0f)) << c.points;
    entities->clear();
  }
}

// Two equal consecutive points make a segment of no length; a speed so large
// that t cannot count down by 1 would walk forever. Both end within a frame.
TEST_F(Walkers, AZeroLengthSegmentOrAHugeStepNeverHangsTheFrame) {
  useMap("node 0 100\nnode 100 100\nspline 0 1 0 100 20 100 20 100 60 100 100 100\n");
  ComponentNodeWalker* w = walker("<Speed>40</Speed>");
  takeNotices();
  moveTo(1);
  EXPECT_EQ(w->getSegmentRate(), 0.0f);
  EXPECT_THAT(numbersOf(takeNotices({"onTravelSpeedChanged"})), ElementsAre(0.0f));
  frames(1);
  EXPECT_EQ(w->getSegmentRate(), 0.0125f);  // the next segment, 40 long
  EXPECT_LT(untilAtRest(*w), 400);
  EXPECT_EQ(owner->getPosition(), Vector3(100.0f, -100.0f, 5.0f));

  ask(owner, "onSetTravelSpeed", 1e30f);
  moveTo(0);
  frames(1);
  EXPECT_FALSE(w->isTravelling());
  EXPECT_EQ(owner->getPosition(), Vector3(0.0f, -100.0f, 5.0f));
  EXPECT_GE(w->getT(), 0.0f);
  EXPECT_LT(w->getT(), 1.0f);
}

TEST_F(Walkers, ASpeedOfZeroStandsStillAndPlaysTheAnimationAtZero) {
  useMap(SplineMaps::line(2, 6));
  ComponentNodeWalker* w = walker("<Speed>40</Speed>");
  AnimationSpeeds speeds;
  speeds.listen(*owner);
  moveTo(1);
  frames(2);
  EXPECT_EQ(speeds.rates.back(), 1.0f);
  ask(owner, "onSetTravelSpeed", 0.0f);
  const Vector3 at = owner->getPosition();
  frames(5);
  EXPECT_TRUE(w->isTravelling());
  EXPECT_EQ(owner->getPosition(), at);
  EXPECT_EQ(speeds.rates.back(), 0.0f);
  for (const float rate : speeds.rates) EXPECT_FALSE(std::isnan(rate));
}

TEST_F(Walkers, AFarGoalFinishesTheCurrentSplineFirstAndThePathShrinksAtEachNode) {
  useMap(SplineMaps::line(4, 6));
  ComponentNodeWalker* w = walker();
  moveTo(1);
  frames(1);
  takeNotices();
  moveTo(3);
  EXPECT_EQ(w->getToNode()->id, 1);
  EXPECT_EQ(ask(owner, "onGetPathCount"), 2.0f);
  EXPECT_EQ(ask(owner, "onGetCurrentNode"), 0.0f);  // still behind the last window
  std::vector<float> counts;
  for (int frame = 0; frame < 400 && (w->isTravelling() || counts.empty()); ++frame) {
    frames(1);
    if (!takeNotices({"onArrivedAt"}).empty()) counts.push_back(ask(owner, "onGetPathCount"));
  }
  EXPECT_THAT(counts, ElementsAre(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(w->getToNode()->id, 3);
  EXPECT_FALSE(w->isTravelling());
}

TEST_F(Walkers, AMoveFromInsideAnArrivalNoticeDropsTheStoredPath) {
  useMap(SplineMaps::line(4, 6));
  ComponentNodeWalker* w = walker();
  moveTo(1);
  moveTo(3);
  ASSERT_EQ(ask(owner, "onGetPathCount"), 2.0f);
  run(R"(handlers['walker onArrivedAt'] = function(at)
           if at == 1 then Vesk.Entity.emit(scene.walker, "onMoveToNode", 0) end
         end)");
  takeNotices();
  untilAtRest(*w);
  frames(1);
  untilAtRest(*w);
  EXPECT_THAT(takeNotices({"onArrivedAt", "onMoveToNode"}),
              ElementsAre("walker onArrivedAt 1 0", "walker onMoveToNode 0", "walker onArrivedAt 0 1"));
  EXPECT_EQ(ask(owner, "onGetPathCount"), 0.0f);
  frames(20);
  EXPECT_FALSE(w->isTravelling());
  EXPECT_EQ(owner->getPosition(), Vector3(0.0f, -100.0f, 5.0f));
}

TEST_F(Walkers, AScriptThatDestroysTheWalkerOnArrivalEndsItsFrame) {
  useMap(SplineMaps::line(3, 6));
  walker();
  moveTo(1);
  moveTo(2);
  run(R"(handlers['walker onArrivedAt'] = function() scene.walker:deleteThis() end)");
  frames(100);
  EXPECT_EQ(entities->findEntity("walker"), nullptr);
}

// A junction: node 0 in the middle, 1 above it, 2 down left, 3 down right and
// 4 beyond 3; node 3 is in lock group 5 and node 5 has no spline.
constexpr const char* kJunction =
    "node 100 100\nnode 100 0\nnode 0 200\nnode 200 200 group 5\nnode 300 200\nnode 500 500\n"
    "spline 0 1 100 100 100 75 100 50 100 25 100 0\n"
    "spline 0 2 100 100 75 125 50 150 25 175 0 200\n"
    "spline 0 3 100 100 125 125 150 150 175 175 200 200\n"
    "spline 3 4 200 200 225 200 250 200 275 200 300 200\n";

TEST_F(Walkers, ReachabilityAnswersWithAndWithoutLocks) {
  useMap(kJunction);
  ComponentNodeWalker* w = walker();
  struct Case {
    int node;
    float open;
    float locked;
  };
  const Case cases[] = {{0, 1, 1}, {1, 1, 1}, {3, 1, 0}, {4, 1, 0}, {5, 0, 0}, {-1, 0, 0}, {99, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(ask(owner, "onIsNodeReachable", float(c.node)), c.open) << c.node;
  ask(owner, "onAddLock", 5.0f);
  EXPECT_THAT(w->getLocks(), ElementsAre(5));
  for (const Case& c : cases) EXPECT_EQ(ask(owner, "onIsNodeReachable", float(c.node)), c.locked) << c.node;
  // A locked node is not even started toward.
  takeNotices();
  moveTo(3);
  EXPECT_FALSE(w->isTravelling());
  EXPECT_THAT(takeNotices({"onMoveToNode"}), testing::IsEmpty());
  ask(owner, "onRemoveLock", 5.0f);
  for (const Case& c : cases) EXPECT_EQ(ask(owner, "onIsNodeReachable", float(c.node)), c.open) << c.node;
  // The path found is the one the next move from here takes.
  EXPECT_EQ(ask(owner, "onIsNodeReachable", 4.0f), 1.0f);
  moveTo(4);
  EXPECT_EQ(w->getToNode()->id, 3);
  EXPECT_EQ(ask(owner, "onGetPathCount"), 1.0f);
}

TEST_F(Walkers, SnapsAreRangeCheckedAndNeedASpline) {
  useMap(kJunction);
  ComponentNodeWalker* w = walker();
  for (const float node : {-1.0f, 6.0f, 1e9f, std::nanf(""), 5.0f}) {
    ask(owner, "onSnapToNode", node);
    EXPECT_EQ(w->getToNode()->id, 0) << node;
  }
  ask(owner, "onSnapToNode", 4.0f);
  EXPECT_EQ(w->getToNode()->id, 4);
  EXPECT_EQ(owner->getPosition(), Vector3(300.0f, -200.0f, 5.0f));
  owner->setPosition(Vector3(95.0f, -5.0f, 5.0f));
  ask(owner, "onSnapToNearestNode");
  EXPECT_EQ(w->getToNode()->id, 1);
  EXPECT_EQ(ask(owner, "onGetNearestNode"), 1.0f);
}

TEST_F(Walkers, DirectionsNameTheSplineNearestTheAngle) {
  useMap(kJunction);
  walker();
  struct Case {
    float angle, tolerance, node;
  };
  // Node 1 lies at 90 degrees, node 2 at 225 and node 3 at 315.
  const Case cases[] = {{90, 0, 1}, {100, 0, 1}, {225, 0, 2}, {0, 0, -1}, {0, 44, -1}, {0, 46, 3}, {180, 0, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(ask(owner, "onGetNodeAtDirection", c.angle, c.tolerance), c.node) << c.angle << " " << c.tolerance;
  }
  EXPECT_EQ(ask(owner, "onMoveToDirection", 180.0f), -1.0f);
  EXPECT_EQ(ask(owner, "onMoveToDirection", 80.0f), 1.0f);
  EXPECT_EQ(ask(owner, "onIsMoving"), 1.0f);
}

TEST(WalkerHeadings, DirectionNamesAndHeadingFactorsAtTheBandEdges) {
  const std::pair<float, const char*> names[] = {{0, "E"},   {10, "E"},     {22.4f, "E"}, {22.5f, "NE"},
                                                 {90, "N"},  {180, "W"},    {202.5f, "SW"}, {270, "S"},
                                                 {315, "SE"}, {337.5f, "E"}, {350, "E"},   {std::nanf(""), "E"}};
  for (const auto& [angle, name] : names) EXPECT_STREQ(ComponentNodeWalker::directionName(angle), name) << angle;
  const std::pair<float, float> factors[] = {{0, 1},      {50, 1},   {50.01f, 0.6f}, {90, 0.6f}, {130, 1},
                                             {129.9f, 0.6f}, {230, 1}, {230.1f, 1.4f}, {270, 1.4f}, {310, 1}};
  for (const auto& [angle, factor] : factors) EXPECT_EQ(ComponentNodeWalker::headingFactor(angle), factor) << angle;
}

TEST_F(Walkers, HeadingsSetTheSpeedAndDirectionsAreReportedOnChangeOnly) {
  useMap(kJunction);
  ComponentNodeWalker* w = walker("<Speed>40</Speed>");
  ask(owner, "onSetConstantSpeed", 0.0f);
  ask(owner, "onSetSlowToStop", 0.0f);
  takeNotices();
  moveTo(1);  // straight up
  frames(4);
  EXPECT_NEAR(w->getTravelAngle(), 90.0f, 1e-3f);
  EXPECT_FLOAT_EQ(w->getSpeed(), 0.6f * 40.0f);
  EXPECT_THAT(takeNotices({"onTravelDirectionChanged"}), ElementsAre("walker onTravelDirectionChanged N"));
  ask(owner, "onResetDirection");
  frames(2);
  EXPECT_THAT(takeNotices({"onTravelDirectionChanged"}), ElementsAre("walker onTravelDirectionChanged N"));
  untilAtRest(*w);
  moveTo(0);  // straight down
  frames(4);
  EXPECT_NEAR(w->getTravelAngle(), 270.0f, 1e-3f);
  EXPECT_FLOAT_EQ(w->getSpeed(), 1.4f * 40.0f);
  EXPECT_THAT(takeNotices({"onTravelDirectionChanged"}), ElementsAre("walker onTravelDirectionChanged S"));
}

TEST_F(Walkers, TheLastSegmentSlowsTowardAFifthOfTheSpeed) {
  useMap(SplineMaps::line(2, 4));  // one segment: the last from the start
  ComponentNodeWalker* w = walker("<Speed>40</Speed>");
  moveTo(1);
  std::vector<float> speeds;
  while (w->isTravelling() && speeds.size() < 400) {
    frames(1);
    speeds.push_back(w->getSpeed());
  }
  ASSERT_GT(speeds.size(), 3u);
  for (std::size_t i = 1; i < speeds.size(); ++i) EXPECT_LE(speeds[i], speeds[i - 1]);
  EXPECT_LE(speeds.front(), 40.0f);
  EXPECT_LT(speeds.back(), speeds.front());
  EXPECT_GE(speeds.back(), 0.2f * 40.0f);
}

// Without slowing to a stop the last segment keeps the speed it had; applying
// the half-speed flag again each frame would halve it toward 0 and the walker
// would never arrive.
TEST_F(Walkers, HalfSpeedWithoutSlowingToAStopStillArrives) {
  useMap(SplineMaps::line(2, 4));
  ComponentNodeWalker* w = walker("<Speed>40</Speed>");
  ask(owner, "onSetSlowToStop", 0.0f);
  ask(owner, "onSetHalfSpeed", 1.0f);
  moveTo(1);
  frames(1);
  const float first = w->getSpeed();
  EXPECT_LT(untilAtRest(*w), 400);
  EXPECT_EQ(w->getSpeed(), first);
}

TEST_F(Walkers, TheForwardPointAndItsOffsetAnswerWithoutTheMarker) {
  useMap(SplineMaps::line(2, 6));
  walker("<Speed>40</Speed>");
  Entity* marker = entityWith("TU_forward", "");
  Vector3 offset(1.0f, 2.0f, 0.0f);
  sendPointer(owner, "onSetForwardOffset", &offset);
  Vesk::Event question;
  question.data1 = Vesk::floatToWord(10.0f);
  quietly([&] { owner->emit("onGetForwardPoint", &question); });
  EXPECT_FALSE(question.isAnswered());
  EXPECT_EQ(Vesk::wordToFloat(question.data1), 1.0f);  // at rest the heading is zero
  EXPECT_EQ(Vesk::wordToFloat(question.data2), -98.0f);
  EXPECT_EQ(marker->getPosition(), Vector3(1.0f, -98.0f, 5.0f));
  moveTo(1);
  frames(6, 16);  // the heading is taken between travel-angle updates
  question = Vesk::Event();
  question.data1 = Vesk::floatToWord(10.0f);
  quietly([&] { owner->emit("onGetForwardPoint", &question); });
  EXPECT_GT(Vesk::wordToFloat(question.data1), owner->getPosition().x + 1.0f);  // ahead, to the east
  EXPECT_FLOAT_EQ(Vesk::wordToFloat(question.data2), owner->getPosition().y + 2.0f);
  ask(owner, "onSetTravelSpeed", 25.0f);
  EXPECT_EQ(ask(owner, "onGetTravelSpeed"), 25.0f);
}

// The nearest-node questions by a point and inside a rectangle, with and
// without the lock of group 5 (node 3). World places: 0 (100, -100), 1 (100,
// 0), 2 (0, -200), 3 (200, -200), 4 (300, -200), 5 (500, -500).
TEST_F(Walkers, NearestNodesByPointAndInsideARectangleRespectTheLocks) {
  useMap(kJunction);
  walker();
  struct AtCase {
    Vector3 point;
    float open;
    float locked;
  };
  const AtCase at[] = {
      {{190, -190, 0}, 3, 4},
      {{100, -90, 0}, 0, 0},
      {{10000, 0, 0}, 5, 5},  // no distance limit
      {{150, -150, 0}, 0, 0},  // as near to 0 as to 3: the first wins
  };
  struct RectCase {
    const char* what;
    Vesk::Rect rect;
    std::optional<Vector3> point;
    float open;
    float locked;
  };
  const RectCase inRect[] = {
      {"0 and 3 inside, from the centre", {50, -50, 0, 250, -250, 0}, std::nullopt, 0, 0},
      {"0 and 3 inside, from a point near 3", {50, -50, 0, 250, -250, 0}, Vector3(190, -190, 0), 3, 0},
      {"the nearest node outside does not count", {150, -150, 0, 250, -250, 0}, Vector3(100, -100, 0), 3, -1},
      {"no node inside", {600, -600, 0, 700, -700, 0}, std::nullopt, -1, -1},
  };
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "group 5 locked" : "no locks");
    if (locked) ask(owner, "onAddLock", 5.0f);
    for (const AtCase& c : at) {
      Vesk::Event question;
      question.setPointer(Vesk::Event::DATA1, &c.point);
      quietly([&] { owner->emit("onGetNearestNodeAt", &question); });
      ASSERT_TRUE(question.isAnswered());
      EXPECT_EQ(Vesk::wordToFloat(question.data1), locked ? c.locked : c.open) << c.point.x << " " << c.point.y;
    }
    for (const RectCase& c : inRect) {
      Vesk::Event question;
      question.setPointer(Vesk::Event::DATA1, &c.rect);
      if (c.point) question.setPointer(Vesk::Event::DATA2, &*c.point);
      quietly([&] { owner->emit("onGetNearestNodeInRect", &question); });
      ASSERT_TRUE(question.isAnswered());
      EXPECT_EQ(Vesk::wordToFloat(question.data1), locked ? c.locked : c.open) << c.what;
    }
    // A number where the point or the rectangle belongs finds nothing.
    EXPECT_EQ(ask(owner, "onGetNearestNodeAt", 190.0f), -1.0f);
    EXPECT_EQ(ask(owner, "onGetNearestNodeInRect", 190.0f), -1.0f);
  }
}

// "onForceStop" stops where the walker is: no arrival, the path gone, the
// animation back at speed 1, the speed reported as 0, and the next heading
// taken at once instead of eased toward.
TEST_F(Walkers, AForcedStopStandsStillAtOnce) {
  useMap(SplineMaps::line(3, 6));
  ComponentNodeWalker* w = walker("<Speed>40</Speed>");
  AnimationSpeeds speeds;
  speeds.listen(*owner);
  moveTo(2);
  frames(6, 16);
  ASSERT_EQ(ask(owner, "onGetPathCount"), 1.0f);
  const Vector3 heading = w->getForwardPoint();
  ASSERT_GT(heading.x, 0.0f);
  ASSERT_LT(heading.x, 1.0f);  // eased toward the heading
  takeNotices();
  speeds.rates.clear();
  ask(owner, "onForceStop");
  EXPECT_FALSE(w->isTravelling());
  EXPECT_EQ(ask(owner, "onIsMoving"), 0.0f);
  EXPECT_EQ(ask(owner, "onGetPathCount"), 0.0f);
  EXPECT_THAT(speeds.rates, ElementsAre(1.0f));
  EXPECT_THAT(takeNotices(), ElementsAre("walker onTravelSpeedChanged 0"));
  const Vector3 stoppedAt = owner->getPosition();
  frames(10, 16);
  EXPECT_EQ(owner->getPosition(), stoppedAt);
  EXPECT_THAT(takeNotices({"onArrivedAt", "onMoveToNode"}), testing::IsEmpty());
  EXPECT_EQ(w->getToNode()->id, 1);

  // Going on to node 2, the first heading is taken as it is: due east.
  moveTo(2);
  EXPECT_TRUE(w->isTravelling());
  frames(6, 16);
  EXPECT_EQ(w->getForwardPoint(), Vector3(1.0f, 0.0f, 0.0f));
}

// "onCancelPathing" drops the stored path: the walker ends the spline it is
// on and stays at its end.
TEST_F(Walkers, CancellingThePathEndsTheTripAtTheNextNode) {
  useMap(kJunction);
  ComponentNodeWalker* w = walker();
  moveTo(4);  // through 3
  ASSERT_TRUE(w->isTravelling());
  ASSERT_EQ(ask(owner, "onGetPathCount"), 1.0f);
  frames(1);
  takeNotices();
  ask(owner, "onCancelPathing");
  EXPECT_EQ(ask(owner, "onGetPathCount"), 0.0f);
  EXPECT_TRUE(w->isTravelling());
  untilAtRest(*w);
  frames(5);
  EXPECT_THAT(takeNotices({"onArrivedAt", "onMoveToNode"}), ElementsAre("walker onArrivedAt 3 0"));
  EXPECT_FALSE(w->isTravelling());
  EXPECT_EQ(owner->getPosition(), Vector3(200.0f, -200.0f, 5.0f));
}

// With the cursor speed the walker runs up to 1.6 times as fast as the
// finger is far from it: no faster within 100 points, fully at 250.
TEST_F(Walkers, TheCursorSpeedGrowsWithTheFingersDistance) {
  struct Case {
    bool on;
    float distance;
    float speed;
  };
  const Case cases[] = {{true, 0, 40}, {true, 100, 40}, {true, 175, 52}, {true, 250, 64},
                        {true, 5000, 64}, {false, 5000, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.distance) + (c.on ? " on" : " off"));
    useMap(SplineMaps::line(3, 9));
    ComponentNodeWalker* w = walker("<Speed>40</Speed>");
    ask(owner, "onDoCursorSpeed", 1.0f);
    if (!c.on) ask(owner, "onDoCursorSpeed", 0.0f);
    moveTo(2);
    frames(1);
    input->getControllerPosition(0) = owner->getScreenPosition() + Vector3(0.0f, c.distance, 0.0f);
    frames(1);
    EXPECT_FLOAT_EQ(w->getSpeed(), c.speed);
    entities->clear();
  }
}

// With slow curves the frame after a change of heading of more than a degree
// runs at two thirds of the speed, but not below 5.
TEST_F(Walkers, SlowCurvesSlowTheFrameAfterATurn) {
  struct Case {
    bool on;
    float base;
    std::vector<float> speeds;  // three frames heading north from rest (the heading was east)
  };
  const Case cases[] = {{true, 30, {30, 20, 30}}, {true, 6, {6, 5, 6}}, {false, 30, {30, 30, 30}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.base) + (c.on ? " on" : " off"));
    useMap(kJunction);
    ComponentNodeWalker* w = walker("<Speed>" + std::to_string(c.base) + "</Speed>");
    ask(owner, "onSetSlowCurves", c.on ? 1.0f : 0.0f);
    moveTo(1);
    std::vector<float> speeds;
    for (int i = 0; i < 3; ++i) {
      frames(1);
      speeds.push_back(w->getSpeed());
    }
    EXPECT_EQ(speeds, c.speeds);
    entities->clear();
  }
}

// Without sending its position the walker goes on travelling, and arrives,
// while the entity stays put; sending again places it where the walker is.
TEST_F(Walkers, ThePositionIsSentOnlyWhileEnabled) {
  useMap(SplineMaps::line(2, 6));
  ComponentNodeWalker* w = walker("<Speed>40</Speed>");
  moveTo(1);
  frames(2);
  ask(owner, "onDisableSendPosition");
  const Vector3 held = owner->getPosition();
  const float t = w->getT();
  frames(3);
  EXPECT_EQ(owner->getPosition(), held);
  EXPECT_NE(w->getT(), t);
  ask(owner, "onEnableSendPosition");
  frames(1);
  EXPECT_GT(owner->getPosition().x, held.x);

  ask(owner, "onDisableSendPosition");
  const Vector3 beforeArrival = owner->getPosition();
  takeNotices();
  untilAtRest(*w);
  EXPECT_THAT(takeNotices({"onArrivedAt"}), ElementsAre("walker onArrivedAt 1 0"));
  EXPECT_EQ(owner->getPosition(), beforeArrival);
  ask(owner, "onEnableSendPosition");
  frames(2);
  EXPECT_EQ(owner->getPosition(), beforeArrival);  // at rest nothing is sent
}

// "onTravelAngleChanged" carries the heading in degrees from +x, counter-
// clockwise, measured in the map's plane (the entity's depth takes no part).
TEST_F(Walkers, TheTravelAngleIsTheHeadingInDegrees) {
  struct Trip {
    const char* map;
    int from;
    int to;
    float angle;
  };
  const std::string line = SplineMaps::line(2, 6);
  const Trip trips[] = {
      {line.c_str(), 0, 1, 0},  {line.c_str(), 1, 0, 180}, {kJunction, 0, 1, 90},  {kJunction, 1, 0, 270},
      {kJunction, 0, 3, 315},   {kJunction, 3, 0, 135},    {kJunction, 0, 2, 225}, {kJunction, 2, 0, 45},
  };
  for (const Trip& trip : trips) {
    SCOPED_TRACE(std::to_string(trip.from) + " to " + std::to_string(trip.to) + " on " + trip.map);
    useMap(trip.map);
    ComponentNodeWalker* w = walker("<Speed>40</Speed><InitialNode>" + std::to_string(trip.from) + "</InitialNode>");
    takeNotices();
    moveTo(trip.to);
    EXPECT_THAT(takeNotices({"onTravelAngleChanged"}), testing::IsEmpty());  // standing on the start
    frames(3);
    const std::vector<float> angles = numbersOf(takeNotices({"onTravelAngleChanged"}));
    ASSERT_EQ(angles.size(), 3u);
    for (const float angle : angles) EXPECT_NEAR(angle, trip.angle, 1e-3f);
    EXPECT_NEAR(ask(owner, "onGetTravelAngle"), trip.angle, 1e-3f);
    // At rest nothing more is told.
    untilAtRest(*w);
    takeNotices();
    frames(3);
    EXPECT_THAT(takeNotices({"onTravelAngleChanged"}), testing::IsEmpty());
    entities->clear();
  }
}

TEST_F(Walkers, TheCursorPicksTheNearestNode) {
  useMap(kJunction);
  ComponentNodeWalker* w = walker();
  input->getControllerPosition(0) = Vector3(110.0f, -10.0f, 0.0f);  // no camera: screen is world
  EXPECT_EQ(ask(owner, "onGetClosestPointToCursor"), 1.0f);
  EXPECT_EQ(ask(owner, "onGetClosestPointToCursor", 5.0f), -1.0f);
  ask(owner, "onMoveToCursor");
  EXPECT_EQ(w->getToNode()->id, 1);
  EXPECT_TRUE(w->isTravelling());
}

}  // namespace
