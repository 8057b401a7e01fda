/*
 * Checks that the ghoul camera component only stores what events send it: a pair of ranges, four
 * entities and a started switch. Each test sends events to the owning entity and reads the result
 * through the component's getters. Running frames while it is started must leave the ghoul and the
 * scripts untouched.
 */
#include <gmock/gmock.h>

#include "game/ghoul_camera.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

class GhoulCameraTest : public GameWorld {};

TEST_F(GhoulCameraTest, RangesAreKeptSmallerFirst) {
  struct Case {
    float a, b, min, max;
  };
  // Swapped, equal and negative pairs go to one component in turn, so each send must replace both
  // ends: 300 and 100 become 100 to 300, then 5 to 5.
  const Case cases[] = {{300.0f, 100.0f, 100.0f, 300.0f}, {5.0f, 5.0f, 5.0f, 5.0f}, {-2.0f, 7.0f, -2.0f, 7.0f}};
  Vesk::Entity* owner = entity("ghoulcam");
  auto* camera = add<ComponentGhoulCamera>("GhoulCamera", *owner);
  for (const Case& c : cases) {
    send(*owner, "onSetRanges", numbers(c.a, c.b));
    EXPECT_EQ(camera->getRangeMin(), c.min);
    EXPECT_EQ(camera->getRangeMax(), c.max);
  }
}

TEST_F(GhoulCameraTest, KeepsItsEntitiesWeaklyAndItsSwitch) {
  Vesk::Entity* owner = entity("ghoulcam");
  Vesk::Entity* ghoul = entity("ghoul", {1.0f, 2.0f, 3.0f});
  Vesk::Entity* base = entity("base");
  Vesk::Entity* ursula = entity("ursula");
  Vesk::Entity* camera = entity("camera");
  // Listening on the ghoul itself catches an alpha or position change made during the frames
  // below, even one undone before the final position check.
  Responder& watcher = responder(*ghoul).hear({"onSetAlpha", "onPositionChanged"});
  auto* settings = add<ComponentGhoulCamera>("GhoulCamera", *owner);
  send(*owner, "onSetGhoul", pointing(ghoul));
  send(*owner, "onSetGhoulBase", pointing(base));
  send(*owner, "onSetUrsula", pointing(ursula));
  send(*owner, "onSetCamera", pointing(camera));
  send(*owner, "onStartGhoulCamera");
  EXPECT_EQ(settings->getGhoulEntity(), ghoul);
  EXPECT_EQ(settings->getGhoulBase(), base);
  EXPECT_EQ(settings->getUrsulaEntity(), ursula);
  EXPECT_EQ(settings->getCameraEntity(), camera);
  EXPECT_TRUE(settings->isStarted());
  frames(3);
  // It changes nothing it holds and tells the scripts nothing.
  EXPECT_TRUE(watcher.lines().empty());
  EXPECT_EQ(ghoul->getPosition(), Vesk::Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_TRUE(notices().empty());
  send(*owner, "onStopGhoulCamera");
  EXPECT_FALSE(settings->isStarted());
  destroy(ghoul);
  // The entity was held until now, so null here shows that the getter notices the destruction and
  // gives no dangling pointer.
  EXPECT_EQ(settings->getGhoulEntity(), nullptr);
  // A number in place of an entity is no entity.
  send(*owner, "onSetCamera", numbers(12.0f));
  // A valid camera was set earlier, so null also proves that the unmarked number replaces the old
  // entity and is not simply ignored.
  EXPECT_EQ(settings->getCameraEntity(), nullptr);
}

}  // namespace
}  // namespace game_test
