// Base of the engine's single-instance classes. The constructor publishes the
// instance and the destructor withdraws it, so getSingleton() never returns a
// destroyed object. Drivers and managers made by a static initialise() keep
// their instance through create(); shutdown() destroys it (the engine's end and
// test fixtures use it).
#pragma once

#include <memory>
#include <utility>

namespace Vesk {

template <typename T>
class Singleton {
 public:
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

  // Borrowed; null before the instance is made and after it is destroyed.
  static T* getSingleton() { return instance; }

  // Destroys an instance made by create(); no effect otherwise.
  static void shutdown() { owned().reset(); }

 protected:
  Singleton() { instance = static_cast<T*>(this); }
  ~Singleton() {
    if (instance == static_cast<T*>(this)) instance = nullptr;
  }

  // Makes the instance that the class itself owns, replacing an earlier one.
  template <typename... Args>
  static T* create(Args&&... args) {
    owned().reset();
    owned().reset(new T(std::forward<Args>(args)...));
    return owned().get();
  }

 private:
  static std::unique_ptr<T>& owned() {
    static std::unique_ptr<T> holder;
    return holder;
  }
  static inline T* instance = nullptr;
};

}  // namespace Vesk
