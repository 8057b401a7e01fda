/*
 * Loads the "STBL" chunk into a StringTableIndex: the free function opens the chunk, checks the
 * kind and creates the model, whose read then takes the fields in file order.
 */
#include "soundbank/string_table_index.h"

#include <new>

namespace Vesk::SoundBank {

FMOD_RESULT StringTableIndex::read(RiffReader& reader) {
  if (FMOD_RESULT r = reader.readUInt32(firstValue); r != FMOD_OK) return r;
  if (FMOD_RESULT r = reader.readRawUInt64Array(wideValues); r != FMOD_OK) return r;
  if (FMOD_RESULT r = reader.readUInt24Array(narrowValues); r != FMOD_OK) return r;
  // Stands last in the layout, so the fields before it are read alike in files older than 124.
  return reader.readUInt32Since(secondValue, 124);
}

FMOD_RESULT Serialization::readStringTableIndex(std::unique_ptr<StringTableIndex>& out, RiffReader& reader) {
  RiffChunk chunk;
  if (FMOD_RESULT r = reader.findChunk(chunk, ChunkKind::Plain, fourCC("STBL")); r != FMOD_OK) return r;
  if (chunk.size != 0) {
    uint32_t kind = 0;
    if (FMOD_RESULT r = reader.readUInt32(kind); r != FMOD_OK) return r;
    // Kind 0, which "STDT" accepts, is refused here.
    if (kind != 1) return FMOD_ERR_FILE_BAD;
    try {
      out = std::make_unique<StringTableIndex>();
    } catch (const std::bad_alloc&) {
      return FMOD_ERR_MEMORY;
    }
    if (FMOD_RESULT r = out->read(reader); r != FMOD_OK) return r;
  }
  return reader.closeChunk(chunk);
}

}  // namespace Vesk::SoundBank
