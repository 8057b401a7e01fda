/*
 * Holds the groundwork the item kinds share: the GUID order that sorting and searching the model
 * arrays depend on, the derived curve-shape pair, and the readers and writers of small common
 * records. Each reader has a writer that handles the same fields in the same order, and both stop
 * at the first error and return it.
 */
#include "soundbank/model_item.h"

#include <cmath>

namespace Vesk::SoundBank {

// The order follows the stored bytes, not the numeric fields: data1 0x00000100 is stored as 00 01
// 00 00 and so sorts before data1 0x00000001, stored as 01 00 00 00. Searches in an array sorted
// by any other order would miss items.
int compareModelOrder(const Guid& a, const Guid& b) {
  countOrderingSteps();
  // The stored bytes: data1, data2 and data3 little-endian, then data4.
  auto half = [](const Guid& g, bool first) {
    uint64_t v = 0;
    if (first) {
      const uint8_t bytes[8] = {static_cast<uint8_t>(g.data1), static_cast<uint8_t>(g.data1 >> 8),
                                static_cast<uint8_t>(g.data1 >> 16), static_cast<uint8_t>(g.data1 >> 24),
                                static_cast<uint8_t>(g.data2), static_cast<uint8_t>(g.data2 >> 8),
                                static_cast<uint8_t>(g.data3), static_cast<uint8_t>(g.data3 >> 8)};
      for (uint8_t byte : bytes) v = (v << 8) | byte;
      return v;
    }
    return g.data4AsUInt64();
  };
  for (bool first : {true, false}) {
    const uint64_t x = half(a, first), y = half(b, first);
    // The last 8 bytes count only when the first 8 are equal. The result is chosen, not
    // subtracted, as a 64-bit difference would not fit an int.
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

ShapePair shapeCoefficients(float shape) {
  constexpr float kFlatShape = 0.00578f;
  constexpr float kShapeScale = 6.9521976f;
  ShapePair pair;
  pair.k = std::fabs(shape) < kFlatShape ? 0.0f : kShapeScale * shape;
  // Near k = 0 the divisor e^k - 1 vanishes, hence the flat case. Shape 0.5 gives k = 3.476 and c
  // = 1 / 31.33 = 0.0319; shape -0.5 gives k = -3.476 and c = -1.032; shape 0.005 gives 0 and 0.
  pair.c = pair.k == 0.0f ? 0.0f : 1.0f / (std::exp(pair.k) - 1.0f);
  return pair;
}

namespace Serialization {

FMOD_RESULT openItem(RiffReader& reader, RiffChunk& item, RiffChunk& body, uint32_t itemId, uint32_t bodyId) {
  if (FMOD_RESULT r = reader.findChunk(item, ChunkKind::List, itemId); r != FMOD_OK) return r;
  return reader.findChunk(body, ChunkKind::Plain, bodyId);
}

FMOD_RESULT beginItem(RiffWriter& writer, RiffChunk& item, RiffChunk& body, uint32_t itemId, uint32_t bodyId) {
  if (FMOD_RESULT r = writer.beginChunk(item, ChunkKind::List, 0, itemId); r != FMOD_OK) return r;
  return writer.beginChunk(body, ChunkKind::Plain, bodyId);
}

FMOD_RESULT readKindValue(KindValue& pair, RiffReader& reader) {
  if (FMOD_RESULT r = reader.readUInt32(pair.kind); r != FMOD_OK) return r;
  // On refusal the bad kind is already stored in the pair, while its value is untouched.
  if (pair.kind > 2) return FMOD_ERR_FILE_BAD;
  return reader.readUInt32(pair.value);
}

FMOD_RESULT writeKindValue(RiffWriter& writer, const KindValue& pair) {
  if (FMOD_RESULT r = writer.writeUInt32(pair.kind); r != FMOD_OK) return r;
  return writer.writeUInt32(pair.value);
}

FMOD_RESULT readBusRoutingRecord(RoutingRecord& routing, RiffReader& reader) {
  if (FMOD_RESULT r = reader.beginRecord(0); r != FMOD_OK) return r;
  if (FMOD_RESULT r = reader.readGuid(routing.route); r != FMOD_OK) return r;
  if (FMOD_RESULT r = reader.readLegacyEnum(routing.mode); r != FMOD_OK) return r;
  if (FMOD_RESULT r = reader.readUInt32(routing.value); r != FMOD_OK) return r;
  return reader.endRecord();
}

// Must keep the field order of readBusRoutingRecord; a field added to one side only would shift
// those after it.
FMOD_RESULT writeBusRoutingRecord(RiffWriter& writer, const RoutingRecord& routing) {
  if (FMOD_RESULT r = writer.beginRecord(0); r != FMOD_OK) return r;
  if (FMOD_RESULT r = writer.writeGuid(routing.route); r != FMOD_OK) return r;
  if (FMOD_RESULT r = writer.writeLegacyEnum(routing.mode); r != FMOD_OK) return r;
  if (FMOD_RESULT r = writer.writeUInt32(routing.value); r != FMOD_OK) return r;
  return writer.endRecord();
}

}  // namespace Serialization
}  // namespace Vesk::SoundBank
