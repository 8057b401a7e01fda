#include "bindings/driver_input_wrappers.h"

#include <tolua++.h>

#include "services/script_objects.h"
#include "services/script_values.h"

namespace {

using Vesk::DriverInput;

using Vesk::ScriptApi::checkedSelf;

// A property's getter reads the driver through a const object too.
constexpr const char* kSelfType = "const Vesk::DriverInput";

// Raises "invalid touch slot <n> in function '<member>'" unless the slot is
// 0 or 1. Nothing with a destructor is alive here or in the generated caller.
void checkSlot(lua_State* state, int slot, const char* member) {
  if (!DriverInput::isSlot(slot)) luaL_error(state, "invalid touch slot %d in function '%s'", slot, member);
}

}  // namespace

int tolua_get_Vesk__DriverInput_gravityAngle(lua_State* state) {
  const auto* self = static_cast<const DriverInput*>(
      checkedSelf(state, kSelfType, "invalid 'self' in accessing variable 'gravityAngle'"));
  Vesk::ScriptApi::pushNumber(state, self->getGravityAngle());
  return 1;
}

int tolua_get_Vesk__DriverInput_tapCount(lua_State* state) {
  const auto* self =
      static_cast<const DriverInput*>(checkedSelf(state, kSelfType, "invalid 'self' in accessing variable 'tapCount'"));
  Vesk::ScriptApi::pushNumber(state, self->getTapCount());
  return 1;
}

namespace Vesk::ScriptApi {

int getControllerX(DriverInput* self, lua_State* state, int slot) {
  checkSlot(state, slot, "getControllerX");
  return self->getControllerX(slot);
}

int getControllerY(DriverInput* self, lua_State* state, int slot) {
  checkSlot(state, slot, "getControllerY");
  return self->getControllerY(slot);
}

Vector3& getControllerPosition(DriverInput* self, lua_State* state, int slot) {
  checkSlot(state, slot, "getControllerPosition");
  return self->getControllerPosition(slot);
}

Vector3 getVelocity(DriverInput* self, lua_State* state, int slot) {
  checkSlot(state, slot, "getVelocity");
  return self->getVelocity(slot);
}

float getSpeed(DriverInput* self, lua_State* state, int slot) {
  checkSlot(state, slot, "getSpeed");
  return self->getSpeed(slot);
}

}  // namespace Vesk::ScriptApi
