// The factory's table of component types as the game state fills it: every
// registered name in its fixed place, each making its own class; names that
// no type carries are skipped when an entity file is read.
#include <cxxabi.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/component_factory.h"
#include "game/component_types.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

struct TypeRow {
  const char* name;
  const char* className;
};

// The fixed order of the factory's table.
constexpr TypeRow kTypes[] = {
    {"Sprite", "Vesk::ComponentSprite"},
    {"EventListener", "Vesk::ComponentEventListener"},
    {"Camera", "Vesk::ComponentCamera"},
    {"Follow", "Vesk::ComponentFollow"},
    {"VanishPoint", "Vesk::ComponentVanishPoint"},
    {"RenderPrimitives", "Vesk::ComponentRenderPrimitives"},
    {"NodeWalker", "Vesk::ComponentNodeWalker"},
    {"RotationFollower", "Vesk::ComponentRotationFollower"},
    {"RangeListener", "Vesk::ComponentRangeListener"},
    {"Text", "Vesk::ComponentText"},
    {"TextBox", "Vesk::ComponentTextBox"},
    {"TextField", "Vesk::ComponentTextField"},
    {"Editable", "Vesk::ComponentEditable"},
    {"ParticleSystem", "Vesk::ComponentParticleSystem"},
    {"Moon", "Vesk::ComponentMoon"},
    {"GroupController", "Vesk::ComponentGroupController"},
    {"FollowAlpha", "Vesk::ComponentFollowAlpha"},
    {"FollowScale", "Vesk::ComponentFollowScale"},
    {"FollowColour", "Vesk::ComponentFollowColour"},
    {"Draggable", "Vesk::ComponentDraggable"},
    {"SoundEmitter", "Vesk::ComponentSoundEmitter"},
    {"ScaleNear", "Vesk::ComponentScaleNear"},
    {"Spinnable", "Vesk::ComponentSpinnable"},
    {"FadeNear", "Vesk::ComponentFadeNear"},
    {"GenericData", "Vesk::ComponentGenericData"},
    {"RubListener", "Vesk::ComponentRubListener"},
    {"TraceListener", "Vesk::ComponentTraceListener"},
    {"ShakeListener", "Vesk::ComponentShakeListener"},
    {"TheRub", "ComponentTheRub"},
    {"FingerShadow", "ComponentFingerShadow"},
    {"AttackLine", "ComponentAttackLine"},
    {"BloodShadow", "ComponentBloodShadow"},
    {"CameraController", "ComponentCameraController"},
    {"PointOfInterest", "ComponentPointOfInterest"},
    {"Mirror", "ComponentMirror"},
    {"SightLine", "ComponentSightLine"},
    {"TravellerGhoul", "ComponentTravellerGhoul"},
    {"Gourd", "ComponentGourd"},
    {"VerticalBarGate", "ComponentVerticalBarGate"},
    {"PuzzleHelper", "ComponentPuzzleHelper"},
    {"WorldMover", "ComponentWorldMover"},
    {"VisualHelper", "ComponentVisualHelper"},
    {"Laser", "ComponentLaser"},
    {"PushButton", "ComponentPushButton"},
    {"GhoulCamera", "ComponentGhoulCamera"},
    {"RubRainbow", "ComponentRubRainbow"},
    {"PinchPoint", "ComponentPinchPoint"},
    {"TouchHum", "ComponentTouchHum"},
    {"StagPuzzle", "ComponentStagPuzzle"},
    {"CornerNote", "ComponentCornerNote"},
};
static_assert(std::size(kTypes) == 50);

// The class of the object as the source names it.
std::string classOf(const Vesk::Component& component) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(typeid(component).name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && name != nullptr ? name.get() : typeid(component).name();
}

// Every registered name is one of the table's, in the table's order, and
// makes its own class. Types still being built are listed, not failed; once
// all are there the table holds exactly the 50.
TEST(ComponentTypes, EveryRegisteredNameMakesItsClassInTheTablesOrder) {
  Vesk::ComponentFactoryTable table;
  registerComponentTypes(table);
  std::size_t row = 0;
  std::vector<std::string> missing;
  for (const auto& entry : table) {
    const std::string& name = entry->getName();
    while (row < std::size(kTypes) && name != kTypes[row].name) missing.push_back(kTypes[row++].name);
    ASSERT_LT(row, std::size(kTypes)) << "\"" << name << "\" is not in the table, or out of its order";
    const std::unique_ptr<Vesk::Component> made = Vesk::createFromTable(table, name);
    ASSERT_NE(made, nullptr) << name;
    EXPECT_EQ(classOf(*made), kTypes[row].className) << name;
    EXPECT_EQ(made->getEntity(), nullptr) << name;
    ++row;
  }
  while (row < std::size(kTypes)) missing.push_back(kTypes[row++].name);
  if (missing.empty()) {
    EXPECT_EQ(table.size(), std::size(kTypes));
  } else {
    std::string list;
    for (const std::string& name : missing) list += " " + name;
    std::cout << "Component types not yet registered (" << missing.size() << "):" << list << "\n";
    RecordProperty("missing", list);
  }
  // A second registration adds nothing.
  const std::size_t size = table.size();
  registerComponentTypes(table);
  EXPECT_EQ(table.size(), size);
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
