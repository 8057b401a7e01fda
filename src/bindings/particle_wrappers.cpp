#include "bindings/particle_wrappers.h"

#include <tolua++.h>

#include "services/script_objects.h"

namespace {

using Vesk::Particle;
using Vesk::ScriptApi::checkedSelf;

// A property's accessor reads or writes the record through a const object too.
constexpr const char* kSelfType = "const Vesk::Particle";

// The assigned object: nil, or an object of the type; anything else, and an
// object that is gone (detached), raises the assignment error.
template <typename T>
T* assignedObject(lua_State* state, const char* type) {
  constexpr const char* kRefused = "#vinvalid type in variable assignment.";
  tolua_Error error;
  if (!tolua_isusertype(state, 2, type, 0, &error)) tolua_error(state, kRefused, &error);
  if (!lua_isnil(state, 2) && Vesk::ScriptApi::isNilOrDetached(state, 2, &error)) tolua_error(state, kRefused, &error);
  return static_cast<T*>(tolua_tousertype(state, 2, nullptr));
}

}  // namespace

int tolua_get_Vesk__Particle_pSprite_ptr(lua_State* state) {
  const auto* self =
      static_cast<const Particle*>(checkedSelf(state, kSelfType, "invalid 'self' in accessing variable 'pSprite'"));
  tolua_pushusertype(state, self->pSprite.get(), "Vesk::Sprite");
  return 1;
}

int tolua_set_Vesk__Particle_pSprite_ptr(lua_State* state) {
  auto* self = static_cast<Particle*>(checkedSelf(state, kSelfType, "invalid 'self' in accessing variable 'pSprite'"));
  self->setSprite(assignedObject<const Vesk::Sprite>(state, "Vesk::Sprite"));
  return 0;
}

int tolua_get_Vesk__Particle_pParallaxEntity_ptr(lua_State* state) {
  const auto* self = static_cast<const Particle*>(
      checkedSelf(state, kSelfType, "invalid 'self' in accessing variable 'pParallaxEntity'"));
  tolua_pushusertype(state, self->pParallaxEntity.get(), "Vesk::Entity");
  return 1;
}

int tolua_set_Vesk__Particle_pParallaxEntity_ptr(lua_State* state) {
  auto* self =
      static_cast<Particle*>(checkedSelf(state, kSelfType, "invalid 'self' in accessing variable 'pParallaxEntity'"));
  self->pParallaxEntity = assignedObject<const Vesk::Entity>(state, "Vesk::Entity");
  return 0;
}
