// Hand-written parts of the entity unit (entity.pkg): the five properties
// (position is a live view of the entity's point, x, y and z write with a
// notice), "delete" (through the entity manager), the collector (the manager
// keeps its entities), the position getters that copy, and the 21 emit shapes.
// Included only by the generated unit.
#pragma once

#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include "core/colour.h"
#include "core/rect.h"
#include "core/vector3.h"
#include "world/entity.h"

#define TOLUA_DISABLE_tolua_get_Vesk__Entity_position
#define TOLUA_DISABLE_tolua_set_Vesk__Entity_position
#define TOLUA_DISABLE_tolua_get_Vesk__Entity_x
#define TOLUA_DISABLE_tolua_set_Vesk__Entity_x
#define TOLUA_DISABLE_tolua_get_Vesk__Entity_y
#define TOLUA_DISABLE_tolua_set_Vesk__Entity_y
#define TOLUA_DISABLE_tolua_get_Vesk__Entity_z
#define TOLUA_DISABLE_tolua_set_Vesk__Entity_z
#define TOLUA_DISABLE_tolua_get_Vesk__Entity_name
#define TOLUA_DISABLE_tolua_vesk_entity_Vesk_Entity_delete00
int tolua_get_Vesk__Entity_position(lua_State* state);
int tolua_set_Vesk__Entity_position(lua_State* state);
int tolua_get_Vesk__Entity_x(lua_State* state);
int tolua_set_Vesk__Entity_x(lua_State* state);
int tolua_get_Vesk__Entity_y(lua_State* state);
int tolua_set_Vesk__Entity_y(lua_State* state);
int tolua_get_Vesk__Entity_z(lua_State* state);
int tolua_set_Vesk__Entity_z(lua_State* state);
int tolua_get_Vesk__Entity_name(lua_State* state);
int tolua_vesk_entity_Vesk_Entity_delete00(lua_State* state);

// The deletions left to the generator are the collectors. The entity's runs
// for an entity a script made Lua-owned: the entity manager owns every entity,
// so it leaves the entity alone instead of freeing it a second time. Copies
// of values (vectors, colours) are deleted as usual.
#undef Mtolua_delete
#define Mtolua_delete(object) ::Vesk::ScriptApi::collect(object)

namespace Vesk::ScriptApi {

template <typename T>
void collect(T* object) {
  delete object;
}
inline void collect(Entity*) {}

const std::string& getEntityName(const Entity* self);
Vector3 getPosition(Entity* self);
float getPosX(Entity* self);
float getPosY(Entity* self);
float getPosZ(Entity* self);

// The emit shapes. Answered ones return the answer (the given one when nobody
// answers with PARAM_GIVEN); texts come back changed as listeners left them.
// A nil object (which passes the object checks) goes into its word as 0.
float emit(Entity* self, const char* event, Entity* other, float answer);
void emit(Entity* self, const char* event, std::string& s);
void emit(Entity* self, const char* event, std::string& s1, std::string& s2);
void emit(Entity* self, const char* event, std::string& s, float a, float b);
void emit(Entity* self, const char* event, std::string& s, float a);
void emit(Entity* self, const char* event, std::string& s, const Vector3* v);
void emit(Entity* self, const char* event, std::string& s, const Vector3* u, const Vector3* w);
void emit(Entity* self, const char* event, const Colour* c, bool flag);
void emit(Entity* self, const char* event, const Rect* r);
float emit(Entity* self, const char* event, const Vector3* v, float answer);
void emit(Entity* self, const char* event, const Vector3* u, const Vector3* w);
float emit(Entity* self, const char* event, Entity* other, float a, float answer);
void emit(Entity* self, const char* event, Entity* other, const Vector3* u, const Vector3* w);
float emit(Entity* self, const char* event, float answer);
float emit(Entity* self, const char* event, float a, float answer);
float emit(Entity* self, const char* event, float a, float b, float answer);
float emit(Entity* self, const char* event, float a, float b, float c, float answer);
float emit(Entity* self, const char* event, float a, bool flag, float answer);
float emit(Entity* self, const char* event, bool flag, float answer);
// Shapes 9 and 21: data1 the colour's address.
void emit(Entity* self, const char* event, const Colour* c);

}  // namespace Vesk::ScriptApi
