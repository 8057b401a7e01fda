// A component's handlers as a table: each row names the event, whether it is
// the global signal or the owner's own, and the member that handles it.
// connectHandlers connects row i through connection i, at attachment.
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

template <typename T, std::size_t N>
void connectHandlerRows(T& component, std::array<TConnection<T>, N>& connections, const Handler<T>* handlers) {
  for (std::size_t i = 0; i < N; ++i) {
    const Handler<T>& handler = handlers[i];
    connections[i].connect(
        handler.global ? component.getGlobalSignal(handler.event) : component.getEntitySignal(handler.event),
        &component, handler.method);
  }
}

// The table as an array or a std::array of exactly one row per connection.
template <typename T, std::size_t N>
void connectHandlers(T& component, std::array<TConnection<T>, N>& connections, const Handler<T> (&handlers)[N]) {
  connectHandlerRows(component, connections, &handlers[0]);
}
template <typename T, std::size_t N>
void connectHandlers(T& component, std::array<TConnection<T>, N>& connections,
                     const std::array<Handler<T>, N>& handlers) {
  connectHandlerRows(component, connections, handlers.data());
}

}  // namespace Vesk
