// The script side of entities: the object scene.<name> with its peer table of
// entity events, its removal when the entity is destroyed, and the
// registration of the entity script API on every new Lua state. Every name
// reaches the Lua text through LuaText, so any entity name gives valid Lua.
#include "core/lua_text.h"
#include "services/lua_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"

namespace Vesk {

namespace {

// scene.<name>, or scene["<name>"] for a name that is no Lua identifier.
LuaText sceneField(const std::string& name) {
  LuaText text("scene");
  text.field(name);
  return text;
}

}  // namespace

void Entity::publishScriptObject() {
  LuaManager* lua = LuaManager::getSingleton();
  if (lua == nullptr) return;
  lua->setTableField("scene", name.c_str(), this, "Vesk::Entity");
  // A key that Vesk.Entity lacks (neither a method nor a property) reads as a
  // function sending the event "on" + the key with its first letter in upper
  // case; anything else falls through to the class (nil from here).
  const std::string self = sceneField(name).str();
  LuaText text;
  text.code("local peer = setmetatable({}, {__index = function(t, key)\n")
      .code("\tlocal entity = ").code(self).code("\n")
      .code("\tlocal class = Vesk.Entity\n")
      .code("\tif type(key) ~= \"string\" or rawget(class, key) ~= nil or rawget(rawget(class, \".get\") or {}, key) ~= nil then\n")
      .code("\t\treturn rawget(class, key)\n")
      .code("\tend\n")
      .code("\tlocal event = \"on\" .. string.upper(string.sub(key, 1, 1)) .. string.sub(key, 2)\n")
      .code("\treturn function(instance, ...) return Vesk.Entity.emit(entity, event, ...) end\n")
      .code("end})\n")
      .code("tolua.setpeer(").code(self).code(", peer)\n");
  lua->executeString(text.c_str());
}

void Entity::runDeleteScript() {
  LuaManager* lua = LuaManager::getSingleton();
  if (lua == nullptr || name.empty()) return;
  const std::string self = sceneField(name).str();
  // Both texts run only where the table "scene" exists: a scene whose
  // entities are all unnamed ("NoName") publishes none, and indexing the
  // missing table would log an error at every destruction.
  LuaText onDelete("if scene ~= nil then ");
  onDelete.code("safeCall(tolua.rawget(").code(self).code(", ").quoted("onDelete").code(")) end");
  lua->executeString(onDelete.c_str());
  // A chunk of its own, so a failing "onDelete" cannot keep the table entry.
  LuaText removal("if scene ~= nil then ");
  removal.code(self).code(" = nil end");
  lua->executeString(removal.c_str());
}

void Entity::detachScriptObject() {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->detachObject(this);
}

void EntityManager::onLuaLoaded(void*) {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->registerUnit("entity");
}

}  // namespace Vesk
