// Hand-written parts of the 2-D drawing unit (driver_graphics2d.pkg): the
// script forms whose arguments come in another order or with defaults that the
// driver's own operations do not have, texture ids read as script integers,
// and the colour table of drawRect. Included only by the generated unit.
#pragma once

#include <lua.hpp>

#include "core/colour.h"
#include "core/quad.h"
#include "core/vector3.h"
#include "drivers/graphics2d_driver.h"

namespace Vesk::ScriptApi {

// drawLine in opaque white, and in a colour given after the width.
void drawLine(DriverGraphics2d* self, const Vector3& from, const Vector3& to, float width);
void drawLine(DriverGraphics2d* self, const Vector3& from, const Vector3& to, float width, const Colour& colour);

// The script's texture id is an integer: -1 is the failed-texture id.
unsigned getTextureWidth(DriverGraphics2d* self, int texture);
unsigned getTextureHeight(DriverGraphics2d* self, int texture);
void setupTexturedQuadGX(DriverGraphics2d* self, int texture, const Colour& colour, int filter);

// The script order: position, size, rotation, then uv1 (0, 1, 0), uv2 (1, 0, 0)
// and pivot (0, 0, 1) unless given.
void drawTexturedQuad(DriverGraphics2d* self, const Vector3& position, const Vector3& size, float rotation);
void drawTexturedQuad(DriverGraphics2d* self, const Vector3& position, const Vector3& size, float rotation,
                      const Vector3& uv1);
void drawTexturedQuad(DriverGraphics2d* self, const Vector3& position, const Vector3& size, float rotation,
                      const Vector3& uv1, const Vector3& uv2);
void drawTexturedQuad(DriverGraphics2d* self, const Vector3& position, const Vector3& size, float rotation,
                      const Vector3& uv1, const Vector3& uv2, const Vector3& pivot);

}  // namespace Vesk::ScriptApi

// drawRect's colour table: elements 1 to 4 must be colours. The generated
// wrapper would read a nil element through a null pointer and any other
// userdata as if it were a colour; this one raises an error naming the element.
#define TOLUA_DISABLE_tolua_vesk_driver_graphics2d_Vesk_DriverGraphics2d_drawRect00
int tolua_vesk_driver_graphics2d_Vesk_DriverGraphics2d_drawRect00(lua_State* state);
