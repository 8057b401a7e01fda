// The engine's component types in the factory: every registered name is one
// of the engine's 28 types, in the table's relative order, and each name
// makes its class.
#include "components/component_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "components/follow_component.h"
#include "components/moon_component.h"
#include "components/node_walker.h"
#include "components/rotation_follower.h"
#include "world/component.h"

namespace {

// The engine's types in registration order; the game's own follow them.
const std::vector<std::string> kEngineTypes = {
    "Sprite",        "EventListener", "Camera",       "Follow",         "VanishPoint",     "RenderPrimitives",
    "NodeWalker",    "RotationFollower", "RangeListener", "Text",        "TextBox",         "TextField",
    "Editable",      "ParticleSystem", "Moon",        "GroupController", "FollowAlpha",     "FollowScale",
    "FollowColour",  "Draggable",    "SoundEmitter",   "ScaleNear",      "Spinnable",       "FadeNear",
    "GenericData",   "RubListener",  "TraceListener",  "ShakeListener"};

std::vector<std::string> registeredNames() {
  Vesk::ComponentFactoryTable table;
  Vesk::registerEngineComponentTypes(table);
  std::vector<std::string> names;
  for (const auto& entry : table) names.push_back(entry->getName());
  return names;
}

TEST(EngineComponentTypes, RegisteredNamesKeepTheTablesOrder) {
  const std::vector<std::string> names = registeredNames();
  std::size_t last = 0;
  for (const std::string& name : names) {
    const auto found = std::find(kEngineTypes.begin(), kEngineTypes.end(), name);
    ASSERT_NE(found, kEngineTypes.end()) << name << " is not an engine type";
    const auto index = static_cast<std::size_t>(std::distance(kEngineTypes.begin(), found));
    EXPECT_TRUE(&name == &names.front() || index > last) << name << " registered out of order";
    last = index;
  }
  for (const char* built : {"Sprite", "EventListener", "Camera", "Follow", "NodeWalker", "RotationFollower", "Text",
                            "TextBox", "TextField", "ParticleSystem", "Moon"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), built), names.end()) << built;
  }
}

TEST(EngineComponentTypes, FollowWalkerRotationAndMoonMakeTheirClasses) {
  Vesk::ComponentFactoryTable table;
  Vesk::registerEngineComponentTypes(table);
  const std::size_t size = table.size();
  EXPECT_NE(dynamic_cast<Vesk::ComponentFollow*>(Vesk::createFromTable(table, "Follow").get()), nullptr);
  EXPECT_NE(dynamic_cast<Vesk::ComponentNodeWalker*>(Vesk::createFromTable(table, "NodeWalker").get()), nullptr);
  EXPECT_NE(dynamic_cast<Vesk::ComponentRotationFollower*>(Vesk::createFromTable(table, "RotationFollower").get()),
            nullptr);
  EXPECT_NE(dynamic_cast<Vesk::ComponentMoon*>(Vesk::createFromTable(table, "Moon").get()), nullptr);
  EXPECT_EQ(Vesk::createFromTable(table, "moon"), nullptr);
  // The first registration of a name wins.
  EXPECT_EQ(Vesk::registerComponentFollow(table), 0);
  EXPECT_EQ(Vesk::registerComponentNodeWalker(table), 0);
  EXPECT_EQ(Vesk::registerComponentRotationFollower(table), 0);
  EXPECT_EQ(Vesk::registerComponentMoon(table), 0);
  EXPECT_EQ(table.size(), size);
}

}  // namespace
