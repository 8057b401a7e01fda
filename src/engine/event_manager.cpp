#include "engine/event_manager.h"

#include <string>
#include <tuple>
#include <utility>

#include "bindings/bindings.h"
#include "engine/event_words.h"
#include "engine/log.h"
#include "engine/lua_manager.h"

namespace Vesk {

namespace {

Signal* findOrCreate(std::map<std::string, Signal, std::less<>>& signals, std::string_view name) {
  auto found = signals.find(name);
  if (found == signals.end()) {
    found = signals.emplace(std::piecewise_construct, std::forward_as_tuple(name),
                            std::forward_as_tuple()).first;
  }
  return &found->second;
}

}  // namespace

EventManager::EventManager() {
  luaLoadedConnection.connect(getSignal("onLuaLoaded"), this, &EventManager::onLuaLoaded);
}

EventManager::~EventManager() {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->detachObject(this);
}

void EventManager::onLuaLoaded(void* /*data*/) {
  if (LuaManager* lua = LuaManager::getSingleton()) registerEventManagerBindings(lua->getState());
}

int32_t EventManager::initialise() {
  create();
  log(LOG_DEBUG, "EventManager::initialise() OK!\n");
  return 0;
}

Signal* EventManager::getSignal(std::string_view name) { return findOrCreate(globalSignals, name); }

Signal* EventManager::getObjectSignal(const void* object, std::string_view name) {
  return findOrCreate(objectSignals[object], name);
}

Signal* EventManager::findComponentSignal(const void* object, std::string_view name) {
  const auto entry = objectSignals.find(object);
  if (entry == objectSignals.end()) return nullptr;
  const auto found = entry->second.find(name);
  return found == entry->second.end() ? nullptr : &found->second;
}

void EventManager::emitGlobalEvent(std::string_view name, Event* event) {
  const auto found = globalSignals.find(name);
  if (found != globalSignals.end()) found->second.fire(event);
}

void EventManager::emitGlobalEvent(std::string_view name, std::string_view text) {
  const auto found = globalSignals.find(name);
  if (found == globalSignals.end()) return;
  std::string copy(text);
  Event event;
  event.data1 = pointerToWord(&copy);
  found->second.fire(&event);
}

void EventManager::emitObjectEvent(const void* object, std::string_view name, Event* event) {
  if (Signal* signal = findComponentSignal(object, name)) signal->fire(event);
}

void EventManager::dropObjectSignals(const void* object) {
  auto entry = objectSignals.extract(object);
  if (!entry.empty()) droppedObjectSignals.push_back(std::move(entry.mapped()));
}

void EventManager::clearObjectSignals() {
  objectSignals.clear();
  droppedObjectSignals.clear();
}

}  // namespace Vesk
