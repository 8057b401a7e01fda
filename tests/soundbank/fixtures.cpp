/*
 * Builds bank images and FSB5 blocks in memory with the bank writer, and runs the sound bank
 * readers over byte buffers. Small helpers make GUIDs and records from plain numbers, so equal
 * arguments give equal bytes. The larger builders combine them: itemOfEveryKind makes one set of
 * items, wholeBank files a set into lists, and largeBank adds more sets under other seeds until a
 * size is reached. The read functions take a pointer and a size, stop at the first failing step or
 * note the first error, and return a result code instead of the data they read. The chunk stream
 * writer and its reader share one field order and must change together.
 */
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

// Uses v for both the first and the last part of each GUID, so different values give different
// GUIDs. An empty list still yields an array, one with no records, which prop relies on for its
// second list.
Bytes guidRecords(std::initializer_list<uint32_t> values) {
  std::vector<Bytes> records;
  for (uint32_t v : values) records.push_back(Bytes().guid(BankWriter::guid(v, 1, 2, v)));
  return BankWriter::recordArray(records, true);
}

// Gives every property one filled list of two GUIDs, id and id + 1, and one empty list, so a
// reader meets both cases in a single record.
Bytes prop(uint32_t id) {
  return Bytes().u32(id).u16(1).u16(2).guid(BankWriter::guid(id)).raw(guidRecords({id, id + 1})).raw(guidRecords({}));
}

// The multiplier is odd, so the product cut to 32 bits differs for every index below 2^32. It also
// breaks up the order: index 1 gives 2654435761 while index 2 wraps round to 1013904226, so the
// GUIDs do not arrive sorted.
BankWriter::TestGuid indexGuid(size_t i) { return BankWriter::guid(static_cast<uint32_t>(i * 2654435761u), 7, 9, i); }

// A small reader harness over a memory file, as the bank reader will use it.
struct Memory {
  // Clamps the size before narrowing it. A plain cast would turn a size of 2^32 + 5 into 5 instead
  // of the largest length that fits.
  Memory(const uint8_t* data, size_t size)
      : file(FMOD::openMemoryFile(data, static_cast<uint32_t>(std::min<size_t>(size, std::numeric_limits<uint32_t>::max())))),
        reader(*file) {}
  // Must stay declared before reader: members are initialised in this order, and reader is built
  // from *file. Destruction runs the other way, so the file also outlives the reader.
  std::unique_ptr<FMOD::File> file;
  RiffReader reader;
};

// Evaluates expr once and returns from the enclosing function when it is not FMOD_OK. It works
// only in functions that return FMOD_RESULT, and anything released by hand must not be skipped by
// that return. The do/while makes it a single statement, so it can follow an if without braces.
#define VESK_TRY(expr)                       \
  do {                                       \
    if (FMOD_RESULT r_ = (expr); r_ != FMOD_OK) return r_; \
  } while (0)

}  // namespace

// Writes the fields with nothing between them to say what they are; readChunkStream has to make
// its calls in exactly this order. A field added here needs a matching call there at the same
// place.
BankWriter::Bytes chunkStreamBank() {
  Bytes fields;
  fields.u32(7).f32(0.5f).u8(1).u8(0).u32(2).str("event:/music/Music").raw(guidRecords({1, 2, 3}));
  fields.raw(BankWriter::recordArray({Bytes().u32(4), Bytes().u32(5)}, false));
  fields.raw(BankWriter::recordArray({Bytes().u32(1).u32(2)}, true));
  // Four counted blocks without record framing: two 32-bit values, one 64-bit value, two 24-bit
  // values and three bytes. A count is in elements, not bytes, so the count of 2 before the 24-bit
  // values goes with six bytes.
  fields.count(2).u32(10).u32(11).count(1).u64(12).count(2).raw("\x01\x02\x03\x04\x05\x06", 6).count(3).raw("abc", 3);

  Bytes trtl = Bytes().u32(4).raw(BankWriter::recordArray({Bytes().guid(BankWriter::guid(1)).guid(BankWriter::guid(2))}, true));
  trtl.raw(BankWriter::recordArray({Bytes().guid(BankWriter::guid(3)).u32(1).u32(2)}, true)).raw(BankWriter::recordArray({}, true));
  trtl.u32(5).u32(6).raw(BankWriter::recordArray({}, true)).raw(BankWriter::recordArray({}, true)).guid(BankWriter::guid(9));
  trtl.raw(BankWriter::recordArray({}, true));

  // The leading 36 is the byte length of the program after it: 4 for the 17, 16 for the GUID, 4
  // for 0x5020, 4 for each float and 4 for 0x1002. Changing the program means changing this
  // number, or the records that follow are read from the wrong place.
  Bytes conditions = Bytes().u32(36).u32(17).guid(BankWriter::guid(5)).u32(0x5020).f32(1).f32(2).u32(0x1002);
  conditions.raw(BankWriter::recordArray({Bytes().u32(1).u32(4).u32(48), Bytes().u32(2).u32(0)}, false));

  // The raw length is given explicitly because the literal holds zero bytes, which would end it
  // early if it were measured as a C string.
  Bytes stbl = Bytes().u32(1).u32(3).count(2).u64(1).u64(2).count(2).raw("\x01\x00\x00\x02\x00\x00", 6).u32(4);
  // One path is a prefix of another ("event:/a" and "event:/ab") and the third shares no start
  // with them, so the table has to handle an entry that ends where another goes on.
  Bytes stdt = BankWriter::StringTableParts::build({{"event:/a", indexGuid(1)}, {"event:/ab", indexGuid(2)}, {"bus:/x", indexGuid(3)}}).write(1);

  // The chunks stand in the order in which readChunkStream asks for them. LCNT holds 2 to match
  // the two PROP chunks after it, whose ids, 9 and then 3, are deliberately not ascending.
  return BankWriter::bankFile(
      142, {Chunk::plain("FLDS", fields),
            Chunk::list("ITEM", {Chunk::list("PRPS", {Chunk::plain("LCNT", Bytes().u32(2)), Chunk::plain("PROP", prop(9)),
                                                      Chunk::plain("PROP", prop(3))})}),
            Chunk::plain("TRTL", trtl), Chunk::plain("CNDS", conditions), Chunk::plain("STBL", stbl), Chunk::plain("STDT", stdt)});
}

// Index 13 gives folder 13 % 6 = 1 and number 13 * 7919 % 100000 = 2947, so "event:/sfx/ghoul/Cue
// 2947". As 7919 shares no factor with 100000, numbers repeat only after 100000 entries and whole
// paths after 300000.
std::vector<std::string> eventPaths(size_t count) {
  static const char* folders[] = {"music", "sfx/ghoul", "sfx/world", "voice/en", "voice/ja", "ambience"};
  std::vector<std::string> paths;
  for (size_t i = 0; i < count; ++i)
    paths.push_back(std::string("event:/") + folders[i % 6] + "/Cue " + std::to_string(i * 7919 % 100000));
  return paths;
}

// Pairs each path with the GUID of its position, so a test can work out the expected GUID from the
// index alone. The kind goes unchanged to the string table writer.
BankWriter::Bytes stringsBank(const std::vector<std::string>& paths, uint32_t kind) {
  std::vector<std::pair<std::string, BankWriter::TestGuid>> entries;
  for (size_t i = 0; i < paths.size(); ++i) entries.emplace_back(paths[i], indexGuid(i));
  return BankWriter::bankFile(142, {Chunk::plain("STDT", BankWriter::StringTableParts::build(entries).write(kind))});
}

// Makes three samples that differ in shape: the first and last carry different sets of chunks, and
// the middle one has none but twice the data.
BankWriter::Bytes pcmFsbBlock() {
  BankWriter::Fsb5 f;
  f.hash[0] = 0x42;
  for (int i = 0; i < 3; ++i) {
    BankWriter::FsbSample s;
    s.channelIndex = i == 1 ? 1 : 0;
    s.sampleCount = 20;
    // sampleCount counts per channel, so the sample with channelIndex 1 needs 40 words for its 20
    // samples while the others need 20. The largest value, 3900, fits 16 bits.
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
  // The argument is 1 for an 8000 Hz stream, such as smallVorbisStream, and 8 for any other rate.
  f.samples.push_back(stream.fsbSample(stream.rate == 8000 ? 1 : 8));
  return f.write();
}

// Encodes on the first call and keeps the stream until the program ends. The reference, and setup
// entries that point into the stream, therefore stay valid between tests.
const BankWriter::VorbisStream& smallVorbisStream() {
  static const BankWriter::VorbisStream s = BankWriter::VorbisStream::encode(1, 8000, 2400, 0.0f);
  return s;
}

Vesk::SoundBank::FsbVorbisSetupEntry setupEntryOf(const BankWriter::VorbisStream& stream) {
  Vesk::SoundBank::FsbVorbisSetupEntry setup;
  // Points into the stream's own buffer, so the stream must outlive the entry and its setupHeader
  // must not be resized meanwhile.
  setup.data = stream.setupHeader.data();
  setup.length = static_cast<uint32_t>(stream.setupHeader.size());
  setup.key = stream.key;
  setup.blockSizeExponents[0] = stream.blockSizeExponents[0];
  setup.blockSizeExponents[1] = stream.blockSizeExponents[1];
  return setup;
}

// Goes through the chunks in the order chunkStreamBank writes them and returns the first error.
// The values are not compared with what was written; only the result codes count.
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
  // From here to the byte block the calls mirror the writer field by field. Swapping or dropping
  // one would make all later calls start at the wrong offset.
  VESK_TRY(reader.readUInt32Since(u, 100));
  VESK_TRY(reader.readFloat(f));
  VESK_TRY(reader.readBool(b));
  VESK_TRY(reader.readInvertedFlag(u));
  VESK_TRY(reader.readKindSince(u, 85));
  VESK_TRY(reader.readString(s));
  VESK_TRY(reader.readGuidArray(guids));
  VESK_TRY(reader.readUInt32Array(u32s));
  VESK_TRY(reader.readUInt32PairArray(pairs));
  // Reuses u32s, since the earlier content is no longer needed. This array is the counted form,
  // while readUInt32Array above takes the form written by recordArray.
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
  // Called without a findChunk before it, unlike the conditions below, so this reader has to find
  // its own chunk. The same holds for the two string readers at the end.
  VESK_TRY(Serialization::readTransitionTimeline(timeline, reader));

  // Two readers share this one chunk: the first takes the length-prefixed program and the second
  // the records straight after it, so their order is fixed and the chunk is closed only after
  // both.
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
  // Reading can succeed without producing a table; that counts as success, and there is nothing to
  // look up.
  if (!table) return FMOD_OK;
  // Lookups of a malformed table may answer anything but must stay inside it.
  for (const std::string& path : eventPaths(12)) table->findGuidByPath(path.c_str(), nullptr);
  // Covers an empty path, a stored path, one in capitals, one from another root and a bare root.
  // The results are ignored, because a path may well be absent.
  for (const char* path : {"", "event:/a", "EVENT:/AB", "bus:/x", "bus:/"}) table->findGuidByPath(path, nullptr);
  // Looks at no more than 64 entries, which bounds the work when the input claims a very large
  // table.
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(table->guids().size(), 64));
  for (uint32_t i = 0; i < n; ++i) {
    // Six bytes cannot hold even "event:/", which has seven characters, so buildPath also meets
    // output that does not fit. The larger buffer takes the lookup by GUID.
    char small[6], large[256];
    int length = 0;
    table->buildPath(i, nullptr, small, sizeof small, &length);
    table->findPathByGuid(table->guids()[i], large, sizeof large, &length);
  }
  return FMOD_OK;
}

// Registers first, because the setup table belongs to the factory that registration returns. The
// entry borrows the header bytes of setups, so setups must live as long as the codec may use it.
FsbCodecFactory& registerFsbCodecWithSetups(FMOD::System& system, const BankWriter::VorbisStream& setups) {
  FsbCodecFactory& fsb = registerFsbCodec(system);
  fsb.vorbisSetups().setTable({setupEntryOf(setups)});
  return fsb;
}

FMOD_RESULT readFsb(const uint8_t* data, size_t size, const BankWriter::VorbisStream& setups) {
  // The length goes into a 32-bit field, so a larger size would be cut silently; an empty buffer
  // is refused too.
  if (size == 0 || size > std::numeric_limits<uint32_t>::max()) return FMOD_ERR_INVALID_PARAM;
  FMOD::System system;
  registerFsbCodecWithSetups(system, setups);
  FMOD_CREATESOUNDEXINFO info;
  info.length = static_cast<uint32_t>(size);
  info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
  FMOD::Sound* sound = nullptr;
  // With FMOD_OPENMEMORY the first argument is the data itself and not a file name, which is why
  // info.length has to be set. A failure may return at once, as there is no sound to release yet.
  VESK_TRY(system.createSound(reinterpret_cast<const char*>(data), FMOD_CREATESAMPLE | FMOD_OPENMEMORY, &info, &sound));
  FMOD_RESULT result = FMOD_OK;
  // Keeps the first real error and drops later ones. The end of the data is passed over here,
  // since every full read runs into it; cutShort tracks whether it came too early.
  auto note = [&](FMOD_RESULT r) {
    if (result == FMOD_OK && r != FMOD_OK && r != FMOD_ERR_FILE_EOF) result = r;
  };
  int count = 0;
  sound->getNumSubSounds(&count);
  std::vector<uint8_t> buffer(16384);
  bool cutShort = false;
  // Visits at most 16 sub-sounds, so a header with a huge count cannot make the run endless. If
  // the count cannot be read it stays 0 and the loop is skipped.
  for (int i = 0; i < std::min(count, 16); ++i) {
    FMOD::Sound* sub = nullptr;
    sound->getSubSound(i, &sub);
    uint32_t read = 0;
    // A sample whose data end before its length is cut short.
    uint32_t whole = 0;
    sub->getLength(&whole, FMOD_TIMEUNIT_PCMBYTES);
    note(sub->seekData(0));
    // Reads until a call fails or delivers nothing. The bytes are added before the result is
    // checked, because a read that reports the end may still have delivered some. A sample of 40
    // bytes whose data give only 30 leaves total below whole and sets cutShort.
    for (uint64_t total = 0; result == FMOD_OK;) {
      const FMOD_RESULT r = sub->readData(buffer.data(), static_cast<uint32_t>(buffer.size()), &read);
      total += read;
      note(r);
      if (r == FMOD_OK && read > 0) continue;
      cutShort = cutShort || total < whole;
      break;
    }
    const uint32_t length = sub->waveFormat().lengthpcm;
    // These are positions in samples, not bytes. A length of 20 gives 0, 6, 11 and 20: the start,
    // two inner points and the position just past the last sample.
    for (uint32_t target : {0u, length / 3, length / 2 + 1, length}) {
      note(sub->seekData(target));
      note(sub->readData(buffer.data(), static_cast<uint32_t>(buffer.size()), &read));
    }
  }
  // Every path after a successful createSound comes through here, which is why the loop notes
  // errors instead of returning them. The release has to happen before system goes out of scope.
  sound->release();
  // A noted error takes precedence; cut-short data are reported only when everything else went
  // well.
  return result == FMOD_OK && cutShort ? FMOD_ERR_FILE_EOF : result;
}

}  // namespace SoundBankFixtures

namespace SoundBankFixtures {

namespace {

using namespace BankBuilder;
using BankWriter::recordArray;

// Packs kind, seed and n into the first word: kind 15, seed 1, n 2 gives 0xF0000102. Kinds 14 and
// 30 share the top digit, but the second part holds the whole kind and keeps them apart. The last
// part does the same for n.
TestGuid seeded(uint32_t kind, uint32_t seed, uint32_t n = 0) {
  return BankWriter::guid(0x10000000u * (kind % 16) + seed * 0x100u + n, static_cast<uint16_t>(kind), 3,
                          0x0102030405060708ull + n);
}

// The two properties complement each other: the first fills the words, the GUID and the first
// list, the second only the second list. The GUIDs depend on the seed alone, so all items of a set
// carry the same properties.
std::vector<Property> someProperties(uint32_t seed) {
  Property a;
  a.id = 7;
  a.firstWord = 3;
  a.secondWord = 4;
  a.guid = seeded(15, seed, 1);
  a.firstList = {seeded(15, seed, 2)};
  Property b;
  b.id = 12;
  b.secondList = {seeded(15, seed, 3), seeded(15, seed, 4)};
  return {a, b};
}

// Only flags depends on the version, being 0x15 from 130 on and 1 before. Choosing which of the
// other fields are written is left to the item's chunk(v).
InstrumentFields instrumentFields(uint32_t seed, uint32_t v) {
  InstrumentFields f;
  f.guidA = seeded(14, seed, 1);
  f.valueA = 1;
  f.valueB = 2;
  f.valueC = 3;
  f.flags = v >= 130 ? 0x15 : 1;
  f.floatA = 0.5f;
  f.floatB = 1.5f;
  f.pair[0] = 4;
  f.pair[1] = 5;
  f.kind = 2;
  f.kindValue = 6;
  f.guidB = seeded(14, seed, 2);
  f.floatC = 2.5f;
  f.floatD = 3.5f;
  f.valueD = 7;
  f.routing = {seeded(14, seed, 3), 1, 8};
  f.valueE = 9;
  f.valueF = 10;
  f.valueG = 11;
  f.valueH = 12;
  f.condition = program(Bytes().u32(16).u32(42).u32(0x5020).u32(1).u32(2));
  f.props = someProperties(seed);
  return f;
}

// The kind only goes into the GUID; the two tags and the extra fields are what set one instrument
// apart from another. A caller that needs a playlist must add it before calling chunk(v).
InstrumentItem instrument(const char* item, const char* body, uint32_t kind, uint32_t seed, uint32_t v,
                          Bytes fields = {}) {
  InstrumentItem i;
  i.item = item;
  i.body = body;
  i.guid = seeded(kind, seed);
  i.fields = std::move(fields);
  i.instrument = instrumentFields(seed, v);
  return i;
}

// A float, an integer, a boolean and a data block.
std::vector<EffectValue> valueOfEveryType() {
  EffectValue boolean, data;
  boolean.type = 2;
  boolean.boolean = 1;
  data.type = 3;
  data.data = Bytes({1, 2, 3});
  return {EffectValue::number(0.25f), EffectValue::integer(-3), boolean, data};
}

PlaylistItem playlist(uint32_t seed) {
  PlaylistItem p;
  p.mode = 2;
  p.order = 1;
  p.entries = {{seeded(13, seed, 5), 1}, {seeded(13, seed, 6), 2}};
  return p;
}

}  // namespace

// Each item is filled completely and chunk(v) then lays it out for the version. Kinds that start
// at a later version are guarded by a test on v, so an older bank does not contain them at all.
std::vector<ItemCase> itemOfEveryKind(uint32_t v, uint32_t seed) {
  std::vector<ItemCase> out;
  auto bus = [&](uint32_t kind) {
    BusItem b;
    b.guid = seeded(kind, seed);
    b.routing = {seeded(kind, seed, 1), 2, 3};
    b.flags = v >= 140 ? 0x10 : 1;
    b.busMode = 2;
    b.firstList = {seeded(kind, seed, 2)};
    b.secondList = {seeded(kind, seed, 3), seeded(kind, seed, 4)};
    b.stripA = 5;
    b.stripB = 6;
    b.stripList = {seeded(kind, seed, 5)};
    b.valueA = 7;
    b.valueB = 8;
    b.firstValues = {9, 10};
    b.secondValues = {11};
    b.valueC = 12;
    // The port gets 6; the other buses get kind + 1, which is 1 for input, 2 for group, 3 for
    // return and 4 for master.
    b.portType = kind == 30 ? 6 : kind + 1;
    b.props = someProperties(seed);
    return b;
  };
  out.push_back({"IBSS", "input bus", bus(0).chunk("IBUS", "IBSB", v)});
  out.push_back({"GBSS", "group bus", bus(1).chunk("GBUS", "GBSB", v)});
  out.push_back({"RBSS", "return bus", bus(2).chunk("RBUS", "RBSB", v)});
  if (v >= 140) out.push_back({"PRTS", "port", bus(30).chunk("PORT", "PRTB", v)});
  out.push_back({"MBSS", "master bus", bus(3).chunk("MBUS", "MBSB", v, v >= 73)});

  BuiltinEffectItem builtin;
  builtin.guid = seeded(4, seed);
  builtin.dspType = 12;
  builtin.flagA = 1;
  builtin.values = valueOfEveryType();
  builtin.flag = 1;
  builtin.props = someProperties(seed);
  out.push_back({"BEFX", "built-in effect", builtin.chunk(v)});

  PluginEffectItem plugin;
  plugin.guid = seeded(5, seed);
  plugin.firstText = "vesk.reverb";
  plugin.secondText = "hall";
  plugin.flagA = 1;
  plugin.values = valueOfEveryType();
  plugin.flag = 1;
  plugin.props = someProperties(seed);
  out.push_back({"PEFX", "plug-in effect", plugin.chunk(v)});

  SendEffectItem send;
  send.guid = seeded(6, seed);
  send.sendGuid = seeded(6, seed, 1);
  send.sendValue = -6.0f;
  send.flagA = 1;
  send.props = someProperties(seed);
  out.push_back({"SEFX", "send effect", send.chunk(v)});

  SidechainEffectItem sidechain;
  sidechain.guid = seeded(7, seed);
  sidechain.flag = 1;
  sidechain.firstList = {seeded(7, seed, 1)};
  sidechain.secondList = {seeded(7, seed, 2)};
  sidechain.value = 9;
  sidechain.props = someProperties(seed);
  out.push_back({"SCFX", "sidechain effect", sidechain.chunk(v)});

  VcaItem vca;
  vca.guid = seeded(8, seed);
  vca.vcaList = {seeded(8, seed, 1)};
  vca.stripA = 1;
  vca.stripB = 2;
  vca.stripList = {seeded(8, seed, 2)};
  vca.props = someProperties(seed);
  out.push_back({"VCAS", "VCA", vca.chunk(v)});

  EventItem event;
  event.guid = seeded(9, seed);
  event.guid2 = seeded(9, seed, 2);
  event.guid3 = seeded(9, seed, 3);
  event.guid4 = seeded(9, seed, 4);
  event.guid5 = seeded(9, seed, 5);
  event.valueA = 1;
  event.valueB = 2;
  event.byteC = 0;
  event.valueC = 1;
  event.valueD = 3;
  event.firstList = {seeded(9, seed, 6)};
  event.stringValues = {{"ambience", 4}, {"x", 5}};
  event.stringPairs = {{"key", "value"}};
  event.valueE = 6;
  event.valueF = 7;
  event.valueG = 8;
  event.secondList = {seeded(9, seed, 7)};
  event.pairs = {{9, 10}, {11, 12}};
  event.thirdList = {seeded(9, seed, 8)};
  event.valueH = 13;
  event.valueI = 14;
  event.props = someProperties(seed);
  out.push_back({"EVTS", "event", event.chunk(v)});

  TimelineItem timeline;
  timeline.guid = seeded(10, seed);
  timeline.firstRefs = {Bytes().guid(seeded(10, seed, 1)).u32(250).u32(1000)};
  timeline.secondRefs = {Bytes().guid(seeded(10, seed, 2)).u32(5).u32(6)};
  timeline.valueEntries = {{3, program({})}, {4, program(Bytes().u32(1))}};
  timeline.named = {{seeded(10, seed, 3), 250, "Intro", 1}, {seeded(10, seed, 4), 750, "Drop", 2}};
  timeline.quads = {{seeded(10, seed, 5), {250, 0x42F00000u, 3, 4}}};
  TransitionItem transition;
  transition.guid = seeded(10, seed, 6);
  transition.secondGuid = seeded(10, seed, 7);
  transition.valueA = 1;
  transition.valueB = 2;
  // The same GUID and two floats are stored in three ways: as a bare record below version 67, as
  // an array of one record from 67 to 129, and inside a condition program from 130 on.
  const Bytes legacy = Bytes().guid(seeded(10, seed, 8)).f32(0).f32(1);
  if (v >= 130) transition.conditions = program(Bytes().u32(17).guid(seeded(10, seed, 8)).u32(0x5020).f32(0).f32(1));
  else if (v >= 67) transition.conditions = recordArray({legacy}, true);
  else transition.conditions = legacy;
  transition.kind = 1;
  transition.kindValue = 3;
  transition.value = 50.0f;
  transition.flags = 6;
  // Adds one byte for each listed version already reached, and none from 127 on. Version 110 has
  // passed 56 and 103 and gets the bytes 0, 1; version 122 gets 0, 1, 0, 0.
  for (uint32_t gate : {56u, 103u, 121u, 122u, 123u}) {
    if (v >= gate && v < 127) transition.flagBytes.push_back(gate == 103 ? 1 : 0);
  }
  // Takes two GUID numbers, n and n + 1, so calls must step by two, whereas guidRefs uses one. The
  // calls below cover 11 to 20 without sharing a number.
  auto guidPairs = [&](uint32_t n) {
    return recordArray({Bytes().guid(seeded(10, seed, n)).guid(seeded(10, seed, n + 1))}, true);
  };
  auto guidRefs = [&](uint32_t n) { return recordArray({Bytes().guid(seeded(10, seed, n)).u32(n).u32(n + 1)}, true); };
  // The body grows with the version, and new parts are only appended. From 126 on it has the same
  // layout as the TRTL chunk in chunkStreamBank.
  transition.timeline = Bytes().u32(1).raw(guidPairs(11)).raw(guidRefs(13)).raw(guidRefs(14));
  if (v >= 62) transition.timeline.u32(2).u32(3).raw(guidPairs(15)).raw(guidPairs(17)).guid(seeded(10, seed, 9));
  if (v >= 126) transition.timeline.raw(guidPairs(19));
  // Copied only once transition is complete, so the two differ in nothing but the timeline. Below
  // version 68 they are identical, as the body is kept.
  TransitionItem empty = transition;
  // An empty "TRTL" is read as defaults from version 68 on.
  if (v >= 68) empty.timeline = {};
  timeline.transitions = {transition, empty};
  timeline.owners = {seeded(10, seed, 10)};
  out.push_back({"TLNS", "timeline", timeline.chunk(v)});

  LayoutItem layout;
  layout.guid = seeded(11, seed);
  layout.layoutGuid = seeded(11, seed, 1);
  layout.entries = {{seeded(11, seed, 2), 1.0f, 2.0f, 1}};
  layout.layoutList = {seeded(11, seed, 2)};
  layout.value = 3;
  layout.owners = {seeded(11, seed, 3)};
  out.push_back({"PMLS", "parameter layout", layout.chunk(v)});

  ParameterItem parameter;
  parameter.guid = seeded(12, seed);
  parameter.flags = 0x21;
  parameter.byteA = 1;
  parameter.type = 1;
  parameter.name = "Song";
  parameter.minimum = -1;
  parameter.maximum = 47;
  parameter.defaultValue = 12;
  parameter.valueX = 1;
  parameter.valueY = 2;
  parameter.valueZ = 3;
  parameter.labels = {"off", "on air"};
  parameter.props = someProperties(seed);
  out.push_back({"PRMS", "parameter", parameter.chunk(v)});

  ControllerItem controller{seeded(13, seed), seeded(13, seed, 1), seeded(13, seed, 2), 4};
  out.push_back({"CTRS", "controller", controller.chunk(v)});
  CurveItem curve{seeded(14, seed), seeded(14, seed, 1), {{1, 2, 1.0f, 0}, {3, 4, 0.25f, 1}, {5, 6, 0.0f, 4}}};
  out.push_back({"CRVS", "curve", curve.chunk(v)});
  MappingItem mapping{seeded(15, seed), {{1, 2}, {3, 4}}};
  out.push_back({"MPGS", "mapping", mapping.chunk(v)});

  InstrumentItem multi = instrument("MUIT", "MUIB", 1, seed, v);
  multi.playlist = playlist(seed);
  out.push_back({"MUIS", "multi instrument", multi.chunk(v)});
  ScatterFields scatter;
  scatter.a = 1;
  scatter.b = 2;
  scatter.pair[0] = 3;
  scatter.pair[1] = 4;
  scatter.c = 5;
  scatter.d = 6.5f;
  scatter.kind = 1;
  scatter.kindValue = 7;
  InstrumentItem scatterer = instrument("SPIT", "SPIB", 2, seed, v, scatter.bytes(v));
  scatterer.playlist = playlist(seed);
  out.push_back({"SPIS", "scatterer instrument", scatterer.chunk(v)});
  out.push_back({"PRIS", "programmer instrument", instrument("PRIT", "PRIB", 3, seed, v, Bytes().str("dialogue")).chunk(v)});
  Bytes eventFields = Bytes().guid(seeded(4, seed, 9)).f32(0.75f);
  eventFields.raw(recordArray({Bytes().u32(7).guid(seeded(4, seed, 10)).u32(0x3F800000u)}, true));
  out.push_back({"EVIS", "event instrument", instrument("EVIT", "EVIB", 4, seed, v, eventFields).chunk(v)});
  Bytes waveFields;
  // Versions up to 69 have one more word in front of the GUID.
  if (v <= 69) waveFields.u32(1);
  waveFields.guid(seeded(5, seed, 9));
  out.push_back({"WAIS", "wave instrument", instrument("WAIT", "WAIB", 5, seed, v, waveFields).chunk(v)});
  out.push_back({"EFIS", "effect instrument", instrument("EFIT", "EFIB", 6, seed, v, Bytes().guid(seeded(6, seed, 9))).chunk(v)});
  if (v >= 119) {
    Bytes command = Bytes().u32(2).guid(seeded(7, seed, 9));
    if (v >= 128) command.u32(3);
    out.push_back({"CMDS", "command instrument", instrument("CMDI", "CMDB", 7, seed, v, command).chunk(v)});
  }
  if (v >= 129) out.push_back({"SLNS", "silence instrument", instrument("SLNI", "SLNB", 8, seed, v, Bytes().u32(4)).chunk(v)});

  if (v >= 81) out.push_back({"LWVS", "loose wave", LooseWaveItem{seeded(1, seed, 7), "voice/hello.ogg", 2, 5}.chunk(v)});
  out.push_back({"WAVS", "wave", WaveItem{seeded(2, seed, 7), 0, 0, 1, {}}.chunk(v)});

  SnapshotItem snapshot;
  snapshot.guid = seeded(3, seed, 7);
  snapshot.valueA = 1;
  snapshot.entries = {{7, seeded(3, seed, 8), 2, 3}, {9, seeded(3, seed, 9), 4, 5}};
  snapshot.flag = 1;
  snapshot.mode = 6;
  snapshot.value = 50.0f;
  snapshot.props = someProperties(seed);
  out.push_back({"SNAS", "snapshot", snapshot.chunk(v)});

  // Takes only the type 0 modulator; code that needs the other body types has to call
  // modulatorOfEveryType itself.
  out.push_back(modulatorOfEveryType(v, seed)[0]);
  return out;
}

std::vector<ItemCase> modulatorOfEveryType(uint32_t v, uint32_t seed) {
  std::vector<ItemCase> out;
  for (uint32_t type = 0; type <= 3; ++type) {
    ModulatorItem modulator;
    // Steps the GUID numbers by ten per type, so type 0 uses 7 and 8 and type 2 uses 27, 28 and,
    // in old versions, 29.
    modulator.guid = seeded(4, seed, 7 + 10 * type);
    modulator.secondGuid = seeded(4, seed, 8 + 10 * type);
    modulator.header = 1;
    modulator.type = type;
    modulator.mode = 2;
    // A reference, so the switch writes straight into the modulator; it has to be filled before
    // chunk(v) is called.
    Bytes& f = modulator.fields;
    switch (type) {
      case 0:
        f.u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).f32(0.5f).f32(1.0f).f32(0.75f).f32(-2.0f);
        if (v >= 116) f.u32(7);
        break;
      case 1:
        if (v >= 85) f.u32(3);
        else f.u32(1).u32(2);
        break;
      // The size of this body changes with the version: 32 bytes at 80, where a GUID ends it, 24
      // at 84, 20 at 100 and 21 from 125 on.
      case 2:
        if (v >= 85) f.u32(8);
        else f.u32(1).u32(2);
        f.u32(3).u32(4);
        if (v >= 83) f.u32(6).u32(7);
        else f.guid(seeded(4, seed, 9 + 10 * type));
        if (v >= 125) f.u8(1);
        break;
      default: f.u32(1).u32(2).u32(3).u32(4).u32(5).u32(6); break;
    }
    modulator.props = someProperties(seed);
    out.push_back({"MODS", "type-" + std::to_string(type) + " modulator", modulator.chunk(v)});
  }
  return out;
}

BankBuilder::Bank wholeBank(uint32_t v) {
  BankBuilder::Bank bank;
  bank.version = v;
  bank.guid = BankWriter::guid(0xB0B0B0B0u, 1, 2, 3);
  bank.storedValue = 0x1122334455667788ull;
  bank.storedWord = 9;
  bank.flags = 0x2;
  // Moves only the chunk out of each case; the list name is still needed as the key. Items keep
  // their order within a list.
  for (ItemCase& item : itemOfEveryKind(v)) bank.lists[item.list].push_back(std::move(item.chunk));
  bank.sampleBanks = {pcmFsbBlock()};
  bank.stdt = BankWriter::StringTableParts::build({{"event:/music/Music", BankWriter::guid(0x9000)},
                                                   {"bus:/", BankWriter::guid(0x9001)}})
                  .write(1);
  bank.stbl = Bytes().u32(1).u32(3).count(1).u64(4).count(1).raw("\x01\x00\x00", 3);
  // Must follow the assignment above, since it appends to the chunk just stored. The extra word
  // exists from version 124 on.
  if (v >= 124) bank.stbl->u32(5);
  bank.platform = BankWriter::guid(0x9A7);
  return bank;
}

// Measures instead of calculating: it writes the bank with one set and again with two, and takes
// the growth as the size of a set. A target below the base size still gives a bank with two sets.
BankWriter::Bytes largeBank(size_t targetBytes) {
  BankBuilder::Bank bank = wholeBank(142);
  auto addSet = [&](uint32_t seed) {
    for (ItemCase& item : itemOfEveryKind(142, seed)) bank.lists[item.list].push_back(std::move(item.chunk));
  };
  const size_t base = bank.write().size();
  addSet(2);
  const size_t perSet = std::max<size_t>(1, bank.write().size() - base);
  // With a base of 10000, 8000 per set and a target of 50000 this gives 5 sets. Seed 2 is already
  // in, so the loop adds seeds 3 to 6. The division rounds down, so the result tends to stay just
  // under the target.
  const size_t sets = targetBytes > base ? (targetBytes - base) / perSet : 0;
  for (uint32_t seed = 3; seed < sets + 2; ++seed) addSet(seed);
  return bank.write();
}

}  // namespace SoundBankFixtures

#include "soundbank/bank_loader.h"

namespace SoundBankFixtures {

// The source only points at the caller's bytes, which must stay valid during the call. It has to
// be set before readBank runs. bank is declared after system and so is destroyed first.
FMOD_RESULT readWholeBank(const uint8_t* data, size_t size) {
  if (size == 0 || size > std::numeric_limits<uint32_t>::max()) return FMOD_ERR_INVALID_PARAM;
  FMOD::System system;
  Vesk::SoundBank::BankModel bank;
  Vesk::SoundBank::LoadSource source;
  source.kind = static_cast<uint32_t>(Vesk::SoundBank::LoadSourceKind::MemoryPoint);
  source.memory = data;
  source.length = static_cast<int64_t>(size);
  VESK_TRY(bank.setLoadSource(source));
  return Vesk::SoundBank::BankLoader::readBank(bank, system);
}

}  // namespace SoundBankFixtures
