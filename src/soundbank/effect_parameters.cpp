// The "PMEF" chunk of built-in and plug-in effects.
#include "core/numeric.h"
#include "soundbank/effect_items.h"
#include "soundbank/try_result.h"

namespace Vesk::SoundBank::Serialization {

namespace {

constexpr uint32_t kMaxEffectValues = 1023;
constexpr uint32_t kPanLegacyValues = 20;
constexpr uint32_t kPanLegacyProperty = 1000;

}  // namespace

FMOD_RESULT readEffectParameter(EffectValue& value, RiffReader& reader) {
  uint32_t type = 0;
  SOUNDBANK_TRY(reader.readUInt32(type));
  // Refused before the value is reset, so an unknown type leaves the old content in place.
  if (type > kDataValue) return FMOD_ERR_FILE_BAD;
  // Clears what an earlier value may have left, so only the field that belongs to the new type
  // differs from its default.
  value = EffectValue{};
  value.type = type;
  switch (type) {
    case kFloatValue: return reader.readFloat(value.number);
    case kIntegerValue: return reader.readInt32(value.integer);
    case kBooleanValue: return reader.readBool(value.boolean);
    default: {
      std::vector<uint8_t> bytes;
      SOUNDBANK_TRY(reader.readByteBlock(bytes));
      // An empty block keeps the data type but leaves the pointer null, which the writer turns
      // back into a size of 0.
      if (bytes.empty()) return FMOD_OK;
      try {
        value.data = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
      } catch (const std::bad_alloc&) {
        return FMOD_ERR_MEMORY;
      }
      return FMOD_OK;
    }
  }
}

FMOD_RESULT readEffectParameters(EffectParameters& parameters, RiffReader& reader) {
  RiffChunk chunk;
  SOUNDBANK_TRY(reader.findChunk(chunk, ChunkKind::Plain, fourCC("PMEF")));
  uint32_t count = 0;
  SOUNDBANK_TRY(reader.readUInt32(count));
  // A count of 1023 passes and 1024 fails, before memory is set aside for the values.
  if (count > kMaxEffectValues) return FMOD_ERR_FILE_BAD;
  SOUNDBANK_TRY(resizeModelArray(parameters.values, count));
  for (EffectValue& value : parameters.values) SOUNDBANK_TRY(readEffectParameter(value, reader));
  SOUNDBANK_TRY(reader.readBoolSince(parameters.flag, 110));
  SOUNDBANK_TRY(reader.closeChunk(chunk));
  // The properties come after the chunk, so it is closed first.
  return readProperties(parameters.properties, reader);
}

// The old pan block has the same outer layout as the others, so the general reader runs first and
// the result is then adjusted in memory.
FMOD_RESULT readPanEffectParameters(EffectParameters& parameters, RiffReader& reader) {
  SOUNDBANK_TRY(readEffectParameters(parameters, reader));
  // The count is compared first, which guarantees that element 0 exists when its type is looked
  // at.
  if (parameters.values.size() != kPanLegacyValues || parameters.values[0].type != kFloatValue) {
    return FMOD_ERR_FILE_BAD;
  }
  // Starts from a fresh value so that the old float does not stay behind next to the integer.
  EffectValue converted;
  converted.type = kIntegerValue;
  converted.integer = toInt32(parameters.values[0].number);
  parameters.values[0] = converted;
  // Dropped after loading, so a later write does not bring this property back.
  parameters.properties.remove_if([](const PropertyRecord& p) { return p.id == kPanLegacyProperty; });
  return FMOD_OK;
}

FMOD_RESULT writeEffectParameter(RiffWriter& writer, const EffectValue& value) {
  if (value.type > kDataValue) {
    // The number 4 lies just past the last valid type, so readEffectParameter refuses output that
    // was abandoned here.
    SOUNDBANK_TRY(writer.writeUInt32(4));
    return FMOD_ERR_INTERNAL;
  }
  SOUNDBANK_TRY(writer.writeUInt32(value.type));
  switch (value.type) {
    case kFloatValue: return writer.writeFloat(value.number);
    case kIntegerValue: return writer.writeUInt32(static_cast<uint32_t>(value.integer));
    case kBooleanValue: return writer.writeUInt8(value.boolean != 0 ? 1 : 0);
    default: {
      // A null pointer and an empty vector give the same output: a count of 0 and no bytes.
      const uint32_t size = value.data ? static_cast<uint32_t>(value.data->size()) : 0;
      SOUNDBANK_TRY(writer.writeCount(size));
      return size == 0 ? FMOD_OK : writer.writeBytes(value.data->data(), size);
    }
  }
}

FMOD_RESULT writeEffectParameters(RiffWriter& writer, const EffectParameters& parameters) {
  RiffChunk chunk;
  SOUNDBANK_TRY(writer.beginChunk(chunk, ChunkKind::Plain, fourCC("PMEF")));
  SOUNDBANK_TRY(writer.writeUInt32(static_cast<uint32_t>(parameters.values.size())));
  for (const EffectValue& value : parameters.values) SOUNDBANK_TRY(writeEffectParameter(writer, value));
  // Written without a version test; readers expect this byte from version 110.
  SOUNDBANK_TRY(writer.writeUInt8(parameters.flag != 0 ? 1 : 0));
  SOUNDBANK_TRY(writer.endChunk(chunk));
  return writeProperties(writer, parameters.properties);
}

}  // namespace Vesk::SoundBank::Serialization
