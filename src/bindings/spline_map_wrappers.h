// Hand-written parts of the spline-map unit (spline_map.pkg): isLocked takes
// the whole script number (so -1 or 65536 is never a locked group), and the
// node operations refuse an index outside the map with a script error naming
// the index, the node count and the function. Included only by the generated
// unit.
#pragma once

#include <lua.hpp>

#include "core/vector3.h"
#include "world/spline_map.h"

namespace Vesk::ScriptApi {

bool isLocked(const SplineMap* self, float group);
void setLockGroup(SplineMap* self, lua_State* state, int node, int group);
unsigned short getLockGroup(const SplineMap* self, lua_State* state, int node);
// The node's own position, borrowed from the map until its next clear.
const Vector3& getPosition(const SplineMap* self, lua_State* state, int node);

}  // namespace Vesk::ScriptApi
