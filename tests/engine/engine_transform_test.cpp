// Screen and world conversions by the active camera, and the cursor's
// position, velocity and world position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera_answers.h"
#include "engine/engine.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "engine_fixture.h"

namespace {

using Vesk::Vector3;

class TransformTest : public EngineTest {
 protected:
  TransformTest() { start(); }

  // A camera at the position, answering the zoom and the rotation.
  void placeCamera(const Vector3& position, float rotation, const Vector3& zoom) {
    camera = Vesk::EntityManager::getSingleton()->createEntity(nullptr);
    camera->setPosition(position, false);
    answers = std::make_unique<CameraAnswers>(log, *camera, "camera");
    answers->answersRotation = true;
    answers->rotation = rotation;
    answers->zoom = zoom;
    engine()->setActiveCamera(camera);
  }
  void setScale(float scale) {
    graphics2d.scaleFactor = scale;
    graphics2d.scaleFactorInt = scale;
  }

  Vector3 toWorld(Vector3 p) const {
    engine()->screenToWorld(p);
    return p;
  }
  Vector3 toScreen(Vector3 p) const {
    engine()->worldToScreen(p);
    return p;
  }

  Vesk::Entity* camera = nullptr;
  std::unique_ptr<CameraAnswers> answers;
};

void expectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-3) << what;
}

// Screen to world and back over a grid of screen points. For rotation 0 the
// two are inverse in x and y; for 90 the formulas give (x * zx / zy,
// y * zy / zx) (worked out: W/2 - q cancels the screen centre and leaves
// x * s / (zy * si), resp. y * s / (zx * si), scaled back by si * zx / s,
// resp. si * zy / s), which is the identity when the zoom is equal.
TEST_F(TransformTest, ScreenToWorldAndBackOverAGrid) {
  struct Case {
    float rotation;
    Vector3 zoom;
  };
  const std::vector<Case> cases = {{0.0f, {1, 1, 1}},  {0.0f, {2, 2, 1}},  {0.0f, {2, 1, 1}},
                                   {90.0f, {1, 1, 1}}, {90.0f, {2, 2, 1}}, {90.0f, {2, 1, 1}}};
  placeCamera(Vector3(37.0f, -12.0f, 5.0f), 0.0f, Vector3(1, 1, 1));
  for (const Case& c : cases) {
    for (const float scale : {1.0f, 2.0f, 3.0f}) {
      answers->rotation = c.rotation;
      answers->zoom = c.zoom;
      setScale(scale);
      for (float x = 0.0f; x <= 320.0f; x += 80.0f) {
        for (float y = 0.0f; y <= 480.0f; y += 120.0f) {
          const Vector3 screen(x, y, 0.0f);
          const Vector3 back = toScreen(toWorld(screen));
          const bool turned = c.rotation == 90.0f;
          const Vector3 expected = turned ? Vector3(x * c.zoom.x / c.zoom.y, y * c.zoom.y / c.zoom.x, 0.0f) : screen;
          const std::string what = "rotation " + std::to_string(c.rotation) + " zoom " + describe(c.zoom) +
                                   " scale " + std::to_string(scale) + " at " + describe(screen);
          EXPECT_NEAR(back.x, expected.x, 1e-3) << what;
          EXPECT_NEAR(back.y, expected.y, 1e-3) << what;
        }
      }
    }
  }
}

// A few points worked out by hand, so that a mistake shared by both
// directions shows too.
TEST_F(TransformTest, KnownPointsOfEachConversion) {
  struct Case {
    const char* name;
    float rotation;
    Vector3 zoom;
    float scale;
    Vector3 screen;
    Vector3 world;
  };
  // Camera at (100, 50, 0). Rotation 0: q = (p - (160, 240)) / si, y negated,
  // then / zoom * s. Rotation 90: q = ((480 - y) - 240, (320 - x) - 160) / si,
  // then / zoom * s.
  const std::vector<Case> cases = {
      {"centre", 0.0f, {1, 1, 1}, 1.0f, {160, 240, 0}, {100, 50, 0}},
      {"top left", 0.0f, {1, 1, 1}, 1.0f, {0, 0, 0}, {-60, 290, 0}},
      {"top left zoomed", 0.0f, {2, 2, 1}, 1.0f, {0, 0, 0}, {20, 170, 0}},
      {"top left at scale 2", 0.0f, {1, 1, 1}, 2.0f, {0, 0, 0}, {-60, 290, 0}},
      {"turned centre", 90.0f, {1, 1, 1}, 1.0f, {160, 240, 0}, {100, 50, 0}},
      {"turned top left", 90.0f, {1, 1, 1}, 1.0f, {0, 0, 0}, {340, 210, 0}},
      {"turned bottom right zoomed", 90.0f, {2, 1, 1}, 1.0f, {320, 480, 0}, {-20, -110, 0}},
  };
  placeCamera(Vector3(100.0f, 50.0f, 0.0f), 0.0f, Vector3(1, 1, 1));
  for (const Case& c : cases) {
    answers->rotation = c.rotation;
    answers->zoom = c.zoom;
    setScale(c.scale);
    expectNear(toWorld(c.screen), c.world, c.name);
  }
}

TEST_F(TransformTest, WithoutACameraOnlyTheWorldToScreenFlipsY) {
  expectNear(toWorld(Vector3(10, 20, 3)), Vector3(10, 20, 3), "screen to world");
  expectNear(toScreen(Vector3(10, 20, 3)), Vector3(10, 460, 3), "world to screen");
}

TEST_F(TransformTest, ACameraThatAnswersNothingIsAtZoomOneAndRotationZero) {
  placeCamera(Vector3(100.0f, 50.0f, 0.0f), 0.0f, Vector3(1, 1, 1));
  answers->answersZoom = false;
  answers->answersRotation = false;
  expectNear(toWorld(Vector3(0, 0, 0)), Vector3(-60, 290, 0), "unanswered");
}

TEST_F(TransformTest, TheCursorFollowsTheCameraRotation) {
  input.positions[0] = Vector3(100.0f, 50.0f, 0.0f);
  input.velocities[0] = Vector3(3.0f, 4.0f, 0.0f);
  input.positions[1] = Vector3(7.0f, 9.0f, 0.0f);
  // Without a camera the rotation is 90.
  expectNear(engine()->getCursorScreenPosition(0), Vector3(50, 220, 0), "no camera, position");
  expectNear(engine()->getCursorVelocity(0), Vector3(4, 3, 0), "no camera, velocity");
  expectNear(engine()->getCursorScreenPosition(1), Vector3(9, 313, 0), "no camera, second touch");
  expectNear(engine()->getCursorInWorldSpace(0), Vector3(100, 50, 0), "no camera, world");

  placeCamera(Vector3(100.0f, 50.0f, 0.0f), 0.0f, Vector3(1, 1, 1));
  expectNear(engine()->getCursorScreenPosition(0), Vector3(100, 50, 0), "rotation 0, position");
  expectNear(engine()->getCursorVelocity(0), Vector3(3, 4, 0), "rotation 0, velocity");
  input.positions[0] = Vector3(160.0f, 240.0f, 0.0f);
  expectNear(engine()->getCursorInWorldSpace(0), Vector3(100, 50, 0), "rotation 0, world");

  answers->rotation = 90.0f;
  input.positions[0] = Vector3(0.0f, 0.0f, 0.0f);
  expectNear(engine()->getCursorScreenPosition(0), Vector3(0, 320, 0), "rotation 90, position");
  expectNear(engine()->getCursorInWorldSpace(0), Vector3(340, 210, 0), "rotation 90, world");
}

// Entities convert through the engine: a HUD entity's world position and a
// world entity's screen position follow the active camera.
TEST_F(TransformTest, EntitiesConvertThroughTheActiveCamera) {
  placeCamera(Vector3(100.0f, 50.0f, 0.0f), 0.0f, Vector3(1, 1, 1));
  Vesk::EntityManager* entities = Vesk::EntityManager::getSingleton();
  Vesk::Entity* world = entities->createEntity("tree");
  world->setPosition(Vector3(100.0f, 50.0f, 0.0f), false);
  Vesk::Entity* hud = entities->createEntity("button");
  hud->setHudElement(true);
  hud->setPosition(Vector3(160.0f, 240.0f, 0.0f), false);
  expectNear(world->getScreenPosition(), Vector3(160, 240, 0), "world entity on the screen");
  expectNear(world->getWorldPosition(), Vector3(100, 50, 0), "world entity in the world");
  expectNear(hud->getWorldPosition(), Vector3(100, 50, 0), "HUD entity in the world");
  expectNear(hud->getScreenPosition(), Vector3(160, 240, 0), "HUD entity on the screen");
}

}  // namespace
