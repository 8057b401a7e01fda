/*
 * Registers five script units in a fixed order and returns the last one's result.
 */
#include "bindings/bindings.h"

int registerEngineUnits(lua_State* state) {
  registerEngineBindings(state);
  registerMathBindings(state);
  registerEventInstanceBindings(state);
  registerSplineMapBindings(state);
  return registerConfigFileBindings(state);
}
