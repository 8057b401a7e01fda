/*
 * Gives scripts free functions over vectors and rectangles, each taking the object as self, and
 * two complete Lua entries: one deletes a rectangle, the other returns a negated vector. Both
 * entries check the argument types, then fetch self through checkedSelf, and only then use the
 * object. The free functions test nothing, so a null self has to be stopped before they are
 * called.
 */
#include "bindings/math_wrappers.h"

#include <tolua++.h>

#include "bindings/script_pushes.h"
#include "services/script_objects.h"

int tolua_vesk_math_Vesk_Rect_delete00(lua_State* state) {
  tolua_Error error;
  if (!tolua_isusertype(state, 1, "Vesk::Rect", 0, &error) || !tolua_isnoobj(state, 2, &error)) {
    tolua_error(state, "#ferror in function 'delete'.", &error);
    return 0;
  }
  auto* self = static_cast<Vesk::Rect*>(
      Vesk::ScriptApi::checkedSelf(state, "Vesk::Rect", "invalid 'self' in function 'delete'"));
  // Must come before the delete: it nulls the script handles and drops Lua's ownership while the
  // address is still valid. If it raises for lack of memory, the rectangle has not been freed yet.
  Vesk::ScriptApi::detachObject(state, self);
  delete self;
  return 0;
}

namespace Vesk::ScriptApi {

float length(const Vector3* self) { return self->magnitude(); }
void setZero(Vector3* self) { *self = Vector3(); }
void set(Vector3* self, float n) { *self = Vector3(n); }
void set(Vector3* self, float x, float y, float z) { *self = Vector3(x, y, z); }
void setX(Vector3* self, float n) { self->x = n; }
void setY(Vector3* self, float n) { self->y = n; }
void setZ(Vector3* self, float n) { self->z = n; }
void setLength(Vector3* self, float length) { self->setMagnitude(length); }
float getX(const Vector3* self) { return self->x; }
float getY(const Vector3* self) { return self->y; }
float getZ(const Vector3* self) { return self->z; }

// negate() works in place, so it runs on a copy.
Vector3 negateOperator(const Vector3* self) {
  Vector3 copy = *self;
  copy.negate();
  return copy;
}

float getDistanceBetween(const Vector3& a, const Vector3& b) { return a.getDistanceBetween(b); }

void set(Rect* self, const Vector3& topLeft, const Vector3& bottomRight) {
  self->topLeft = topLeft;
  self->bottomRight = bottomRight;
}
const Vector3& getTopLeft(const Rect* self) { return self->topLeft; }
const Vector3& getBottomRight(const Rect* self) { return self->bottomRight; }
float getLeft(const Rect* self) { return self->topLeft.x; }
float getRight(const Rect* self) { return self->bottomRight.x; }
float getTop(const Rect* self) { return self->topLeft.y; }
float getBottom(const Rect* self) { return self->bottomRight.y; }
float getWidth(const Rect* self) { return self->bottomRight.x - self->topLeft.x; }
// Y grows upwards, so top minus bottom is positive: 240 - (-240) = 480. Swapped corners give a
// negative size, as nothing is clamped.
float getHeight(const Rect* self) { return self->topLeft.y - self->bottomRight.y; }

}  // namespace Vesk::ScriptApi

// The first ".sub" of Vesk.Vector3: one object, a negated copy owned by Lua.
// Written as the generator writes an operator, whose chain the two-object form
// falls back to.
int tolua_vesk_math_Vesk_Vector3__sub00(lua_State* state) {
  tolua_Error error;
  if (!tolua_isusertype(state, 1, "const Vesk::Vector3", 0, &error) || !tolua_isnoobj(state, 2, &error)) {
    tolua_error(state, "#ferror in function '.sub'.", &error);
    return 0;
  }
  const auto* self = static_cast<const Vesk::Vector3*>(
      Vesk::ScriptApi::checkedSelf(state, "const Vesk::Vector3", "invalid 'self' in function 'operator-'"));
  // On failure pushCopy has already deleted its copy and left the error on the stack, which
  // lua_error raises.
  if (!Vesk::ScriptApi::pushCopy(state, Vesk::ScriptApi::negateOperator(self), "Vesk::Vector3")) return lua_error(state);
  return 1;
}
