// The factory's table of component types as the game state fills it, read
// from the table itself: the engine's types first, each name making the class
// named for it; names that no type carries are skipped when an
// entity file is read.
#include <cxxabi.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "components/component_types.h"
#include "game/component_types.h"
#include "world/component_factory.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

// The names in the table's order, as the game state registers them.
std::vector<std::string> namesOf(const Vesk::ComponentFactoryTable& table) {
  std::vector<std::string> names;
  for (const auto& entry : table) names.push_back(entry->getName());
  return names;
}

// The class of the object as the source names it.
std::string classOf(const Vesk::Component& component) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(typeid(component).name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && name != nullptr ? name.get() : typeid(component).name();
}

// The engine's types come first, in their own table's order, and the game's
// follow; each name makes its own class, named for it (in the engine's
// namespace for the engine's), unattached.
TEST(ComponentTypes, EveryNameMakesItsClassInTheTablesOrder) {
  Vesk::ComponentFactoryTable engineTable;
  Vesk::registerEngineComponentTypes(engineTable);
  const std::vector<std::string> engineNames = namesOf(engineTable);
  Vesk::ComponentFactoryTable table;
  registerComponentTypes(table);
  const std::vector<std::string> names = namesOf(table);
  ASSERT_GT(names.size(), engineNames.size());
  ASSERT_TRUE(std::equal(engineNames.begin(), engineNames.end(), names.begin()));
  for (std::size_t row = 0; row < names.size(); ++row) {
    const std::string& name = names[row];
    const std::unique_ptr<Vesk::Component> made = Vesk::createFromTable(table, name);
    ASSERT_NE(made, nullptr) << name;
    EXPECT_EQ(classOf(*made), (row < engineNames.size() ? "Vesk::Component" : "Component") + name) << name;
    EXPECT_EQ(made->getEntity(), nullptr) << name;
  }
  // A second registration adds nothing.
  registerComponentTypes(table);
  EXPECT_EQ(table.size(), names.size());
}

// The one list of the types outside the factory's table, which the tests
// above read: the table holds exactly these, in this order, so content that
// relies on a place in it finds the same type there.
TEST(ComponentTypes, TheTableHoldsEveryTypeInItsFixedOrder) {
  const std::vector<std::string> expected = {
      "Sprite", "EventListener", "Camera", "Follow", "VanishPoint", "RenderPrimitives", "NodeWalker",
      "RotationFollower", "RangeListener", "Text", "TextBox", "TextField", "Editable", "ParticleSystem", "Moon",
      "GroupController", "FollowAlpha", "FollowScale", "FollowColour", "Draggable", "SoundEmitter", "ScaleNear",
      "Spinnable", "FadeNear", "GenericData", "RubListener", "TraceListener", "ShakeListener", "TheRub",
      "FingerShadow", "AttackLine", "BloodShadow", "CameraController", "PointOfInterest", "Mirror", "SightLine",
      "TravellerGhoul", "Gourd", "VerticalBarGate", "PuzzleHelper", "WorldMover", "VisualHelper", "Laser",
      "PushButton", "GhoulCamera", "RubRainbow", "PinchPoint", "TouchHum", "StagPuzzle", "CornerNote",
  };
  Vesk::ComponentFactoryTable table;
  registerComponentTypes(table);
  EXPECT_EQ(namesOf(table), expected);
}

// Names match exactly: case, length and bytes.
TEST(ComponentTypes, OnlyTheExactNameMakesAComponent) {
  Vesk::ComponentFactoryTable table;
  registerComponentTypes(table);
  for (const std::string& name : namesOf(table)) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string longer = name + "s";
    const std::string shorter = name.substr(0, name.size() - 1);
    for (const std::string& other : {lower, longer, shorter}) {
      EXPECT_EQ(Vesk::createFromTable(table, other), nullptr) << other;
    }
  }
  EXPECT_EQ(Vesk::createFromTable(table, ""), nullptr);
}

class EntityFileTypes : public GameWorld {};

// Only the exact name makes a component; the entity keeps the others.
TEST_F(EntityFileTypes, ALowerCaseOrUnknownNameIsSkipped) {
  Vesk::Entity* gourd = load(
      "<Entity name=\"gourd\"><Components><gourd/><Gourd/><Gourds/><NoSuchType/><PinchPoint><Axis>x</Axis>"
      "</PinchPoint><pinchpoint/></Components></Entity>");
  ASSERT_NE(gourd, nullptr);
  std::vector<std::string> classes;
  for (const auto& component : gourd->getComponents()) classes.push_back(classOf(*component));
  EXPECT_THAT(classes, ::testing::ElementsAre("ComponentGourd", "ComponentPinchPoint"));
}

}  // namespace
}  // namespace game_test
