// Vesk.PositionManager as scripts see it: copies of points, made on demand,
// and a variable whose missing fields answer point names.
#include <string>

#include "core/vector3.h"
#include "entity_script_fixture.h"

namespace {

class PositionScripts : public EntityScriptTest {
 protected:
  PositionScripts() {
    positions->getNamedPosition("Door").set(Vesk::Vector3(10, -4, 0));
    EXPECT_EQ(run("pm = Vesk.PositionManager:getSingleton()"), "");
  }
};

TEST_F(PositionScripts, PointsComeBackAsCopies) {
  EXPECT_EQ(eval("tolua.type(pm), pm:hasPosition('Door')"), "Vesk::PositionManager, true, Door");
  EXPECT_EQ(eval("pm:getPosition('Door').x, pm:getPosition('Door').y"), "10, -4");
  EXPECT_EQ(run("pm:getPosition('Door').x = 99"), "");
  EXPECT_EQ(positions->getNamedPosition("Door").get(), Vesk::Vector3(10, -4, 0));

  EXPECT_EQ(eval("pm:hasPosition('New')"), "false, New");
  EXPECT_EQ(eval("pm:getPosition('New').x, pm:hasPosition('New')"), "0, true, New");  // made on demand

  const std::size_t anonymous = positions->getAnonymousCount();
  EXPECT_EQ(eval("pm:getPosition('').z"), "0");
  EXPECT_EQ(positions->getAnonymousCount(), anonymous + 1);
  EXPECT_EQ(eval("pm:getAnonymousPosition(Vesk.Vector3(1, 2, 3)).y"), "2");
  EXPECT_EQ(positions->getAnonymousCount(), anonymous + 2);

  EXPECT_EQ(eval("pm:getNamedPosition('Door', nil).x, pm:getNamedPosition('Door', Vesk.Vector3(5)).x"), "10, 10");
  // The empty name is a name here: a named point, no anonymous one.
  EXPECT_EQ(eval("pm:hasPosition('')"), "false, ");
  EXPECT_EQ(eval("pm:getNamedPosition('', nil).x, pm:hasPosition('')"), "0, true, ");
  EXPECT_EQ(positions->getAnonymousCount(), anonymous + 2);
  EXPECT_EQ(eval("pm:getNamedPosition('Door')"),
            "error: error in function 'getNamedPosition'.\n     argument #3 is '[no object]'; 'const Vesk::Vector3' "
            "expected.\n");
  EXPECT_EQ(eval("Vesk.PositionManager.getPosition(nil, 'Door')"), "error: invalid 'self' in function 'getPosition'");
}

TEST_F(PositionScripts, ABoundVariableAnswersPointNames) {
  EXPECT_EQ(eval("pm:bindLua('pm')"), "pm");
  EXPECT_EQ(positions->getLuaVariable(), "pm");
  EXPECT_EQ(eval("pm.Door.x, pm.Door.y"), "10, -4");
  EXPECT_EQ(eval("pm.Nowhere, pm:hasPosition('Nowhere')"), "nil, false, Nowhere");  // nothing made
  EXPECT_EQ(run("pm.Door.x = 50"), "");
  EXPECT_EQ(positions->getNamedPosition("Door").get().x, 10.0f);
  EXPECT_EQ(eval("type(pm.getPosition)"), "function");  // methods still read through

  positions->getNamedPosition("getPosition");  // a point named like a method hides it
  EXPECT_EQ(eval("tolua.type(pm.getPosition)"), "Vesk::Vector3");
}

}  // namespace
