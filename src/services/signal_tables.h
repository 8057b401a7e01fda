// The event manager's lookup tables, both open addressing over contiguous
// slots, so a lookup reads few cache lines. EventNames numbers every name a
// signal was ever made under (a name with no number has no signal);
// ObjectSignalTable finds an object's signal by the object's address and the
// name's number. Neither owns a signal. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vesk {

class Signal;

class EventNames {
 public:
  static constexpr uint32_t kNone = 0;

  // The name's number, or kNone when it has none.
  uint32_t find(std::string_view name) const;
  // The name's number, given one when it has none yet.
  uint32_t intern(std::string_view name);

 private:
  struct Slot {
    std::size_t hash = 0;
    uint32_t number = kNone;  // kNone: free
  };
  // The slot of that name, or the free one where it would go.
  std::size_t probe(std::string_view name, std::size_t hash) const;

  // A power of two in size, at most half full.
  std::vector<Slot> slots;
  // By number - 1.
  std::vector<std::string> names;
};

class ObjectSignalTable {
 public:
  // Null when the object has no signal of that name.
  Signal* find(const void* object, uint32_t name) const;
  // The pair must not be in the table yet.
  void insert(const void* object, uint32_t name, Signal* signal);
  void erase(const void* object, uint32_t name);
  void clear();

 private:
  struct Slot {
    const void* object = nullptr;
    uint32_t name = 0;
    Signal* signal = nullptr;  // null: free
  };
  std::size_t home(const void* object, uint32_t name) const;
  // The slot of the pair, or the free one where it would go.
  std::size_t probe(const void* object, uint32_t name) const;

  // A power of two in size, at most half full.
  std::vector<Slot> slots;
  std::size_t count = 0;
};

}  // namespace Vesk
