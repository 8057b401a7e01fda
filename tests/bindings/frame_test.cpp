// The behaviours every generated unit shares, shown on the test-only unit
// frame_probe.pkg: error texts, overload chains, conversions at the 32-bit
// border, pushed-back string objects, defaults, peers and object identity.
#include "frame_probe.h"
#include "cutscene/script_fixture.h"

int registerFrameProbeBindings(lua_State* state);

namespace Probe {
Gadget* sharedGadget() {
  static Gadget gadget;
  return &gadget;
}
}  // namespace Probe

namespace {

class FrameTest : public ScriptTest {
 protected:
  FrameTest() {
    *Probe::sharedGadget() = Probe::Gadget();
    registerFrameProbeBindings(state);
  }
};

struct Case {
  const char* code;
  const char* expected;
};

TEST_F(FrameTest, ErrorTextsNameTheMember) {
  const Case cases[] = {
      // "#ferror": wrong type, extra argument, missing object, dot for colon.
      {"Probe.Gadget():copyOf(1)",
       "error: error in function 'copyOf'.\n     argument #2 is 'number'; 'const Probe::Point' expected.\n"},
      {"Probe.Gadget():getName(1)",
       "error: error in function 'getName'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
      {"Probe.Gadget().getName()",
       "error: error in function 'getName'.\n     argument #1 is '[no object]'; 'const Probe::Gadget' expected.\n"},
      {"Probe.Gadget.getName(Probe.Gadget)",
       "error: error in function 'getName'.\n     argument #1 is 'class Probe::Gadget'; 'const Probe::Gadget' "
       "expected.\n"},
      // All overloads tried, the first one reports.
      {"Probe.Gadget():pick(1, 2)",
       "error: error in function 'pick'.\n     argument #3 is 'number'; '[no object]' expected.\n"},
      // Constructors report 'new' for new and new_local alike.
      {"Probe.Gadget:new('a', 'b')", "error: error in function 'new'.\n     argument #2 is 'string'; '[no object]' expected.\n"},
      {"Probe.Gadget:new_local({})",
       "error: error in function 'new'.\n     argument #2 is 'table'; '[no object]' expected.\n"},
      {"Probe.Gadget({})", "error: error in function 'new'.\n     argument #2 is 'table'; '[no object]' expected.\n"},
      // Operators: the entry name for a failed check, the C++ name for self.
      {"Probe.Gadget() + 1",
       "error: error in function '.add'.\n     argument #2 is 'number'; 'const Probe::Gadget' expected.\n"},
      {"Probe.Gadget['.add'](nil, Probe.Gadget())", "error: invalid 'self' in function 'operator+'"},
      // A nil object passes the checks and is refused as self.
      {"Probe.Gadget.getName(nil)", "error: invalid 'self' in function 'getName'"},
      {"Probe.Gadget.value", "error: invalid 'self' in accessing variable 'value'"},
      {"(function() Probe.Gadget.value = 1 end)()", "error: invalid 'self' in accessing variable 'value'"},
      // A class parameter by reference passes nil in the check, then refuses it.
      {"Probe.Gadget():copyOf(nil)",
       "error: error in function 'copyOf'.\n     argument #2 is 'nil'; 'const Probe::Point' expected.\n"},
      {"(function() Probe.Gadget().value = 'x' end)()",
       "error: invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n"},
      {"(function() Probe.Gadget().corner = 1 end)()",
       "error: invalid type in variable assignment.\n     value is 'number'; 'Probe::Point' expected.\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;
}

TEST_F(FrameTest, ValuesCrossThroughFloat) {
  const Case cases[] = {
      {"Probe.Gadget():wholeNumber('7')", "7"},        // numeric string as a number
      {"Probe.Gadget():wholeNumber(-3.9)", "-3"},      // truncated toward zero
      {"Probe.Gadget():wholeNumber(0/0)", "0"},        // NaN gives 0
      {"Probe.Gadget():wholeNumber(1e20)", "2147483648"},  // clamped, then pushed as the nearest float
      {"Probe.Gadget():wholeNumber(16777217)", "16777216"},
      {"Probe.Gadget():big()", "16777216"},            // int results above 2^24 round
      {"Probe.Gadget():unsignedNumber(-5)", "0"},
      {"Probe.Gadget():byteNumber(256), Probe.Gadget():byteNumber(-1), Probe.Gadget():byteNumber(12.9)", "0, 255, 12"},
      {"Probe.Gadget(0.1).value", "0.10000000149012"},  // stored as a float
      // Numbers as texts are "%.14g" of their float; string objects come back.
      {"Probe.Gadget():extend(12.5, 0.1)", "20, 12.50.10000000149012"},
      {"Probe.Gadget():extend(nil, 'x')", "1, x"},  // nil string object: empty
      {"Probe.Gadget():extend('a', nil)", "7, a<null>"},  // nil const char*: null
      // An absent argument takes the default; an explicit nil is false.
      {"Probe.Gadget():flag(), Probe.Gadget():flag(nil), Probe.Gadget():flag(false)", "true, false, false"},
      // Overloads are tried from the last registered; nil and numbers pass
      // object and string checks.
      {"Probe.Gadget():pick(Probe.Gadget()), Probe.Gadget():pick(nil), Probe.Gadget():pick(3)", "3, 3, 2"},
      {"Probe.Gadget():pick(true)",
       "error: error in function 'pick'.\n     argument #2 is 'boolean'; 'number' expected.\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;
}

TEST_F(FrameTest, ReadOnlyPropertyWriteLandsInThePeer) {
  EXPECT_EQ(run("g = Probe.sharedGadget() g.limit = 3 g.extra = 'mine'"), "");
  EXPECT_EQ(eval("g.limit, Probe.sharedGadget().limit, g.extra, g.missing"), "3, 3, mine, nil");
  EXPECT_EQ(Probe::sharedGadget()->limit, 7.0f);
  EXPECT_EQ(eval("Probe.Gadget().limit"), "7");  // another object, another peer
}

TEST_F(FrameTest, ClassPropertyIsTheEngineStorage) {
  EXPECT_EQ(run("Probe.sharedGadget().corner.x = 5 Probe.sharedGadget().count = -2.5"), "");
  EXPECT_EQ(Probe::sharedGadget()->corner.x, 5.0f);
  EXPECT_EQ(Probe::sharedGadget()->count, -2);
  EXPECT_EQ(run("Probe.sharedGadget().level = 300"), "");
  EXPECT_EQ(Probe::sharedGadget()->level, 44);
}

// A class-typed property is a view into its object, whether a field or an
// accessor serves it: the view keeps a collectable object alive.
TEST_F(FrameTest, ClassPropertyViewsKeepTheirObjectAlive) {
  for (const char* property : {"corner", "place"}) {
    ASSERT_EQ(run(std::string("g = Probe.Gadget(1) held = g.") + property + " g = nil collectgarbage()"), "");
    ASSERT_EQ(run("held.y = 6"), "") << property;
    EXPECT_EQ(eval("held.x, held.y"), "0, 6") << property;
    ASSERT_EQ(run("held = nil collectgarbage()"), "");
  }
}

TEST_F(FrameTest, OnePointerOneUserdata) {
  EXPECT_EQ(eval("Probe.sharedGadget() == Probe.sharedGadget(), rawequal(Probe.sharedGadget(), Probe.sharedGadget():self())"),
            "true, true");
  EXPECT_EQ(eval("rawequal(Probe.Gadget(), Probe.Gadget())"), "false");
}

TEST_F(FrameTest, OwnedObjectsAreCollected) {
  // new_local and value results are owned by Lua; the sanitizer run shows
  // that the collector frees them.
  EXPECT_EQ(run("for i = 1, 100 do local a = Probe.Gadget(i) + Probe.Gadget:new_local(1) end collectgarbage()"), "");
  EXPECT_EQ(run("local g = Probe.Gadget:new(1) tolua.takeownership(g)"), "");
}

TEST_F(FrameTest, RegisteringTwiceChangesNothing) {
  EXPECT_EQ(run("g = Probe.Gadget(2)"), "");
  registerFrameProbeBindings(state);
  EXPECT_EQ(eval("g.value, (g + Probe.Gadget(1)).value, tolua.type(g)"), "2, 3, Probe::Gadget");
}

}  // namespace
