// TEMPORARY: script parts arrive with the Lua manager.
#include "engine/entity.h"
#include "engine/entity_manager.h"
#include "engine/component.h"
#include "engine/position_manager.h"
namespace Vesk {
void Entity::publishScriptObject() {}
void Entity::runDeleteScript() {}
void Entity::detachScriptObject() {}
void EntityManager::onLuaLoaded(void*) {}
void Component::notifyEntity(const char*) const {}
}
