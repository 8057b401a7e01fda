/*
 * Moves property records, and the entries that refer to them, between bank chunks and in-memory
 * lists kept sorted by id. Reading gathers the records in a vector in file order, then folds them
 * into the sorted list in a single merge, where a file record replaces one already there. Entries
 * of event instruments and snapshots go through the same merge, but only to add default records
 * for ids the list lacks. Writing puts the fields out in the order the readers take them, so both
 * sides must change together.
 */
#include "soundbank/properties.h"

#include "soundbank/ordering_work.h"

#include <algorithm>
#include <new>
#include <vector>

namespace Vesk::SoundBank::Serialization {

// Relies on the list being sorted and keeps it so by inserting before the first record whose id is
// not smaller. With ids 2, 5, 9, a call for 7 stops at 9 and links the new record before it, while
// a call for 12 skips the walk and appends. Linking a list node moves no other record, so pointers
// handed out earlier stay valid.
FMOD_RESULT findOrAddProperty(PropertyList& properties, uint32_t id, PropertyRecord** out) {
  *out = nullptr;
  // Ids mostly come in ascending order: the end is looked at first.
  auto it = properties.begin();
  if (!properties.empty() && properties.back().id < id) {
    it = properties.end();
  } else {
    while (it != properties.end() && it->id < id) {
      ++it;
      countOrderingSteps();
    }
  }
  if (it != properties.end() && it->id == id) {
    *out = &*it;
    return FMOD_OK;
  }
  try {
    // The new record keeps present at 0, so writeProperties leaves it out until it is read from a
    // file or one of its lists is filled.
    PropertyRecord made;
    made.id = id;
    *out = &*properties.insert(it, std::move(made));
  } catch (const std::bad_alloc&) {
    // A failed insert leaves the list unchanged and out still null.
    return FMOD_ERR_MEMORY;
  }
  return FMOD_OK;
}

// Expects the reader just past the id, which the caller has consumed. Fields are filled in place,
// so a failure leaves the earlier ones overwritten.
FMOD_RESULT readPropertyBody(PropertyRecord& property, RiffReader& reader) {
  if (FMOD_RESULT r = reader.readUInt16(property.firstWord); r != FMOD_OK) return r;
  if (FMOD_RESULT r = reader.readUInt16(property.secondWord); r != FMOD_OK) return r;
  if (FMOD_RESULT r = reader.readGuid(property.guid); r != FMOD_OK) return r;
  if (FMOD_RESULT r = reader.readGuidArray(property.firstList); r != FMOD_OK) return r;
  if (FMOD_RESULT r = reader.readGuidArray(property.secondList); r != FMOD_OK) return r;
  // Set last, so only a fully read body gets the mark, which makes writeProperties keep the record
  // even when both lists are empty.
  property.present = -1;
  return FMOD_OK;
}

namespace {

enum class OnSameId { Replace, Keep };

// Puts the records (in file order) into the list by id. A record of an id the
// list has replaces the list's record, or is dropped when the list's is kept
// (properties made on demand); of records of one id the last one counts.
// Sorting first keeps this O(n log n) whatever order the file has.
FMOD_RESULT mergeProperties(PropertyList& properties, std::vector<PropertyRecord>& records, OnSameId onSameId) {
  // Stability matters: it keeps records of one id in file order, so the last of a run is also the
  // last in the file.
  std::stable_sort(records.begin(), records.end(), [](const PropertyRecord& a, const PropertyRecord& b) {
    countOrderingSteps();
    return a.id < b.id;
  });
  auto it = properties.begin();
  try {
    for (size_t i = 0; i < records.size(); ++i) {
      // Passes over all but the last of a run. File ids 7, 4, 4 sort to 4, 4, 7, and only the
      // second 4 and the 7 are merged.
      if (i + 1 < records.size() && records[i + 1].id == records[i].id) continue;
      // Both sides ascend, so the iterator never has to move back and the whole merge walks the
      // list at most once.
      while (it != properties.end() && it->id < records[i].id) {
        ++it;
        countOrderingSteps();
      }
      if (it == properties.end() || it->id != records[i].id) {
        // The iterator stays on the record after the new one, whose id is larger, so the search
        // for the next id can go on from here.
        properties.insert(it, std::move(records[i]));
      } else if (onSameId == OnSameId::Replace) {
        *it = std::move(records[i]);
      }
    }
  } catch (const std::bad_alloc&) {
    // Records merged before the failure stay in the list, which is still sorted.
    return FMOD_ERR_MEMORY;
  }
  return FMOD_OK;
}

// The properties made on demand for the ids the entries name, in one merge.
template <typename Entries>
FMOD_RESULT addReferenced(PropertyList& properties, const Entries& entries) {
  std::vector<PropertyRecord> made;
  try {
    made.reserve(entries.size());
    // Repeated ids are left in for the merge to collapse: entries naming 3, 1, 3 add at most one
    // record 1 and one record 3.
    for (const auto& entry : entries) made.emplace_back().id = entry.propertyId;
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  return mergeProperties(properties, made, OnSameId::Keep);
}

// The "PROP" records of the list, each pushed before its body is read, so a
// failure leaves the ones read so far (the last one partly read).
FMOD_RESULT readPropertyRecords(std::vector<PropertyRecord>& records, RiffReader& reader, uint32_t count) {
  // No space is reserved from count, as it has not been checked against the bytes left; the vector
  // grows only as chunks are found. Fewer chunks than promised end in FMOD_ERR_FILE_NOTFOUND.
  for (uint32_t i = 0; i < count; ++i) {
    RiffChunk prop;
    if (FMOD_RESULT r = reader.findChunk(prop, ChunkKind::Plain, fourCC("PROP")); r != FMOD_OK) return r;
    uint32_t id = 0;
    if (FMOD_RESULT r = reader.readUInt32(id); r != FMOD_OK) return r;
    try {
      records.emplace_back().id = id;
    } catch (const std::bad_alloc&) {
      return FMOD_ERR_MEMORY;
    }
    if (FMOD_RESULT r = readPropertyBody(records.back(), reader); r != FMOD_OK) return r;
    if (FMOD_RESULT r = reader.closeChunk(prop); r != FMOD_OK) return r;
  }
  return FMOD_OK;
}

}  // namespace

FMOD_RESULT readProperties(PropertyList& properties, RiffReader& reader) {
  RiffChunk list;
  if (FMOD_RESULT r = reader.findChunk(list, ChunkKind::List, fourCC("PRPS")); r != FMOD_OK) return r;
  uint32_t count = 0;
  const FMOD_RESULT counted = reader.readCountChunk(count);
  // A list without a count chunk is a valid empty list: it is closed and the properties stay as
  // they were.
  if (counted == FMOD_ERR_FILE_NOTFOUND) return reader.closeChunk(list);
  if (counted != FMOD_OK) return counted;
  std::vector<PropertyRecord> records;
  const FMOD_RESULT read = readPropertyRecords(records, reader, count);
  // Merged even when the read failed, so the records read so far still reach the list. The read's
  // failure is then reported ahead of the merge's.
  const FMOD_RESULT merged = mergeProperties(properties, records, OnSameId::Replace);
  if (read != FMOD_OK) return read;
  if (merged != FMOD_OK) return merged;
  return reader.closeChunk(list);
}

// Takes 24 bytes (4 + 16 + 4). The id is only stored; the owner gets its matching property later,
// through addReferencedProperties.
FMOD_RESULT readEventInstrumentEntry(EventInstrumentEntry& entry, RiffReader& reader) {
  if (FMOD_RESULT r = reader.readUInt32(entry.propertyId); r != FMOD_OK) return r;
  if (FMOD_RESULT r = reader.readGuid(entry.target); r != FMOD_OK) return r;
  return reader.readUInt32(entry.value);
}

// Takes 28 bytes, as a snapshot entry carries two values after the target.
FMOD_RESULT readSnapshotEntry(SnapshotEntry& entry, RiffReader& reader) {
  if (FMOD_RESULT r = reader.readUInt32(entry.propertyId); r != FMOD_OK) return r;
  if (FMOD_RESULT r = reader.readGuid(entry.target); r != FMOD_OK) return r;
  if (FMOD_RESULT r = reader.readUInt32(entry.firstValue); r != FMOD_OK) return r;
  return reader.readUInt32(entry.secondValue);
}

FMOD_RESULT addReferencedProperties(PropertyList& owner, const std::list<EventInstrumentEntry>& entries) {
  return addReferenced(owner, entries);
}

FMOD_RESULT addReferencedProperties(PropertyList& owner, const std::list<SnapshotEntry>& entries) {
  return addReferenced(owner, entries);
}

// Leaves out the id, which writeProperties writes first, and present, which is not stored in the
// file.
FMOD_RESULT writePropertyBody(RiffWriter& writer, const PropertyRecord& property) {
  if (FMOD_RESULT r = writer.writeUInt16(property.firstWord); r != FMOD_OK) return r;
  if (FMOD_RESULT r = writer.writeUInt16(property.secondWord); r != FMOD_OK) return r;
  if (FMOD_RESULT r = writer.writeGuid(property.guid); r != FMOD_OK) return r;
  if (FMOD_RESULT r = writer.writeGuidArray(property.firstList); r != FMOD_OK) return r;
  return writer.writeGuidArray(property.secondList);
}

FMOD_RESULT writeProperties(RiffWriter& writer, const PropertyList& properties) {
  // Drops a record only if present is 0 and both lists are empty, whatever its words and guid
  // hold. Reading the entries that name its id makes a default one again.
  auto written = [](const PropertyRecord& p) {
    return !p.firstList.empty() || !p.secondList.empty() || p.present != 0;
  };
  RiffChunk list;
  if (FMOD_RESULT r = writer.beginChunk(list, ChunkKind::List, 0, fourCC("PRPS")); r != FMOD_OK) return r;
  uint32_t count = 0;
  // The count goes out ahead of the records, so it must use the same filter as the loop below, or
  // a reader would look for chunks that are not there.
  for (const PropertyRecord& p : properties) count += written(p) ? 1 : 0;
  // With nothing to write the count chunk is left out too, which readProperties accepts as an
  // empty list.
  if (count != 0) {
    if (FMOD_RESULT r = writer.writeCountChunk(count); r != FMOD_OK) return r;
    for (const PropertyRecord& p : properties) {
      if (!written(p)) continue;
      RiffChunk prop;
      if (FMOD_RESULT r = writer.beginChunk(prop, ChunkKind::Plain, fourCC("PROP")); r != FMOD_OK) return r;
      if (FMOD_RESULT r = writer.writeUInt32(p.id); r != FMOD_OK) return r;
      if (FMOD_RESULT r = writePropertyBody(writer, p); r != FMOD_OK) return r;
      if (FMOD_RESULT r = writer.endChunk(prop); r != FMOD_OK) return r;
    }
  }
  return writer.endChunk(list);
}

FMOD_RESULT writeEventInstrumentEntries(RiffWriter& writer, const std::list<EventInstrumentEntry>& entries) {
  // The callback ignores its index and steps this iterator, so it must be called once per entry,
  // in order.
  auto it = entries.begin();
  return writer.writeRecordArray(static_cast<uint32_t>(entries.size()), true, [&](uint32_t) {
    const EventInstrumentEntry& e = *it++;
    if (FMOD_RESULT r = writer.writeUInt32(e.propertyId); r != FMOD_OK) return r;
    if (FMOD_RESULT r = writer.writeGuid(e.target); r != FMOD_OK) return r;
    return writer.writeUInt32(e.value);
  });
}

FMOD_RESULT writeSnapshotEntries(RiffWriter& writer, const std::list<SnapshotEntry>& entries) {
  // Same stepping as for event instruments: the size passed below has to match the entries this
  // iterator can reach.
  auto it = entries.begin();
  return writer.writeRecordArray(static_cast<uint32_t>(entries.size()), true, [&](uint32_t) {
    const SnapshotEntry& e = *it++;
    if (FMOD_RESULT r = writer.writeUInt32(e.propertyId); r != FMOD_OK) return r;
    if (FMOD_RESULT r = writer.writeGuid(e.target); r != FMOD_OK) return r;
    if (FMOD_RESULT r = writer.writeUInt32(e.firstValue); r != FMOD_OK) return r;
    return writer.writeUInt32(e.secondValue);
  });
}

}  // namespace Vesk::SoundBank::Serialization
