// Which script objects Lua's collector may free: only those a script made
// with a constructor. tolua.takeownership refuses every object the engine
// owns, so no collector frees what the engine made.
#include <string>

#include "bindings/bindings.h"
#include "services/time_manager.h"
#include "entity_script_fixture.h"

namespace {

using Ownership = EntityScriptTest;

// A refusal shows in three ways, and each row checks them together: the script runs on without an
// error, one warning naming the object's type is printed, and the call returns false.
TEST_F(Ownership, TheEngineOwnsWhatItPublishes) {
  // object is the script expression offered to takeownership; warning is the type name that ends
  // the printed line, with its const where the object is a read-only view.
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
    // The collection runs in the same chunk, so an object taken by mistake would be destroyed
    // before the checks below look for it.
    const std::string code = std::string("taken = tolua.takeownership(") + c.object + ") collectgarbage('collect')";
    // printed returns the output, so the script's error has to leave the lambda through the
    // captured variable.
    const std::string log = printed([&] { error = run(code); });
    EXPECT_EQ(error, "") << c.object;
    EXPECT_EQ(log, std::string("Warning: tolua.takeownership: refused, the engine owns this ") + c.warning + "\n")
        << c.object;
    EXPECT_EQ(eval("taken"), "false") << c.object;
  }
  // Checked from C++ and again from Lua: the singleton must have outlived the collections, and
  // scripts must still reach it under its own type.
  ASSERT_NE(Vesk::TimeManager::getSingleton(), nullptr);
  EXPECT_EQ(eval("tolua.type(Vesk.TimeManager:getSingleton())"), "Vesk::TimeManager");
}

TEST_F(Ownership, WhatAScriptMadeMayGoToTheCollector) {
  // new leaves the object to the script, which may then hand it over. Nothing refers to it
  // afterwards, so the collection below has to free it cleanly.
  EXPECT_EQ(eval("tolua.takeownership(Vesk.Rect:new(0, 10, 0, 20, 5, 0))"), "true");
  EXPECT_EQ(eval("tolua.takeownership(Vesk.Vector3:new(1, 2, 3))"), "true");
  EXPECT_EQ(run("collectgarbage('collect')"), "");
  // Values that are not objects answer false without raising, unlike the arguments that cast
  // refuses further down.
  EXPECT_EQ(eval("tolua.takeownership(nil), tolua.takeownership(3)"), "false, false");
}

TEST_F(Ownership, ACollectorAScriptCallsItselfFreesOnlyWhatLuaOwnsAndOnce) {
  // setup makes the global o, call invokes the collector by hand, and after is an expression whose
  // text must equal expected.
  struct Case {
    const char* setup;
    const char* call;
    const char* after;
    const char* expected;
  };
  // The first three rows free objects that Lua owns, after which the script reference is cut off;
  // collecting the rectangle cuts off its corner view as well. The last two rows must leave the
  // object usable, since it belongs to the engine.
  const Case cases[] = {
      {"o = Vesk.Vector3(1, 2, 3)", "Vesk.Vector3['.collector'](o)", "o.x", "error: invalid 'self' in accessing variable 'x'"},
      {"o = Vesk.Colour(1, 2, 3, 4)", "getmetatable(o).__gc(o)", "o.r", "error: invalid 'self' in accessing variable 'r'"},
      {"o = Vesk.Rect(0, 10, 0, 20, 5, 0) corner = o:getTopLeft()", "Vesk.Rect['.collector'](o)", "corner.y",
       "error: invalid 'self' in accessing variable 'y'"},
      // Not Lua's: the engine's objects and the views into them stay.
      {"o = scene.gate.position o.x = 4", "Vesk.Vector3['.collector'](o) getmetatable(o).__gc(o)", "o.x", "4"},
      {"o = scene.gate", "Vesk.Entity['.collector'](o)", "o:getName()", "gate"},
  };
  // Must come before the loop, because the last two setups read scene.gate.
  loadText("<Entity name='gate'/>");
  for (const Case& c : cases) {
    ASSERT_EQ(run(c.setup), "") << c.setup;
    ASSERT_EQ(run(c.call), "") << c.call;
    ASSERT_EQ(run(c.call), "") << c.call;  // a second call finds nothing to free
    EXPECT_EQ(eval(c.after), c.expected) << c.call;
    // Dropping the globals lets the real collector meet an object that was already freed by hand,
    // which it must not free a second time.
    ASSERT_EQ(run("o, corner = nil, nil collectgarbage('collect')"), "") << c.call;
  }
  // The script wrote 4 through a view into the entity, so finding it here shows that the view
  // reached the entity's own position and that the collector calls left it intact.
  EXPECT_EQ(entities->findEntity("gate")->getPosition().x, 4.0f);
}

// tolua's own functions, every class's collector and "__gc", and Lua's
// debug.setmetatable are reachable from scripts: given what they cannot take,
// each raises a Lua error instead of reading memory as an object it is not. A
// cast goes only to a type the object really is.
TEST_F(Ownership, LibraryFunctionsGivenWhatTheyCannotTakeRaise) {
  // Makes the CharacterDialog class available to the row that calls its collector with a vector.
  registerCharacterDialogBindings(state());
  loadText("<Entity name='gate'/>");
  // The second table reuses this struct, and there error holds the expected result text instead of
  // a message.
  struct Case {
    const char* call;
    const char* error;
  };
  // newproxy(true) and io.stdout are userdata with metatables that belong to no bound class, so
  // they show that being a userdata is not enough to be accepted. The number 0 covers values with
  // no userdata at all.
  const Case cases[] = {
      {"tolua.cast(Vesk.Vector3(1, 2, 3), 'Vesk::Entity'):getName()",
       "tolua.cast: this Vesk::Vector3 is not a Vesk::Entity"},
      {"tolua.cast(scene.gate, 'Vesk::Vector3')", "tolua.cast: this Vesk::Entity is not a Vesk::Vector3"},
      {"tolua.cast(newproxy(true), 'Vesk::Entity')", "tolua.cast: argument #1 is a userdata, not a script object"},
      {"tolua.cast(io.stdout, 'Vesk::Entity')", "tolua.cast: argument #1 is a userdata, not a script object"},
      {"CharacterDialog['.collector'](Vesk.Vector3(1, 1, 1))",
       "'.collector' of CharacterDialog: argument #1 is a Vesk::Vector3"},
      {"Vesk.Vector3['.collector'](newproxy(true))", "'.collector' of Vesk::Vector3: argument #1 is a userdata"},
      {"Vesk.Vector3.__gc(0)", "__gc: argument #1 is a number, not a script object"},
      {"Vesk.LuaManager.__gc(newproxy(true))", "__gc: argument #1 is a userdata, not a script object"},
      {"tolua.inherit(0, 0)", "tolua.inherit: a table and a script object expected, got a number and a number"},
      {"tolua.setpeer(scene.gate, 5)",
       "tolua.setpeer: a script object and a table or nil expected, got a userdata and a number"},
      {"tolua.setpeer(io.stdout, {})",
       "tolua.setpeer: a script object and a table or nil expected, got a userdata and a table"},
      // A script object keeps its type, and no value takes a class's.
      {"debug.setmetatable(Vesk.Vector3(1, 2, 3), getmetatable(scene.gate))",
       "debug.setmetatable: the metatable of a script object (a Vesk::Vector3) cannot be changed"},
      {"debug.setmetatable(scene.gate, nil)",
       "debug.setmetatable: the metatable of a script object (a Vesk::Entity) cannot be changed"},
      {"debug.setmetatable(io.stdout, getmetatable(scene.gate))",
       "debug.setmetatable: the metatable of Vesk::Entity is for its script objects only"},
      {"debug.setmetatable(newproxy(), getmetatable(Vesk.Vector3(1, 2, 3)))",
       "debug.setmetatable: the metatable of Vesk::Vector3 is for its script objects only"},
  };
  for (const Case& c : cases) {
    const std::string error = run(c.call);
    // Only the first line is compared, since the text may go on after the message. Without a
    // newline find gives npos and substr keeps the whole string.
    EXPECT_EQ(error.substr(0, error.find('\n')), c.error) << c.call;
  }
  // What they can take they do as before.
  const Case valid[] = {
      {"tolua.type(tolua.cast(Vesk.Vector3(1, 2, 3), 'const Vesk::Vector3'))", "Vesk::Vector3"},
      {"tolua.cast(scene.gate, 'Vesk::Entity'):getName()", "gate"},
      {"tolua.cast(nil, 'Vesk::Entity'), tolua.cast(scene.gate, 'No::Such')", "nil, nil"},
      {"tolua.takeownership(newproxy(true)), tolua.releaseownership(newproxy(true))", "false, false"},
      {"(function() local t = {} tolua.inherit(t, scene.gate) return rawequal(t['.c_instance'], scene.gate) end)()",
       "true"},
      {"(function() local o = Vesk.Vector3(1, 2, 3) tolua.setpeer(o, {k = 1}) return tolua.getpeer(o).k end)()", "1"},
      {"(function() local o = Vesk.Vector3(1, 2, 3) getmetatable(o).__gc(o) return o.x end)()",
       "error: invalid 'self' in accessing variable 'x'"},
      {"(function() local t = {} debug.setmetatable(t, {__index = function() return 7 end}) return t.k end)()", "7"},
      {"debug.setmetatable(newproxy(), {}), debug.setmetatable(0, nil), getmetatable(0)", "true, true, nil"},
  };
  for (const Case& c : valid) EXPECT_EQ(eval(c.call), c.error) << c.call;
  // Collects what the rows left behind, including the vector already freed through __gc and the
  // one with a peer table; none of it may raise.
  EXPECT_EQ(run("collectgarbage('collect')"), "");
}

}  // namespace
