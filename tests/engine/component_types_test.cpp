// The factory's table of component types as the game state fills it: every
// registered name in its fixed place, each making its own class; names that
// no type carries are skipped when an entity file is read.
#include <cxxabi.h>
#include <gmock/gmock.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/component_types.h"
#include "world/component_factory.h"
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

// The table holds exactly the 50 names, in the table's order, each making its
// own class, unattached.
TEST(ComponentTypes, EveryNameMakesItsClassInTheTablesOrder) {
  Vesk::ComponentFactoryTable table;
  registerComponentTypes(table);
  ASSERT_EQ(table.size(), std::size(kTypes));
  for (std::size_t row = 0; row < std::size(kTypes); ++row) {
    const std::string name = kTypes[row].name;
    EXPECT_EQ(table[row]->getName(), name) << "place " << row + 1;
    const std::unique_ptr<Vesk::Component> made = Vesk::createFromTable(table, name);
    ASSERT_NE(made, nullptr) << name;
    EXPECT_EQ(classOf(*made), kTypes[row].className) << name;
    EXPECT_EQ(made->getEntity(), nullptr) << name;
  }
  // A second registration adds nothing.
  registerComponentTypes(table);
  EXPECT_EQ(table.size(), std::size(kTypes));
}

// Names match exactly: case, length and bytes.
TEST(ComponentTypes, OnlyTheExactNameMakesAComponent) {
  Vesk::ComponentFactoryTable table;
  registerComponentTypes(table);
  for (const TypeRow& row : kTypes) {
    std::string lower = row.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string longer = std::string(row.name) + "s";
    const std::string shorter = std::string(row.name).substr(0, std::strlen(row.name) - 1);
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
