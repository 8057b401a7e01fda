// Which script objects Lua's collector may free: only those a script made
// with a constructor. tolua.takeownership refuses every object the engine
// owns, so no collector frees what the engine made.
#include <string>

#include "services/time_manager.h"
#include "entity_script_fixture.h"

namespace {

using Ownership = EntityScriptTest;

TEST_F(Ownership, TheEngineOwnsWhatItPublishes) {
  struct Case {
    const char* object;
    const char* warning;
  };
  const Case cases[] = {
      {"Vesk.TimeManager:getSingleton()", "Vesk::TimeManager"},
      {"Vesk.EventManager:getSingleton()", "Vesk::EventManager"},
      {"Vesk.Rect(0, 10, 0, 20, 5, 0):getBottomRight()", "const Vesk::Vector3"},  // a view into a rectangle
  };
  for (const Case& c : cases) {
    std::string error;
    const std::string code = std::string("taken = tolua.takeownership(") + c.object + ") collectgarbage('collect')";
    const std::string log = printed([&] { error = run(code); });
    EXPECT_EQ(error, "") << c.object;
    EXPECT_EQ(log, std::string("Warning: tolua.takeownership: refused, the engine owns this ") + c.warning + "\n")
        << c.object;
    EXPECT_EQ(eval("taken"), "false") << c.object;
  }
  ASSERT_NE(Vesk::TimeManager::getSingleton(), nullptr);
  EXPECT_EQ(eval("tolua.type(Vesk.TimeManager:getSingleton())"), "Vesk::TimeManager");
}

TEST_F(Ownership, WhatAScriptMadeMayGoToTheCollector) {
  EXPECT_EQ(eval("tolua.takeownership(Vesk.Rect:new(0, 10, 0, 20, 5, 0))"), "true");
  EXPECT_EQ(eval("tolua.takeownership(Vesk.Vector3:new(1, 2, 3))"), "true");
  EXPECT_EQ(run("collectgarbage('collect')"), "");
  EXPECT_EQ(eval("tolua.takeownership(nil), tolua.takeownership(3)"), "false, false");
}

TEST_F(Ownership, ACollectorAScriptCallsItselfFreesOnlyWhatLuaOwnsAndOnce) {
  struct Case {
    const char* setup;
    const char* call;
    const char* after;
    const char* expected;
  };
  const Case cases[] = {
      {"o = Vesk.Vector3(1, 2, 3)", "Vesk.Vector3['.collector'](o)", "o.x", "error: invalid 'self' in accessing variable 'x'"},
      {"o = Vesk.Colour(1, 2, 3, 4)", "getmetatable(o).__gc(o)", "o.r", "error: invalid 'self' in accessing variable 'r'"},
      {"o = Vesk.Rect(0, 10, 0, 20, 5, 0) corner = o:getTopLeft()", "Vesk.Rect['.collector'](o)", "corner.y",
       "error: invalid 'self' in accessing variable 'y'"},
      // Not Lua's: the engine's objects and the views into them stay.
      {"o = scene.gate.position o.x = 4", "Vesk.Vector3['.collector'](o) getmetatable(o).__gc(o)", "o.x", "4"},
      {"o = scene.gate", "Vesk.Entity['.collector'](o)", "o:getName()", "gate"},
  };
  loadText("<Entity name='gate'/>");
  for (const Case& c : cases) {
    ASSERT_EQ(run(c.setup), "") << c.setup;
    ASSERT_EQ(run(c.call), "") << c.call;
    ASSERT_EQ(run(c.call), "") << c.call;  // a second call finds nothing to free
    EXPECT_EQ(eval(c.after), c.expected) << c.call;
    ASSERT_EQ(run("o, corner = nil, nil collectgarbage('collect')"), "") << c.call;
  }
  EXPECT_EQ(entities->findEntity("gate")->getPosition().x, 4.0f);
}

}  // namespace
