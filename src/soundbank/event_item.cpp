/*
 * Loads and saves events: five GUIDs, a run of numbers and lists, then the properties. The body is
 * purely positional, so reader and writer must name the fields in the same order, and the reader's
 * version tests decide which ones a file holds. Two small templates carry the string lists over
 * between std::list and the file's record arrays. After loading, an event that lacks its key GUIDs
 * is refused.
 */
#include "soundbank/event_item.h"

#include "soundbank/try_result.h"

namespace Vesk::SoundBank::Serialization {

namespace {

template <typename Entry, typename ReadFields>
FMOD_RESULT readEntryList(RiffReader& reader, std::list<Entry>& list, ReadFields readFields) {
  // The sizing callback has nothing to do because the list grows one entry at a time.
  return reader.readRecordArray([](uint32_t) { return FMOD_OK; },
                                [&](uint32_t) {
                                  // Built locally and moved in when its fields are complete, so a
                                  // failed entry is not added; those read before it stay in the
                                  // list.
                                  Entry entry;
                                  SOUNDBANK_TRY(readFields(entry));
                                  try {
                                    list.push_back(std::move(entry));
                                  } catch (const std::bad_alloc&) {
                                    return FMOD_ERR_MEMORY;
                                  }
                                  return FMOD_OK;
                                });
}

template <typename Entry, typename WriteFields>
FMOD_RESULT writeEntryList(RiffWriter& writer, const std::list<Entry>& list, WriteFields writeFields) {
  // The callback advances this iterator and ignores the index, so it has to run once per entry, in
  // order.
  auto it = list.begin();
  return writer.writeRecordArray(static_cast<uint32_t>(list.size()), false,
                                 [&](uint32_t) { return writeFields(*it++); });
}

}  // namespace

// The body id depends on the form: from version 49 the body is an \"EVTB\" chunk inside an
// \"EVNT\" list, before that a plain \"EVNT\" chunk.
FMOD_RESULT readEventBody(Event& event, RiffReader& reader, uint32_t bodyId) {
  const uint32_t v = reader.version();
  RiffChunk body;
  SOUNDBANK_TRY(reader.findChunk(body, ChunkKind::Plain, bodyId));
  // The order in this list is the order in the file, and the writer repeats it.
  for (Guid* g : {&event.guid, &event.guid2, &event.guid3, &event.guid4, &event.guid5}) {
    SOUNDBANK_TRY(reader.readGuid(*g));
  }
  SOUNDBANK_TRY(reader.readUInt32(event.valueA));
  SOUNDBANK_TRY(reader.readUInt32(event.valueB));
  // This byte is present in each version and must be consumed. From version 52 the full number
  // read further down replaces the value it gives.
  SOUNDBANK_TRY(reader.readInvertedFlag(event.valueC));
  SOUNDBANK_TRY(reader.readUInt32(event.valueD));
  SOUNDBANK_TRY(reader.readGuidArray(event.firstList));
  // Files before version 60 hold one more record array here. Its content is not kept, but it has
  // to be passed over to reach the string lists.
  if (v < 60) SOUNDBANK_TRY(reader.skipRecordArray());
  SOUNDBANK_TRY(readEntryList(reader, event.stringValues, [&](StringValueEntry& e) {
    SOUNDBANK_TRY(reader.readString(e.text));
    return reader.readUInt32(e.value);
  }));
  SOUNDBANK_TRY(readEntryList(reader, event.stringPairs, [&](StringPairEntry& e) {
    SOUNDBANK_TRY(reader.readString(e.first));
    return reader.readString(e.second);
  }));
  SOUNDBANK_TRY(reader.readUInt32Since(event.valueE, 48));
  SOUNDBANK_TRY(reader.readUInt32Since(event.valueC, 52));
  SOUNDBANK_TRY(reader.readUInt32Since(event.valueF, 78));
  SOUNDBANK_TRY(reader.readUInt32Since(event.valueG, 97));
  if (v >= 107) SOUNDBANK_TRY(reader.readGuidArray(event.secondList));
  if (v >= 118) SOUNDBANK_TRY(reader.readUInt32PairArray(event.pairs));
  if (v >= 131) SOUNDBANK_TRY(reader.readGuidArray(event.thirdList));
  SOUNDBANK_TRY(reader.readUInt32Since(event.valueH, 137));
  SOUNDBANK_TRY(reader.readUInt32Since(event.valueI, 137));
  return reader.closeChunk(body);
}

FMOD_RESULT readEvent(Event& event, RiffReader& reader) {
  if (reader.version() >= 49) {
    RiffChunk item;
    SOUNDBANK_TRY(reader.findChunk(item, ChunkKind::List, fourCC("EVNT")));
    SOUNDBANK_TRY(readEventBody(event, reader, fourCC("EVTB")));
    SOUNDBANK_TRY(readProperties(event.properties, reader));
    SOUNDBANK_TRY(reader.closeChunk(item));
  } else {
    SOUNDBANK_TRY(readEventBody(event, reader, fourCC("EVNT")));
  }
  // The third and fifth GUIDs must be set, plus at least one of the second and fourth. An event
  // with 2, 3 and 5 set passes even if 4 is zero. The event's own GUID is not part of the test.
  const bool keyed = !event.guid3.isZero() && (!event.guid4.isZero() || !event.guid2.isZero()) && !event.guid5.isZero();
  return keyed ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

FMOD_RESULT writeEvent(RiffWriter& writer, const Event& event) {
  RiffChunk item, body;
  SOUNDBANK_TRY(beginItem(writer, item, body, fourCC("EVNT"), fourCC("EVTB")));
  for (const Guid* g : {&event.guid, &event.guid2, &event.guid3, &event.guid4, &event.guid5}) {
    SOUNDBANK_TRY(writer.writeGuid(*g));
  }
  SOUNDBANK_TRY(writer.writeUInt32(event.valueA));
  SOUNDBANK_TRY(writer.writeUInt32(event.valueB));
  // This byte can only tell zero from nonzero. The whole number is written again further down,
  // where readers from version 52 pick it up.
  SOUNDBANK_TRY(writer.writeInvertedBool(event.valueC));
  SOUNDBANK_TRY(writer.writeUInt32(event.valueD));
  SOUNDBANK_TRY(writer.writeGuidArray(event.firstList));
  SOUNDBANK_TRY(writeEntryList(writer, event.stringValues, [&](const StringValueEntry& e) {
    SOUNDBANK_TRY(writer.writeString(e.text));
    return writer.writeUInt32(e.value);
  }));
  SOUNDBANK_TRY(writeEntryList(writer, event.stringPairs, [&](const StringPairEntry& e) {
    SOUNDBANK_TRY(writer.writeString(e.first));
    return writer.writeString(e.second);
  }));
  SOUNDBANK_TRY(writer.writeUInt32(event.valueE));
  SOUNDBANK_TRY(writer.writeUInt32(event.valueC));
  SOUNDBANK_TRY(writer.writeUInt32(event.valueF));
  // From here to the end of the body the writer has no version tests, so its output has the field
  // order the reader expects from version 137.
  SOUNDBANK_TRY(writer.writeUInt32(event.valueG));
  SOUNDBANK_TRY(writer.writeGuidArray(event.secondList));
  SOUNDBANK_TRY(writer.writeUInt32PairArray(event.pairs));
  SOUNDBANK_TRY(writer.writeGuidArray(event.thirdList));
  SOUNDBANK_TRY(writer.writeUInt32(event.valueH));
  SOUNDBANK_TRY(writer.writeUInt32(event.valueI));
  SOUNDBANK_TRY(writer.endChunk(body));
  // The properties belong to the item and not to the body, so they go between the two closing
  // calls.
  SOUNDBANK_TRY(writeProperties(writer, event.properties));
  return writer.endChunk(item);
}

}  // namespace Vesk::SoundBank::Serialization
