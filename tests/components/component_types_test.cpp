// The engine's component types in the factory, read from the table itself:
// each name makes an unattached component, and four of them make their
// classes.
#include "components/component_types.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/follow_component.h"
#include "components/moon_component.h"
#include "components/node_walker.h"
#include "components/rotation_follower.h"
#include "world/component.h"

namespace {

TEST(EngineComponentTypes, EveryRegisteredNameMakesAnUnattachedComponent) {
  Vesk::ComponentFactoryTable table;
  Vesk::registerEngineComponentTypes(table);
  // An empty table would let the loop below pass without checking anything.
  ASSERT_FALSE(table.empty());
  // Walking the table covers newly registered types without a change here.
  for (const auto& entry : table) {
    const std::string& name = entry->getName();
    const std::unique_ptr<Vesk::Component> made = Vesk::createFromTable(table, name);
    // Stops the test here, since the next line dereferences the component.
    ASSERT_NE(made, nullptr) << name;
    EXPECT_EQ(made->getEntity(), nullptr) << name;
  }
}

TEST(EngineComponentTypes, FollowWalkerRotationAndMoonMakeTheirClasses) {
  Vesk::ComponentFactoryTable table;
  Vesk::registerEngineComponentTypes(table);
  // Taken before the repeated registrations below, to compare with afterwards.
  const std::size_t size = table.size();
  // The component made here is destroyed at the end of the statement, so the cast pointer is only
  // compared with null and must not be kept. The cast gives null for a component of another class
  // as well as for an unknown name.
  EXPECT_NE(dynamic_cast<Vesk::ComponentFollow*>(Vesk::createFromTable(table, "Follow").get()), nullptr);
  EXPECT_NE(dynamic_cast<Vesk::ComponentNodeWalker*>(Vesk::createFromTable(table, "NodeWalker").get()), nullptr);
  EXPECT_NE(dynamic_cast<Vesk::ComponentRotationFollower*>(Vesk::createFromTable(table, "RotationFollower").get()),
            nullptr);
  EXPECT_NE(dynamic_cast<Vesk::ComponentMoon*>(Vesk::createFromTable(table, "Moon").get()), nullptr);
  // Names are matched by case, and an unknown one gives null.
  EXPECT_EQ(Vesk::createFromTable(table, "moon"), nullptr);
  // The first registration of a name wins.
  EXPECT_EQ(Vesk::registerComponentFollow(table), 0);
  EXPECT_EQ(Vesk::registerComponentNodeWalker(table), 0);
  EXPECT_EQ(Vesk::registerComponentRotationFollower(table), 0);
  EXPECT_EQ(Vesk::registerComponentMoon(table), 0);
  // A repeated registration returns 0 and adds no entry.
  EXPECT_EQ(table.size(), size);
}

}  // namespace
