/*
 * Reads and writes bus and VCA items as nested chunks, closing each inner chunk before the one
 * around it. The readers follow the file's format version and take older layouts, while the
 * writers test no version and produce a single layout, so a field added to one side needs its
 * match on the other in the same place. Buses and VCAs both embed the strip record, and both end
 * with their property list.
 */
#include "soundbank/bus_and_vca_items.h"

#include "soundbank/try_result.h"

#include <algorithm>

namespace Vesk::SoundBank::Serialization {

FMOD_RESULT readStripRecord(StripRecord& strip, RiffReader& reader) {
  SOUNDBANK_TRY(reader.beginRecord(0));
  SOUNDBANK_TRY(reader.readUInt32(strip.valueA));
  SOUNDBANK_TRY(reader.readUInt32(strip.valueB));
  SOUNDBANK_TRY(reader.endRecord());
  // The GUIDs follow the closed record instead of lying inside it. Before version 108 the list is
  // left as it was, which is empty for a new item.
  if (reader.version() >= 108) SOUNDBANK_TRY(reader.readGuidArray(strip.guids));
  return FMOD_OK;
}

FMOD_RESULT writeStripRecord(RiffWriter& writer, const StripRecord& strip) {
  SOUNDBANK_TRY(writer.beginRecord(0));
  SOUNDBANK_TRY(writer.writeUInt32(strip.valueA));
  SOUNDBANK_TRY(writer.writeUInt32(strip.valueB));
  SOUNDBANK_TRY(writer.endRecord());
  // Written without a version test, so readStripRecord finds the list only in a file of version
  // 108 or later.
  return writer.writeGuidArray(strip.guids);
}

// The item holds a body chunk with the GUID and routing, then a "BUS " chunk, then the properties.
// hasRouting has to match the file: if it is wrong, the routing record is either left unread or
// looked for where there is none.
FMOD_RESULT readBus(Bus& bus, RiffReader& reader, const BusForm& form, bool hasRouting) {
  const uint32_t v = reader.version();
  RiffChunk item, body, fields;
  SOUNDBANK_TRY(openItem(reader, item, body, form.item, form.body));
  SOUNDBANK_TRY(reader.readGuid(bus.guid));
  if (hasRouting) SOUNDBANK_TRY(readBusRoutingRecord(bus.routing, reader));
  SOUNDBANK_TRY(reader.closeChunk(body));

  SOUNDBANK_TRY(reader.findChunk(fields, ChunkKind::Plain, fourCC("BUS ")));
  // The field's width changed from one byte to four, so reading it in the wrong form would shift
  // every field after it in the chunk.
  if (v >= 140) {
    SOUNDBANK_TRY(reader.readUInt32(bus.flags));
  } else {
    uint8_t flag = 0;
    SOUNDBANK_TRY(reader.readBool(flag));
    bus.flags = flag;
  }
  SOUNDBANK_TRY(reader.readLegacyEnum(bus.busMode));
  SOUNDBANK_TRY(reader.readGuidArray(bus.firstList));
  SOUNDBANK_TRY(reader.readGuidArray(bus.secondList));
  SOUNDBANK_TRY(readStripRecord(bus.strip, reader));
  SOUNDBANK_TRY(reader.readUInt32Since(bus.valueA, 66));
  SOUNDBANK_TRY(reader.readUInt32Since(bus.valueB, 66));
  if (v >= 91) {
    SOUNDBANK_TRY(reader.readUInt32Array(bus.firstValues));
    SOUNDBANK_TRY(reader.readUInt32Array(bus.secondValues));
  }
  SOUNDBANK_TRY(reader.readUInt32Since(bus.valueC, 111));
  SOUNDBANK_TRY(reader.readUInt32Since(bus.portType, 140));
  // Checked as soon as it is read, so a bad value stops the item before its properties are read.
  if (bus.portType > 6) return FMOD_ERR_FILE_BAD;
  SOUNDBANK_TRY(reader.closeChunk(fields));

  SOUNDBANK_TRY(readProperties(bus.properties, reader));
  return reader.closeChunk(item);
}

FMOD_RESULT writeBus(RiffWriter& writer, const Bus& bus, const BusForm& form) {
  RiffChunk item, body, fields;
  SOUNDBANK_TRY(beginItem(writer, item, body, form.item, form.body));
  SOUNDBANK_TRY(writer.writeGuid(bus.guid));
  // Written for every form, so reading the item back needs hasRouting set to true.
  SOUNDBANK_TRY(writeBusRoutingRecord(writer, bus.routing));
  SOUNDBANK_TRY(writer.endChunk(body));

  SOUNDBANK_TRY(writer.beginChunk(fields, ChunkKind::Plain, fourCC("BUS ")));
  // The four-byte form, which readBus expects from version 140.
  SOUNDBANK_TRY(writer.writeUInt32(bus.flags));
  SOUNDBANK_TRY(writer.writeLegacyEnum(bus.busMode));
  SOUNDBANK_TRY(writer.writeGuidArray(bus.firstList));
  SOUNDBANK_TRY(writer.writeGuidArray(bus.secondList));
  SOUNDBANK_TRY(writeStripRecord(writer, bus.strip));
  SOUNDBANK_TRY(writer.writeUInt32(bus.valueA));
  SOUNDBANK_TRY(writer.writeUInt32(bus.valueB));
  SOUNDBANK_TRY(writer.writeUInt32Array(bus.firstValues));
  SOUNDBANK_TRY(writer.writeUInt32Array(bus.secondValues));
  SOUNDBANK_TRY(writer.writeUInt32(bus.valueC));
  SOUNDBANK_TRY(writer.writeUInt32(std::min<uint32_t>(bus.portType, 7)));
  SOUNDBANK_TRY(writer.endChunk(fields));

  SOUNDBANK_TRY(writeProperties(writer, bus.properties));
  return writer.endChunk(item);
}

FMOD_RESULT readVca(Vca& vca, RiffReader& reader) {
  // From version 69 a VCA is an item with a "VCAB" body and a property list. Before that, "VCA "
  // is itself the plain chunk holding the fields, so item is never opened and must not be closed.
  const bool listForm = reader.version() >= 69;
  RiffChunk item, body;
  if (listForm) {
    SOUNDBANK_TRY(openItem(reader, item, body, fourCC("VCA "), fourCC("VCAB")));
  } else {
    SOUNDBANK_TRY(reader.findChunk(body, ChunkKind::Plain, fourCC("VCA ")));
  }
  SOUNDBANK_TRY(reader.readGuid(vca.guid));
  SOUNDBANK_TRY(reader.readGuidArray(vca.vcaList));
  SOUNDBANK_TRY(readStripRecord(vca.strip, reader));
  SOUNDBANK_TRY(reader.closeChunk(body));
  if (!listForm) {
    PropertyRecord* made = nullptr;
    // The older form stores no properties, so the entry for 0 is made here instead; the pointer to
    // it is not needed.
    return findOrAddProperty(vca.properties, 0, &made);
  }
  SOUNDBANK_TRY(readProperties(vca.properties, reader));
  return reader.closeChunk(item);
}

FMOD_RESULT writeVca(RiffWriter& writer, const Vca& vca) {
  RiffChunk item, body;
  // Always the item form, which readVca expects from version 69.
  SOUNDBANK_TRY(beginItem(writer, item, body, fourCC("VCA "), fourCC("VCAB")));
  SOUNDBANK_TRY(writer.writeGuid(vca.guid));
  SOUNDBANK_TRY(writer.writeGuidArray(vca.vcaList));
  SOUNDBANK_TRY(writeStripRecord(writer, vca.strip));
  SOUNDBANK_TRY(writer.endChunk(body));
  SOUNDBANK_TRY(writeProperties(writer, vca.properties));
  return writer.endChunk(item);
}

}  // namespace Vesk::SoundBank::Serialization
