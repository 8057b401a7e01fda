#include "world/component.h"

#include <algorithm>

#include "services/event_manager.h"
#include "services/lua_manager.h"
#include "world/entity.h"

namespace Vesk {

namespace {

const std::string kNoOwner;

}  // namespace

Component::~Component() {
  LuaManager* lua = LuaManager::getSingleton();
  if (lua == nullptr) return;
  for (const void* storage : storageScriptsSee) lua->detachObject(storage);
}

void Component::setEntity(Entity* entity) { owner = entity; }

void Component::handToScripts(const void* storage) const {
  if (std::find(storageScriptsSee.begin(), storageScriptsSee.end(), storage) == storageScriptsSee.end()) {
    storageScriptsSee.push_back(storage);
  }
}

void Component::load(const TiXmlElement&) {}

void Component::save(TiXmlElement&) const {}

const std::string& Component::getEntityName() const { return owner != nullptr ? owner->getName() : kNoOwner; }

std::string Component::getEntityScriptName() const { return "scene." + getEntityName(); }

Signal* Component::getEntitySignal(std::string_view name) const {
  EventManager* events = EventManager::getSingleton();
  if (owner == nullptr || events == nullptr) return nullptr;
  return events->getObjectSignal(owner, name);
}

Signal* Component::getGlobalSignal(std::string_view name) const {
  EventManager* events = EventManager::getSingleton();
  return events != nullptr ? events->getSignal(name) : nullptr;
}

ComponentContainer::~ComponentContainer() { deleteComponents(); }

void ComponentContainer::addComponent(std::unique_ptr<Component> component) {
  if (component) components.push_back(std::move(component));
}

void ComponentContainer::deleteComponents() {
  // In the order added; a destructor that reaches back into the container
  // finds the ones already deleted as null entries.
  for (auto& component : components) component.reset();
  components.clear();
}

}  // namespace Vesk
