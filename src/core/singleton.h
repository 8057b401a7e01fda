// Base of the engine's single-instance classes. The constructor publishes the
// instance and the destructor withdraws it, so getSingleton() never returns a
// destroyed object. Where several instances live at once (tables that scripts
// make beside the game's own), the newest one alive is the published one:
// destroying it publishes the one made before it again. Drivers and managers
// made by a static initialise() keep their instance through create();
// shutdown() destroys it (the engine's end and test fixtures use it).
#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace Vesk {

template <typename T>
class Singleton {
 public:
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

  // Borrowed; null before the instance is made and after it is destroyed.
  // (Kept as the base and cast on the way out: the cast is only valid once the
  // object is fully made.)
  static T* getSingleton() { return static_cast<T*>(instance); }

  // Destroys an instance made by create(); no effect otherwise.
  static void shutdown() { owned().reset(); }

 protected:
  Singleton() {
    instance = this;
    alive.push_back(this);
  }
  ~Singleton() {
    alive.erase(std::remove(alive.begin(), alive.end(), this), alive.end());
    if (instance == this) instance = alive.empty() ? nullptr : alive.back();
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
  static inline Singleton* instance = nullptr;
  // Every instance alive, oldest first.
  static inline std::vector<Singleton*> alive;
};

}  // namespace Vesk
