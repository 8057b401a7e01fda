// The registry of named signals: global ones by name, per-object ones by an
// object's address and a name. Emits only look signals up and never create
// them; lookups take string views, so an emit allocates nothing. Signals are
// found by the hash of their name (objects by address first), so an emit that
// nobody listens to compares no names. Both registries are node-based: a
// signal keeps its address for as long as its entry exists. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <list>
#include <unordered_map>

#include "engine/connection.h"
#include "engine/event.h"
#include "engine/signal.h"
#include "engine/singleton.h"

namespace Vesk {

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

  // Signals by name, keyed by the name's hash: a lookup compares a name only
  // with those of equal hash.
  class SignalsByName {
   public:
    Signal* find(std::string_view name);
    Signal* findOrCreate(std::string_view name);

   private:
    struct Named {
      std::string name;
      Signal signal;
    };
    std::unordered_multimap<std::size_t, Named> byHash;
  };


  SignalsByName globalSignals;
  std::unordered_map<const void*, SignalsByName> objectSignals;
  // The signals of destroyed objects (moving a registry keeps its nodes, so
  // the signals keep their addresses).
  std::list<SignalsByName> droppedObjectSignals;
  // Last, so that it disconnects while the signals still exist.
  TConnection<EventManager> luaLoadedConnection;
};

}  // namespace Vesk
