/*
 * Finds signals by the hash of their name and fires them, for global events and for events of one
 * object. Listeners reach a signal through getSignal or getObjectSignal, which create a missing
 * entry, while the emit calls only look up and do nothing when no signal exists. Signals that are
 * found fire through fireNamed, which labels the record for the duration of the call. Dropping an
 * object moves its signals to a separate list, and clearObjectSignals empties both places.
 */
#include "engine/event_manager.h"

#include <string>
#include <tuple>
#include <utility>

#include "bindings/bindings.h"
#include "engine/event_words.h"
#include "engine/log.h"
#include "engine/lua_manager.h"

namespace Vesk {

Signal* EventManager::SignalsByName::find(std::string_view name) {
  const auto [first, last] = byHash.equal_range(std::hash<std::string_view>{}(name));
  // Different names can share a hash, so each candidate's full name is compared.
  for (auto it = first; it != last; ++it) {
    if (it->second.name == name) return &it->second.signal;
  }
  return nullptr;
}

Signal* EventManager::SignalsByName::findOrCreate(std::string_view name) {
  if (Signal* found = find(name)) return found;
  // Builds the entry inside its node from an empty argument list, so the Signal is neither copied
  // nor moved.
  auto added = byHash.emplace(std::piecewise_construct, std::forward_as_tuple(std::hash<std::string_view>{}(name)),
                              std::forward_as_tuple());
  added->second.name = name;
  return &added->second.signal;
}

namespace {

// Fires the signal with the record named for its handlers' warnings; a record
// fired again from a handler gets its outer name back afterwards.
void fireNamed(Signal& signal, std::string_view name, Event* event) {
  if (event == nullptr) {
    signal.fire(nullptr);
    return;
  }
  // If a handler of "a" fires the same record as "b", the name reads "b" inside and "a" again
  // afterwards, while firing goes 1, 2, 1, 0.
  const std::string_view outer = event->name;
  event->name = name;
  ++event->firing;
  signal.fire(event);
  --event->firing;
  event->name = outer;
}

}  // namespace

EventManager::EventManager() {
  luaLoadedConnection.connect(getSignal("onLuaLoaded"), this, &EventManager::onLuaLoaded);
}

EventManager::~EventManager() {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->detachObject(this);
}

void EventManager::onLuaLoaded(void* /*data*/) {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->registerUnit("event_manager", registerEventManagerBindings);
}

int32_t EventManager::initialise() {
  create();
  log(LOG_DEBUG, "EventManager::initialise() OK!\n");
  return 0;
}

Signal* EventManager::getSignal(std::string_view name) { return globalSignals.findOrCreate(name); }

Signal* EventManager::getObjectSignal(const void* object, std::string_view name) {
  return objectSignals[object].findOrCreate(name);
}

Signal* EventManager::findComponentSignal(const void* object, std::string_view name) {
  // Uses find because operator[] would add an empty entry for every object that is merely asked
  // about.
  const auto entry = objectSignals.find(object);
  if (entry == objectSignals.end()) return nullptr;
  return entry->second.find(name);
}

void EventManager::emitGlobalEvent(std::string_view name, Event* event) {
  if (Signal* signal = globalSignals.find(name)) fireNamed(*signal, name, event);
}

void EventManager::emitGlobalEvent(std::string_view name, std::string_view text) {
  Signal* signal = globalSignals.find(name);
  if (signal == nullptr) return;
  // Handlers receive the address of a std::string, which a view cannot supply. It dies when this
  // function returns, so they must not keep the pointer.
  std::string copy(text);
  Event event;
  event.setPointer(Event::DATA1, &copy);
  fireNamed(*signal, name, &event);
}

void EventManager::emitObjectEvent(const void* object, std::string_view name, Event* event) {
  if (Signal* signal = findComponentSignal(object, name)) fireNamed(*signal, name, event);
}

void EventManager::dropObjectSignals(const void* object) {
  // An object without signals yields an empty handle, so dropping it, or dropping it twice, does
  // nothing.
  auto entry = objectSignals.extract(object);
  if (!entry.empty()) droppedObjectSignals.push_back(std::move(entry.mapped()));
}

void EventManager::clearObjectSignals() {
  objectSignals.clear();
  droppedObjectSignals.clear();
}

}  // namespace Vesk
