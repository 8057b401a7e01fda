#include "bindings/spline_map_wrappers.h"

#include <cmath>

#include "core/numeric.h"

namespace Vesk::ScriptApi {

namespace {

// The node, or a script error (which does not return). Nothing with a
// destructor is alive in the callers when it raises.
const SplineMap::Node& requireNode(const SplineMap* self, lua_State* state, int node, const char* function) {
  const SplineMap::Node* found = self->getNode(node);
  if (found == nullptr) {
    luaL_error(state, "node %d is outside the spline map (%d nodes) in function '%s'", node, self->getNodeCount(),
               function);
  }
  return *found;
}

}  // namespace

bool isLocked(const SplineMap* self, float group) {
  const float whole = std::trunc(group);
  return whole >= 0.0f && whole <= 65535.0f && self->isLocked(toUInt32(whole));
}

void setLockGroup(SplineMap* self, lua_State* state, int node, int group) {
  requireNode(self, state, node, "setLockGroup");
  self->setLockGroup(node, group);
}

unsigned short getLockGroup(const SplineMap* self, lua_State* state, int node) {
  return requireNode(self, state, node, "getLockGroup").lockGroup;
}

const Vector3& getPosition(const SplineMap* self, lua_State* state, int node) {
  return requireNode(self, state, node, "getPosition").position;
}

}  // namespace Vesk::ScriptApi
