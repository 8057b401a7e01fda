// The behaviours every generated unit shares, shown on the test-only unit.
#include <tolua++.h>

#include "frame_probe.h"
#include "script_fixture.h"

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
  FrameTest() { registerFrameProbeBindings(state); }
};

TEST_F(FrameTest, Smoke) {
  EXPECT_EQ(eval("Probe.Gadget(3).value"), "3");
  EXPECT_EQ(eval("Probe.Gadget(3):pick('x')"), "2");
  EXPECT_EQ(run("Probe.Gadget(3):pick(1, 2)"), "");
}

}  // namespace
