#include "bindings/particle_wrappers.h"

#include <tolua++.h>

#include "services/script_objects.h"

namespace {

// No type test, as for every property; the class table or a detached record
// reads as no self.
Vesk::Particle* propertySelf(lua_State* state, const char* name) {
  auto* self = static_cast<Vesk::Particle*>(tolua_tousertype(state, 1, nullptr));
  if (self == nullptr) {
    lua_pushfstring(state, "invalid 'self' in accessing variable '%s'", name);
    lua_error(state);
  }
  return self;
}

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
  tolua_pushusertype(state, propertySelf(state, "pSprite")->pSprite.get(), "Vesk::Sprite");
  return 1;
}

int tolua_set_Vesk__Particle_pSprite_ptr(lua_State* state) {
  Vesk::Particle* self = propertySelf(state, "pSprite");
  self->setSprite(assignedObject<const Vesk::Sprite>(state, "Vesk::Sprite"));
  return 0;
}

int tolua_get_Vesk__Particle_pParallaxEntity_ptr(lua_State* state) {
  tolua_pushusertype(state, propertySelf(state, "pParallaxEntity")->pParallaxEntity.get(), "Vesk::Entity");
  return 1;
}

int tolua_set_Vesk__Particle_pParallaxEntity_ptr(lua_State* state) {
  Vesk::Particle* self = propertySelf(state, "pParallaxEntity");
  self->pParallaxEntity = assignedObject<const Vesk::Entity>(state, "Vesk::Entity");
  return 0;
}
