/*
 * Checks how a point of interest loads its weight and range, and when it stands in the manager's
 * registry. The tests send messages to the owning entity, then compare the registry with the
 * pointers that add returned. ElementsAre also fixes order and count, so a duplicate or a leftover
 * entry fails the test.
 */
#include <gmock/gmock.h>

#include "game/point_of_interest.h"
#include "game/poi_manager.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using ::testing::ElementsAre;

class PointOfInterestTest : public GameWorld {
 protected:
  const std::vector<ComponentPointOfInterest*>& registered() const { return POIManager::getSingleton()->getPoints(); }
};

TEST_F(PointOfInterestTest, ReadsWeightAndRangeWithDefaults) {
  struct Case {
    const char* xml;
    float weight;
    float range;
  };
  // Text that is no number reads as 0, while an empty element counts as absent and keeps the
  // default, 1 for the weight and 0 for the range.
  const Case cases[] = {
      {"<PointOfInterest/>", 1.0f, 0.0f},
      {"<PointOfInterest><Weight>2.5</Weight><Range>40</Range></PointOfInterest>", 2.5f, 40.0f},
      {"<PointOfInterest><Weight>heavy</Weight></PointOfInterest>", 0.0f, 0.0f},
      {"<PointOfInterest><Weight></Weight><Range/></PointOfInterest>", 1.0f, 0.0f},
  };
  int index = 0;
  for (const Case& c : cases) {
    Vesk::Entity* owner = entity(("point" + std::to_string(index++)).c_str());
    auto* point = add<ComponentPointOfInterest>("PointOfInterest", *owner, c.xml);
    EXPECT_EQ(point->getWeight(), c.weight) << c.xml;
    EXPECT_EQ(point->getRange(), c.range) << c.xml;
  }
}

TEST_F(PointOfInterestTest, StartAndStopEnterAndLeaveTheRegistryOnce) {
  Vesk::Entity* a = entity("a");
  Vesk::Entity* b = entity("b");
  auto* pointA = add<ComponentPointOfInterest>("PointOfInterest", *a);
  auto* pointB = add<ComponentPointOfInterest>("PointOfInterest", *b);
  send(*a, "onInterestStart");
  // A repeated start must not add a second entry, and the single stop below has to empty the
  // registry.
  send(*a, "onInterestStart");
  EXPECT_THAT(registered(), ElementsAre(pointA));
  send(*a, "onInterestStop");
  EXPECT_TRUE(registered().empty());
  EXPECT_FALSE(pointA->isRegistered());
  // Stopping a point that is not registered changes nothing, and it can still start again
  // afterwards.
  send(*a, "onInterestStop");
  send(*a, "onInterestStart");
  send(*b, "onInterestStart");
  EXPECT_THAT(registered(), ElementsAre(pointA, pointB));
  send(*a, "onInterestStop");
  EXPECT_THAT(registered(), ElementsAre(pointB));
  send(*b, "onSetInterestWeight", numbers(3.0f));
  send(*b, "onSetInterestRange", numbers(120.0f));
  EXPECT_EQ(pointB->getWeight(), 3.0f);
  EXPECT_EQ(pointB->getRange(), 120.0f);
}

TEST_F(PointOfInterestTest, ADestroyedPointLeavesTheRegistry) {
  Vesk::Entity* a = entity("a");
  Vesk::Entity* b = entity("b");
  add<ComponentPointOfInterest>("PointOfInterest", *a);
  auto* pointB = add<ComponentPointOfInterest>("PointOfInterest", *b);
  send(*a, "onInterestStart");
  send(*b, "onInterestStart");
  // The point is still started here, so its destruction alone has to take it out of the registry.
  destroy(a);
  EXPECT_THAT(registered(), ElementsAre(pointB));
}

}  // namespace
}  // namespace game_test
