/*
 * Checks the registry's single instance and its ordered list of pointers. The fixture creates the
 * registry before each test and destroys it afterwards, so no entries pass between tests.
 */
#include "game/poi_manager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only the addresses matter to the registry.
ComponentPointOfInterest* point(int index) {
  // Static, so an index gives the same pointer in every call; indexes run from 0 to 3. No object
  // lives there, so the pointers may be compared but not dereferenced.
  static char storage[4];
  return reinterpret_cast<ComponentPointOfInterest*>(&storage[index]);
}

class POIManagerTest : public ::testing::Test {
 protected:
  POIManagerTest() { POIManager::create(); }
  ~POIManagerTest() override { POIManager::destroy(); }
};

TEST_F(POIManagerTest, CreateMakesOneRegistryAndDestroyDropsIt) {
  POIManager* first = POIManager::getSingleton();
  ASSERT_NE(first, nullptr);
  first->add(point(0));
  EXPECT_EQ(POIManager::create(), 0);
  EXPECT_EQ(POIManager::getSingleton(), first);
  EXPECT_EQ(first->getPoints().size(), 1u);
  EXPECT_EQ(POIManager::destroy(), 0);
  EXPECT_EQ(POIManager::getSingleton(), nullptr);
  // Destroying with no registry left also answers 0.
  EXPECT_EQ(POIManager::destroy(), 0);
  POIManager::create();
  EXPECT_TRUE(POIManager::getSingleton()->getPoints().empty());
}

TEST_F(POIManagerTest, RemoveErasesTheFirstEqualEntryAndKeepsTheOrder) {
  POIManager& registry = *POIManager::getSingleton();
  registry.add(point(0));
  registry.add(point(1));
  registry.add(point(2));
  registry.add(point(0));
  registry.remove(point(0));
  EXPECT_EQ(registry.getPoints(), (std::vector<ComponentPointOfInterest*>{point(1), point(2), point(0)}));
  // point(3) was never added, so this must leave the list as it is.
  registry.remove(point(3));
  registry.remove(point(2));
  EXPECT_EQ(registry.getPoints(), (std::vector<ComponentPointOfInterest*>{point(1), point(0)}));
}

}  // namespace
