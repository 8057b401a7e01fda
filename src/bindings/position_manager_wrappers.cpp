/*
 * Answers script requests for a point with the vector's value, read through get() from the point
 * that the manager returns.
 */
#include "bindings/position_manager_wrappers.h"

#include <string_view>

namespace Vesk::ScriptApi {

namespace {

// Building a string_view from a null pointer is undefined, so nil becomes the empty view.
std::string_view nameOf(const char* name) { return name != nullptr ? std::string_view(name) : std::string_view(); }

}  // namespace

Vector3 getPosition(PositionManager* self, const char* name) {
  return self->getPosition(nameOf(name), kZeroVector).get();
}

// Always a named point, the empty name included.
Vector3 getNamedPosition(PositionManager* self, const char* name, const Vector3*) {
  return self->getNamedPosition(nameOf(name)).get();
}

Vector3 getAnonymousPosition(PositionManager* self, const Vector3& value) {
  return self->getAnonymousPosition(value).get();
}

}  // namespace Vesk::ScriptApi
