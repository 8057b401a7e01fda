// Delegates that a Signal calls: an object and one of its member functions
// taking the event pointer. Signals compare delegates by target only.
#pragma once

#include <cstddef>

namespace Vesk {

class TFunctor {
 public:
  virtual void call(void* data) = 0;
  // The object the delegate calls into.
  virtual const void* getTarget() const = 0;
  virtual ~TFunctor() = default;

 private:
  friend class Signal;
  // The delegate's position in the signal that owns it.
  std::size_t signalSlot = 0;
};

template <typename T>
class TSpecificFunctor final : public TFunctor {
 public:
  using Method = void (T::*)(void* data);

  // A null method makes a probe: it names a target for Signal::disconnect and
  // must never be called.
  TSpecificFunctor(T* object, Method member) : method(member), target(object) {}

  void call(void* data) override { (target->*method)(data); }
  const void* getTarget() const override { return target; }

 private:
  Method method;
  T* target;
};

}  // namespace Vesk
