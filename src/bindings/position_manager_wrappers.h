// Hand-written parts of the positions unit (position_manager.pkg): the point
// getters give scripts copies of the points, never the points themselves.
// Included only by the generated unit.
#pragma once

#include "core/vector3.h"
#include "world/position_manager.h"

namespace Vesk::ScriptApi {

// A copy of the named point (made at (0, 0, 0) when missing); for the empty
// or a nil name a copy of a new anonymous point at (0, 0, 0).
Vector3 getPosition(PositionManager* self, const char* name);
// The same for a name; the vector is not used.
Vector3 getNamedPosition(PositionManager* self, const char* name, const Vector3* unused);
// A copy of a new anonymous point holding the value.
Vector3 getAnonymousPosition(PositionManager* self, const Vector3& value);

}  // namespace Vesk::ScriptApi
