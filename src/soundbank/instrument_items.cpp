/*
 * Loads and saves the eight instrument kinds of a bank as nested RIFF chunks. Each kind's read and
 * write function hands readItem or writeItem its two chunk ids, its playlist if it has one, and a
 * callback for the fields only that kind has; the shared code then adds the common instrument
 * body. The readers branch on the file's version and bring older layouts into the current model.
 * The writers take no version and always produce one layout, the one the readers expect from
 * version 133 on. Field order is the format, so a reader and its writer have to change together.
 */
#include "soundbank/instrument_items.h"

#include "soundbank/try_result.h"

namespace Vesk::SoundBank::Serialization {

namespace {

// A scatterB value that readScattererInstrument replaces with kScatterDefault in files up to
// version 141; from 142 on it is kept as read.
constexpr uint32_t kUnsetScatter = 0x7FFFFFFFu;
constexpr uint32_t kScatterDefault = 33;

// One instrument item: the LIST, the kind's body (its GUID, then readFields),
// the playlist when the kind has one, then "INST" and "PRPS".
template <typename ReadFields>
FMOD_RESULT readItem(Instrument& instrument, RiffReader& reader, const char (&itemId)[5], const char (&bodyId)[5],
                     Playlist* playlist, ReadFields readFields) {
  // The body chunk is closed before the playlist is read because "PLST", "INST" and "PRPS" are its
  // siblings inside the item, not its children. readFields runs with the body open and right after
  // the GUID, so it must consume the kind's fields in disk order. A failure part way leaves the
  // instrument partly filled.
  RiffChunk item, body;
  SOUNDBANK_TRY(openItem(reader, item, body, fourCC(itemId), fourCC(bodyId)));
  SOUNDBANK_TRY(reader.readGuid(instrument.guid));
  SOUNDBANK_TRY(readFields());
  SOUNDBANK_TRY(reader.closeChunk(body));
  if (playlist) SOUNDBANK_TRY(readPlaylist(*playlist, reader));
  SOUNDBANK_TRY(readInstrumentBody(instrument, reader));
  return reader.closeChunk(item);
}

// Mirror of readItem: the same chunk order and the same null playlist for kinds without one.
// beginItem opens both chunks, so the body has to end before the playlist starts and the item ends
// last.
template <typename WriteFields>
FMOD_RESULT writeItem(RiffWriter& writer, const Instrument& instrument, const char (&itemId)[5],
                      const char (&bodyId)[5], const Playlist* playlist, WriteFields writeFields) {
  RiffChunk item, body;
  SOUNDBANK_TRY(beginItem(writer, item, body, fourCC(itemId), fourCC(bodyId)));
  SOUNDBANK_TRY(writer.writeGuid(instrument.guid));
  SOUNDBANK_TRY(writeFields());
  SOUNDBANK_TRY(writer.endChunk(body));
  if (playlist) SOUNDBANK_TRY(writePlaylist(writer, *playlist));
  SOUNDBANK_TRY(writeInstrumentBody(writer, instrument));
  return writer.endChunk(item);
}

// Two consecutive 32-bit values, 8 bytes on disk, first before second.
FMOD_RESULT readPair(UInt32Pair& pair, RiffReader& reader) {
  SOUNDBANK_TRY(reader.readUInt32(pair.first));
  return reader.readUInt32(pair.second);
}

FMOD_RESULT writePair(RiffWriter& writer, const UInt32Pair& pair) {
  SOUNDBANK_TRY(writer.writeUInt32(pair.first));
  return writer.writeUInt32(pair.second);
}

}  // namespace

// Reads the fields in strict disk order, since nothing in the chunk tags them. Version checks
// decide which fields are present: a field read for a version that lacks it would shift everything
// after it.
FMOD_RESULT readInstrumentBody(Instrument& instrument, RiffReader& reader) {
  const uint32_t v = reader.version();
  InstrumentFields& f = instrument.instrument;
  RiffChunk chunk;
  SOUNDBANK_TRY(reader.findChunk(chunk, ChunkKind::Plain, fourCC("INST")));
  SOUNDBANK_TRY(reader.readGuid(f.guidA));
  SOUNDBANK_TRY(reader.readUInt32(f.valueA));
  SOUNDBANK_TRY(reader.readUInt32(f.valueB));
  SOUNDBANK_TRY(reader.readUInt32(f.valueC));
  // Before version 130 the flags were a single bool byte, so the two branches consume 4 bytes or
  // 1. The byte is widened into the same field, where a stored 1 becomes flags == 1, that is bit
  // 0, which describeSound tests for looping.
  if (v >= 130) {
    SOUNDBANK_TRY(reader.readUInt32(f.flags));
  } else {
    uint8_t flag = 0;
    SOUNDBANK_TRY(reader.readBool(flag));
    f.flags = flag;
  }
  SOUNDBANK_TRY(reader.readFloat(f.floatA));
  SOUNDBANK_TRY(reader.readFloat(f.floatB));
  SOUNDBANK_TRY(readPair(f.pair, reader));
  SOUNDBANK_TRY(readKindValue(f.kindValue, reader));
  SOUNDBANK_TRY(reader.readGuid(f.guidB));
  SOUNDBANK_TRY(reader.readFloat(f.floatC));
  SOUNDBANK_TRY(reader.readFloat(f.floatD));
  SOUNDBANK_TRY(reader.readUInt32(f.valueD));
  SOUNDBANK_TRY(readBusRoutingRecord(f.routing, reader));
  // The second argument is the first version that stores the field. A bank of version 71, for
  // instance, has valueE and valueF but neither valueG nor valueH.
  SOUNDBANK_TRY(reader.readUInt32Since(f.valueE, 53));
  SOUNDBANK_TRY(reader.readUInt32Since(f.valueF, 71));
  SOUNDBANK_TRY(reader.readUInt32Since(f.valueG, 72));
  SOUNDBANK_TRY(reader.readUInt32Since(f.valueH, 80));
  // Older banks have no condition here, so f.condition keeps what it held before the call.
  if (v >= 130) SOUNDBANK_TRY(readConditionProgram(f.condition, reader));
  SOUNDBANK_TRY(reader.closeChunk(chunk));
  // The properties are a chunk of their own after "INST", hence the close first.
  return readProperties(instrument.properties, reader);
}

// Writes flags as a full 32-bit value and includes the condition whatever version the instrument
// was loaded from, which matches the reader's branches for 130 and later.
FMOD_RESULT writeInstrumentBody(RiffWriter& writer, const Instrument& instrument) {
  const InstrumentFields& f = instrument.instrument;
  RiffChunk chunk;
  SOUNDBANK_TRY(writer.beginChunk(chunk, ChunkKind::Plain, fourCC("INST")));
  SOUNDBANK_TRY(writer.writeGuid(f.guidA));
  SOUNDBANK_TRY(writer.writeUInt32(f.valueA));
  SOUNDBANK_TRY(writer.writeUInt32(f.valueB));
  SOUNDBANK_TRY(writer.writeUInt32(f.valueC));
  SOUNDBANK_TRY(writer.writeUInt32(f.flags));
  SOUNDBANK_TRY(writer.writeFloat(f.floatA));
  SOUNDBANK_TRY(writer.writeFloat(f.floatB));
  SOUNDBANK_TRY(writePair(writer, f.pair));
  SOUNDBANK_TRY(writeKindValue(writer, f.kindValue));
  SOUNDBANK_TRY(writer.writeGuid(f.guidB));
  SOUNDBANK_TRY(writer.writeFloat(f.floatC));
  SOUNDBANK_TRY(writer.writeFloat(f.floatD));
  SOUNDBANK_TRY(writer.writeUInt32(f.valueD));
  SOUNDBANK_TRY(writeBusRoutingRecord(writer, f.routing));
  // These four are version-dependent on reading but are written unconditionally, in the order E,
  // F, G, H that the reader expects.
  for (uint32_t value : {f.valueE, f.valueF, f.valueG, f.valueH}) SOUNDBANK_TRY(writer.writeUInt32(value));
  SOUNDBANK_TRY(writeConditionProgram(writer, f.condition));
  SOUNDBANK_TRY(writer.endChunk(chunk));
  return writeProperties(writer, instrument.properties);
}

// Rejects a mode above 4 or an order above 2 as a bad file before any entry is read, so later code
// can rely on those ranges for a playlist that was loaded.
FMOD_RESULT readPlaylist(Playlist& playlist, RiffReader& reader) {
  const uint32_t v = reader.version();
  RiffChunk chunk;
  SOUNDBANK_TRY(reader.findChunk(chunk, ChunkKind::Plain, fourCC("PLST")));
  SOUNDBANK_TRY(reader.readUInt32(playlist.mode));
  if (playlist.mode > 4) return FMOD_ERR_FILE_BAD;
  SOUNDBANK_TRY(reader.readUInt32(playlist.order));
  if (playlist.order > 2) return FMOD_ERR_FILE_BAD;
  // The first callback sizes the vector to the record count, which is what lets the second one
  // fill entries[i] in place.
  SOUNDBANK_TRY(reader.readRecordArray([&](uint32_t n) { return resizeModelArray(playlist.entries, n); },
                                       [&](uint32_t i) {
                                         SOUNDBANK_TRY(reader.readGuid(playlist.entries[i].guid));
                                         return reader.readUInt32(playlist.entries[i].value);
                                       }));
  // Versions 101 to 103 store an extra bool after the entries. When set, it overrides the mode
  // read earlier: mode 0 with a byte of 1 ends up as mode 3. The byte must be consumed here either
  // way, as it belongs to this chunk.
  if (v >= 101 && v <= 103) {
    uint8_t shuffled = 0;
    SOUNDBANK_TRY(reader.readBool(shuffled));
    if (shuffled) playlist.mode = 3;
  }
  return reader.closeChunk(chunk);
}

// Writes no trailing bool: a playlist from versions 101 to 103 already carries that information as
// mode 3.
FMOD_RESULT writePlaylist(RiffWriter& writer, const Playlist& playlist) {
  RiffChunk chunk;
  SOUNDBANK_TRY(writer.beginChunk(chunk, ChunkKind::Plain, fourCC("PLST")));
  SOUNDBANK_TRY(writer.writeUInt32(playlist.mode));
  SOUNDBANK_TRY(writer.writeUInt32(playlist.order));
  SOUNDBANK_TRY(writer.writeRecordArray(static_cast<uint32_t>(playlist.entries.size()), true, [&](uint32_t i) {
    SOUNDBANK_TRY(writer.writeGuid(playlist.entries[i].guid));
    return writer.writeUInt32(playlist.entries[i].value);
  }));
  return writer.endChunk(chunk);
}

// The body holds nothing but the GUID, so the field callback has no work; what sets this kind
// apart is its playlist.
FMOD_RESULT readMultiInstrument(MultiInstrument& instrument, RiffReader& reader) {
  return readItem(instrument, reader, "MUIT", "MUIB", &instrument.playlist, [] { return FMOD_OK; });
}

FMOD_RESULT writeMultiInstrument(RiffWriter& writer, const MultiInstrument& instrument) {
  return writeItem(writer, instrument, "MUIT", "MUIB", &instrument.playlist, [] { return FMOD_OK; });
}

FMOD_RESULT readScattererInstrument(ScattererInstrument& s, RiffReader& reader) {
  return readItem(s, reader, "SPIT", "SPIB", &s.playlist, [&] {
    const uint32_t v = reader.version();
    SOUNDBANK_TRY(reader.readUInt32(s.scatterA));
    SOUNDBANK_TRY(reader.readUInt32(s.scatterB));
    // Up to version 137 both 0 and kUnsetScatter mean the default; from 138 to 141 only
    // kUnsetScatter does, and 0 is a real value. So a stored 0 becomes 33 in version 137 but stays
    // 0 in version 138.
    if ((v <= 137 && (s.scatterB == 0 || s.scatterB == kUnsetScatter)) ||
        (v >= 138 && v <= 141 && s.scatterB == kUnsetScatter)) {
      s.scatterB = kScatterDefault;
    }
    SOUNDBANK_TRY(readPair(s.scatterPair, reader));
    // Files up to version 103 hold a second pair that the model has no place for. It is still
    // read, to move past its 8 bytes to the next field.
    if (v <= 103) {
      UInt32Pair dropped;
      SOUNDBANK_TRY(readPair(dropped, reader));
    }
    SOUNDBANK_TRY(reader.readUInt32Since(s.scatterC, 57));
    // Older files leave scatterD at its initial 100 and scatterKind at its default.
    if (v >= 94) SOUNDBANK_TRY(reader.readFloat(s.scatterD));
    if (v >= 133) SOUNDBANK_TRY(readKindValue(s.scatterKind, reader));
    return FMOD_OK;
  });
}

// Writes scatterB as it stands, after any replacement made on loading, and omits the second pair
// of old files.
FMOD_RESULT writeScattererInstrument(RiffWriter& writer, const ScattererInstrument& s) {
  return writeItem(writer, s, "SPIT", "SPIB", &s.playlist, [&] {
    SOUNDBANK_TRY(writer.writeUInt32(s.scatterA));
    SOUNDBANK_TRY(writer.writeUInt32(s.scatterB));
    SOUNDBANK_TRY(writePair(writer, s.scatterPair));
    SOUNDBANK_TRY(writer.writeUInt32(s.scatterC));
    SOUNDBANK_TRY(writer.writeFloat(s.scatterD));
    return writeKindValue(writer, s.scatterKind);
  });
}

FMOD_RESULT readProgrammerInstrument(ProgrammerInstrument& p, RiffReader& reader) {
  return readItem(p, reader, "PRIT", "PRIB", nullptr, [&] { return reader.readString(p.text); });
}

FMOD_RESULT writeProgrammerInstrument(RiffWriter& writer, const ProgrammerInstrument& p) {
  return writeItem(writer, p, "PRIT", "PRIB", nullptr, [&] { return writer.writeString(p.text); });
}

// Entries are appended, so the instrument should start with an empty list; reading into one
// already filled would keep the old entries too.
FMOD_RESULT readEventInstrument(EventInstrument& e, RiffReader& reader) {
  return readItem(e, reader, "EVIT", "EVIB", nullptr, [&] {
    SOUNDBANK_TRY(reader.readGuid(e.eventGuid));
    SOUNDBANK_TRY(reader.readFloat(e.eventValue));
    // A std::list needs no sizing ahead, so the count callback does nothing and each record is
    // appended as it is read.
    SOUNDBANK_TRY(reader.readRecordArray([](uint32_t) { return FMOD_OK; },
                                         [&](uint32_t) {
                                           EventInstrumentEntry entry;
                                           SOUNDBANK_TRY(readEventInstrumentEntry(entry, reader));
                                           // Turns an allocation failure into a result code here,
                                           // so that no exception passes through the reader's
                                           // record loop.
                                           try {
                                             e.entries.push_back(entry);
                                           } catch (const std::bad_alloc&) {
                                             return FMOD_ERR_MEMORY;
                                           }
                                           return FMOD_OK;
                                         }));
    // Needs the complete entry list, so it follows the loop. It also runs before readItem reaches
    // the "PRPS" chunk, which is read into the same e.properties.
    return addReferencedProperties(e.properties, e.entries);
  });
}

FMOD_RESULT writeEventInstrument(RiffWriter& writer, const EventInstrument& e) {
  return writeItem(writer, e, "EVIT", "EVIB", nullptr, [&] {
    SOUNDBANK_TRY(writer.writeGuid(e.eventGuid));
    SOUNDBANK_TRY(writer.writeFloat(e.eventValue));
    return writeEventInstrumentEntries(writer, e.entries);
  });
}

FMOD_RESULT readWaveInstrument(WaveInstrument& w, RiffReader& reader) {
  return readItem(w, reader, "WAIT", "WAIB", nullptr, [&] {
    // Only files up to version 69 store a loading mode, ahead of the GUID. Values above
    // kDefaultLoading (3) are refused; newer files leave the field at kDefaultLoading.
    // applyInstrumentLoadingModes later passes the mode on to the wave.
    if (reader.version() <= 69) {
      SOUNDBANK_TRY(reader.readUInt32(w.loadingMode));
      if (w.loadingMode > kDefaultLoading) return FMOD_ERR_FILE_BAD;
    }
    return reader.readGuid(w.waveGuid);
  });
}

// The loading mode is left out, as the reader expects it only up to version 69.
FMOD_RESULT writeWaveInstrument(RiffWriter& writer, const WaveInstrument& w) {
  return writeItem(writer, w, "WAIT", "WAIB", nullptr, [&] { return writer.writeGuid(w.waveGuid); });
}

FMOD_RESULT readEffectInstrument(EffectInstrument& e, RiffReader& reader) {
  return readItem(e, reader, "EFIT", "EFIB", nullptr, [&] { return reader.readGuid(e.effectGuid); });
}

FMOD_RESULT writeEffectInstrument(RiffWriter& writer, const EffectInstrument& e) {
  return writeItem(writer, e, "EFIT", "EFIB", nullptr, [&] { return writer.writeGuid(e.effectGuid); });
}

FMOD_RESULT readCommandInstrument(CommandInstrument& c, RiffReader& reader) {
  return readItem(c, reader, "CMDI", "CMDB", nullptr, [&] {
    SOUNDBANK_TRY(reader.readUInt32(c.commandA));
    SOUNDBANK_TRY(reader.readGuid(c.commandGuid));
    // Files older than version 128 end the body after the GUID.
    return reader.readUInt32Since(c.commandB, 128);
  });
}

// commandB is always written, so the output has the layout of version 128 and later.
FMOD_RESULT writeCommandInstrument(RiffWriter& writer, const CommandInstrument& c) {
  return writeItem(writer, c, "CMDI", "CMDB", nullptr, [&] {
    SOUNDBANK_TRY(writer.writeUInt32(c.commandA));
    SOUNDBANK_TRY(writer.writeGuid(c.commandGuid));
    return writer.writeUInt32(c.commandB);
  });
}

FMOD_RESULT readSilenceInstrument(SilenceInstrument& s, RiffReader& reader) {
  return readItem(s, reader, "SLNI", "SLNB", nullptr, [&] { return reader.readUInt32(s.silenceValue); });
}

FMOD_RESULT writeSilenceInstrument(RiffWriter& writer, const SilenceInstrument& s) {
  return writeItem(writer, s, "SLNI", "SLNB", nullptr, [&] { return writer.writeUInt32(s.silenceValue); });
}

}  // namespace Vesk::SoundBank::Serialization
