/*
 * Reads, converts and writes condition programs held as flat bytes: four-byte instruction words,
 * each followed by the operand bytes its opcode calls for. Reader and writer walk these bytes with
 * the same operand table, so both accept the same instructions. Legacy conditions are turned into
 * such bytes while loading, and code further on meets one form only. Timeline entries pair a
 * 32-bit value with a program and go through the same two routines.
 */
#include "soundbank/condition_program.h"

#include <cstring>
#include <new>

namespace Vesk::SoundBank::Serialization {

namespace {

// Operand bytes of an opcode, or -1 for an unknown one.
int operandBytes(uint8_t opcode) {
  // Callers pass the low byte of the instruction word only. The upper three bytes are kept but not
  // checked, so 0x5020 and 0x5220 both count as opcode 32.
  switch (opcode) {
    case 0: case 1: case 2: case 3: case 18: case 48: return 0;
    case 16: return 4;
    case 17: return 16;
    // The writer takes an operand size of 16 to mean a GUID, so another opcode of that size would
    // need its own test there.
    case 32: return 8;
    default: return -1;
  }
}

uint32_t wordAt(const std::vector<uint8_t>& bytes, size_t at) {
  // The top byte is widened before the shift because a promoted int could not hold 0x80 << 24. The
  // caller must have four bytes left at this position.
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

void putWord(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

void putGuid(uint8_t* out, const Guid& g) {
  putWord(out, g.data1);
  out[4] = static_cast<uint8_t>(g.data2);
  out[5] = static_cast<uint8_t>(g.data2 >> 8);
  out[6] = static_cast<uint8_t>(g.data3);
  out[7] = static_cast<uint8_t>(g.data3 >> 8);
  std::memcpy(out + 8, g.data4, 8);
}

void putFloat(uint8_t* out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  putWord(out, bits);
}

FMOD_RESULT readLegacyCondition(LegacyCondition& c, RiffReader& reader) {
  if (FMOD_RESULT r = reader.readGuid(c.guid); r != FMOD_OK) return r;
  if (FMOD_RESULT r = reader.readFloat(c.first); r != FMOD_OK) return r;
  return reader.readFloat(c.second);
}

}  // namespace

FMOD_RESULT readConditionProgram(ConditionProgram& program, RiffReader& reader) {
  uint32_t length = 0;
  if (FMOD_RESULT r = reader.readUInt32(length); r != FMOD_OK) return r;
  if (length > kMaxArrayBytes) return FMOD_ERR_MEMORY;
  if (FMOD_RESULT r = reader.file().checkAvailable(length); r != FMOD_OK) return r;
  if (FMOD_RESULT r = resizeModelArray(program.bytes, length); r != FMOD_OK) return r;
  uint32_t at = 0;
  while (at < length) {
    // The subtraction cannot wrap, since both steps that advance the position are checked against
    // the length first. One to three leftover bytes cannot form a word and end in an error.
    if (length - at < 4) return FMOD_ERR_INTERNAL;
    if (FMOD_RESULT r = reader.readBytes(program.bytes.data() + at, 4); r != FMOD_OK) return r;
    const int operands = operandBytes(program.bytes[at]);
    if (operands < 0) return FMOD_ERR_INTERNAL;
    at += 4;
    // With a length of 20, opcode 17 leaves exactly its 16 operand bytes after the word. With a
    // length of 16 only 12 are left, and the program is refused.
    if (static_cast<uint32_t>(operands) > length - at) return FMOD_ERR_INTERNAL;
    if (operands > 0) {
      if (FMOD_RESULT r = reader.readBytes(program.bytes.data() + at, static_cast<uint32_t>(operands)); r != FMOD_OK)
        return r;
    }
    at += static_cast<uint32_t>(operands);
  }
  return FMOD_OK;
}

// The first condition takes 32 bytes: word 17, a GUID, the compare word and two floats. Later ones
// take 40, with 0x1002 in front and 48 behind, so three conditions give 32 + 40 + 40 = 112 bytes.
FMOD_RESULT appendLegacyCondition(ConditionProgram& program, const LegacyCondition& condition, bool flag) {
  const uint32_t compare = flag ? 0x5020u : 0x5220u;
  // Must be taken before the resize, after which the vector is no longer empty.
  const bool first = program.bytes.empty();
  const size_t at = program.bytes.size();
  try {
    program.bytes.resize(at + (first ? 32 : 40));
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  // Fetched after the resize because growing the vector may move its storage.
  uint8_t* out = program.bytes.data() + at;
  if (!first) {
    putWord(out, 0x1002u);
    out += 4;
  }
  putWord(out, 17);
  putGuid(out + 4, condition.guid);
  putWord(out + 20, compare);
  putFloat(out + 24, condition.first);
  putFloat(out + 28, condition.second);
  // The pointer has already moved past the 0x1002 word, so offset 32 is the last word of the 40
  // bytes.
  if (!first) putWord(out + 32, 48);
  return FMOD_OK;
}

FMOD_RESULT readTransitionConditions(ConditionProgram& program, RiffReader& reader) {
  const uint32_t v = reader.version();
  if (v >= 130) return readConditionProgram(program, reader);
  std::vector<LegacyCondition> legacy;
  // Versions 67 to 129 store a counted array, and its entries are converted even if their GUID is
  // zero. Older files store one condition without a count, where a zero GUID means there is none.
  if (v >= 67) {
    const FMOD_RESULT r = reader.readRecordArray(
        [&](uint32_t n) { return resizeModelArray(legacy, n); },
        [&](uint32_t i) { return readLegacyCondition(legacy[i], reader); });
    if (r != FMOD_OK) return r;
  } else {
    LegacyCondition one;
    if (FMOD_RESULT r = readLegacyCondition(one, reader); r != FMOD_OK) return r;
    if (!one.guid.isZero()) legacy.push_back(one);
  }
  for (const LegacyCondition& c : legacy) {
    if (FMOD_RESULT r = appendLegacyCondition(program, c, true); r != FMOD_OK) return r;
  }
  return FMOD_OK;
}

FMOD_RESULT readTimelineConditions(std::list<TimelineCondition>& entries, RiffReader& reader) {
  return reader.readRecordArray([](uint32_t) { return FMOD_OK; },
                                [&](uint32_t) {
                                  // Filled as a local and moved in only when complete, so a failed
                                  // read adds no half-read entry to the list.
                                  TimelineCondition entry;
                                  if (FMOD_RESULT r = reader.readUInt32(entry.value); r != FMOD_OK) return r;
                                  if (FMOD_RESULT r = readConditionProgram(entry.program, reader); r != FMOD_OK) return r;
                                  try {
                                    entries.push_back(std::move(entry));
                                  } catch (const std::bad_alloc&) {
                                    return FMOD_ERR_MEMORY;
                                  }
                                  return FMOD_OK;
                                });
}

FMOD_RESULT writeConditionProgram(RiffWriter& writer, const ConditionProgram& program) {
  const std::vector<uint8_t>& bytes = program.bytes;
  if (bytes.size() > kMaxArrayBytes) return FMOD_ERR_INTERNAL;
  if (FMOD_RESULT r = writer.writeUInt32(static_cast<uint32_t>(bytes.size())); r != FMOD_OK) return r;
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 4) return FMOD_ERR_INTERNAL;
    const int operands = operandBytes(bytes[at]);
    // The test above guarantees four bytes here, which keeps the subtraction from wrapping.
    if (operands < 0 || static_cast<size_t>(operands) > bytes.size() - at - 4) return FMOD_ERR_INTERNAL;
    if (FMOD_RESULT r = writer.writeUInt32(wordAt(bytes, at)); r != FMOD_OK) return r;
    at += 4;
    if (operands == 16) {
      Guid g;
      g.data1 = wordAt(bytes, at);
      g.data2 = static_cast<uint16_t>(bytes[at + 4] | (bytes[at + 5] << 8));
      g.data3 = static_cast<uint16_t>(bytes[at + 6] | (bytes[at + 7] << 8));
      std::memcpy(g.data4, bytes.data() + at + 8, 8);
      if (FMOD_RESULT r = writer.writeGuid(g); r != FMOD_OK) return r;
    } else {
      // The sizes that reach this branch are 0, 4 and 8, so stepping by whole words covers them
      // exactly.
      for (int i = 0; i < operands; i += 4) {
        if (FMOD_RESULT r = writer.writeUInt32(wordAt(bytes, at + i)); r != FMOD_OK) return r;
      }
    }
    at += static_cast<size_t>(operands);
  }
  return FMOD_OK;
}

FMOD_RESULT writeTransitionConditions(RiffWriter& writer, const ConditionProgram& program) {
  return writeConditionProgram(writer, program);
}

FMOD_RESULT writeTimelineConditions(RiffWriter& writer, const std::list<TimelineCondition>& entries) {
  // The callback ignores its index and advances this iterator instead, which relies on one call
  // per entry in list order.
  auto it = entries.begin();
  return writer.writeRecordArray(static_cast<uint32_t>(entries.size()), false, [&](uint32_t) {
    const TimelineCondition& e = *it++;
    if (FMOD_RESULT r = writer.writeUInt32(e.value); r != FMOD_OK) return r;
    return writeConditionProgram(writer, e.program);
  });
}

}  // namespace Vesk::SoundBank::Serialization
