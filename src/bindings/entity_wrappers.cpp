/*
 * Connects entity scripts to C++ in two layers. The tolua functions work on the Lua stack and
 * check self and the assigned value before they touch the entity; a failed tolua check raises a
 * Lua error, so nothing after it runs. The functions in the namespace take arguments already
 * converted to C++ and hand them to the entity's own accessors and emit.
 */
#include "bindings/entity_wrappers.h"

#include "services/script_objects.h"
#include "services/script_values.h"

namespace {

using Vesk::Entity;
using Vesk::ScriptApi::checkedSelf;

// A property's accessor reads or writes the entity through a const object too.
constexpr const char* kSelfType = "const Vesk::Entity";

// The value sits at index 2, after self, and has no default, so a missing one raises; a numeric
// string such as "12" passes tolua_isnumber. Setters call this after checkedSelf, so a bad self is
// reported first.
float numberValue(lua_State* state) {
  tolua_Error error;
  if (!tolua_isnumber(state, 2, 0, &error)) tolua_error(state, "#vinvalid type in variable assignment.", &error);
  return static_cast<float>(Vesk::ScriptApi::toNumber(state, 2, 0));
}

}  // namespace

int tolua_get_Vesk__Entity_position(lua_State* state) {
  auto* self = static_cast<Entity*>(checkedSelf(state, kSelfType, "invalid 'self' in accessing variable 'position'"));
  tolua_pushusertype(state, self->getPositionPoint(), "Vesk::Vector3");
  Vesk::ScriptApi::registerView(state);
  return 1;
}

int tolua_set_Vesk__Entity_position(lua_State* state) {
  auto* self = static_cast<Entity*>(checkedSelf(state, kSelfType, "invalid 'self' in accessing variable 'position'"));
  tolua_Error error;
  // tolua_isusertype lets nil through, so nil is turned away first; otherwise the call below would
  // dereference a null pointer.
  if (Vesk::ScriptApi::isNilOrDetached(state, 2, &error) || !tolua_isusertype(state, 2, "Vesk::Vector3", 0, &error)) {
    tolua_error(state, "#vinvalid type in variable assignment.", &error);
  }
  self->setPosition(*static_cast<const Vesk::Vector3*>(tolua_tousertype(state, 2, nullptr)), true);
  return 0;
}

int tolua_get_Vesk__Entity_x(lua_State* state) {
  const auto* self =
      static_cast<const Entity*>(checkedSelf(state, kSelfType, "invalid 'self' in accessing variable 'x'"));
  lua_pushnumber(state, self->getPosition().x);
  return 1;
}

int tolua_set_Vesk__Entity_x(lua_State* state) {
  auto* self = static_cast<Entity*>(checkedSelf(state, kSelfType, "invalid 'self' in accessing variable 'x'"));
  self->setX(numberValue(state), true);
  return 0;
}

int tolua_get_Vesk__Entity_y(lua_State* state) {
  const auto* self =
      static_cast<const Entity*>(checkedSelf(state, kSelfType, "invalid 'self' in accessing variable 'y'"));
  lua_pushnumber(state, self->getPosition().y);
  return 1;
}

int tolua_set_Vesk__Entity_y(lua_State* state) {
  auto* self = static_cast<Entity*>(checkedSelf(state, kSelfType, "invalid 'self' in accessing variable 'y'"));
  self->setY(numberValue(state), true);
  return 0;
}

int tolua_get_Vesk__Entity_z(lua_State* state) {
  const auto* self =
      static_cast<const Entity*>(checkedSelf(state, kSelfType, "invalid 'self' in accessing variable 'z'"));
  lua_pushnumber(state, self->getPosition().z);
  return 1;
}

int tolua_set_Vesk__Entity_z(lua_State* state) {
  auto* self = static_cast<Entity*>(checkedSelf(state, kSelfType, "invalid 'self' in accessing variable 'z'"));
  self->setZ(numberValue(state), true);
  return 0;
}

int tolua_get_Vesk__Entity_name(lua_State* state) {
  const auto* self =
      static_cast<const Entity*>(checkedSelf(state, kSelfType, "invalid 'self' in accessing variable 'name'"));
  const std::string& name = self->getName();
  lua_pushlstring(state, name.data(), name.size());
  return 1;
}

// "delete" goes through the entity manager, which unlinks the entity first
// and frees it once no dispatch is on the stack.
int tolua_vesk_entity_Vesk_Entity_delete00(lua_State* state) {
  tolua_Error error;
  // Asks for the non-const type, so a const entity is refused here although the properties accept
  // one. An extra argument is refused too. nil gets past this check and is left to checkedSelf
  // below.
  if (!tolua_isusertype(state, 1, "Vesk::Entity", 0, &error) || !tolua_isnoobj(state, 2, &error)) {
    tolua_error(state, "#ferror in function 'delete'.", &error);
    return 0;
  }
  static_cast<Entity*>(checkedSelf(state, "Vesk::Entity", "invalid 'self' in function 'delete'"))->deleteThis();
  return 0;
}

namespace Vesk::ScriptApi {

const std::string& getEntityName(const Entity* self) { return self->getName(); }
// Returned by value: changing the result does not move the entity, unlike the live view from the
// position property.
Vector3 getPosition(Entity* self) { return self->getPosition(); }
float getPosX(Entity* self) { return self->getPosition().x; }
float getPosY(Entity* self) { return self->getPosition().y; }
float getPosZ(Entity* self) { return self->getPosition().z; }

// The answer parameter is both default and output: given 5, the call returns 5 if no listener
// writes to it and 8 if one stores 8. Listeners get the address of a local, good only until this
// call returns. The other answering shapes work the same way.
float emit(Entity* self, const char* event, Entity* other, float answer) {
  self->emit(event, other, &answer);
  return answer;
}

void emit(Entity* self, const char* event, std::string& s) { self->emit(event, s); }
void emit(Entity* self, const char* event, std::string& s1, std::string& s2) { self->emit(event, s1, s2); }
void emit(Entity* self, const char* event, std::string& s, float a, float b) { self->emit(event, s, a, b); }
void emit(Entity* self, const char* event, std::string& s, float a) { self->emit(event, s, a); }
void emit(Entity* self, const char* event, std::string& s, const Vector3* v) { self->emit(event, s, v); }
void emit(Entity* self, const char* event, std::string& s, const Vector3* u, const Vector3* w) {
  self->emit(event, s, u, w);
}
void emit(Entity* self, const char* event, const Colour* c, bool flag) { self->emit(event, c, flag); }
void emit(Entity* self, const char* event, const Rect* r) { self->emit(event, r); }

float emit(Entity* self, const char* event, const Vector3* v, float answer) {
  self->emit(event, v, &answer);
  return answer;
}

void emit(Entity* self, const char* event, const Vector3* u, const Vector3* w) { self->emit(event, u, w); }

float emit(Entity* self, const char* event, Entity* other, float a, float answer) {
  self->emit(event, other, a, &answer);
  return answer;
}

void emit(Entity* self, const char* event, Entity* other, const Vector3* u, const Vector3* w) {
  self->emit(event, other, u, w);
}

float emit(Entity* self, const char* event, float answer) {
  self->emit(event, &answer);
  return answer;
}

// The last number is the answer and the one before it an input: with 2 and 5, listeners receive 2
// and a pointer to 5.
float emit(Entity* self, const char* event, float a, float answer) {
  self->emit(event, a, &answer);
  return answer;
}

float emit(Entity* self, const char* event, float a, float b, float answer) {
  self->emit(event, a, b, &answer);
  return answer;
}

float emit(Entity* self, const char* event, float a, float b, float c, float answer) {
  self->emit(event, a, b, c, &answer);
  return answer;
}

float emit(Entity* self, const char* event, float a, bool flag, float answer) {
  self->emit(event, a, flag, &answer);
  return answer;
}

// Differs from the two-float shape only in the type of the first value, so a C++ caller must pass
// a real bool or float; an int converts equally well to both and makes the call ambiguous.
float emit(Entity* self, const char* event, bool flag, float answer) {
  self->emit(event, flag, &answer);
  return answer;
}

// Drops const, so emit receives a plain Colour pointer here but a const one in the shape with a
// flag. Writing through it is undefined if the colour object itself is const.
void emit(Entity* self, const char* event, const Colour* c) { self->emit(event, const_cast<Colour*>(c)); }

}  // namespace Vesk::ScriptApi
