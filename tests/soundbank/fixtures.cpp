#include "fixtures.h"

#include "platform/audiokit/file.h"
#include "platform/audiokit/system.h"
#include "soundbank/condition_program.h"
#include "soundbank/fsb_codec.h"
#include "soundbank/properties.h"
#include "soundbank/riff_reader.h"
#include "soundbank/string_table.h"
#include "soundbank/string_table_index.h"
#include "soundbank/transition_timeline.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace SoundBankFixtures {

using BankWriter::Bytes;
using BankWriter::Chunk;
using namespace Vesk::SoundBank;

namespace {

Bytes guidRecords(std::initializer_list<uint32_t> values) {
  std::vector<Bytes> records;
  for (uint32_t v : values) records.push_back(Bytes().guid(BankWriter::guid(v, 1, 2, v)));
  return BankWriter::recordArray(records, true);
}

Bytes prop(uint32_t id) {
  return Bytes().u32(id).u16(1).u16(2).guid(BankWriter::guid(id)).raw(guidRecords({id, id + 1})).raw(guidRecords({}));
}

BankWriter::TestGuid indexGuid(size_t i) { return BankWriter::guid(static_cast<uint32_t>(i * 2654435761u), 7, 9, i); }

// A small reader harness over a memory file, as the bank reader will use it.
struct Memory {
  Memory(const uint8_t* data, size_t size)
      : file(FMOD::openMemoryFile(data, static_cast<uint32_t>(std::min<size_t>(size, std::numeric_limits<uint32_t>::max())))),
        reader(*file) {}
  std::unique_ptr<FMOD::File> file;
  RiffReader reader;
};

#define VESK_TRY(expr)                       \
  do {                                       \
    if (FMOD_RESULT r_ = (expr); r_ != FMOD_OK) return r_; \
  } while (0)

}  // namespace

BankWriter::Bytes chunkStreamBank() {
  Bytes fields;
  fields.u32(7).f32(0.5f).u8(1).u8(0).u32(2).str("event:/music/Music").raw(guidRecords({1, 2, 3}));
  fields.raw(BankWriter::recordArray({Bytes().u32(4), Bytes().u32(5)}, false));
  fields.raw(BankWriter::recordArray({Bytes().u32(1).u32(2)}, true));
  fields.count(2).u32(10).u32(11).count(1).u64(12).count(2).raw("\x01\x02\x03\x04\x05\x06", 6).count(3).raw("abc", 3);

  Bytes trtl = Bytes().u32(4).raw(BankWriter::recordArray({Bytes().guid(BankWriter::guid(1)).guid(BankWriter::guid(2))}, true));
  trtl.raw(BankWriter::recordArray({Bytes().guid(BankWriter::guid(3)).u32(1).u32(2)}, true)).raw(BankWriter::recordArray({}, true));
  trtl.u32(5).u32(6).raw(BankWriter::recordArray({}, true)).raw(BankWriter::recordArray({}, true)).guid(BankWriter::guid(9));
  trtl.raw(BankWriter::recordArray({}, true));

  Bytes conditions = Bytes().u32(36).u32(17).guid(BankWriter::guid(5)).u32(0x5020).f32(1).f32(2).u32(0x1002);
  conditions.raw(BankWriter::recordArray({Bytes().u32(1).u32(4).u32(48), Bytes().u32(2).u32(0)}, false));

  Bytes stbl = Bytes().u32(1).u32(3).count(2).u64(1).u64(2).count(2).raw("\x01\x00\x00\x02\x00\x00", 6).u32(4);
  Bytes stdt = BankWriter::StringTableParts::build({{"event:/a", indexGuid(1)}, {"event:/ab", indexGuid(2)}, {"bus:/x", indexGuid(3)}}).write(1);

  return BankWriter::bankFile(
      142, {Chunk::plain("FLDS", fields),
            Chunk::list("ITEM", {Chunk::list("PRPS", {Chunk::plain("LCNT", Bytes().u32(2)), Chunk::plain("PROP", prop(9)),
                                                      Chunk::plain("PROP", prop(3))})}),
            Chunk::plain("TRTL", trtl), Chunk::plain("CNDS", conditions), Chunk::plain("STBL", stbl), Chunk::plain("STDT", stdt)});
}

std::vector<std::string> eventPaths(size_t count) {
  static const char* folders[] = {"music", "sfx/ghoul", "sfx/world", "voice/en", "voice/ja", "ambience"};
  std::vector<std::string> paths;
  for (size_t i = 0; i < count; ++i)
    paths.push_back(std::string("event:/") + folders[i % 6] + "/Cue " + std::to_string(i * 7919 % 100000));
  return paths;
}

BankWriter::Bytes stringsBank(const std::vector<std::string>& paths, uint32_t kind) {
  std::vector<std::pair<std::string, BankWriter::TestGuid>> entries;
  for (size_t i = 0; i < paths.size(); ++i) entries.emplace_back(paths[i], indexGuid(i));
  return BankWriter::bankFile(142, {Chunk::plain("STDT", BankWriter::StringTableParts::build(entries).write(kind))});
}

BankWriter::Bytes pcmFsbBlock() {
  BankWriter::Fsb5 f;
  f.hash[0] = 0x42;
  for (int i = 0; i < 3; ++i) {
    BankWriter::FsbSample s;
    s.channelIndex = i == 1 ? 1 : 0;
    s.sampleCount = 20;
    for (int k = 0; k < 20 * (i == 1 ? 2 : 1); ++k) s.data.u16(static_cast<uint16_t>(k * 100));
    s.name = "pcm" + std::to_string(i);
    if (i == 0) s.chunks = {{2, Bytes().u32(22050)}, {3, Bytes().u32(2).u32(18)}, {5, Bytes().u32(4)}};
    if (i == 2) s.chunks = {{13, Bytes().f32(0.25f)}, {14, Bytes().u32(1)}};
    f.samples.push_back(s);
  }
  return f.write();
}

BankWriter::Bytes vorbisFsbBlock(const BankWriter::VorbisStream& stream) {
  BankWriter::Fsb5 f;
  f.mode = 15;
  f.hash[0] = 0x43;
  f.samples.push_back(stream.fsbSample(stream.rate == 8000 ? 1 : 8));
  return f.write();
}

const BankWriter::VorbisStream& smallVorbisStream() {
  static const BankWriter::VorbisStream s = BankWriter::VorbisStream::encode(1, 8000, 2400, 0.0f);
  return s;
}

FMOD_RESULT readChunkStream(const uint8_t* data, size_t size) {
  Memory m(data, size);
  RiffReader& reader = m.reader;
  VESK_TRY(reader.openRiff(fourCC("FEV ")));
  RiffChunk chunk;
  VESK_TRY(reader.findChunk(chunk, ChunkKind::Plain, fourCC("FLDS")));
  uint32_t u = 0;
  float f = 0;
  uint8_t b = 0;
  std::string s;
  std::vector<Guid> guids;
  std::vector<uint32_t> u32s;
  std::vector<UInt32Pair> pairs;
  std::vector<uint64_t> u64s;
  std::vector<UInt24> u24s;
  std::vector<uint8_t> bytes;
  VESK_TRY(reader.readUInt32Since(u, 100));
  VESK_TRY(reader.readFloat(f));
  VESK_TRY(reader.readBool(b));
  VESK_TRY(reader.readInvertedFlag(u));
  VESK_TRY(reader.readKindSince(u, 85));
  VESK_TRY(reader.readString(s));
  VESK_TRY(reader.readGuidArray(guids));
  VESK_TRY(reader.readUInt32Array(u32s));
  VESK_TRY(reader.readUInt32PairArray(pairs));
  VESK_TRY(reader.readRawUInt32Array(u32s));
  VESK_TRY(reader.readRawUInt64Array(u64s));
  VESK_TRY(reader.readUInt24Array(u24s));
  VESK_TRY(reader.readByteBlock(bytes));
  VESK_TRY(reader.closeChunk(chunk));

  RiffChunk item;
  VESK_TRY(reader.findChunk(item, ChunkKind::List, fourCC("ITEM")));
  PropertyList properties;
  VESK_TRY(Serialization::readProperties(properties, reader));
  VESK_TRY(reader.closeChunk(item));

  TransitionTimeline timeline;
  VESK_TRY(Serialization::readTransitionTimeline(timeline, reader));

  VESK_TRY(reader.findChunk(chunk, ChunkKind::Plain, fourCC("CNDS")));
  ConditionProgram program;
  std::list<TimelineCondition> entries;
  VESK_TRY(Serialization::readTransitionConditions(program, reader));
  VESK_TRY(Serialization::readTimelineConditions(entries, reader));
  VESK_TRY(reader.closeChunk(chunk));

  std::unique_ptr<StringTableIndex> index;
  VESK_TRY(Serialization::readStringTableIndex(index, reader));
  std::unique_ptr<StringTable> table;
  VESK_TRY(Serialization::readStringData(table, reader));
  return FMOD_OK;
}

FMOD_RESULT readStringTable(const uint8_t* data, size_t size) {
  Memory m(data, size);
  VESK_TRY(m.reader.openRiff(fourCC("FEV ")));
  std::unique_ptr<StringTable> table;
  VESK_TRY(Serialization::readStringData(table, m.reader));
  if (!table) return FMOD_OK;
  // Lookups of a malformed table may answer anything but must stay inside it.
  for (const std::string& path : eventPaths(12)) table->findGuidByPath(path.c_str(), nullptr);
  for (const char* path : {"", "event:/a", "EVENT:/AB", "bus:/x", "bus:/"}) table->findGuidByPath(path, nullptr);
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(table->guids().size(), 64));
  for (uint32_t i = 0; i < n; ++i) {
    char small[6], large[256];
    int length = 0;
    table->buildPath(i, nullptr, small, sizeof small, &length);
    table->findPathByGuid(table->guids()[i], large, sizeof large, &length);
  }
  return FMOD_OK;
}

FMOD_RESULT readFsb(const uint8_t* data, size_t size, const BankWriter::VorbisStream& setups) {
  if (size == 0 || size > std::numeric_limits<uint32_t>::max()) return FMOD_ERR_INVALID_PARAM;
  FMOD::System system;
  FsbCodecFactory& fsb = registerFsbCodec(system);
  FsbVorbisSetupEntry entry;
  entry.data = setups.setupHeader.data();
  entry.length = static_cast<uint32_t>(setups.setupHeader.size());
  entry.key = setups.key;
  entry.blockSizeExponents[0] = setups.blockSizeExponents[0];
  entry.blockSizeExponents[1] = setups.blockSizeExponents[1];
  fsb.vorbisSetups().setTable({entry});
  FMOD_CREATESOUNDEXINFO info;
  info.length = static_cast<uint32_t>(size);
  info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
  FMOD::Sound* sound = nullptr;
  VESK_TRY(system.createSound(reinterpret_cast<const char*>(data), FMOD_CREATESAMPLE | FMOD_OPENMEMORY, &info, &sound));
  FMOD_RESULT result = FMOD_OK;
  auto note = [&](FMOD_RESULT r) {
    if (result == FMOD_OK && r != FMOD_OK && r != FMOD_ERR_FILE_EOF) result = r;
  };
  int count = 0;
  sound->getNumSubSounds(&count);
  std::vector<uint8_t> buffer(16384);
  for (int i = 0; i < std::min(count, 16); ++i) {
    FMOD::Sound* sub = nullptr;
    sound->getSubSound(i, &sub);
    uint32_t read = 0;
    const uint32_t length = sub->waveFormat().lengthpcm;
    for (uint32_t target : {0u, length / 3, length / 2 + 1, length}) {
      note(sub->seekData(target));
      note(sub->readData(buffer.data(), static_cast<uint32_t>(buffer.size()), &read));
    }
  }
  sound->release();
  return result;
}

}  // namespace SoundBankFixtures
