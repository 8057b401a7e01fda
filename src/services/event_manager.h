// The registry of named signals: global ones by name, per-object ones by an
// object's address and a name. Emits only look signals up and never create
// them; lookups take string views, so an emit allocates nothing. A lookup
// finds the name's number in a small table of every name a signal was made
// under (an emit of a name nobody ever listened to ends there), then the
// signal by number (and the object's address) in a contiguous table. Signals
// are allocated one by one: a signal keeps its address for as long as its
// entry exists. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/connection.h"
#include "core/event.h"
#include "core/signal.h"
#include "core/singleton.h"
#include "services/signal_tables.h"

namespace Vesk {

// A name emitted often (every frame): its number is looked up once per event
// manager and kept, so an emit of it neither hashes nor compares the text.
// The text must outlive the name (a literal). Main thread only.
class EventName {
 public:
  constexpr explicit EventName(std::string_view name) : text(name) {}
  std::string_view getText() const { return text; }

 private:
  friend class EventManager;
  std::string_view text;
  // The number, valid while the manager of that serial exists.
  uint32_t number = 0;
  uint64_t managerSerial = 0;
};

class EventManager : public Singleton<EventManager> {
 public:
  // Makes the manager (replacing an earlier one) and returns 0.
  static int32_t initialise();
  // Detaches the scripts' handle on the manager.
  ~EventManager();

  // The global signal of that name, created empty when missing. Owned by the
  // manager; lives as long as the manager.
  Signal* getSignal(std::string_view name);
  // The object's signal of that name, created empty when missing. Owned by the
  // manager; valid until clearObjectSignals().
  Signal* getObjectSignal(const void* object, std::string_view name);
  // The object's existing signal of that name, or null; creates nothing.
  // Lifetime as for getObjectSignal.
  Signal* findComponentSignal(const void* object, std::string_view name);

  // Fires the global signal of that name when it exists.
  void emitGlobalEvent(std::string_view name, Event* event);
  // Fires the global signal of that name with data1 = the address of a copy of
  // the text (valid during the emit) and the other words 0.
  void emitGlobalEvent(std::string_view name, std::string_view text);
  // Fires the object's signal of that name when it exists.
  void emitObjectEvent(const void* object, std::string_view name, Event* event);
  // The object's existing signal of that name, or null; creates nothing.
  Signal* findComponentSignal(const void* object, EventName& name);
  // Fires a signal found before under that name, as an emit of it would.
  void fireSignal(Signal& signal, const EventName& name, Event* event);

  // Called when the object is destroyed: its signals leave the registry, so
  // an object made later at the same address starts with none. They are kept
  // (unfired) until clearObjectSignals(), as listeners elsewhere may still
  // hold connections to them.
  void dropObjectSignals(const void* object);
  // Drops every per-object signal, dropped ones included. Whoever still holds
  // a connection to one must have disconnected it before (the scene switch
  // destroys the entities first).
  void clearObjectSignals();

 private:
  friend class Singleton<EventManager>;
  EventManager();

  // Registers the events script API into each new Lua state.
  void onLuaLoaded(void* data);
  // The existing global signal of that name, or null.
  Signal* findGlobalSignal(std::string_view name) const;

  // The name's number under this manager, found (and given) once.
  uint32_t numberOf(EventName& name);

  // Tells this manager from earlier ones at the same address.
  const uint64_t serial;
  EventNames names;
  // By name number - 1; null where the name has no global signal.
  std::vector<std::unique_ptr<Signal>> globalSignals;
  ObjectSignalTable objectSignalTable;
  // The signals the table points to, per object, with their name numbers.
  using OwnedSignals = std::vector<std::pair<uint32_t, std::unique_ptr<Signal>>>;
  std::unordered_map<const void*, OwnedSignals> objectSignals;
  // The signals of destroyed objects.
  std::vector<OwnedSignals> droppedObjectSignals;
  // Last, so that it disconnects while the signals still exist.
  TConnection<EventManager> luaLoadedConnection;
};

}  // namespace Vesk
