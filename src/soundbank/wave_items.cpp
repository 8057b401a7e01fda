/*
 * Reads both kinds of wave chunk and writes the loose kind, field by field in file order. Each
 * step returns at the first failure, so a wave may then be partly filled and its chunk left open.
 */
#include "soundbank/wave_items.h"

#include "soundbank/try_result.h"

namespace Vesk::SoundBank::Serialization {

FMOD_RESULT readWave(Wave& wave, RiffReader& reader, const BankModel* bank) {
  wave.bank = bank;
  RiffChunk chunk;
  SOUNDBANK_TRY(reader.findChunk(chunk, ChunkKind::Plain, fourCC("WAV ")));
  SOUNDBANK_TRY(reader.readGuid(wave.guid));
  SOUNDBANK_TRY(reader.beginRecord(0));
  SOUNDBANK_TRY(reader.readUInt32(wave.sndhIndex));
  SOUNDBANK_TRY(reader.readUInt32(wave.subSoundIndex));
  SOUNDBANK_TRY(reader.readUInt32Since(wave.loadingMode, 70));
  // Modes above kDefaultLoading are refused; the field's initial value equals that bound and
  // passes.
  if (wave.loadingMode > kDefaultLoading) return FMOD_ERR_FILE_BAD;
  SOUNDBANK_TRY(reader.endRecord());
  return reader.closeChunk(chunk);
}

FMOD_RESULT readLooseWave(LooseWave& wave, RiffReader& reader) {
  RiffChunk chunk;
  SOUNDBANK_TRY(reader.findChunk(chunk, ChunkKind::Plain, fourCC("LWAV")));
  SOUNDBANK_TRY(reader.readGuid(wave.guid));
  SOUNDBANK_TRY(reader.readString(wave.fileName));
  SOUNDBANK_TRY(reader.readUInt32Since(wave.loadingMode, 70));
  if (wave.loadingMode > kDefaultLoading) return FMOD_ERR_FILE_BAD;
  SOUNDBANK_TRY(reader.readUInt32Since(wave.value, 99));
  return reader.closeChunk(chunk);
}

// Writes the mode and the value without a version test, so the result has the layout the reader
// expects from version 99 on.
FMOD_RESULT writeLooseWave(RiffWriter& writer, const LooseWave& wave) {
  RiffChunk chunk;
  SOUNDBANK_TRY(writer.beginChunk(chunk, ChunkKind::Plain, fourCC("LWAV")));
  SOUNDBANK_TRY(writer.writeGuid(wave.guid));
  SOUNDBANK_TRY(writer.writeString(wave.fileName));
  SOUNDBANK_TRY(writer.writeUInt32(wave.loadingMode));
  SOUNDBANK_TRY(writer.writeUInt32(wave.value));
  return writer.endChunk(chunk);
}

}  // namespace Vesk::SoundBank::Serialization
