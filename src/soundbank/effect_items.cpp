/*
 * Reads and writes the built-in, plug-in, send and sidechain effects of a bank. An effect is an
 * outer item chunk with a body chunk of fixed fields, followed inside the item by its parameters
 * or properties. The readers choose fields by the file's version, while the writers produce a
 * single layout with no version tests. An effect loaded from an old file is therefore written back
 * in the newer form, without its effect mode.
 */
#include "soundbank/effect_items.h"

#include "soundbank/try_result.h"

namespace Vesk::SoundBank::Serialization {

namespace {

constexpr uint32_t kMaxDspType = 36;

FMOD_RESULT readEffectMode(uint32_t& mode, RiffReader& reader) {
  // Files after version 90 have no such field, so nothing is consumed and the mode keeps the value
  // it had. The writers leave the field out as well.
  return reader.version() <= 90 ? reader.readLegacyEnum(mode) : FMOD_OK;
}

}  // namespace

FMOD_RESULT readBuiltinEffect(BuiltinEffect& effect, RiffReader& reader) {
  RiffChunk item, body;
  SOUNDBANK_TRY(openItem(reader, item, body, fourCC("BEFF"), fourCC("BEFB")));
  SOUNDBANK_TRY(reader.readGuid(effect.guid));
  SOUNDBANK_TRY(readEffectMode(effect.effectMode, reader));
  SOUNDBANK_TRY(reader.readUInt32(effect.dspType));
  // Types 0 to 36 pass and 37 is the first one refused. The check comes before the type selects a
  // parameter reader.
  if (effect.dspType > kMaxDspType) return FMOD_ERR_FILE_BAD;
  SOUNDBANK_TRY(reader.readBoolSince(effect.flagA, 61));
  // The parameter block lies beside the body, not in it, so the body has to be closed before the
  // next chunk is looked for.
  SOUNDBANK_TRY(reader.closeChunk(body));
  // Both conditions are needed: other DSP types in these old files use the general form, and so
  // does the pan DSP from version 59.
  if (effect.dspType == kPanDspType && reader.version() <= 58) {
    SOUNDBANK_TRY(readPanEffectParameters(effect.parameters, reader));
  } else {
    SOUNDBANK_TRY(readEffectParameters(effect.parameters, reader));
  }
  return reader.closeChunk(item);
}

FMOD_RESULT writeBuiltinEffect(RiffWriter& writer, const BuiltinEffect& effect) {
  RiffChunk item, body;
  SOUNDBANK_TRY(beginItem(writer, item, body, fourCC("BEFF"), fourCC("BEFB")));
  SOUNDBANK_TRY(writer.writeGuid(effect.guid));
  // A type outside 1 to 36 is written as 0, which the reader accepts, so a bad value in the model
  // does not make the item unreadable.
  SOUNDBANK_TRY(writer.writeUInt32(effect.dspType >= 1 && effect.dspType <= kMaxDspType ? effect.dspType : 0));
  SOUNDBANK_TRY(writer.writeUInt8(effect.flagA != 0 ? 1 : 0));
  SOUNDBANK_TRY(writer.endChunk(body));
  SOUNDBANK_TRY(writeEffectParameters(writer, effect.parameters));
  return writer.endChunk(item);
}

FMOD_RESULT readPluginEffect(PluginEffect& effect, RiffReader& reader) {
  RiffChunk item, body;
  SOUNDBANK_TRY(openItem(reader, item, body, fourCC("PEFF"), fourCC("PEFB")));
  SOUNDBANK_TRY(reader.readGuid(effect.guid));
  SOUNDBANK_TRY(readEffectMode(effect.effectMode, reader));
  SOUNDBANK_TRY(reader.readString(effect.firstText));
  // In version 53 and older the flag or the end of the body follows the first text directly. The
  // second text then stays as it was, empty in a new effect.
  if (reader.version() >= 54) SOUNDBANK_TRY(reader.readString(effect.secondText));
  SOUNDBANK_TRY(reader.readBoolSince(effect.flagA, 61));
  SOUNDBANK_TRY(reader.closeChunk(body));
  SOUNDBANK_TRY(readEffectParameters(effect.parameters, reader));
  return reader.closeChunk(item);
}

FMOD_RESULT writePluginEffect(RiffWriter& writer, const PluginEffect& effect) {
  RiffChunk item, body;
  SOUNDBANK_TRY(beginItem(writer, item, body, fourCC("PEFF"), fourCC("PEFB")));
  SOUNDBANK_TRY(writer.writeGuid(effect.guid));
  SOUNDBANK_TRY(writer.writeString(effect.firstText));
  // Written even when empty, because the fields are found by position and the flag must come after
  // two strings.
  SOUNDBANK_TRY(writer.writeString(effect.secondText));
  SOUNDBANK_TRY(writer.writeUInt8(effect.flagA != 0 ? 1 : 0));
  SOUNDBANK_TRY(writer.endChunk(body));
  SOUNDBANK_TRY(writeEffectParameters(writer, effect.parameters));
  return writer.endChunk(item);
}

FMOD_RESULT readSendEffect(SendEffect& effect, RiffReader& reader) {
  RiffChunk item, body;
  SOUNDBANK_TRY(openItem(reader, item, body, fourCC("SEFF"), fourCC("SEFB")));
  SOUNDBANK_TRY(reader.readGuid(effect.guid));
  SOUNDBANK_TRY(readEffectMode(effect.effectMode, reader));
  SOUNDBANK_TRY(reader.readGuid(effect.sendGuid));
  SOUNDBANK_TRY(reader.readFloat(effect.sendValue));
  SOUNDBANK_TRY(reader.readBoolSince(effect.flagA, 61));
  SOUNDBANK_TRY(reader.closeChunk(body));
  // A send has no parameter block; its properties follow the body directly.
  SOUNDBANK_TRY(readProperties(effect.properties, reader));
  return reader.closeChunk(item);
}

FMOD_RESULT writeSendEffect(RiffWriter& writer, const SendEffect& effect) {
  RiffChunk item, body;
  SOUNDBANK_TRY(beginItem(writer, item, body, fourCC("SEFF"), fourCC("SEFB")));
  SOUNDBANK_TRY(writer.writeGuid(effect.guid));
  SOUNDBANK_TRY(writer.writeGuid(effect.sendGuid));
  SOUNDBANK_TRY(writer.writeFloat(effect.sendValue));
  SOUNDBANK_TRY(writer.writeUInt8(effect.flagA != 0 ? 1 : 0));
  SOUNDBANK_TRY(writer.endChunk(body));
  SOUNDBANK_TRY(writeProperties(writer, effect.properties));
  return writer.endChunk(item);
}

FMOD_RESULT readSidechainEffect(SidechainEffect& effect, RiffReader& reader) {
  const uint32_t v = reader.version();
  const bool listForm = v >= 136;
  RiffChunk item, body;
  if (listForm) {
    SOUNDBANK_TRY(openItem(reader, item, body, fourCC("SCFF"), fourCC("SCEF")));
  } else {
    // Before version 136 the body chunk stands alone. The item chunk is never opened on this path,
    // so it must not be closed either.
    SOUNDBANK_TRY(reader.findChunk(body, ChunkKind::Plain, fourCC("SCEF")));
  }
  SOUNDBANK_TRY(reader.readGuid(effect.guid));
  SOUNDBANK_TRY(reader.readBool(effect.sidechainFlag));
  SOUNDBANK_TRY(reader.readGuidArray(effect.firstList));
  // The shared mode helper does not fit here: it would also read the field in version 73 and
  // older, where this item has none, and shift the fields after it.
  if (v >= 74 && v <= 90) SOUNDBANK_TRY(reader.readLegacyEnum(effect.effectMode));
  if (v >= 83) SOUNDBANK_TRY(reader.readGuidArray(effect.secondList));
  SOUNDBANK_TRY(reader.readUInt32Since(effect.sidechainValue, 136));
  SOUNDBANK_TRY(reader.closeChunk(body));
  // The older form ends with its body: it has neither properties nor an outer chunk to close.
  if (!listForm) return FMOD_OK;
  SOUNDBANK_TRY(readProperties(effect.properties, reader));
  return reader.closeChunk(item);
}

FMOD_RESULT writeSidechainEffect(RiffWriter& writer, const SidechainEffect& effect) {
  RiffChunk item, body;
  // Matches the branch the reader takes from version 136, whichever version the effect was loaded
  // from.
  SOUNDBANK_TRY(beginItem(writer, item, body, fourCC("SCFF"), fourCC("SCEF")));
  SOUNDBANK_TRY(writer.writeGuid(effect.guid));
  SOUNDBANK_TRY(writer.writeUInt8(effect.sidechainFlag != 0 ? 1 : 0));
  SOUNDBANK_TRY(writer.writeGuidArray(effect.firstList));
  SOUNDBANK_TRY(writer.writeGuidArray(effect.secondList));
  SOUNDBANK_TRY(writer.writeUInt32(effect.sidechainValue));
  SOUNDBANK_TRY(writer.endChunk(body));
  SOUNDBANK_TRY(writeProperties(writer, effect.properties));
  return writer.endChunk(item);
}

}  // namespace Vesk::SoundBank::Serialization
