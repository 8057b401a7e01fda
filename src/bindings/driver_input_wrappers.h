// Hand-written parts of the input unit (driver_input.pkg): the getters of
// the read-only properties gravityAngle and tapCount (computed by the driver,
// not fields of it), which replace the generated ones, and the slot readers,
// which refuse a slot other than 0 and 1 with a script error naming the
// member. Included only by the generated unit.
#pragma once

#include <lua.hpp>

#include "core/vector3.h"
#include "drivers/input_driver.h"

#define TOLUA_DISABLE_tolua_get_Vesk__DriverInput_gravityAngle
#define TOLUA_DISABLE_tolua_get_Vesk__DriverInput_tapCount
int tolua_get_Vesk__DriverInput_gravityAngle(lua_State* state);
int tolua_get_Vesk__DriverInput_tapCount(lua_State* state);

namespace Vesk::ScriptApi {

int getControllerX(DriverInput* self, lua_State* state, int slot);
int getControllerY(DriverInput* self, lua_State* state, int slot);
// The driver's own record of the slot: lives as long as the driver.
Vector3& getControllerPosition(DriverInput* self, lua_State* state, int slot);
Vector3 getVelocity(DriverInput* self, lua_State* state, int slot);
float getSpeed(DriverInput* self, lua_State* state, int slot);

}  // namespace Vesk::ScriptApi
