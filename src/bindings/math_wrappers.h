// Hand-written parts of the maths unit (math.pkg): the members that scripts
// see but the value types do not have (computed in the wrapper), named after
// their script names so that the error texts carry them, the one-object
// ".sub" entry (a negated copy), and the rectangle's "delete", which replaces
// the generated one: it detaches the rectangle (and with it its corner views)
// before it frees the rectangle, so neither the collector nor a later call
// touches it again. Included only by the generated unit.
#pragma once

#include <lua.hpp>

#include <vector>

#include "core/colour.h"
#include "core/hermite.h"
#include "core/interpolation.h"
#include "core/maths.h"
#include "core/noise.h"
#include "core/rect.h"
#include "core/vector3.h"

#define TOLUA_DISABLE_tolua_vesk_math_Vesk_Vector3__sub00
#define TOLUA_DISABLE_tolua_vesk_math_Vesk_Rect_delete00
int tolua_vesk_math_Vesk_Vector3__sub00(lua_State* state);
int tolua_vesk_math_Vesk_Rect_delete00(lua_State* state);

namespace Vesk::ScriptApi {

float length(const Vector3* self);
void setZero(Vector3* self);
void set(Vector3* self, float n);
void set(Vector3* self, float x, float y, float z);
void setX(Vector3* self, float n);
void setY(Vector3* self, float n);
void setZ(Vector3* self, float n);
void setLength(Vector3* self, float length);
float getX(const Vector3* self);
float getY(const Vector3* self);
float getZ(const Vector3* self);
// A negated copy; the object is unchanged.
Vector3 negateOperator(const Vector3* self);

float getDistanceBetween(const Vector3& a, const Vector3& b);

void set(Rect* self, const Vector3& topLeft, const Vector3& bottomRight);
// The corners themselves (views that live as long as the rectangle).
const Vector3& getTopLeft(const Rect* self);
const Vector3& getBottomRight(const Rect* self);
float getLeft(const Rect* self);
float getRight(const Rect* self);
float getTop(const Rect* self);
float getBottom(const Rect* self);
float getWidth(const Rect* self);
float getHeight(const Rect* self);

}  // namespace Vesk::ScriptApi
