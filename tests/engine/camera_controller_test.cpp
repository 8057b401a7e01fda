// The camera controller on the world camera ("camera", with the real camera
// component answering its viewport), following a real node walker on a small
// spline map, with the fake host's clock and the real input driver.
#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

#include "core/noise.h"
#include "core/rect.h"
#include "drivers/input_driver.h"
#include "game/camera_controller.h"
#include "services/event_manager.h"
#include "services/time_manager.h"
#include "world/entity_manager.h"
#include "world/position_manager.h"
#include "world/spline_map.h"
#include "game_world_fixture.h"
#include "spline_maps.h"

namespace game_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Vesk::Platform::TouchPhase;
using Vesk::Vector3;

constexpr float kStep = 1.0f / 60.0f;

class CameraControllerTest : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    mapAnswer.connect(Vesk::EventManager::getSingleton()->getSignal("onGetSplineMap"), this,
                      &CameraControllerTest::onGetSplineMap);
    run("scene.camera = {}");
  }
  // As the scene switch does it: the entities, then the map they walk on.
  void TearDown() override {
    mapAnswer.disconnect();
    printed([] { Vesk::EntityManager::getSingleton()->clear(); });
    map.reset();
    GameWorld::TearDown();
  }

  // "hero": a walker standing at node 0, (0, -100) in the world, of a line of
  // three nodes 100 apart.
  Vesk::Entity* walker() {
    map.emplace();
    SplineMaps::add(*map, SplineMaps::line(3, 5));
    return load("<Entity name='hero'><Components><NodeWalker><Speed>100</Speed></NodeWalker></Components></Entity>");
  }
  // The world camera at the position, carrying the controller.
  ComponentCameraController* makeController(const Vector3& at = {}) {
    cameraEntity = camera(at);
    return controller = add<ComponentCameraController>("CameraController", *cameraEntity);
  }
  void follow(std::string name) { send(*cameraEntity, "onSetFollow", pointing(&name)); }
  // Someone else moves the camera: the controller takes the new centre.
  void moveCamera(const Vector3& to) { cameraEntity->setPosition(to, true); }
  // The shown position minus the centre: the shake (and any drag in progress).
  Vector3 shownOffset() const { return cameraEntity->getPosition() - controller->getCameraPosition(); }
  // Fingers 1 and 2 as the device hands them in together.
  static void fingers(TouchPhase phase1, float x1, TouchPhase phase2, float x2) {
    const Vesk::Platform::Touch both[2] = {{1, phase1, x1, 240.0f, 1}, {2, phase2, x2, 240.0f, 1}};
    Vesk::DriverInput::getSingleton()->handleTouches(both);
  }
  std::vector<std::string> noticesOf(const std::string& event) {
    std::vector<std::string> found;
    for (const std::string& line : notices()) {
      if (line.find(" " + event) != std::string::npos) found.push_back(line);
    }
    return found;
  }
  // A press at (100, 100), the first moving frame at (100, 160), from where
  // the drag counts, and a move to (130, 200); the finger stays down. The
  // drag that this shows.
  Vector3 dragWithoutRelease() {
    touch(TouchPhase::Began, 100.0f, 100.0f);
    frame();
    touch(TouchPhase::Moved, 100.0f, 160.0f);
    frame();
    touch(TouchPhase::Moved, 130.0f, 200.0f);
    frame();
    const Vector3 d = inWorld({100.0f, 160.0f, 0.0f}) - inWorld({130.0f, 200.0f, 0.0f});
    return {d.y, -d.x, 0.0f};
  }
  static float frameStep() { return Vesk::TimeManager::getSingleton()->getAbsoluteFrameTimeInSeconds(); }

  void onGetSplineMap(void* data) {
    if (map) static_cast<Vesk::Event*>(data)->setPointer(Vesk::Event::DATA1, &*map);
  }

  std::optional<Vesk::SplineMap> map;
  Vesk::TConnection<CameraControllerTest> mapAnswer;
  Vesk::Entity* cameraEntity = nullptr;
  ComponentCameraController* controller = nullptr;
};

MATCHER_P2(Near, expected, tolerance, "") {
  return std::fabs(arg.x - expected.x) <= tolerance && std::fabs(arg.y - expected.y) <= tolerance &&
         std::fabs(arg.z - expected.z) <= tolerance;
}

TEST_F(CameraControllerTest, SnapsOnceToTheFolloweeEvenBeforeItStarts) {
  walker();
  makeController({500.0f, 500.0f, 0.0f});
  frame();
  EXPECT_EQ(controller->getCameraPosition(), Vector3(500.0f, 500.0f, 0.0f));
  follow("hero");
  frame();
  EXPECT_EQ(controller->getCameraPosition(), Vector3(0.0f, -100.0f, 0.0f));
  EXPECT_EQ(cameraEntity->getPosition(), Vector3(500.0f, 500.0f, 0.0f));  // not started: nothing shown
  moveCamera({300.0f, 0.0f, 0.0f});
  frame();
  EXPECT_EQ(controller->getCameraPosition(), Vector3(300.0f, 0.0f, 0.0f));  // the snap is spent
}

TEST_F(CameraControllerTest, TheBandIsSlackWithin30AndNeverLetsTheCameraLagMoreThan1024) {
  walker();
  makeController();
  follow("hero");
  send(*cameraEntity, "onStart");
  frame();
  const Vector3 hero(0.0f, -100.0f, 0.0f);  // the resting walker's forward point
  ASSERT_EQ(controller->getCameraPosition(), hero);
  struct Case {
    Vector3 away;
    Vector3 after;
  };
  const Case cases[] = {
      {{30.0f, 0.0f, 0.0f}, {30.0f, 0.0f, 0.0f}},             // taut length: slack
      {{18.0f, -24.0f, 0.0f}, {18.0f, -24.0f, 0.0f}},         // 30 away diagonally
      {{2000.0f, -1500.0f, 0.0f}, {1024.0f, -1024.0f, 0.0f}}, // held to the box, no pull this frame
      {{-3000.0f, 10.0f, 0.0f}, {-1024.0f, 10.0f, 0.0f}},
      {{0.0f, 1024.0f, 0.0f}, {0.0f, 1024.0f - 1024.0f * 0.1f * 1.5f * 0.5f, 0.0f}},  // on the edge: pulled
      {{40.0f, 0.0f, 0.0f}, {40.0f - 40.0f * 0.15f * 0.5f, -76.8f * 0.5f, 0.0f}},  // blended with the last pull
  };
  for (const Case& c : cases) {
    moveCamera(hero + c.away);
    frame(0.1f);
    EXPECT_THAT(controller->getCameraPosition(), Near(hero + c.after, 1e-3f)) << describe(c.away);
  }
}

TEST_F(CameraControllerTest, ABandSpeedOfZeroOrLessSnapsToTheTarget) {
  walker();
  makeController();
  follow("hero");
  send(*cameraEntity, "onStart");
  frame();
  const Vector3 hero(0.0f, -100.0f, 0.0f);
  for (const float speed : {0.0f, -1.0f}) {
    send(*cameraEntity, "onSetBandSpeed", numbers(speed));
    moveCamera(hero + Vector3(500.0f, -300.0f, 0.0f));
    frame();
    EXPECT_EQ(controller->getCameraPosition(), hero) << speed;
  }
}

// The band pulls on the scaled step: at time scale 0 it holds the camera
// still, also when it has pulled before (its last pull is not blended in),
// while the shake goes on.
TEST_F(CameraControllerTest, AtTimeScaleZeroTheBandStandsStillAndTheShakeGoesOn) {
  walker();
  makeController();
  follow("hero");
  send(*cameraEntity, "onStart");
  frames(40);  // the start-up transition is over
  const Vector3 away(300.0f, 100.0f, 0.0f);
  moveCamera(away);
  Vesk::TimeManager::getSingleton()->setTimeScale(0.0f);
  frame();
  const Vector3 shaken = shownOffset();
  frames(10);
  EXPECT_EQ(controller->getCameraPosition(), away);
  EXPECT_NE(shownOffset(), shaken);
  Vesk::TimeManager::getSingleton()->setTimeScale(1.0f);
  frame(0.1f);
  const Vector3 pulled = controller->getCameraPosition();
  EXPECT_LT((pulled - Vector3(0.0f, -100.0f, 0.0f)).magnitude(), (away - Vector3(0.0f, -100.0f, 0.0f)).magnitude());
  Vesk::TimeManager::getSingleton()->setTimeScale(0.0f);
  frames(10);
  EXPECT_EQ(controller->getCameraPosition(), pulled);
  Vesk::TimeManager::getSingleton()->setTimeScale(1.0f);
}

TEST_F(CameraControllerTest, TheBandFollowsTheWalkersForwardPointAsItTravels) {
  Vesk::Entity* hero = walker();
  makeController();
  follow("hero");
  send(*cameraEntity, "onStart");
  frame();
  send(*hero, "onMoveToNode", numbers(2.0f));
  frames(240);  // 2 s of walking, 2 s at rest
  EXPECT_EQ(hero->getPosition(), Vector3(200.0f, -100.0f, 0.0f));
  const Vesk::Event asked = send(*hero, "onGetForwardPoint", numbers(110.0f));
  const Vector3 target(Vesk::wordToFloat(asked.data1), Vesk::wordToFloat(asked.data2), 0.0f);
  EXPECT_GT(target.x, 220.0f);  // still ahead of the walker
  // Slack within 30; the look-ahead shrinks at rest, so at most a frame's
  // pull more.
  EXPECT_LE((controller->getCameraPosition() - target).magnitude(), 31.0f);
  EXPECT_GT(controller->getCameraPosition().x, 200.0f);
}

TEST_F(CameraControllerTest, APressAndReleaseWithoutMotionCommitsNothing) {
  makeController();
  send(*cameraEntity, "onStart");
  frame();
  touch(TouchPhase::Began, 100.0f, 100.0f);
  frame();
  EXPECT_TRUE(controller->isDragging());
  touch(TouchPhase::Ended, 100.0f, 100.0f);
  frame();
  EXPECT_EQ(controller->getCameraPosition(), Vector3());
  EXPECT_EQ(controller->getMomentum(), Vector3());
  EXPECT_THAT(notices(), ElementsAre("notifyEntity camera onStartUserCamera", "notifyEntity camera onStopUserCamera"));
}

TEST_F(CameraControllerTest, ADragIsShownWhileHeldAndCommittedWithItsMomentumAtRelease) {
  makeController();
  send(*cameraEntity, "onStart");
  frame();
  const Vector3 drag = dragWithoutRelease();
  EXPECT_EQ(controller->getCameraPosition(), Vector3());  // shown only
  EXPECT_EQ(eval("scene.camera.distanceUserMoved"), "50");  // a world unit a point at zoom 1
  touch(TouchPhase::Ended, 130.0f, 200.0f);
  EXPECT_THAT(controller->getCameraPosition(), Near(drag, 1e-3f));
  // The cursor's last move (30, 40) times the frame step times 300.
  EXPECT_THAT(controller->getMomentum(), Near(Vector3(30.0f, 40.0f, 0.0f) * (frameStep() * 300.0f), 1e-3f));
  EXPECT_THAT(notices(), ElementsAre("notifyEntity camera onStartUserCamera", "notifyEntity camera onUserMovedCamera",
                                     "notifyEntity camera onStopUserCamera"));
}

TEST_F(CameraControllerTest, StoppingCommitsADragInProgress) {
  makeController();
  send(*cameraEntity, "onStart");
  frame();
  const Vector3 drag = dragWithoutRelease();
  send(*cameraEntity, "onStop");
  EXPECT_THAT(controller->getCameraPosition(), Near(drag, 1e-3f));
  EXPECT_FALSE(controller->isDragging());
  EXPECT_FALSE(controller->hasUserControl());
  // Stopped: the release is no drag of the controller's any more.
  notices();
  touch(TouchPhase::Ended, 130.0f, 200.0f);
  EXPECT_THAT(controller->getCameraPosition(), Near(drag, 1e-3f));
  EXPECT_EQ(controller->getMomentum(), Vector3());
  EXPECT_THAT(notices(), IsEmpty());
}

// Momentum off: a release commits the drag but gives no momentum; turned off
// after a release, the momentum given still fades out.
TEST_F(CameraControllerTest, StoppingMomentumKeepsReleasesStillButLetsAGivenOneFade) {
  makeController();
  send(*cameraEntity, "onStart");
  const auto drag = [this] {
    touch(TouchPhase::Began, 100.0f, 100.0f);
    frame();
    touch(TouchPhase::Moved, 100.0f, 150.0f);
    frame();
    touch(TouchPhase::Ended, 130.0f, 150.0f);
  };
  send(*cameraEntity, "onStopMomentum");
  drag();
  EXPECT_EQ(controller->getMomentum(), Vector3());
  const Vector3 committed = controller->getCameraPosition();
  EXPECT_NE(committed, Vector3());
  tick();
  frames(3);
  EXPECT_EQ(controller->getCameraPosition(), committed);

  send(*cameraEntity, "onStartMomentum");
  drag();
  ASSERT_GT(controller->getMomentum().x, 0.0f);
  send(*cameraEntity, "onStopMomentum");
  const Vector3 released = controller->getCameraPosition();
  frame();
  EXPECT_GT(controller->getCameraPosition().x, released.x);
}

TEST_F(CameraControllerTest, AReleaseMomentumUnder500SquaredIsDropped) {
  struct Case {
    float lastMove;  // points, along x
    bool kept;
  };
  // 4 points: (4 * 300 / 60)^2 = 400; 5 points: 625.
  const Case cases[] = {{4.0f, false}, {5.0f, true}};
  makeController();
  send(*cameraEntity, "onStart");
  for (const Case& c : cases) {
    touch(TouchPhase::Began, 100.0f, 100.0f);
    frame();
    touch(TouchPhase::Moved, 100.0f, 150.0f);
    frame();
    touch(TouchPhase::Ended, 100.0f + c.lastMove, 150.0f);
    if (c.kept) {
      EXPECT_THAT(controller->getMomentum(), Near(Vector3(c.lastMove * frameStep() * 300.0f, 0.0f, 0.0f), 1e-3f));
    } else {
      EXPECT_EQ(controller->getMomentum(), Vector3()) << c.lastMove;
    }
    tick();  // the input driver frees the lifted finger's slot
  }
}

// Momentum fades linearly over 1.5 s of the running time that is never
// re-based: a frame over 500 ms (which re-bases the frame clock and steps 0)
// neither restarts nor strengthens it.
TEST_F(CameraControllerTest, MomentumFadesOnTheRunningTimeThroughALongFrame) {
  makeController();
  send(*cameraEntity, "onStart");
  frames(60);  // a second of play before the drag
  touch(TouchPhase::Began, 100.0f, 100.0f);
  frame();
  touch(TouchPhase::Moved, 100.0f, 150.0f);
  frame();
  touch(TouchPhase::Ended, 130.0f, 150.0f);
  const Vector3 momentum = controller->getMomentum();
  ASSERT_GT(momentum.x, 0.0f);
  const float releasedAt = runningTime();
  frame(0.6f);
  const Vector3 before = controller->getCameraPosition();
  frame();
  const float left = 1.0f - (runningTime() - releasedAt) / 1.5f;
  const Vector3 moved = controller->getCameraPosition() - before;
  EXPECT_LE(moved.x, momentum.x * frameStep());
  EXPECT_NEAR(moved.x, momentum.x * left * frameStep(), 0.01f);
  frame(1.0f);  // 1.6 s gone (a dropped step); from here on nothing moves
  const Vector3 faded = controller->getCameraPosition();
  frame();
  EXPECT_EQ(controller->getCameraPosition(), faded);
}

TEST_F(CameraControllerTest, APinchIsReportedWhateverTheUserControlState) {
  makeController();
  const auto pinch = [this] {
    fingers(TouchPhase::Began, 100.0f, TouchPhase::Began, 200.0f);
    fingers(TouchPhase::Stationary, 100.0f, TouchPhase::Moved, 220.0f);
    fingers(TouchPhase::Stationary, 100.0f, TouchPhase::Moved, 190.0f);
    fingers(TouchPhase::Ended, 100.0f, TouchPhase::Ended, 190.0f);
    tick();  // the input driver frees the lifted fingers' slots
    return noticesOf("onUserZoom");
  };
  // Every held finger reports the change since both went down.
  const std::vector<std::string> zooms = {"notifyEntity camera onUserZoom 20 nil nil nil",
                                          "notifyEntity camera onUserZoom 20 nil nil nil",
                                          "notifyEntity camera onUserZoom -10 nil nil nil"};
  EXPECT_FALSE(controller->hasUserControl());
  EXPECT_EQ(pinch(), zooms);
  send(*cameraEntity, "onStart");
  EXPECT_TRUE(controller->hasUserControl());
  EXPECT_EQ(pinch(), zooms);
  send(*cameraEntity, "onStopUserControl");
  EXPECT_EQ(pinch(), zooms);
}

// The shake with its defaults (speed 0.3, range 6) and boosted by factor 3
// for 2 s: the speed tripled and the range times 0.9 at first, fading back.
TEST_F(CameraControllerTest, AnIncreasedShakeStartsAtFullStrengthAndFadesOverItsDuration) {
  makeController();
  send(*cameraEntity, "onStart");
  frames(40);  // the start-up transition is over
  const auto expectedOffset = [](float speed, float range) {
    const float t = Vesk::TimeManager::getSingleton()->getAbsoluteTimeInSeconds();
    return Vector3(Vesk::perlinNoise1D(t * speed * 0.6f, range, 3), Vesk::perlinNoise1D(t * speed * 0.9f, range, 3),
                   0.0f);
  };
  frame();
  EXPECT_THAT(shownOffset(), Near(expectedOffset(0.3f, 6.0f), 1e-4f));
  send(*cameraEntity, "onDoIncreasedShake", numbers(3.0f, 2.0f));
  float remaining = 2.0f;
  for (int i = 0; i < 150; ++i) {
    frame();
    remaining -= frameStep();
    if (i == 0 || i == 59) {
      const float strength = remaining / 2.0f;
      EXPECT_THAT(shownOffset(), Near(expectedOffset(0.3f * (1.0f + 2.0f * strength), 6.0f * (1.0f - 0.1f * strength)),
                                      1e-3f))
          << "frame " << i;
    }
  }
  EXPECT_THAT(shownOffset(), Near(expectedOffset(0.3f, 6.0f), 1e-4f));
  EXPECT_FLOAT_EQ(ask(*cameraEntity, "onGetShakeSpeed"), 0.3f);
}

// The cage pulls by a share of the distance to its centre (the cage shrunk by
// the view) proportional to the scaled step; with time scale 0 it stands still.
TEST_F(CameraControllerTest, TheCagePullsTowardItsCentreOnTheScaledStep) {
  makeController();
  send(*cameraEntity, "onStart");
  Vesk::Rect cage(-1000.0f, 1200.0f, 0.0f, 1400.0f, -1000.0f, 0.0f);  // centre (200, 100)
  send(*cameraEntity, "onSetCameraCage", pointing(&cage));
  moveCamera({300.0f, 150.0f, 0.0f});
  frame(0.1f);
  EXPECT_THAT(controller->getCameraPosition(), Near(Vector3(290.0f, 145.0f, 0.0f), 1e-3f));
  Vesk::TimeManager::getSingleton()->setTimeScale(0.0f);
  frame(0.1f);
  EXPECT_THAT(controller->getCameraPosition(), Near(Vector3(290.0f, 145.0f, 0.0f), 1e-3f));
  Vesk::TimeManager::getSingleton()->setTimeScale(1.0f);
  send(*cameraEntity, "onSetCameraCage");  // null: the cage is off
  frame(0.1f);
  EXPECT_THAT(controller->getCameraPosition(), Near(Vector3(290.0f, 145.0f, 0.0f), 1e-3f));
}

// A cage that cannot be used is told as it is set, naming the camera and the
// box; switching the cage off (no box, or a box of zeros) stays quiet.
TEST_F(CameraControllerTest, ACageThatCannotBeUsedIsTold) {
  makeController();
  struct Case {
    Vesk::Rect cage;
    const char* warning;
  };
  const Case cases[] = {
      {{-100.0f, -50.0f, 0.0f, 100.0f, 50.0f, 0.0f},
       "Warning: CameraController of \"camera\" cannot use the box (-100, -50) to (100, 50) from onSetCameraCage: "
       "its top is not above its bottom (y grows upward: the first corner is the one with the greater y)\n"},
      {{100.0f, 50.0f, 0.0f, -100.0f, -50.0f, 0.0f},
       "Warning: CameraController of \"camera\" cannot use the box (100, 50) to (-100, -50) from onSetCameraCage: "
       "its left is not left of its right\n"},
      {{-100.0f, 50.0f, 0.0f, 100.0f, -50.0f, 0.0f}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    Vesk::Rect cage = c.cage;
    EXPECT_EQ(printed([&] { send(*cameraEntity, "onSetCameraCage", pointing(&cage)); }), c.warning);
  }
  EXPECT_EQ(printed([&] { send(*cameraEntity, "onSetCameraCage"); }), "");
}

// A setter starts a transition of 0.5 s at the next frame; a second setter
// before that frame starts from the value blended at the old progress.
TEST_F(CameraControllerTest, ShakeSettersBlendFromTheCurrentValue) {
  makeController();
  send(*cameraEntity, "onStart");
  frames(40);
  send(*cameraEntity, "onSetShakeSpeed", numbers(1.3f));
  frame();
  frame(0.25f);
  EXPECT_NEAR(ask(*cameraEntity, "onGetShakeSpeed"), 0.8f, 1e-3f);
  send(*cameraEntity, "onSetShakeSpeed", numbers(2.0f));  // from 0.8
  send(*cameraEntity, "onSetShakeSpeed", numbers(3.0f));  // from 0.8 + (2 - 0.8) / 2
  frame();
  EXPECT_NEAR(ask(*cameraEntity, "onGetShakeSpeed"), 1.4f, 1e-3f);
  frame(0.5f);
  EXPECT_FLOAT_EQ(ask(*cameraEntity, "onGetShakeSpeed"), 3.0f);
  EXPECT_FLOAT_EQ(ask(*cameraEntity, "onGetShakeRange"), 6.0f);
}

TEST_F(CameraControllerTest, RecenteringMovesTheCameraToTheForwardPointOnlyWithAFollowee) {
  walker();
  makeController({400.0f, 300.0f, 0.0f});
  send(*cameraEntity, "onRecenterOnFollowee");
  EXPECT_EQ(cameraEntity->getPosition(), Vector3(400.0f, 300.0f, 0.0f));
  follow("hero");
  send(*cameraEntity, "onSetFollowForward", numbers(0.0f));  // the forward point all the same
  send(*cameraEntity, "onRecenterOnFollowee");
  EXPECT_EQ(cameraEntity->getPosition(), Vector3(0.0f, -100.0f, 0.0f));
  EXPECT_EQ(controller->getCameraPosition(), Vector3(0.0f, -100.0f, 0.0f));
}

// ---- map boundaries: the scene's two points (in world units, y up), shrunk
// by the camera's view of 640 by 960 units.

struct BoundaryCase {
  const char* name;
  bool topLeft;
  bool bottomRight;
};

class CameraBoundaries : public CameraControllerTest, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(CameraBoundaries, ApplyOnlyWithBothPoints) {
  Vesk::PositionManager* positions = Vesk::PositionManager::getSingleton();
  if (GetParam().topLeft) positions->getNamedPosition("TLMapBoundary").set({-1000.0f, 1000.0f, 0.0f});
  if (GetParam().bottomRight) positions->getNamedPosition("BRMapBoundary").set({1000.0f, -1000.0f, 0.0f});
  const bool applies = GetParam().topLeft && GetParam().bottomRight;
  makeController();
  EXPECT_EQ(controller->getMapBoundary().isValid(), applies);
  send(*cameraEntity, "onStart");
  send(*cameraEntity, "onStartBoundaries");
  moveCamera({5000.0f, -5000.0f, 0.0f});
  frame();
  EXPECT_EQ(controller->getCameraPosition(), applies ? Vector3(680.0f, -520.0f, 0.0f) : Vector3(5000.0f, -5000.0f, 0.0f));
  send(*cameraEntity, "onStopBoundaries");
  moveCamera({-5000.0f, 5000.0f, 0.0f});
  frame();
  EXPECT_EQ(controller->getCameraPosition(), Vector3(-5000.0f, 5000.0f, 0.0f));
}

// Map points that make no box (the top-left one below or right of the other)
// are told when the controller is attached, and the boundaries never apply.
TEST_F(CameraControllerTest, MapPointsThatMakeNoBoxAreTold) {
  Vesk::PositionManager* positions = Vesk::PositionManager::getSingleton();
  positions->getNamedPosition("TLMapBoundary").set({-1000.0f, -1000.0f, 0.0f});
  positions->getNamedPosition("BRMapBoundary").set({1000.0f, 1000.0f, 0.0f});
  EXPECT_EQ(printed([&] { makeController(); }),
            "Warning: CameraController of \"camera\" cannot use the box (-1000, -1000) to (1000, 1000) from the "
            "points \"TLMapBoundary\" and \"BRMapBoundary\": its top is not above its bottom (y grows upward: the "
            "first corner is the one with the greater y)\n");
  send(*cameraEntity, "onStart");
  send(*cameraEntity, "onStartBoundaries");
  moveCamera({5000.0f, -5000.0f, 0.0f});
  frame();
  EXPECT_EQ(controller->getCameraPosition(), Vector3(5000.0f, -5000.0f, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(Points, CameraBoundaries,
                         ::testing::Values(BoundaryCase{"none", false, false}, BoundaryCase{"topLeftOnly", true, false},
                                           BoundaryCase{"bottomRightOnly", false, true},
                                           BoundaryCase{"both", true, true}),
                         [](const auto& test) { return std::string(test.param.name); });

struct SmallMapCase {
  const char* name;
  Vector3 topLeft;
  Vector3 bottomRight;
  const char* line;
  Vector3 held;  // where a camera sent to (5000, -5000) stays
};

class CameraSmallMap : public CameraControllerTest, public ::testing::WithParamInterface<SmallMapCase> {};

TEST_P(CameraSmallMap, WarnsOnceAndCentresTheCameraOnTheNarrowAxis) {
  Vesk::PositionManager* positions = Vesk::PositionManager::getSingleton();
  positions->getNamedPosition("TLMapBoundary").set(GetParam().topLeft);
  positions->getNamedPosition("BRMapBoundary").set(GetParam().bottomRight);
  makeController();
  send(*cameraEntity, "onStart");
  moveCamera({5000.0f, -5000.0f, 0.0f});
  const std::string first = printed([&] { frame(); });
  EXPECT_EQ(first, GetParam().line);
  EXPECT_EQ(controller->getCameraPosition(), GetParam().held);
  moveCamera({5000.0f, -5000.0f, 0.0f});
  EXPECT_THAT(printed([&] { frames(3); }), IsEmpty());
  EXPECT_EQ(controller->getCameraPosition(), GetParam().held);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, CameraSmallMap,
    ::testing::Values(SmallMapCase{"narrow", {-100.0f, 1000.0f, 0.0f}, {300.0f, -1000.0f, 0.0f},
                                   "too narrow: -240.000000\n", {100.0f, -520.0f, 0.0f}},
                      SmallMapCase{"low", {-1000.0f, 300.0f, 0.0f}, {1000.0f, -400.0f, 0.0f},
                                   "too height: -260.000000\n", {680.0f, -50.0f, 0.0f}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace game_test
