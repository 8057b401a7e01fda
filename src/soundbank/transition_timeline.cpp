/*
 * Reads and writes the "TRTL" chunk, built from two kinds of record array: GUID pairs and GUID
 * references. The chunk functions call the array helpers in a fixed field order, which reader and
 * writer must share because position alone tells the fields apart. The reader picks fields by
 * format version, while the writer knows only the full layout. The first failing step ends the
 * work, so a failed read leaves the timeline partly filled.
 */
#include "soundbank/transition_timeline.h"

#include <new>

namespace Vesk::SoundBank::Serialization {

// Appends without clearing, so pairs already in the list stay in front. The count callback has
// nothing to do because the list grows pair by pair.
FMOD_RESULT readGuidPairList(RiffReader& reader, std::list<GuidPair>& list) {
  return reader.readRecordArray([](uint32_t) { return FMOD_OK; },
                                [&](uint32_t) {
                                  GuidPair pair;
                                  if (FMOD_RESULT r = reader.readGuid(pair.first); r != FMOD_OK) return r;
                                  if (FMOD_RESULT r = reader.readGuid(pair.second); r != FMOD_OK) return r;
                                  // A failed allocation becomes a result code here instead of an
                                  // exception passing through the reader.
                                  try {
                                    list.push_back(pair);
                                  } catch (const std::bad_alloc&) {
                                    return FMOD_ERR_MEMORY;
                                  }
                                  return FMOD_OK;
                                });
}

FMOD_RESULT readGuidRefArray(RiffReader& reader, std::vector<GuidRef>& array) {
  // The array is sized first because the second callback fills its elements in place by index.
  return reader.readRecordArray([&](uint32_t n) { return resizeModelArray(array, n); },
                                [&](uint32_t i) {
                                  if (FMOD_RESULT r = reader.readGuid(array[i].guid); r != FMOD_OK) return r;
                                  if (FMOD_RESULT r = reader.readUInt32(array[i].firstValue); r != FMOD_OK) return r;
                                  return reader.readUInt32(array[i].secondValue);
                                });
}

FMOD_RESULT readTransitionTimeline(TransitionTimeline& t, RiffReader& reader) {
  RiffChunk chunk;
  if (FMOD_RESULT r = reader.findChunk(chunk, ChunkKind::Plain, fourCC("TRTL")); r != FMOD_OK) return r;
  const uint32_t v = reader.version();
  // From version 68 on an empty chunk leaves the fields as they were; up to 67 the body is read
  // whatever the size says.
  if (chunk.size != 0 || v <= 67) {
    if (FMOD_RESULT r = reader.readUInt32(t.firstValue); r != FMOD_OK) return r;
    if (FMOD_RESULT r = readGuidPairList(reader, t.pairs1); r != FMOD_OK) return r;
    if (FMOD_RESULT r = readGuidRefArray(reader, t.refs1); r != FMOD_OK) return r;
    if (FMOD_RESULT r = readGuidRefArray(reader, t.refs2); r != FMOD_OK) return r;
    if (v >= 62) {
      if (FMOD_RESULT r = reader.readUInt32(t.secondValue); r != FMOD_OK) return r;
      if (FMOD_RESULT r = reader.readUInt32(t.thirdValue); r != FMOD_OK) return r;
      if (FMOD_RESULT r = readGuidPairList(reader, t.pairs2); r != FMOD_OK) return r;
      if (FMOD_RESULT r = readGuidPairList(reader, t.pairs3); r != FMOD_OK) return r;
      if (FMOD_RESULT r = reader.readGuid(t.timelineGuid); r != FMOD_OK) return r;
    } else {
      // Before 62 the file holds one value here: a first value of 5 gives a second of 5 and a
      // third of 0.
      t.secondValue = t.firstValue;
      t.thirdValue = 0;
    }
    if (v >= 126) {
      if (FMOD_RESULT r = readGuidPairList(reader, t.pairs4); r != FMOD_OK) return r;
    }
  }
  return reader.closeChunk(chunk);
}

FMOD_RESULT writeGuidPairList(RiffWriter& writer, const std::list<GuidPair>& list) {
  // The iterator is shared by all callbacks and ignores the index, so this relies on one call per
  // element.
  auto it = list.begin();
  return writer.writeRecordArray(static_cast<uint32_t>(list.size()), true, [&](uint32_t) {
    const GuidPair& pair = *it++;
    if (FMOD_RESULT r = writer.writeGuid(pair.first); r != FMOD_OK) return r;
    return writer.writeGuid(pair.second);
  });
}

FMOD_RESULT writeGuidRefArray(RiffWriter& writer, const std::vector<GuidRef>& array) {
  return writer.writeRecordArray(static_cast<uint32_t>(array.size()), true, [&](uint32_t i) {
    if (FMOD_RESULT r = writer.writeGuid(array[i].guid); r != FMOD_OK) return r;
    if (FMOD_RESULT r = writer.writeUInt32(array[i].firstValue); r != FMOD_OK) return r;
    return writer.writeUInt32(array[i].secondValue);
  });
}

FMOD_RESULT writeTransitionTimeline(RiffWriter& writer, const TransitionTimeline& t) {
  RiffChunk chunk;
  if (FMOD_RESULT r = writer.beginChunk(chunk, ChunkKind::Plain, fourCC("TRTL")); r != FMOD_OK) return r;
  // The first value alone decides: at 0 the chunk stays empty even if the lists hold entries.
  // Otherwise all fields go out with no version test, pairs4 included, which the reader takes only
  // from version 126.
  if (t.firstValue != 0) {
    if (FMOD_RESULT r = writer.writeUInt32(t.firstValue); r != FMOD_OK) return r;
    if (FMOD_RESULT r = writeGuidPairList(writer, t.pairs1); r != FMOD_OK) return r;
    if (FMOD_RESULT r = writeGuidRefArray(writer, t.refs1); r != FMOD_OK) return r;
    if (FMOD_RESULT r = writeGuidRefArray(writer, t.refs2); r != FMOD_OK) return r;
    if (FMOD_RESULT r = writer.writeUInt32(t.secondValue); r != FMOD_OK) return r;
    if (FMOD_RESULT r = writer.writeUInt32(t.thirdValue); r != FMOD_OK) return r;
    if (FMOD_RESULT r = writeGuidPairList(writer, t.pairs2); r != FMOD_OK) return r;
    if (FMOD_RESULT r = writeGuidPairList(writer, t.pairs3); r != FMOD_OK) return r;
    if (FMOD_RESULT r = writer.writeGuid(t.timelineGuid); r != FMOD_OK) return r;
    if (FMOD_RESULT r = writeGuidPairList(writer, t.pairs4); r != FMOD_OK) return r;
  }
  return writer.endChunk(chunk);
}

}  // namespace Vesk::SoundBank::Serialization
