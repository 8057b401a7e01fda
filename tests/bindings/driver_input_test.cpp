// Vesk.DriverInput as scripts see it: the slot readers, the read-only
// properties, the slot checks and the driver's script object going away with
// the driver.
#include "drivers/input_driver.h"

#include "core/vector3.h"
#include "drivers/platform_driver.h"
#include "services/lua_manager.h"
#include "cutscene/script_fixture.h"

namespace {

using Vesk::DriverInput;
using Vesk::Vector3;

struct Case {
  const char* code;
  const char* expected;
};

class InputScriptTest : public EngineScriptTest {
 protected:
  // The base class has already started the Lua manager, so its state predates the driver and has
  // to be reset before the unit is there. EXPECT is used because ASSERT returns from the function,
  // which a constructor does not allow.
  InputScriptTest() {
    DriverInput::initialise();
    Vesk::LuaManager::getSingleton()->resetState();  // the driver registers its unit
    EXPECT_EQ(run("input = Vesk.DriverInput:getSingleton()"), "");
  }
  // Runs before the base destructor, so the driver goes while the base's services still stand.
  ~InputScriptTest() override { DriverInput::shutdown(); }

  DriverInput& driver() { return *DriverInput::getSingleton(); }
};

TEST_F(InputScriptTest, SlotReadersTruncateOrReferToTheDriversRecord) {
  // The slot starts at (0, 0), so this first move makes the velocity equal to the position. The
  // fractions .9 and .2 tell the truncating readers, 100 and 200, from the ones that keep the
  // float.
  driver().setControllerPosition(1, Vector3(100.9f, 200.2f, 0.0f));
  const Case cases[] = {
      {"input:getControllerX(1), input:getControllerY(1)", "100, 200"},
      {"input:getControllerPosition(1).x, input:getControllerPosition(1).y", "100.90000152588, 200.19999694824"},
      {"input:getControllerX(1.9), input:getControllerX(-0.5)", "100, 0"},  // truncated toward zero
      {"input:getControllerPosition(1) == input:getControllerPosition(1)", "true"},
      {"tolua.type(input:getControllerPosition(1)), tolua.type(input:getVelocity(1))", "Vesk::Vector3, Vesk::Vector3"},
      {"input:getVelocity(1).x, input:getVelocity(1).y, input:getSpeed(1) > 0", "100.90000152588, 200.19999694824, true"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;
}

TEST_F(InputScriptTest, AnUnmovedTouchHasNoVelocity) {
  // The touch lands in slot 0. A press must not count as a move from (0, 0) to (30, 40), which
  // would give a velocity of (30, 40).
  const Vesk::Platform::Touch press[] = {{5, Vesk::Platform::TouchPhase::Began, 30.0f, 40.0f}};
  driver().handleTouches(press);
  EXPECT_EQ(eval("input:getVelocity(0).x, input:getVelocity(0).y, input:getVelocity(0).z, input:getSpeed(0)"),
            "0, 0, 0, 0");
}

TEST_F(InputScriptTest, ThePositionIsAViewAndTheVelocityACopy) {
  // Both are taken while the slot is at zero. Writing p.x changes the driver's record, whereas v.y
  // = 99 stays in the script's copy.
  ASSERT_EQ(run("p = input:getControllerPosition(0) v = input:getVelocity(0) p.x = 12 v.y = 99"), "");
  EXPECT_EQ(driver().getControllerPosition(0), Vector3(12.0f, 0.0f, 0.0f));
  // The velocity is worked out from the record at the time of the call: 12 - 0 = 12 after the
  // script's write.
  EXPECT_EQ(driver().getVelocity(0), Vector3(12.0f, 0.0f, 0.0f));
  driver().setControllerPosition(0, Vector3(7.0f, 8.0f, 0.0f));
  EXPECT_EQ(eval("p.x, p.y, v.y"), "7, 8, 99");
}

TEST_F(InputScriptTest, TapCountAndGravityAngleAreReadOnlyProperties) {
  driver().setTapCount(3);
  driver().onAccelerometer(Vector3(0.0f, -1.0f, 0.0f));
  // The assignment follows the read of 270 because the script object then answers with its own 5,
  // hiding the driver's value.
  const Case cases[] = {
      {"input.tapCount, input:getTapCount(), input:numHands()", "3, 3, 1"},
      {"input.gravityAngle", "270"},
      {"(function() input.gravityAngle = 5 return input.gravityAngle end)()", "5"},
      {"Vesk.DriverInput:getSingleton().tapCount", "3"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;
  // The driver's angle is untouched by the script's assignment.
  EXPECT_FLOAT_EQ(driver().getGravityAngle(), 270.0f);
}

TEST_F(InputScriptTest, ErrorsNameTheMember) {
  // Slots 0 and 1 exist. The number is made whole before the check, so 2.5 is reported as slot 2,
  // and 1e10 is held at the largest 32-bit integer and refused as well. Type errors count the
  // object as argument 1, which makes the slot argument 2.
  const Case cases[] = {
      {"input:getControllerX(2)", "error: invalid touch slot 2 in function 'getControllerX'"},
      {"input:getControllerY(-1)", "error: invalid touch slot -1 in function 'getControllerY'"},
      {"input:getControllerPosition(5)", "error: invalid touch slot 5 in function 'getControllerPosition'"},
      {"input:getVelocity(2.5)", "error: invalid touch slot 2 in function 'getVelocity'"},
      {"input:getSpeed(1e10)", "error: invalid touch slot 2147483647 in function 'getSpeed'"},
      {"input:getSpeed('x')",
       "error: error in function 'getSpeed'.\n     argument #2 is 'string'; 'number' expected.\n"},
      {"input:getControllerX()",
       "error: error in function 'getControllerX'.\n     argument #2 is '[no object]'; 'number' expected.\n"},
      {"Vesk.DriverInput.numHands(nil)", "error: invalid 'self' in function 'numHands'"},
      {"Vesk.DriverInput.gravityAngle", "error: invalid 'self' in accessing variable 'gravityAngle'"},
      {"Vesk.DriverInput.tapCount", "error: invalid 'self' in accessing variable 'tapCount'"},
      {"Vesk.DriverInput.getTapCount(Vesk.DriverInput)",
       "error: error in function 'getTapCount'.\n     argument #1 is 'class Vesk::DriverInput'; 'const "
       "Vesk::DriverInput' expected.\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;
}

TEST_F(InputScriptTest, ScriptsHoldingTheDriverOrItsRecordsAreRefusedOnceItIsGone) {
  // p refers to a record inside the driver, so it has to become invalid together with the driver,
  // although the script still holds it.
  ASSERT_EQ(run("p = input:getControllerPosition(1)"), "");
  DriverInput::shutdown();
  EXPECT_EQ(eval("input:getTapCount()"), "error: invalid 'self' in function 'getTapCount'");
  EXPECT_EQ(eval("input.tapCount"), "error: invalid 'self' in accessing variable 'tapCount'");
  EXPECT_EQ(eval("p:getX()"), "error: invalid 'self' in function 'getX'");
  EXPECT_EQ(eval("Vesk.DriverInput:getSingleton()"), "nil");
}

}  // namespace
