// Property lists of model items: the LIST "PRPS" of "PROP" chunks, and the
// reference entries of event instruments ("EVIB") and snapshots ("SNAB") that
// name properties of their own item.
#pragma once

#include "soundbank/riff_reader.h"
#include "soundbank/riff_writer.h"

#include <list>
#include <vector>

namespace Vesk::SoundBank {

struct PropertyRecord {
  uint32_t id = 0;
  uint16_t firstWord = 2;
  uint16_t secondWord = 0;
  Guid guid;
  std::vector<Guid> firstList;
  std::vector<Guid> secondList;
  int32_t present = 0;  // -1 when read from a "PROP", 0 when made on demand
};

// Sorted by ascending property id, one record per id.
using PropertyList = std::list<PropertyRecord>;

struct EventInstrumentEntry {
  uint32_t propertyId = 0xFFFFFFFFu;
  Guid target;
  uint32_t value = 0x7F7FFFFFu;  // bits of the largest finite float
};

struct SnapshotEntry {
  uint32_t propertyId = 0;
  Guid target;
  uint32_t firstValue = 0;
  uint32_t secondValue = 0;
};

namespace Serialization {

// The record with that id, made and linked in id order when missing; null
// (result 38) when it cannot be made. Borrowed; lives as long as the list.
FMOD_RESULT findOrAddProperty(PropertyList& properties, uint32_t id, PropertyRecord** out);
FMOD_RESULT readProperties(PropertyList& properties, RiffReader& reader);
FMOD_RESULT readPropertyBody(PropertyRecord& property, RiffReader& reader);
// One entry inside its record.
FMOD_RESULT readEventInstrumentEntry(EventInstrumentEntry& entry, RiffReader& reader);
FMOD_RESULT readSnapshotEntry(SnapshotEntry& entry, RiffReader& reader);
// Gives the owner a property (made on demand) of every id the entries name,
// in one merge after the whole entry array: adding them one by one would be
// quadratic when the ids come out of order.
FMOD_RESULT addReferencedProperties(PropertyList& owner, const std::list<EventInstrumentEntry>& entries);
FMOD_RESULT addReferencedProperties(PropertyList& owner, const std::list<SnapshotEntry>& entries);

FMOD_RESULT writeProperties(RiffWriter& writer, const PropertyList& properties);
FMOD_RESULT writePropertyBody(RiffWriter& writer, const PropertyRecord& property);
FMOD_RESULT writeEventInstrumentEntries(RiffWriter& writer, const std::list<EventInstrumentEntry>& entries);
FMOD_RESULT writeSnapshotEntries(RiffWriter& writer, const std::list<SnapshotEntry>& entries);

}  // namespace Serialization
}  // namespace Vesk::SoundBank
