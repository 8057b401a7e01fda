#include "bindings/cutscene_wrappers.h"

#include <lua.hpp>
#include <tinyxml.h>

#include <memory>

namespace Vesk::ScriptApi {

bool load(Cutscene* self, const std::string& name) {
  const TiXmlDocument document(name);
  return self->load(document);
}

bool addFactory(Cutscene* self, Cutscene::ElementFactory* entry, bool replace) {
  return self->addFactory(std::unique_ptr<Cutscene::ElementFactory>(entry), replace);
}

CutsceneElement* getElement(Cutscene* self, lua_State* state, const std::string& name) {
  CutsceneElement* element = self->getElement(name);
  prepareBasePush(state, element);
  return element;
}

void prepareBasePush(lua_State* state, const CutsceneElement* element) {
  // The classes whose script base is the bare "CutsceneElement".
  static constexpr const char* kBareBased[] = {
      "Vesk::CutsceneAlpha",  "Vesk::CutsceneAnimation", "Vesk::CutsceneMovement", "Vesk::CutsceneMovementSpline",
      "Vesk::CutsceneRotate", "Vesk::CutsceneScale",     "Vesk::CutsceneSound",    "Vesk::CutsceneText"};
  if (element == nullptr) return;
  void* key = const_cast<CutsceneElement*>(element);
  const int top = lua_gettop(state);
  luaL_getmetatable(state, "Vesk::CutsceneElement");
  if (!lua_istable(state, -1)) return lua_settop(state, top);
  lua_pushstring(state, "tolua_ubox");
  lua_rawget(state, -2);
  const int base = lua_gettop(state);
  if (!lua_istable(state, base)) return lua_settop(state, top);
  for (const char* type : kBareBased) {
    luaL_getmetatable(state, type);
    if (lua_istable(state, -1)) {
      lua_pushstring(state, "tolua_ubox");
      lua_rawget(state, -2);
      const int box = lua_gettop(state);
      if (lua_istable(state, box) && !lua_rawequal(state, box, base)) {
        lua_pushlightuserdata(state, key);
        lua_rawget(state, box);
        if (!lua_isnil(state, -1)) {
          lua_pushlightuserdata(state, key);
          lua_pushvalue(state, -2);
          lua_rawset(state, base);
          lua_pushlightuserdata(state, key);
          lua_pushnil(state);
          lua_rawset(state, box);
        }
      }
    }
    lua_settop(state, base);
  }
  lua_settop(state, top);
}

}  // namespace Vesk::ScriptApi
