// A listener's record of one connection: its object and the signal. Connecting
// first disconnects; destroying a connected one disconnects it. A disconnect
// removes every delegate of the same target from the signal, so two
// connections of one object on one signal go together.
#pragma once

#include <memory>

#include "core/functor.h"
#include "core/signal.h"

namespace Vesk {

template <typename T>
class TConnection {
 public:
  using Method = typename TSpecificFunctor<T>::Method;

  TConnection() = default;
  // The signal holds delegates by target, not by connection: copies would
  // disconnect each other's delegates.
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  ~TConnection() { disconnect(); }

  // The signal is borrowed: it must outlive the connection or be disconnected
  // first. A null signal or target leaves the connection unconnected.
  void connect(Signal* newSignal, T* newTarget, Method method) {
    disconnect();
    if (newSignal == nullptr || newTarget == nullptr) return;
    target = newTarget;
    signal = newSignal;
    signal->connect(std::make_unique<TSpecificFunctor<T>>(target, method));
  }

  void disconnect() {
    if (target == nullptr && signal == nullptr) return;
    if (signal != nullptr) signal->disconnect(TSpecificFunctor<T>(target, nullptr));
    target = nullptr;
    signal = nullptr;
  }

 private:
  T* target = nullptr;
  Signal* signal = nullptr;
};

}  // namespace Vesk
