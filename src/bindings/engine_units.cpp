#include "bindings/bindings.h"

void registerEngineUnits(lua_State* state) {
  registerEngineBindings(state);
  registerMathBindings(state);
  registerEventInstanceBindings(state);
  registerSplineMapBindings(state);
  registerConfigFileBindings(state);
}
