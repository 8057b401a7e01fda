/*
 * Keeps named signals and fires them with an event record. A name is turned into a number, which
 * picks a slot in globalSignals or, paired with an object's address, an entry in
 * objectSignalTable; the signals that table points to are owned by objectSignals. The emit calls
 * end in fireNamed when they find a signal. A dropped object's signals move to
 * droppedObjectSignals, where they stay alive until clearObjectSignals.
 */
#include "services/event_manager.h"

#include <string>
#include <utility>

#include "core/event_words.h"
#include "core/log.h"
#include "services/lua_manager.h"

namespace Vesk {

namespace {

// Fires the signal with the record named for its handlers' warnings; a record
// fired again from a handler gets its outer name back afterwards.
void fireNamed(Signal& signal, std::string_view name, Event* event) {
  if (event == nullptr) {
    signal.fire(nullptr);
    return;
  }
  const std::string_view outer = event->name;
  event->name = name;
  // A count, not a flag: a handler that fires the same record again raises it to 2, and on return
  // it is 1 again, so the outer firing still shows.
  ++event->firing;
  signal.fire(event);
  --event->firing;
  event->name = outer;
}

uint64_t nextManagerSerial() {
  // The first serial handed out is 1, so the 0 in a fresh EventName matches no manager.
  static uint64_t serial = 0;
  return ++serial;
}

}  // namespace

EventManager::EventManager() : serial(nextManagerSerial()) {
  luaLoadedConnection.connect(getSignal("onLuaLoaded"), this, &EventManager::onLuaLoaded);
}

EventManager::~EventManager() {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->detachObject(this);
}

void EventManager::onLuaLoaded(void* /*data*/) {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->registerUnit("event_manager");
}

int32_t EventManager::initialise() {
  create();
  log(LOG_DEBUG, "EventManager::initialise() OK!\n");
  return 0;
}

Signal* EventManager::getSignal(std::string_view name) {
  const uint32_t number = names.intern(name);
  // The slot is the number less one: number 5 needs a size of 5 and uses slot 4. Growing moves
  // only the owning pointers, so signals handed out before keep their addresses.
  if (globalSignals.size() < number) globalSignals.resize(number);
  std::unique_ptr<Signal>& signal = globalSignals[number - 1];
  if (!signal) signal = std::make_unique<Signal>();
  return signal.get();
}

Signal* EventManager::getObjectSignal(const void* object, std::string_view name) {
  const uint32_t number = names.intern(name);
  if (Signal* found = objectSignalTable.find(object, number)) return found;
  auto signal = std::make_unique<Signal>();
  // The table gets the bare pointer before ownership moves on the next line. Both entries must
  // come and go together, or the table would point at a freed signal.
  objectSignalTable.insert(object, number, signal.get());
  return objectSignals[object].emplace_back(number, std::move(signal)).second.get();
}

Signal* EventManager::findComponentSignal(const void* object, std::string_view name) {
  const uint32_t number = names.find(name);
  return number != EventNames::kNone ? objectSignalTable.find(object, number) : nullptr;
}

Signal* EventManager::findGlobalSignal(std::string_view name) const {
  const uint32_t number = names.find(name);
  // A name used only for object signals may have a number beyond this vector, say 7 with 4 slots.
  return number != EventNames::kNone && number <= globalSignals.size() ? globalSignals[number - 1].get() : nullptr;
}

void EventManager::emitGlobalEvent(std::string_view name, Event* event) {
  if (Signal* signal = findGlobalSignal(name)) fireNamed(*signal, name, event);
}

void EventManager::emitGlobalEvent(std::string_view name, std::string_view text) {
  Signal* signal = findGlobalSignal(name);
  if (signal == nullptr) return;
  std::string copy(text);
  Event event;
  event.setPointer(Event::DATA1, &copy);
  fireNamed(*signal, name, &event);
}

void EventManager::emitObjectEvent(const void* object, std::string_view name, Event* event) {
  if (Signal* signal = findComponentSignal(object, name)) fireNamed(*signal, name, event);
}

uint32_t EventManager::numberOf(EventName& name) {
  if (name.managerSerial != serial) {
    // Interns rather than finds: a "not found" kept here would hide a signal made under this name
    // later.
    name.number = names.intern(name.text);
    name.managerSerial = serial;
  }
  return name.number;
}

Signal* EventManager::findComponentSignal(const void* object, EventName& name) {
  return objectSignalTable.find(object, numberOf(name));
}

void EventManager::fireSignal(Signal& signal, const EventName& name, Event* event) {
  fireNamed(signal, name.text, event);
}

void EventManager::dropObjectSignals(const void* object) {
  auto entry = objectSignals.extract(object);
  if (entry.empty()) return;
  // The table entries go first, while the list still holds their numbers; then the list is moved,
  // not freed, so the signals keep their addresses.
  for (const auto& [number, signal] : entry.mapped()) objectSignalTable.erase(object, number);
  droppedObjectSignals.push_back(std::move(entry.mapped()));
}

void EventManager::clearObjectSignals() {
  objectSignalTable.clear();
  objectSignals.clear();
  droppedObjectSignals.clear();
}

}  // namespace Vesk
