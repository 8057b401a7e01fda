/*
 * Implements what components share: the link to their owner, access to signals, the box check and
 * the detaching of storage that scripts refer to. Names and signals depend on the owner set by
 * setEntity and fall back to an empty name or null before that. The container deletes its
 * components one by one, and each base destructor then detaches what was recorded for scripts.
 */
#include "world/component.h"

#include <algorithm>

#include "core/log.h"
#include "core/rect.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"
#include "world/entity.h"

namespace Vesk {

namespace {

// getEntityName returns a reference, so the unattached case needs a string that outlives the call.
const std::string kNoOwner;

}  // namespace

Component::~Component() {
  LuaManager* lua = LuaManager::getSingleton();
  if (lua == nullptr) return;
  // The derived part is already destroyed here, so these pointers may be passed on as addresses
  // but not read.
  for (const void* storage : storageScriptsSee) lua->detachObject(storage);
}

void Component::setEntity(Entity* entity) { owner = entity; }

void Component::handToScripts(const void* storage) const {
  // Storage handed over repeatedly is recorded once, so the list does not grow with every notice.
  if (std::find(storageScriptsSee.begin(), storageScriptsSee.end(), storage) == storageScriptsSee.end()) {
    storageScriptsSee.push_back(storage);
  }
}

void Component::load(const TiXmlElement&) {}

void Component::save(TiXmlElement&) const {}

const std::string& Component::getEntityName() const { return owner != nullptr ? owner->getName() : kNoOwner; }

std::string Component::getEntityScriptName() const { return "scene." + getEntityName(); }

bool Component::checkBox(const char* type, const Rect& box, const std::string& from) const {
  if (box.isValid() || box == Rect()) return box.isValid();
  std::string wrong;
  // The negated comparisons also catch NaN, which fails every ordering. A box from (5, 3) to (2,
  // 1) fails only this one, as 3 is above 1.
  if (!(box.topLeft.x < box.bottomRight.x)) wrong = "its left is not left of its right";
  if (!(box.topLeft.y > box.bottomRight.y)) {
    wrong += wrong.empty() ? "its" : " and its";
    wrong += " top is not above its bottom (y grows upward: the first corner is the one with the greater y)";
  }
  log(LOG_WARNING, "%s of \"%s\" cannot use the box (%g, %g) to (%g, %g) from %s: %s\n", type,
      getEntityName().c_str(), static_cast<double>(box.topLeft.x), static_cast<double>(box.topLeft.y),
      static_cast<double>(box.bottomRight.x), static_cast<double>(box.bottomRight.y), from.c_str(), wrong.c_str());
  return false;
}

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
  // Drops the null slots, so a later call finds nothing left to delete.
  components.clear();
}

}  // namespace Vesk
