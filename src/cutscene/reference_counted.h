// Settings records shared by reference count and copied on write. An element
// and every running copy of it hold one share each of the same record; a
// write through a share that is not the only one first gives that holder a
// copy of its own, so running copies keep the values they started with.
// Counts are plain integers: main thread only.
#pragma once

#include <cstdint>
#include <utility>

namespace Vesk {

class ReferenceCounted {
 public:
  ReferenceCounted() = default;
  // A copy is a new record with a count of its own.
  ReferenceCounted(const ReferenceCounted& /*other*/) {}
  ReferenceCounted& operator=(const ReferenceCounted&) = delete;
  virtual ~ReferenceCounted() { count = -1; }

  int32_t getCount() const { return count; }

 private:
  template <typename Record>
  friend class SettingsShare;

  int32_t count = 1;
};

// One share of a record of type Record (a ReferenceCounted with a copy
// constructor that copies every field). The holder that lets go of the last
// share deletes the record.
template <typename Record>
class SettingsShare {
 public:
  // A share of a new record with default fields.
  SettingsShare() : record(new Record) {}
  SettingsShare(const SettingsShare& other) : record(other.record) { ++record->count; }
  SettingsShare& operator=(const SettingsShare& other) {
    SettingsShare copy(other);
    std::swap(record, copy.record);
    return *this;
  }
  ~SettingsShare() {
    if (--record->count == 0) delete record;
  }

  // The record as shared; valid while this share holds it (a later write
  // through this share may replace it).
  const Record& read() const { return *record; }
  // The shared record itself, for views that scripts change in place (they
  // reach every holder). Lifetime as for read().
  Record& shared() const { return *record; }
  // The record, made this holder's own first when others share it.
  Record& write() {
    if (record->count > 1) {
      --record->count;
      record = new Record(*record);
    }
    return *record;
  }
  int32_t holders() const { return record->count; }

 private:
  Record* record;
};

}  // namespace Vesk
