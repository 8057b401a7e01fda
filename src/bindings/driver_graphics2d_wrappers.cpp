/*
 * Adapts script calls to the driver's operations. The small forwarders reorder arguments, fill in
 * defaults or turn texture ids unsigned, then make a single driver call. drawRect works on the Lua
 * stack itself: it checks its arguments, copies four colours out of the table, and calls the
 * driver only once everything has passed.
 */
#include "bindings/driver_graphics2d_wrappers.h"

#include <tolua++.h>

#include <array>
#include <cstdint>

#include "services/script_objects.h"

namespace Vesk::ScriptApi {

namespace {

const Vector3 kWholeTextureUv1(0.0f, 1.0f, 0.0f);
const Vector3 kWholeTextureUv2(1.0f, 0.0f, 0.0f);
const Vector3 kNoPivot(0.0f, 0.0f, 1.0f);

// The script's -1 wraps to 4294967295, the same 32 bits read as unsigned.
uint32_t textureId(int texture) { return static_cast<uint32_t>(texture); }

}  // namespace

void drawLine(DriverGraphics2d* self, const Vector3& from, const Vector3& to, float width) {
  self->drawLine(from, to, Colour(255, 255, 255, 255), width);
}

void drawLine(DriverGraphics2d* self, const Vector3& from, const Vector3& to, float width, const Colour& colour) {
  self->drawLine(from, to, colour, width);
}

unsigned getTextureWidth(DriverGraphics2d* self, int texture) { return self->getTextureWidth(textureId(texture)); }

unsigned getTextureHeight(DriverGraphics2d* self, int texture) { return self->getTextureHeight(textureId(texture)); }

void setupTexturedQuadGX(DriverGraphics2d* self, int texture, const Colour& colour, int filter) {
  self->setupTexturedQuadGX(textureId(texture), colour, filter);
}

void drawTexturedQuad(DriverGraphics2d* self, const Vector3& position, const Vector3& size, float rotation) {
  // Rotation comes third in the script's order but last in the driver's, behind the uv corners and
  // the pivot.
  self->drawTexturedQuad(position, size, kWholeTextureUv1, kWholeTextureUv2, kNoPivot, rotation);
}

void drawTexturedQuad(DriverGraphics2d* self, const Vector3& position, const Vector3& size, float rotation,
                      const Vector3& uv1) {
  self->drawTexturedQuad(position, size, uv1, kWholeTextureUv2, kNoPivot, rotation);
}

void drawTexturedQuad(DriverGraphics2d* self, const Vector3& position, const Vector3& size, float rotation,
                      const Vector3& uv1, const Vector3& uv2) {
  self->drawTexturedQuad(position, size, uv1, uv2, kNoPivot, rotation);
}

void drawTexturedQuad(DriverGraphics2d* self, const Vector3& position, const Vector3& size, float rotation,
                      const Vector3& uv1, const Vector3& uv2, const Vector3& pivot) {
  self->drawTexturedQuad(position, size, uv1, uv2, pivot, rotation);
}

}  // namespace Vesk::ScriptApi

// Every check comes before anything is made; nothing here has a destructor, so
// the raised errors leave nothing behind.
int tolua_vesk_driver_graphics2d_Vesk_DriverGraphics2d_drawRect00(lua_State* state) {
  tolua_Error error;
  // tolua_isusertype accepts nil, so isNilOrDetached goes first for both vectors, which are
  // dereferenced below; self is left to checkedSelf. The last test refuses a fifth argument.
  if (!tolua_isusertype(state, 1, "Vesk::DriverGraphics2d", 0, &error) ||
      Vesk::ScriptApi::isNilOrDetached(state, 2, &error) ||
      !tolua_isusertype(state, 2, "const Vesk::Vector3", 0, &error) ||
      Vesk::ScriptApi::isNilOrDetached(state, 3, &error) ||
      !tolua_isusertype(state, 3, "const Vesk::Vector3", 0, &error) ||
      !tolua_istable(state, 4, 0, &error) || !tolua_isnoobj(state, 5, &error)) {
    tolua_error(state, "#ferror in function 'drawRect'.", &error);
    return 0;
  }
  auto* self = static_cast<Vesk::DriverGraphics2d*>(
      Vesk::ScriptApi::checkedSelf(state, "Vesk::DriverGraphics2d", "invalid 'self' in function 'drawRect'"));
  const auto* from = static_cast<const Vesk::Vector3*>(tolua_tousertype(state, 2, nullptr));
  const auto* to = static_cast<const Vesk::Vector3*>(tolua_tousertype(state, 3, nullptr));
  // Filled completely before the driver is called, so a bad fourth element leaves nothing half
  // drawn.
  std::array<Vesk::Colour, 4> colours;
  for (int i = 0; i < 4; ++i) {
    // Lua tables count from 1, so i = 0 reads element 1 and i = 3 reads element 4; raw access runs
    // no metamethod.
    lua_rawgeti(state, 4, i + 1);
    const int element = lua_gettop(state);  // tolua's tests take absolute indices
    // A missing element reads as nil, which tolua_isusertype alone would accept, and the copy
    // below would then go through a null pointer.
    const bool isColour =
        !lua_isnil(state, element) && tolua_isusertype(state, element, "const Vesk::Colour", 0, &error);
    if (isColour) {
      const auto* colour = static_cast<const Vesk::Colour*>(tolua_tousertype(state, element, nullptr));
      colours[static_cast<std::size_t>(i)] = *colour;
    }
    lua_pop(state, 1);
    if (!isColour) {
      // Set by hand because a nil element skips the tolua test and leaves error unfilled; index 4
      // is the table argument, not the element.
      error.index = 4;
      error.array = 1;
      error.type = "const Vesk::Colour";
      tolua_error(state, "#ferror in function 'drawRect'.", &error);
      return 0;
    }
  }
  self->drawRect(*from, *to, colours);
  return 0;
}
