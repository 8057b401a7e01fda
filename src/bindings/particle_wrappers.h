// Hand-written part of the particle unit (particle.pkg): the properties that
// the record does not keep as plain pointers. pSprite reads the particle's own
// sprite and, written, gives the particle its own copy of the sprite assigned
// (nil deletes it), so a sprite that an entity or another particle owns is
// never owned twice. pParallaxEntity is a weak reference: it reads nil once
// that entity is destroyed. Included only by the generated unit.
#pragma once

#include <lua.hpp>
#include <tolua++.h>

#include "components/particle_manager.h"
#include "components/sprite.h"
#include "world/entity.h"

#define TOLUA_DISABLE_tolua_get_Vesk__Particle_pSprite_ptr
#define TOLUA_DISABLE_tolua_set_Vesk__Particle_pSprite_ptr
#define TOLUA_DISABLE_tolua_get_Vesk__Particle_pParallaxEntity_ptr
#define TOLUA_DISABLE_tolua_set_Vesk__Particle_pParallaxEntity_ptr
int tolua_get_Vesk__Particle_pSprite_ptr(lua_State* state);
int tolua_set_Vesk__Particle_pSprite_ptr(lua_State* state);
int tolua_get_Vesk__Particle_pParallaxEntity_ptr(lua_State* state);
int tolua_set_Vesk__Particle_pParallaxEntity_ptr(lua_State* state);
