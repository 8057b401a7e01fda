// The one way a component connects its handlers: a table whose rows name the
// event, whether it is the global signal or the owner's own, and the member
// that handles it. connectHandlers connects row i through connection i when
// the component is attached (in setEntity, after the base); the connections
// are TConnection members, which disconnect when the component is destroyed.
// A connection whose signal is chosen at attachment (the world's or the
// overlay's render event) stays a single connect beside the table. Handlers
// read their record through Component::eventRecord and its kin.
#pragma once

#include <array>
#include <cstddef>

#include "core/connection.h"

namespace Vesk {

template <typename T>
struct Handler {
  const char* event;
  bool global;
  void (T::*method)(void*);
};

// A global row on the global signal, any other on ownSignal(event name).
template <typename T, std::size_t N, typename OwnSignal>
void connectHandlerRows(T& component, std::array<TConnection<T>, N>& connections, const Handler<T>* handlers,
                        OwnSignal ownSignal) {
  for (std::size_t i = 0; i < N; ++i) {
    const Handler<T>& handler = handlers[i];
    connections[i].connect(handler.global ? component.getGlobalSignal(handler.event) : ownSignal(handler.event),
                           &component, handler.method);
  }
}

// The table as an array or a std::array of exactly one row per connection;
// a row that is not global connects on the owner's signal.
template <typename T, std::size_t N>
void connectHandlers(T& component, std::array<TConnection<T>, N>& connections, const Handler<T> (&handlers)[N]) {
  connectHandlerRows(component, connections, &handlers[0],
                     [&component](const char* event) { return component.getEntitySignal(event); });
}
template <typename T, std::size_t N>
void connectHandlers(T& component, std::array<TConnection<T>, N>& connections,
                     const std::array<Handler<T>, N>& handlers) {
  connectHandlerRows(component, connections, handlers.data(),
                     [&component](const char* event) { return component.getEntitySignal(event); });
}
// The same for events of another entity (one the component mimics): a row
// that is not global connects on the signal ownSignal gives for its event
// name; a null signal connects nothing.
template <typename T, std::size_t N, typename OwnSignal>
void connectHandlers(T& component, std::array<TConnection<T>, N>& connections, const Handler<T> (&handlers)[N],
                     OwnSignal ownSignal) {
  connectHandlerRows(component, connections, &handlers[0], ownSignal);
}

}  // namespace Vesk
