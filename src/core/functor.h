// Delegates that a Signal calls: an object and one of its member functions
// taking the event pointer. Signals compare delegates by target only.
#pragma once

#include <cstddef>
#include <cstring>

namespace Vesk {

class TFunctor {
 public:
  // What a call does, held by value: a signal keeps it beside the delegate's
  // pointer, so a fire runs the delegate without reading the delegate itself.
  struct Invocation {
    void (*invoke)(const Invocation& self, void* data) = nullptr;
    void* object = nullptr;
    // A member function pointer's bytes (two words on this ABI).
    alignas(void*) unsigned char method[2 * sizeof(void*)] = {};

    void operator()(void* data) const { invoke(*this, data); }
  };

  virtual void call(void* data) = 0;
  // The object the delegate calls into.
  virtual const void* getTarget() const = 0;
  virtual ~TFunctor() = default;

  // By default the invocation calls call() on this delegate; it is valid as
  // long as the delegate lives.
  virtual Invocation getInvocation() {
    Invocation invocation;
    invocation.invoke = [](const Invocation& self, void* data) { static_cast<TFunctor*>(self.object)->call(data); };
    invocation.object = this;
    return invocation;
  }

 private:
  friend class Signal;
  // The delegate's position in the signal that owns it.
  std::size_t signalSlot = 0;
};

template <typename T>
class TSpecificFunctor final : public TFunctor {
 public:
  using Method = void (T::*)(void* data);
  static_assert(sizeof(Method) <= sizeof(Invocation::method), "a member function pointer must fit an invocation");

  // A null method makes a probe: it names a target for Signal::disconnect and
  // must never be called.
  TSpecificFunctor(T* object, Method member) : method(member), target(object) {}

  void call(void* data) override { (target->*method)(data); }
  const void* getTarget() const override { return target; }

  // Calls the target directly; valid as long as the target lives.
  Invocation getInvocation() override {
    Invocation invocation;
    invocation.invoke = [](const Invocation& self, void* data) {
      Method member;
      std::memcpy(&member, self.method, sizeof member);
      (static_cast<T*>(self.object)->*member)(data);
    };
    invocation.object = target;
    std::memcpy(invocation.method, &method, sizeof method);
    return invocation;
  }

 private:
  Method method;
  T* target;
};

}  // namespace Vesk
