/*
 * Moves snapshots and modulators between bank chunks and their models. The read functions branch
 * on the reader's version to accept several layouts, while the write functions take no version and
 * put out one layout, the one the readers expect from version 125 on. Fields have no tags in the
 * file, so the order of the calls is the format: a read and its matching write must change
 * together. A modulator passes through a shared header first, whose type number then picks the
 * model and the type-specific reader.
 */
#include "soundbank/snapshot_items.h"

#include "soundbank/try_result.h"

namespace Vesk::SoundBank::Serialization {

namespace {

constexpr uint32_t kMaxSnapshotMode = 6;

// Turns a failed allocation into a result code, so the exception does not leave the reader. result
// is written on failure alone, so the caller has to start it at FMOD_OK.
template <typename Item>
std::shared_ptr<Item> make(FMOD_RESULT& result) {
  try {
    return std::make_shared<Item>();
  } catch (const std::bad_alloc&) {
    result = FMOD_ERR_MEMORY;
    return nullptr;
  }
}

// The braced lists of member addresses give the file order: six integers, then four floats, then
// k. Reordering them would shift values into the wrong fields without an error.
FMOD_RESULT readType0(Type0Modulator& m, RiffReader& reader) {
  for (uint32_t* u : {&m.a, &m.b, &m.c, &m.d, &m.e, &m.f}) SOUNDBANK_TRY(reader.readUInt32(*u));
  for (float* f : {&m.g, &m.h, &m.i, &m.j}) SOUNDBANK_TRY(reader.readFloat(*f));
  SOUNDBANK_TRY(reader.readUInt32Since(m.k, 116));
  // The derived pairs are computed from h, i and j after these are read. They are not part of the
  // file, and writeTyped leaves them out, so code that changes h, i or j has to compute them
  // again.
  m.derived[0] = shapeCoefficients(m.h);
  m.derived[1] = shapeCoefficients(m.i);
  m.derived[2] = shapeCoefficients(m.j);
  return FMOD_OK;
}

// The two layouts share no field: from version 85 the body is c alone, before that it is a and
// then b.
FMOD_RESULT readType1(Type1Modulator& m, RiffReader& reader) {
  if (reader.version() >= 85) return reader.readUInt32(m.c);
  SOUNDBANK_TRY(reader.readUInt32(m.a));
  return reader.readUInt32(m.b);
}

// Two version limits apply independently. Version 82 reads a, b, c, d and the Guid e; version 84
// reads a, b, c, d, f, g; version 125 reads h, c, d, f, g, i.
FMOD_RESULT readType2(Type2Modulator& m, RiffReader& reader) {
  const uint32_t v = reader.version();
  if (v >= 85) {
    SOUNDBANK_TRY(reader.readUInt32(m.h));
  } else {
    SOUNDBANK_TRY(reader.readUInt32(m.a));
    SOUNDBANK_TRY(reader.readUInt32(m.b));
  }
  SOUNDBANK_TRY(reader.readUInt32(m.c));
  SOUNDBANK_TRY(reader.readUInt32(m.d));
  if (v >= 83) {
    SOUNDBANK_TRY(reader.readUInt32(m.f));
    SOUNDBANK_TRY(reader.readUInt32(m.g));
  } else {
    SOUNDBANK_TRY(reader.readGuid(m.e));
  }
  return reader.readBoolSince(m.i, 125);
}

FMOD_RESULT readType3(Type3Modulator& m, RiffReader& reader) {
  for (uint32_t* u : {&m.a, &m.b, &m.c, &m.d, &m.e, &m.f}) SOUNDBANK_TRY(reader.readUInt32(*u));
  return FMOD_OK;
}

// Makes the model of the type and reads its own fields; null for an unknown type.
FMOD_RESULT readTyped(RiffReader& reader, uint32_t type, std::shared_ptr<Modulator>& made) {
  // Has to start as success: the default case leaves it alone, and make changes it only when
  // allocation fails.
  FMOD_RESULT result = FMOD_OK;
  switch (type) {
    case 0: {
      auto m = make<Type0Modulator>(result);
      if (m) result = readType0(*m, reader);
      // The model is handed over even when reading its fields failed, so the caller must check the
      // result before using it.
      made = m;
      break;
    }
    case 1: {
      auto m = make<Type1Modulator>(result);
      if (m) result = readType1(*m, reader);
      made = m;
      break;
    }
    case 2: {
      auto m = make<Type2Modulator>(result);
      if (m) result = readType2(*m, reader);
      made = m;
      break;
    }
    case 3: {
      auto m = make<Type3Modulator>(result);
      if (m) result = readType3(*m, reader);
      made = m;
      break;
    }
    default: break;
  }
  return result;
}

// The static casts rely on modulatorType naming the real class of the object. The constructors of
// the four models set it to match; changing the field afterwards would make the cast undefined
// behaviour.
FMOD_RESULT writeTyped(RiffWriter& writer, const Modulator& modulator) {
  switch (modulator.modulatorType) {
    case 0: {
      const auto& m = static_cast<const Type0Modulator&>(modulator);
      for (uint32_t u : {m.a, m.b, m.c, m.d, m.e, m.f}) SOUNDBANK_TRY(writer.writeUInt32(u));
      for (float f : {m.g, m.h, m.i, m.j}) SOUNDBANK_TRY(writer.writeFloat(f));
      return writer.writeUInt32(m.k);
    }
    case 1: return writer.writeUInt32(static_cast<const Type1Modulator&>(modulator).c);
    case 2: {
      const auto& m = static_cast<const Type2Modulator&>(modulator);
      for (uint32_t u : {m.h, m.c, m.d, m.f, m.g}) SOUNDBANK_TRY(writer.writeUInt32(u));
      // Any nonzero value is written as 1, so the byte in the file is 0 or 1.
      return writer.writeUInt8(m.i != 0 ? 1 : 0);
    }
    case 3: {
      const auto& m = static_cast<const Type3Modulator&>(modulator);
      for (uint32_t u : {m.a, m.b, m.c, m.d, m.e, m.f}) SOUNDBANK_TRY(writer.writeUInt32(u));
      return FMOD_OK;
    }
    default: return FMOD_ERR_INTERNAL;
  }
}

}  // namespace

// The body chunk holds the fields up to value; the properties follow it inside the item, so the
// body must be closed before readProperties runs.
FMOD_RESULT readSnapshot(Snapshot& snapshot, RiffReader& reader) {
  RiffChunk item, body;
  SOUNDBANK_TRY(openItem(reader, item, body, fourCC("SNAP"), fourCC("SNAB")));
  SOUNDBANK_TRY(reader.readGuid(snapshot.guid));
  SOUNDBANK_TRY(reader.readUInt32(snapshot.valueA));
  // The first callback, which receives the count, has nothing to do because a std::list needs no
  // sizing; entries are appended one at a time instead. If one fails, those before it stay in the
  // snapshot.
  SOUNDBANK_TRY(reader.readRecordArray([](uint32_t) { return FMOD_OK; },
                                       [&](uint32_t) {
                                         SnapshotEntry entry;
                                         SOUNDBANK_TRY(readSnapshotEntry(entry, reader));
                                         try {
                                           snapshot.entries.push_back(entry);
                                         } catch (const std::bad_alloc&) {
                                           return FMOD_ERR_MEMORY;
                                         }
                                         return FMOD_OK;
                                       }));
  // Needs the complete entry list, and works on the same property list that readProperties is
  // given further down.
  SOUNDBANK_TRY(addReferencedProperties(snapshot.properties, snapshot.entries));
  SOUNDBANK_TRY(reader.readBool(snapshot.flag));
  SOUNDBANK_TRY(reader.readUInt32(snapshot.mode));
  // Mode 6 is still accepted, 7 is refused as a bad file.
  if (snapshot.mode > kMaxSnapshotMode) return FMOD_ERR_FILE_BAD;
  // Before version 51 the file has no such float, and value keeps what it held, 100.0f in a new
  // Snapshot.
  if (reader.version() >= 51) SOUNDBANK_TRY(reader.readFloat(snapshot.value));
  SOUNDBANK_TRY(reader.closeChunk(body));
  SOUNDBANK_TRY(readProperties(snapshot.properties, reader));
  return reader.closeChunk(item);
}

FMOD_RESULT writeSnapshot(RiffWriter& writer, const Snapshot& snapshot) {
  RiffChunk item, body;
  SOUNDBANK_TRY(beginItem(writer, item, body, fourCC("SNAP"), fourCC("SNAB")));
  SOUNDBANK_TRY(writer.writeGuid(snapshot.guid));
  SOUNDBANK_TRY(writer.writeUInt32(snapshot.valueA));
  SOUNDBANK_TRY(writeSnapshotEntries(writer, snapshot.entries));
  SOUNDBANK_TRY(writer.writeUInt8(snapshot.flag != 0 ? 1 : 0));
  SOUNDBANK_TRY(writer.writeUInt32(snapshot.mode));
  SOUNDBANK_TRY(writer.writeFloat(snapshot.value));
  SOUNDBANK_TRY(writer.endChunk(body));
  SOUNDBANK_TRY(writeProperties(writer, snapshot.properties));
  return writer.endChunk(item);
}

// What the record encloses depends on the version. From 85 it wraps the shared header, with mode
// as its last field, and the type's own fields follow outside it; before 85 the header stands bare
// and the record wraps the type's fields. Hence the two places where a record begins and ends.
FMOD_RESULT readModulatorBody(RiffReader& reader, uint32_t bodyId, std::shared_ptr<Modulator>& out) {
  if (out) return FMOD_ERR_INTERNAL;
  const bool recordHeader = reader.version() >= 85;
  RiffChunk body;
  SOUNDBANK_TRY(reader.findChunk(body, ChunkKind::Plain, bodyId));
  Guid guid, second;
  uint32_t header = 0, type = 0, mode = 0;
  if (recordHeader) SOUNDBANK_TRY(reader.beginRecord(0));
  SOUNDBANK_TRY(reader.readGuid(guid));
  SOUNDBANK_TRY(reader.readGuid(second));
  SOUNDBANK_TRY(reader.readUInt32(header));
  SOUNDBANK_TRY(reader.readUInt32(type));
  if (recordHeader) {
    SOUNDBANK_TRY(reader.readKindSince(mode, 85));
    SOUNDBANK_TRY(reader.endRecord());
  } else {
    SOUNDBANK_TRY(reader.beginRecord(0));
  }
  // Built in a local pointer, so that out stays empty if any later step fails.
  std::shared_ptr<Modulator> made;
  SOUNDBANK_TRY(readTyped(reader, type, made));
  if (!recordHeader) SOUNDBANK_TRY(reader.endRecord());
  SOUNDBANK_TRY(reader.closeChunk(body));
  // With an unknown type there is no model to receive the header, so the values read above are
  // dropped and out stays empty.
  if (made) {
    made->guid = guid;
    made->secondGuid = second;
    made->headerValue = header;
    made->mode = mode;
    out = std::move(made);
  }
  return FMOD_OK;
}

// Before version 85 the "MODU" chunk is itself the plain body and has no properties. From 85 on
// "MODU" is a list that holds a "MODB" body followed by the properties.
FMOD_RESULT readModulator(RiffReader& reader, std::shared_ptr<Modulator>& out) {
  if (reader.version() < 85) return readModulatorBody(reader, fourCC("MODU"), out);
  RiffChunk item;
  SOUNDBANK_TRY(reader.findChunk(item, ChunkKind::List, fourCC("MODU")));
  std::shared_ptr<Modulator> made;
  SOUNDBANK_TRY(readModulatorBody(reader, fourCC("MODB"), made));
  // Without a model there is no property list to fill, so the rest of the item is left to
  // closeChunk.
  if (made) SOUNDBANK_TRY(readProperties(made->properties, reader));
  SOUNDBANK_TRY(reader.closeChunk(item));
  out = std::move(made);
  return FMOD_OK;
}

// Writes the form that has the record around the header, so readModulatorBody takes it back at
// version 85 or later. The type number must come before the type's fields, because the reader
// chooses their layout by it.
FMOD_RESULT writeModulatorBody(RiffWriter& writer, const Modulator* modulator, uint32_t bodyId) {
  if (!modulator) return FMOD_ERR_INTERNAL;
  RiffChunk body;
  SOUNDBANK_TRY(writer.beginChunk(body, ChunkKind::Plain, bodyId));
  SOUNDBANK_TRY(writer.beginRecord(0));
  SOUNDBANK_TRY(writer.writeGuid(modulator->guid));
  SOUNDBANK_TRY(writer.writeGuid(modulator->secondGuid));
  SOUNDBANK_TRY(writer.writeUInt32(modulator->headerValue));
  SOUNDBANK_TRY(writer.writeUInt32(modulator->modulatorType));
  SOUNDBANK_TRY(writer.writeUInt32(modulator->mode));
  SOUNDBANK_TRY(writer.endRecord());
  SOUNDBANK_TRY(writeTyped(writer, *modulator));
  return writer.endChunk(body);
}

FMOD_RESULT writeModulator(RiffWriter& writer, const Modulator* modulator) {
  // Checked before the list chunk is begun, so a null modulator leaves nothing half written.
  if (!modulator) return FMOD_ERR_INTERNAL;
  RiffChunk item;
  SOUNDBANK_TRY(writer.beginChunk(item, ChunkKind::List, 0, fourCC("MODU")));
  SOUNDBANK_TRY(writeModulatorBody(writer, modulator, fourCC("MODB")));
  SOUNDBANK_TRY(writeProperties(writer, modulator->properties));
  return writer.endChunk(item);
}

}  // namespace Vesk::SoundBank::Serialization
