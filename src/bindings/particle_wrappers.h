// Hand-written part of the particle unit (particle.pkg): the properties that
// the record does not keep as plain pointers. pSprite reads the particle's own
// sprite and, written, gives the particle its own copy of the sprite assigned
// (nil deletes it), so a sprite that an entity or another particle owns is
// never owned twice. pParallaxEntity is a weak reference: it reads nil once
// that entity is destroyed. An object the engine destroyed while a script
// held it (a particle's sprite once the particle died) counts as nil where
// this unit takes an object by reference, so it is refused instead of read.
// Included only by the generated unit.
#pragma once

#include <lua.hpp>
#include <tolua++.h>

#include "components/particle_manager.h"
#include "components/sprite.h"
#include "engine/entity.h"

#define TOLUA_DISABLE_tolua_get_Vesk__Particle_pSprite_ptr
#define TOLUA_DISABLE_tolua_set_Vesk__Particle_pSprite_ptr
#define TOLUA_DISABLE_tolua_get_Vesk__Particle_pParallaxEntity_ptr
#define TOLUA_DISABLE_tolua_set_Vesk__Particle_pParallaxEntity_ptr
int tolua_get_Vesk__Particle_pSprite_ptr(lua_State* state);
int tolua_set_Vesk__Particle_pSprite_ptr(lua_State* state);
int tolua_get_Vesk__Particle_pParallaxEntity_ptr(lua_State* state);
int tolua_set_Vesk__Particle_pParallaxEntity_ptr(lua_State* state);

namespace Vesk::ScriptApi {

// nil, or a tolua object whose engine object is gone.
inline int isNilOrDetached(lua_State* state, int index, tolua_Error* error) {
  if (tolua_isvaluenil(state, index, error)) return 1;
  if (lua_type(state, index) != LUA_TUSERDATA || lua_objlen(state, index) < sizeof(void*)) return 0;
  if (*static_cast<void**>(lua_touserdata(state, index)) != nullptr) return 0;
  error->index = index;
  error->array = 0;
  error->type = "value";
  return 1;
}

}  // namespace Vesk::ScriptApi

#define tolua_isvaluenil(state, index, error) ::Vesk::ScriptApi::isNilOrDetached(state, index, error)
