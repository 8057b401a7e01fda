/*
 * Reads and writes timelines together with the transitions and controller owners nested in them. A
 * "TMLN" item holds its "TLNB" body, then a "TRNS" list of "TRAN" items, then a "CTRO" chunk, and
 * both directions go through them in that order. The readers bring older layouts into the one
 * model by dropping, folding or converting fields. The writers take no version and put out a
 * single layout, so a field added on one side needs its place at the same point on the other.
 */
#include "soundbank/timeline_item.h"

#include "soundbank/try_result.h"

namespace Vesk::SoundBank::Serialization {

// A failure to find the chunk is passed on, not taken as an empty list, which is why writeTimeline
// writes the chunk even without owners.
FMOD_RESULT readControllerOwners(std::vector<Guid>& owners, RiffReader& reader) {
  RiffChunk chunk;
  SOUNDBANK_TRY(reader.findChunk(chunk, ChunkKind::Plain, fourCC("CTRO")));
  SOUNDBANK_TRY(reader.readGuidArray(owners));
  return reader.closeChunk(chunk);
}

FMOD_RESULT writeControllerOwners(RiffWriter& writer, const std::vector<Guid>& owners) {
  RiffChunk chunk;
  SOUNDBANK_TRY(writer.beginChunk(chunk, ChunkKind::Plain, fourCC("CTRO")));
  SOUNDBANK_TRY(writer.writeGuidArray(owners));
  return writer.endChunk(chunk);
}

// From version 127 the flags are one integer. Older files have an integer that is read and
// dropped, then a number of single bytes that grows with the version, which are folded into one
// flag.
FMOD_RESULT readTransition(Transition& t, RiffReader& reader) {
  const uint32_t v = reader.version();
  RiffChunk item, body;
  SOUNDBANK_TRY(openItem(reader, item, body, fourCC("TRAN"), fourCC("TRNB")));
  SOUNDBANK_TRY(reader.readGuid(t.guid));
  SOUNDBANK_TRY(reader.readGuid(t.secondGuid));
  SOUNDBANK_TRY(reader.readUInt32(t.valueA));
  SOUNDBANK_TRY(reader.readUInt32(t.valueB));
  SOUNDBANK_TRY(readTransitionConditions(t.conditions, reader));
  SOUNDBANK_TRY(readKindValue(t.kindValue, reader));
  SOUNDBANK_TRY(reader.readFloat(t.value));
  if (v >= 127) {
    SOUNDBANK_TRY(reader.readUInt32(t.flags));
  } else {
    uint32_t dropped = 0;
    // Read to move past it; without this the bytes that follow would be taken from the wrong
    // position.
    SOUNDBANK_TRY(reader.readUInt32(dropped));
    // Files without byte P count as set before version 52.
    uint8_t p = v < 52 ? 1 : 0, q = 0, r = 0, s = 0, last = 0;
    // Each byte has its own first version, and one the file lacks keeps its starting value. So
    // version 51 gives flags 1 with no byte read, version 54 gives 0, and version 100 depends on p
    // alone.
    SOUNDBANK_TRY(reader.readBoolSince(p, 56));
    SOUNDBANK_TRY(reader.readBoolSince(q, 103));
    SOUNDBANK_TRY(reader.readBoolSince(r, 121));
    SOUNDBANK_TRY(reader.readBoolSince(s, 122));
    // At version 122 the byte S decides. From 123 on S is still in the file and must be read, but
    // the next byte overwrites it here.
    last = s;
    SOUNDBANK_TRY(reader.readBoolSince(last, 123));  // T takes S's place
    t.flags = (p | q | r | last) != 0 ? 1 : 0;
  }
  SOUNDBANK_TRY(reader.closeChunk(body));
  // The transition's timeline lies behind the body but inside the item, so it is read between the
  // two closeChunk calls.
  SOUNDBANK_TRY(readTransitionTimeline(t.timeline, reader));
  return reader.closeChunk(item);
}

FMOD_RESULT readTransitionList(std::list<Transition>& transitions, RiffReader& reader) {
  RiffChunk list;
  SOUNDBANK_TRY(reader.findChunk(list, ChunkKind::List, fourCC("TRNS")));
  uint32_t count = 0;
  const FMOD_RESULT counted = reader.readCountChunk(count);
  // A missing count chunk means no transitions and is not an error; writeTimeline leaves it out
  // for an empty list. Other failures are returned.
  if (counted != FMOD_OK && counted != FMOD_ERR_FILE_NOTFOUND) return counted;
  for (uint32_t i = 0; counted == FMOD_OK && i < count; ++i) {
    try {
      // Added first and then filled in place through back(), which avoids copying a finished
      // transition.
      transitions.emplace_back();
    } catch (const std::bad_alloc&) {
      return FMOD_ERR_MEMORY;
    }
    if (FMOD_RESULT r = readTransition(transitions.back(), reader); r != FMOD_OK) {
      // Removes the transition that failed partway, so the list keeps only those read completely.
      transitions.pop_back();
      return r;
    }
  }
  return reader.closeChunk(list);
}

FMOD_RESULT readTimeline(Timeline& timeline, RiffReader& reader) {
  const uint32_t v = reader.version();
  RiffChunk item, body;
  SOUNDBANK_TRY(openItem(reader, item, body, fourCC("TMLN"), fourCC("TLNB")));
  SOUNDBANK_TRY(reader.readGuid(timeline.guid));
  // Files up to and including version 108 carry one more Guid here. It has no place in the model
  // and is read just to reach the fields behind it.
  if (v <= 108) {
    Guid dropped;
    SOUNDBANK_TRY(reader.readGuid(dropped));
  }
  SOUNDBANK_TRY(readGuidRefArray(reader, timeline.firstRefs));
  SOUNDBANK_TRY(readGuidRefArray(reader, timeline.secondRefs));
  if (v >= 132) {
    SOUNDBANK_TRY(readTimelineConditions(timeline.valueEntries, reader));
  } else {
    // Before version 132 the file has bare integers. Each becomes an entry with that value and an
    // otherwise empty condition, so later code sees one form.
    std::vector<uint32_t> values;
    SOUNDBANK_TRY(reader.readUInt32Array(values));
    try {
      for (uint32_t value : values) timeline.valueEntries.push_back(TimelineCondition{value, {}});
    } catch (const std::bad_alloc&) {
      return FMOD_ERR_MEMORY;
    }
  }
  // The first callback sizes the vector and the second fills it by index, so the reference to an
  // entry stays valid while its fields are read. The quad entries below work the same way.
  SOUNDBANK_TRY(reader.readRecordArray([&](uint32_t n) { return resizeModelArray(timeline.namedEntries, n); },
                                       [&](uint32_t i) {
                                         NamedTimelineEntry& e = timeline.namedEntries[i];
                                         SOUNDBANK_TRY(reader.readGuid(e.guid));
                                         SOUNDBANK_TRY(reader.readUInt32(e.value));
                                         SOUNDBANK_TRY(reader.readString(e.name));
                                         return reader.readUInt32Since(e.extra, 121);
                                       }));
  SOUNDBANK_TRY(reader.readRecordArray([&](uint32_t n) { return resizeModelArray(timeline.quadEntries, n); },
                                       [&](uint32_t i) {
                                         QuadTimelineEntry& e = timeline.quadEntries[i];
                                         SOUNDBANK_TRY(reader.readGuid(e.guid));
                                         for (uint32_t& value : e.values) SOUNDBANK_TRY(reader.readUInt32(value));
                                         return FMOD_OK;
                                       }));
  SOUNDBANK_TRY(reader.closeChunk(body));
  SOUNDBANK_TRY(readTransitionList(timeline.transitions, reader));
  SOUNDBANK_TRY(readControllerOwners(timeline.owners, reader));
  return reader.closeChunk(item);
}

// Writes flags as a single integer, the form read from version 127 on. A transition from an older
// file fits it, since readTransition has already folded its bytes into that field.
FMOD_RESULT writeTransition(RiffWriter& writer, const Transition& t) {
  RiffChunk item, body;
  SOUNDBANK_TRY(beginItem(writer, item, body, fourCC("TRAN"), fourCC("TRNB")));
  SOUNDBANK_TRY(writer.writeGuid(t.guid));
  SOUNDBANK_TRY(writer.writeGuid(t.secondGuid));
  SOUNDBANK_TRY(writer.writeUInt32(t.valueA));
  SOUNDBANK_TRY(writer.writeUInt32(t.valueB));
  SOUNDBANK_TRY(writeTransitionConditions(writer, t.conditions));
  SOUNDBANK_TRY(writeKindValue(writer, t.kindValue));
  SOUNDBANK_TRY(writer.writeFloat(t.value));
  SOUNDBANK_TRY(writer.writeUInt32(t.flags));
  SOUNDBANK_TRY(writer.endChunk(body));
  SOUNDBANK_TRY(writeTransitionTimeline(writer, t.timeline));
  return writer.endChunk(item);
}

// The layout has no second Guid, stores conditions in place of bare integers and includes extra,
// so it is what readTimeline expects at version 132 or later.
FMOD_RESULT writeTimeline(RiffWriter& writer, const Timeline& timeline) {
  RiffChunk item, body, list;
  SOUNDBANK_TRY(beginItem(writer, item, body, fourCC("TMLN"), fourCC("TLNB")));
  SOUNDBANK_TRY(writer.writeGuid(timeline.guid));
  SOUNDBANK_TRY(writeGuidRefArray(writer, timeline.firstRefs));
  SOUNDBANK_TRY(writeGuidRefArray(writer, timeline.secondRefs));
  SOUNDBANK_TRY(writeTimelineConditions(writer, timeline.valueEntries));
  const auto& named = timeline.namedEntries;
  SOUNDBANK_TRY(writer.writeRecordArray(static_cast<uint32_t>(named.size()), false, [&](uint32_t i) {
    SOUNDBANK_TRY(writer.writeGuid(named[i].guid));
    SOUNDBANK_TRY(writer.writeUInt32(named[i].value));
    SOUNDBANK_TRY(writer.writeString(named[i].name));
    return writer.writeUInt32(named[i].extra);
  }));
  const auto& quads = timeline.quadEntries;
  SOUNDBANK_TRY(writer.writeRecordArray(static_cast<uint32_t>(quads.size()), true, [&](uint32_t i) {
    SOUNDBANK_TRY(writer.writeGuid(quads[i].guid));
    for (uint32_t value : quads[i].values) SOUNDBANK_TRY(writer.writeUInt32(value));
    return FMOD_OK;
  }));
  SOUNDBANK_TRY(writer.endChunk(body));

  // The list chunk is written even when empty, because readTransitionList returns an error if it
  // cannot find it. Only the count inside is left out then.
  SOUNDBANK_TRY(writer.beginChunk(list, ChunkKind::List, 0, fourCC("TRNS")));
  if (!timeline.transitions.empty()) {
    SOUNDBANK_TRY(writer.writeCountChunk(static_cast<uint32_t>(timeline.transitions.size())));
    for (const Transition& t : timeline.transitions) SOUNDBANK_TRY(writeTransition(writer, t));
  }
  SOUNDBANK_TRY(writer.endChunk(list));
  SOUNDBANK_TRY(writeControllerOwners(writer, timeline.owners));
  return writer.endChunk(item);
}

}  // namespace Vesk::SoundBank::Serialization
