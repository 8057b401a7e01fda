/*
 * Builds FSB5 blocks in memory, opens them through the FSB codec and checks the result codes, wave
 * formats, names, sync points and PCM values that come back. The usual path runs from pcmSample
 * and pcmBlock, through changes to the Fsb5 fields, to write(), whose bytes FsbKit opens as a
 * sound. Sample values follow a formula, so a test can state the number it expects at a given
 * position. The codec keeps parsed header tables while sounds use them, so block hashes and the
 * order of opens and releases matter. Kits and buffers are declared before the sounds that depend
 * on them, so they are destroyed after them.
 */
#include "fsb_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace SoundBankTest;
using BankWriter::Bytes;
using BankWriter::Fsb5;
using BankWriter::FsbChunk;
using BankWriter::FsbSample;

// The value at index i, counted across interleaved channels, is i * 3 + 1, so a read that starts
// at the wrong place shows up in its first value. Frame 4 of a stereo sample starts at index 8 and
// holds 25. Channel index 1 writes two values per frame; any other index writes one.
FsbSample pcmSample(uint32_t frames, uint32_t channelIndex = 0, std::string name = "") {
  FsbSample s;
  s.channelIndex = channelIndex;
  s.sampleCount = frames;
  const int channels = channelIndex == 1 ? 2 : 1;
  for (uint32_t i = 0; i < frames * channels; ++i) s.data.u16(static_cast<uint16_t>(i * 3 + 1));
  s.name = std::move(name);
  return s;
}

// Sample i holds 8 + i mono frames, so a frame count tells which sample was opened: 11 frames mean
// sample 3. With three samples, each starting on a multiple of 32 bytes, the data region is 64 +
// 20 = 84 bytes; the overrides of 83 and 85 sit on either side of that.
Fsb5 pcmBlock(int samples) {
  Fsb5 f;
  for (int i = 0; i < samples; ++i) f.samples.push_back(pcmSample(8 + i, 0, "wave" + std::to_string(i)));
  // Blocks built here share one hash, and the codec finds cached header tables by hash. A test
  // that keeps two different blocks open with one factory must change it, or the second open can
  // be served the tables of the first.
  f.hash[0] = 0x5A;
  return f;
}

TEST(FsbContainer, HeaderMutationsAgainstResults) {
  // mutate is a plain function pointer, so the lambdas in the table can't capture anything;
  // whatever a case needs has to be written into the block it is given.
  struct Case {
    const char* name;
    void (*mutate)(Fsb5&);
    FMOD_RESULT result;
  } cases[] = {
      {"good", [](Fsb5&) {}, FMOD_OK},
      {"FSB4", [](Fsb5& f) { f.magic = "FSB4"; }, FMOD_ERR_VERSION},
      {"RIFF", [](Fsb5& f) { f.magic = "RIFF"; }, FMOD_ERR_FORMAT},
      {"version 0", [](Fsb5& f) { f.version = 0; }, FMOD_ERR_VERSION},
      {"flags bit 1", [](Fsb5& f) { f.flags = 2; }, FMOD_ERR_VERSION},
      {"mode 15, mode version 2", [](Fsb5& f) { f.mode = 15; f.modeVersion = 2; }, FMOD_ERR_VERSION},
      {"mode 2, mode version 2", [](Fsb5& f) { f.modeVersion = 2; }, FMOD_OK},
      {"mode 0", [](Fsb5& f) { f.mode = 0; }, FMOD_ERR_UNSUPPORTED},
      {"mode 10", [](Fsb5& f) { f.mode = 10; }, FMOD_ERR_UNSUPPORTED},
      {"mode 13", [](Fsb5& f) { f.mode = 13; }, FMOD_ERR_UNSUPPORTED},
      {"mode 17", [](Fsb5& f) { f.mode = 17; }, FMOD_ERR_UNSUPPORTED},
      {"mode 1", [](Fsb5& f) { f.mode = 1; }, FMOD_ERR_VERSION},
      {"mode 9", [](Fsb5& f) { f.mode = 9; }, FMOD_ERR_VERSION},
      {"mode 14", [](Fsb5& f) { f.mode = 14; }, FMOD_ERR_VERSION},
      {"mode 7", [](Fsb5& f) { f.mode = 7; }, FMOD_OK},
      {"mode 11", [](Fsb5& f) { f.mode = 11; }, FMOD_OK},
      {"mode 16", [](Fsb5& f) { f.mode = 16; }, FMOD_OK},
      {"sample count past the header table", [](Fsb5& f) { f.sampleCountOverride = 1000; }, FMOD_ERR_FILE_BAD},
      {"sample count 0x7FFFFFFF", [](Fsb5& f) { f.sampleCountOverride = 0x7FFFFFFF; }, FMOD_ERR_FILE_BAD},
      // Header tables past the block are cut short, however far past they run.
      {"header bytes past the block", [](Fsb5& f) { f.headerBytesOverride = 0x10000000; }, FMOD_ERR_FILE_EOF},
      {"header bytes past 32-bit offsets", [](Fsb5& f) { f.headerBytesOverride = 0xFFFFFFF8; }, FMOD_ERR_FILE_EOF},
      {"name bytes past the block", [](Fsb5& f) { f.nameBytesOverride = 0x10000000; }, FMOD_ERR_FILE_EOF},
      {"name bytes past 32-bit offsets", [](Fsb5& f) { f.nameBytesOverride = 0xFFFFFFF0; }, FMOD_ERR_FILE_EOF},
      // A data region past the block opens: its samples hold the bytes there are.
      {"data bytes past the block", [](Fsb5& f) { f.dataBytesOverride = 0xFFFFFFF0; }, FMOD_OK},
      {"data bytes one past the block", [](Fsb5& f) { f.dataBytesOverride = 85; }, FMOD_OK},
      {"data bytes short of the block", [](Fsb5& f) { f.dataBytesOverride = 83; }, FMOD_OK},
      {"chunk larger than the table", [](Fsb5& f) { f.samples[0].chunks.push_back({2, Bytes().u32(8000)}); f.headerBytesOverride = 8 * 3 + 6; },
       FMOD_ERR_FILE_BAD},
      {"data offset past the data", [](Fsb5& f) { f.samples[2].dataOffsetOverride = 1000; }, FMOD_OK},
      {"data offsets descending", [](Fsb5& f) { f.samples[0].dataOffsetOverride = 2; }, FMOD_OK},
      {"rate index 11 without a frequency", [](Fsb5& f) { f.samples[1].rateIndex = 11; }, FMOD_ERR_FILE_BAD},
      {"rate index 15 with a frequency", [](Fsb5& f) { f.samples[1].rateIndex = 15; f.samples[1].chunks.push_back({2, Bytes().u32(22050)}); },
       FMOD_OK},
      {"channel byte -1", [](Fsb5& f) { f.samples[0].chunks.push_back({1, Bytes{0xFF}}); }, FMOD_ERR_FILE_BAD},
      {"channel count 1000", [](Fsb5& f) { f.samples[0].chunks.push_back({14, Bytes().u32(1000)}); }, FMOD_ERR_FILE_BAD},
  };
  for (const Case& c : cases) {
    // Rebuilt for each case because mutate edits the block in place, and one case's override must
    // not leak into the next.
    Fsb5 block = pcmBlock(3);
    c.mutate(block);
    // A kit of its own gives each case an empty header cache, so the count below shows what this
    // one open left behind.
    FsbKit kit;
    SoundPtr sound;
    // The block is written after the mutation, so an override lands in the header's size field
    // while the bytes behind it keep their real length. The size cases test how the codec handles
    // that mismatch.
    EXPECT_EQ(kit.open(block.write(), sound), c.result) << c.name;
    // The sound is still open at this point, so a successful open is expected to hold exactly one
    // cached table. Releasing it first would drop the entry and make the count 0.
    EXPECT_EQ(kit.fsb.cachedHeaders(), c.result == FMOD_OK ? 1u : 0u) << c.name << ": a failed open leaves no entry";
  }
  // A block cut anywhere in its header tables fails with the file layer's 16.
  Bytes whole = pcmBlock(3).write();
  // Lengths 10 and 59 end inside the 60-byte file header, 59 being one byte short of it; 70 ends
  // 10 bytes into the sample headers that follow.
  for (size_t cut : {size_t{10}, size_t{59}, size_t{70}}) {
    Bytes part = whole;
    part.data.resize(cut);
    FsbKit kit;
    SoundPtr sound;
    EXPECT_EQ(kit.open(part, sound), FMOD_ERR_FILE_EOF) << cut;
  }
}

// A low-memory open reads no names, but the name table still stands between
// the sample headers and the data, so its size is held to the block as the
// others are.
TEST(FsbContainer, LowMemoryOpensReadNoNamesButHoldTheirTableToTheBlock) {
  // The faults here are those of the sizes that place the data region. If the name size went
  // unchecked when names are skipped, the data start worked out from it could lie outside the
  // block.
  struct Case {
    const char* name;
    void (*mutate)(Fsb5&);
    FMOD_RESULT result;
  } cases[] = {
      {"good", [](Fsb5&) {}, FMOD_OK},
      {"name bytes past the block", [](Fsb5& f) { f.nameBytesOverride = 0x10000000; }, FMOD_ERR_FILE_EOF},
      {"name bytes past 32-bit offsets", [](Fsb5& f) { f.nameBytesOverride = 0xFFFFFFF0; }, FMOD_ERR_FILE_EOF},
      {"header bytes past the block", [](Fsb5& f) { f.headerBytesOverride = 0x10000000; }, FMOD_ERR_FILE_EOF},
  };
  for (const Case& c : cases) {
    Fsb5 block = pcmBlock(3);
    c.mutate(block);
    FsbKit kit;
    SoundPtr sound;
    // Low memory is added to the sample mode, and the kit adds the flag for opening from memory.
    // An ASSERT is used because the reads below need the sound this call produces.
    ASSERT_EQ(kit.open(block.write(), sound, FMOD_CREATESAMPLE | FMOD_LOWMEM), c.result) << c.name;
    EXPECT_EQ(kit.fsb.cachedHeaders(), c.result == FMOD_OK ? 1u : 0u) << c.name;
    // A failed open leaves the sound pointer null, and subSound would call through it.
    if (c.result != FMOD_OK) continue;
    std::vector<int16_t> pcm(8);
    uint32_t read = 0;
    // Sample 0 holds 8 frames of 16 bits, so 16 bytes empty it exactly. A read that is filled
    // completely reports FMOD_OK even though nothing is left after it.
    EXPECT_EQ(subSound(sound, 0)->readData(pcm.data(), 16, &read), FMOD_OK) << c.name;
    EXPECT_EQ(subSound(sound, 0)->waveFormat().name, "") << c.name;
  }
}

// Faults of the data region do not stop the open: the sample they touch fails
// when it is read (16 from the file layer, never a read past the block), and
// the others read whole. A sample's raw size ends where the next one starts
// and never past the data there are: the 84 data bytes hold 16, 18 and 20
// bytes at offsets 0, 32 and 64.
TEST(FsbContainer, DataRegionFaultsFailOnlyTheSampleThatIsRead) {
  // Offset overrides count units of 32 bytes. An offset of 1000 means byte 32000, so sample 1,
  // which starts at 32, is bounded by the 84 data bytes instead and gets 52. An offset of
  // 0x7FFFFFF means byte 0xFFFFFFE0, where adding the start of the data no longer fits in 32 bits.
  // With descending offsets sample 0 starts at 64, after its successor at 32, and its size must
  // come out as 0 instead of a wrapped negative number.
  struct Case {
    const char* name;
    void (*mutate)(Fsb5&);
    size_t cut;  // bytes cut off the block's end
    FMOD_RESULT reads[3];
    uint32_t lengthbytes[3];
  } cases[] = {
      {"good", [](Fsb5&) {}, 0, {FMOD_OK, FMOD_OK, FMOD_OK}, {32, 32, 20}},
      {"data region cut short", [](Fsb5&) {}, 1, {FMOD_OK, FMOD_OK, FMOD_ERR_FILE_EOF}, {32, 32, 19}},
      {"data region cut inside the second sample", [](Fsb5&) {}, 44,
       {FMOD_OK, FMOD_ERR_FILE_EOF, FMOD_ERR_FILE_EOF}, {32, 8, 0}},
      {"data region cut away", [](Fsb5&) {}, 84, {FMOD_ERR_FILE_EOF, FMOD_ERR_FILE_EOF, FMOD_ERR_FILE_EOF}, {0, 0, 0}},
      {"data bytes past the block", [](Fsb5& f) { f.dataBytesOverride = 0xFFFFFFF0; }, 0, {FMOD_OK, FMOD_OK, FMOD_OK},
       {32, 32, 20}},
      {"data bytes past a cut block", [](Fsb5& f) { f.dataBytesOverride = 0xFFFFFFF0; }, 1,
       {FMOD_OK, FMOD_OK, FMOD_ERR_FILE_EOF}, {32, 32, 19}},
      {"data offset past the data", [](Fsb5& f) { f.samples[2].dataOffsetOverride = 1000; }, 0,
       {FMOD_OK, FMOD_OK, FMOD_ERR_FILE_EOF}, {32, 84 - 32, 0}},
      {"data offset past any block", [](Fsb5& f) { f.samples[2].dataOffsetOverride = 0x7FFFFFF; }, 0,
       {FMOD_OK, FMOD_OK, FMOD_ERR_FILE_EOF}, {32, 84 - 32, 0}},
      {"a middle offset past any block", [](Fsb5& f) { f.samples[1].dataOffsetOverride = 0x7FFFFFF; }, 0,
       {FMOD_OK, FMOD_ERR_FILE_EOF, FMOD_OK}, {84, 0, 20}},
      {"data offsets descending", [](Fsb5& f) { f.samples[0].dataOffsetOverride = 2; }, 0,
       {FMOD_ERR_FILE_EOF, FMOD_OK, FMOD_OK}, {0, 32, 20}},
  };
  for (const Case& c : cases) {
    Fsb5 block = pcmBlock(3);
    c.mutate(block);
    Bytes bytes = block.write();
    // The data region is last in the block, so cutting from the end removes data and leaves the
    // header tables whole. A cut of 44 leaves 84 - 44 = 40 data bytes: all 32 of the first
    // sample's range, 8 of the second's and none of the third's.
    bytes.data.resize(bytes.size() - c.cut);
    FsbKit kit;
    SoundPtr sound;
    // The open must succeed in each case, even with no data at all, because these faults are
    // reported by the read of the sample they touch.
    ASSERT_EQ(kit.open(bytes, sound), FMOD_OK) << c.name;
    for (int i = 0; i < 3; ++i) {
      FMOD::Sound* sub = subSound(sound, i);
      uint32_t raw = 0;
      // The raw size covers the padding up to the next sample, so sample 0 reports 32 bytes
      // although its 8 frames fill just 16.
      ASSERT_EQ(sub->getLength(&raw, FMOD_TIMEUNIT_RAWBYTES), FMOD_OK);
      EXPECT_EQ(raw, c.lengthbytes[i]) << c.name << " sample " << i;
      const uint32_t frames = 8 + static_cast<uint32_t>(i);
      std::vector<int16_t> pcm(frames);
      uint32_t read = 0;
      EXPECT_EQ(sub->readData(pcm.data(), frames * 2, &read), c.reads[i]) << c.name << " sample " << i;
      // The byte count is checked for failing reads too, since a short read still delivers what is
      // there. It is rounded down to whole 16-bit values: the 19 bytes left after a cut of one
      // give 18.
      EXPECT_EQ(read, std::min(frames * 2, c.lengthbytes[i] / 2 * 2)) << c.name << " sample " << i << ": the bytes it holds";
      if (c.reads[i] == FMOD_OK) {
        // The last frame is the one a read that starts or stops at the wrong place gets wrong. For
        // sample 2 it is index 9, so the value is 9 * 3 + 1 = 28.
        EXPECT_EQ(pcm.back(), static_cast<int16_t>((frames - 1) * 3 + 1)) << c.name << " " << i;
      }
    }
  }

  // Inside a bank the bytes after a block belong to others: a sample whose
  // count runs past its block reads none of them, nor does one of a block
  // whose data would run on into them.
  for (const bool claimsMore : {false, true}) {
    Fsb5 block = pcmBlock(3);
    // The header now claims 100 frames, or 200 bytes, while the data still holds 10 frames, or 20
    // bytes. Only the end of the data can stop the read.
    block.samples[2].sampleCount = 100;
    if (claimsMore) block.dataBytesOverride = 0xFFFFFFF0;
    Bytes bytes = block.write();
    std::vector<uint8_t> bank = bytes.data;
    // The filler follows the block directly, as a neighbour in a bank would. The stored samples
    // run from 1 to 28 with a zero high byte, so no genuine byte equals 0xAB and a single one in
    // the output proves a read past the block.
    bank.resize(bank.size() + 256, 0xAB);
    FsbKit kit;
    FMOD_CREATESOUNDEXINFO info;
    // The length covers the block alone and not the filler, so this is what tells the codec where
    // the block ends. FsbKit::open is no help here, as it can put padding in front of a block but
    // not behind it.
    info.length = static_cast<uint32_t>(bytes.size());
    info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    FMOD::Sound* made = nullptr;
    const FMOD_RESULT opened = kit.system.createSound(reinterpret_cast<const char*>(bank.data()),
                                                      FMOD_CREATESAMPLE | FMOD_OPENMEMORY, &info, &made);
    // Ownership is taken before the first assertion, so a test that stops early still releases the
    // sound. A null pointer is harmless, because unique_ptr doesn't call its deleter for one.
    SoundPtr sound(made);
    ASSERT_EQ(opened, FMOD_OK) << claimsMore;
    uint32_t raw = 0;
    ASSERT_EQ(subSound(sound, 2)->getLength(&raw, FMOD_TIMEUNIT_RAWBYTES), FMOD_OK);
    EXPECT_EQ(raw, 20u) << claimsMore;
    // Zero-filled, so the bytes the read doesn't reach can't be mistaken for filler when 0xAB is
    // counted.
    std::vector<uint8_t> pcm(200, 0);
    uint32_t read = 0;
    EXPECT_EQ(subSound(sound, 2)->readData(pcm.data(), 200, &read), FMOD_ERR_FILE_EOF) << claimsMore;
    EXPECT_EQ(read, 20u) << "its 10 stored frames";
    EXPECT_EQ(std::count(pcm.begin(), pcm.end(), 0xAB), 0) << claimsMore;
  }
}

// Sample a takes its format from the header indexes alone, b overrides nearly everything through
// chunks, and c lists the two channel chunks in the opposite order. Together they show which
// source decides each field.
TEST(FsbContainer, WaveFormatsFromHeadersAndChunks) {
  Fsb5 block;
  FsbSample a = pcmSample(16, 1);  // rate 8, channel index 1: 44100 Hz stereo
  FsbSample b;
  b.rateIndex = 0;
  b.sampleCount = 5;
  // The type-1 chunk says 3 channels and the type-14 chunk after it says 4, so 4 stands. Type 0
  // replaces the sample count of 5 with 77, type 2 the rate, and type 3 gives the loop points 2
  // and 9. Type 99 has no effect on the expected format, but it must be stepped over by its size.
  b.chunks = {{1, Bytes{3}}, {14, Bytes().u32(4)}, {2, Bytes().u32(12345)}, {0, Bytes().u32(77)}, {3, Bytes().u32(2).u32(9)},
              {13, Bytes().f32(0.0f)}, {8, Bytes{1}}, {99, Bytes{1, 2, 3}}};
  FsbSample c;
  c.channelIndex = 3;
  c.rateIndex = 10;
  // Here type 14 comes first with 2 channels and type 1 follows with 6, and 6 is expected. Read
  // with sample b, this shows that the later of the two chunks decides, not its type.
  c.chunks = {{14, Bytes().u32(2)}, {1, Bytes{6}}, {13, Bytes().f32(0.5f)}};
  block.samples = {a, b, c};
  block.samples[1].dataOffsetOverride = 2;    // 64 bytes
  block.samples[2].dataOffsetOverride = 128;  // 4096 bytes
  // The sizes follow from the offsets: 64 - 0 for a, 4096 - 64 = 4032 for b, and 8192 - 4096 =
  // 4096 for c, which runs to the end of the claimed data. Frame counts play no part.
  block.dataBytesOverride = 8192;
  Bytes bytes = block.write();
  bytes.data.resize(bytes.size() + 8192);  // room for the claimed data

  FsbKit kit;
  SoundPtr sound;
  ASSERT_EQ(kit.open(bytes, sound), FMOD_OK);
  int count = 0;
  sound->getNumSubSounds(&count);
  ASSERT_EQ(count, 3);
  struct Expect { FMOD_SOUND_FORMAT format; int channels, frequency; uint32_t lengthbytes, lengthpcm, loopStart, loopEnd; float peak;
                  FMOD_CHANNELORDER order; } expected[] = {
      {FMOD_SOUND_FORMAT_PCM16, 2, 44100, 64, 16, 0, 0, 0.0f, FMOD_CHANNELORDER_DEFAULT},
      {FMOD_SOUND_FORMAT_PCM16, 4, 12345, 4032, 77, 2, 9, 1.1920929e-7f, FMOD_CHANNELORDER_ALLSTEREO},
      {FMOD_SOUND_FORMAT_PCM16, 6, 96000, 4096, 0, 0, 0, 0.5f, FMOD_CHANNELORDER_DEFAULT},
  };
  for (int i = 0; i < 3; ++i) {
    const FMOD::t_CodecWaveFormat& f = subSound(sound, i)->waveFormat();
    EXPECT_EQ(f.format, expected[i].format) << i;
    EXPECT_EQ(f.channels, expected[i].channels) << i << ": a type-14 chunk decides over the index and type 1 before it";
    EXPECT_EQ(f.frequency, expected[i].frequency) << i;
    EXPECT_EQ(f.lengthbytes, expected[i].lengthbytes) << i;
    EXPECT_EQ(f.lengthpcm, expected[i].lengthpcm) << i;
    EXPECT_EQ(f.loopstart, expected[i].loopStart) << i;
    EXPECT_EQ(f.loopend, expected[i].loopEnd) << i;
    // Compared exactly on purpose: a stored peak of 0 comes back as the float epsilon, while a
    // sample without a peak chunk reports 0, so the two stay distinguishable.
    EXPECT_EQ(f.peakvolume, expected[i].peak) << i;
    EXPECT_EQ(f.channelorder, expected[i].order) << i;
  }
}

// The samples hold pcmSample's values whatever the mode says, so the test stops at the format and
// reads no data.
TEST(FsbContainer, PcmBlockSizesByMode) {
  struct Case { uint32_t mode; FMOD_SOUND_FORMAT format; uint32_t blocksize; } cases[] = {
      {2, FMOD_SOUND_FORMAT_PCM16, 0}, {7, FMOD_SOUND_FORMAT_PCM16, 64}, {11, FMOD_SOUND_FORMAT_PCM16, 1152},
      {16, FMOD_SOUND_FORMAT_PCM16, 256}};
  for (const Case& c : cases) {
    Fsb5 block = pcmBlock(1);
    block.mode = c.mode;
    FsbKit kit;
    SoundPtr sound;
    ASSERT_EQ(kit.open(block.write(), sound), FMOD_OK);
    EXPECT_EQ(subSound(sound, 0)->waveFormat().format, c.format) << c.mode;
    EXPECT_EQ(subSound(sound, 0)->waveFormat().pcmblocksize, c.blocksize) << c.mode;
  }
}

TEST(FsbContainer, InclusionListAndNames) {
  FsbKit kit;
  // The list is honoured here because its length, 1, equals numsubsounds. The sound then has a
  // single sub-sound, and index 0 refers to sample 3 of the block.
  int only3[] = {3};
  FMOD_CREATESOUNDEXINFO info;
  info.numsubsounds = 1;
  info.inclusionlist = only3;
  info.inclusionlistnum = 1;
  SoundPtr sound;
  ASSERT_EQ(kit.open(pcmBlock(5).write(), sound, FMOD_CREATESAMPLE, info), FMOD_OK);
  int count = 0;
  sound->getNumSubSounds(&count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(subSound(sound, 0)->waveFormat().lengthpcm, 11u) << "sample 3";
  char name[16];
  subSound(sound, 0)->getName(name, sizeof name);
  EXPECT_STREQ(name, "wave3");

  // The block has samples 0 to 4, so index 7 names none of them and the open is refused instead of
  // the entry being dropped.
  int seven[] = {7};
  info.inclusionlist = seven;
  FsbKit other;
  SoundPtr bad;
  EXPECT_EQ(other.open(pcmBlock(5).write(), bad, FMOD_CREATESAMPLE, info), FMOD_ERR_INVALID_PARAM);

  // A length that differs from numsubsounds exposes every sample.
  info.inclusionlist = only3;
  // The list is valid again and still has one entry, so the mismatch with numsubsounds is the one
  // thing that can make all five samples appear.
  info.numsubsounds = 2;
  SoundPtr all;
  ASSERT_EQ(other.open(pcmBlock(5).write(), all, FMOD_CREATESAMPLE, info), FMOD_OK);
  all->getNumSubSounds(&count);
  EXPECT_EQ(count, 5);
}

// Header tables are found by the block's hash and live as long as sounds use them. The order of
// opens therefore matters: the first open decides whether the names are loaded, and later opens
// take the tables as they are.
TEST(FsbContainer, SharedHeaderTablesKeepTheFirstOpensNames) {
  FsbKit kit;
  const Bytes block = pcmBlock(2).write();
  SoundPtr lowmem, full;
  ASSERT_EQ(kit.open(block, lowmem, FMOD_CREATESAMPLE | FMOD_LOWMEM), FMOD_OK);
  ASSERT_EQ(kit.open(block, full), FMOD_OK);
  EXPECT_EQ(kit.fsb.cachedHeaders(), 1u);
  EXPECT_EQ(subSound(full, 1)->waveFormat().name, "") << "tables shared with the low-memory open";
  // Both sounds have to go before the tables are dropped. After that the next open parses the
  // block afresh and loads the names.
  lowmem.reset();
  full.reset();
  EXPECT_EQ(kit.fsb.cachedHeaders(), 0u);
  SoundPtr again;
  ASSERT_EQ(kit.open(block, again), FMOD_OK);
  EXPECT_EQ(subSound(again, 1)->waveFormat().name, "wave1");
}

// Counts the reads the codec makes through user file callbacks.
struct CountingFile {
  const std::vector<uint8_t>* bytes;
  uint32_t position = 0;
  int headerReads = 0;
  int reads = 0;
};

FMOD_RESULT countingOpen(const char*, uint32_t* size, void** handle, void* user) {
  auto* f = static_cast<CountingFile*>(user);
  *size = static_cast<uint32_t>(f->bytes->size());
  *handle = f;
  return FMOD_OK;
}
FMOD_RESULT countingClose(void*, void*) { return FMOD_OK; }
FMOD_RESULT countingRead(void* handle, void* buffer, uint32_t size, uint32_t* got, void*) {
  auto* f = static_cast<CountingFile*>(handle);
  ++f->reads;
  // Checked before the position moves on. Size and position together single out the read of the
  // fixed header, which is 60 bytes at the start of the block.
  if (size == 60 && f->position == 0) ++f->headerReads;
  // Clamping the position first keeps the unsigned subtraction from wrapping after a seek past the
  // end. With 100 bytes in the file and a position of 90, a request for 60 yields 10 bytes and the
  // end-of-file result.
  const uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(f->bytes->size()) - std::min<uint32_t>(f->position, static_cast<uint32_t>(f->bytes->size())));
  std::memcpy(buffer, f->bytes->data() + f->position, n);
  f->position += n;
  *got = n;
  return n == size ? FMOD_OK : FMOD_ERR_FILE_EOF;
}
FMOD_RESULT countingSeek(void* handle, uint32_t position, void*) {
  static_cast<CountingFile*>(handle)->position = position;
  return FMOD_OK;
}

// The first open fills the hash slot from the header it reads. The second passes the filled slot
// back, which lets the codec find the cached tables without touching the file.
TEST(FsbContainer, HashSlotSkipsTheHeaderRead) {
  const std::vector<uint8_t> block = pcmBlock(2).write().data;
  CountingFile counting{&block};
  FMOD_GUID slot;
  FMOD_CREATESOUNDEXINFO info;
  info.fileuseropen = countingOpen;
  info.fileuserclose = countingClose;
  info.fileuserread = countingRead;
  info.fileuserseek = countingSeek;
  info.fileuserdata = &counting;
  info.fsbguid = &slot;
  info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
  int first[] = {0}, second[] = {1};
  info.numsubsounds = 1;
  // Both opens use the same block but expose different samples: 0 first, then 1. The second sound
  // is therefore a new view of cached tables, not a repeat of the first.
  info.inclusionlist = first;
  info.inclusionlistnum = 1;

  FsbKit kit;
  FMOD::Sound* a = nullptr;
  FMOD::Sound* b = nullptr;
  ASSERT_EQ(kit.system.createSound("", FMOD_CREATESAMPLE, &info, &a), FMOD_OK);
  EXPECT_EQ(slot.Data1 & 0xFF, 0x5Au) << "hash written into the slot";
  info.inclusionlist = second;
  const int readsBefore = counting.reads;
  // Sound a is still open here and must be, because it keeps the tables cached. If it were
  // released first, the slot would name a hash the cache no longer holds.
  ASSERT_EQ(kit.system.createSound("", FMOD_CREATESAMPLE, &info, &b), FMOD_OK);
  EXPECT_EQ(counting.headerReads, 1) << "the 60-byte header is read once";
  EXPECT_EQ(counting.reads, readsBefore) << "nothing is read to open the second sub-sound";
  FMOD::Sound* sub = nullptr;
  b->getSubSound(0, &sub);
  // Sample 1 has 8 + 1 = 9 frames, so the cached tables were used for the sample asked for and not
  // for the first one.
  EXPECT_EQ(sub->waveFormat().lengthpcm, 9u);
  a->release();
  b->release();
}

TEST(FsbContainer, SyncPointsAndPcmData) {
  Fsb5 block;
  FsbSample s = pcmSample(6, 1);
  Bytes named = Bytes().u32(3);
  // The name field is 256 bytes wide whatever the name's length. Replacing the first four
  // characters keeps the string at that size, with zeros after the name.
  std::string label(256, '\0');
  label.replace(0, 4, "beat");
  named.raw(label.data(), label.size());
  // Type 4 carries an offset with a name, type 5 a list of bare offsets. The three points keep
  // chunk order, 3, 1, 5, and aren't sorted by offset, so index 0 is the named one.
  s.chunks = {{4, named}, {5, Bytes().u32(1).u32(5)}};
  block.samples = {s};
  FsbKit kit;
  SoundPtr sound;
  // The block starts 33 bytes into the memory, an odd offset, so a position that isn't taken
  // relative to the block's start would land in the wrong place.
  ASSERT_EQ(kit.open(block.write(), sound, FMOD_CREATESAMPLE, {}, 33), FMOD_OK);
  FMOD::Sound* sub = subSound(sound, 0);
  int points = 0;
  sub->getNumSyncPoints(&points);
  ASSERT_EQ(points, 3);
  const char* name = nullptr;
  uint32_t offset = 0;
  sub->getSyncPoint(0, &name, &offset);
  EXPECT_STREQ(name, "beat");
  EXPECT_EQ(offset, 3u);
  sub->getSyncPoint(2, &name, &offset);
  EXPECT_EQ(offset, 5u);

  int16_t pcm[16] = {};
  uint32_t read = 0;
  EXPECT_EQ(sub->readData(pcm, sizeof pcm, &read), FMOD_ERR_FILE_EOF);
  EXPECT_EQ(read, 24u) << "6 stereo frames";
  EXPECT_EQ(pcm[0], 1);
  EXPECT_EQ(pcm[11], 34);
  // Positions count frames, not values or bytes: frame 4 of a stereo sample is index 8, and 8 * 3
  // + 1 = 25.
  ASSERT_EQ(sub->seekData(4), FMOD_OK);
  EXPECT_EQ(sub->readData(pcm, 4, &read), FMOD_OK);
  EXPECT_EQ(pcm[0], 25);

  block.flags = 1;  // big-endian data
  SoundPtr swapped;
  ASSERT_EQ(kit.open(block.write(), swapped), FMOD_OK);
  subSound(swapped, 0)->readData(pcm, 4, &read);
  // The flag changes how the data is read, not the bytes stored. The first value, 1, is stored as
  // 01 00, which reads as 0x0100 in big-endian order.
  EXPECT_EQ(static_cast<uint16_t>(pcm[0]), 0x0100);
}

// Drives the codec without a system, since codecChunk and memoryPointTest are codec methods. The
// bytes, the file and the factory are declared before the codec that uses them.
TEST(FsbContainer, CodecChunksAndMemoryPointTest) {
  Fsb5 block = pcmBlock(2);
  block.samples[0].chunks = {{2, Bytes().u32(8000)}, {6, Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99}}, {11, Bytes{1}}};
  const Bytes bytes = block.write();
  auto file = FMOD::openMemoryFile(bytes.data.data(), static_cast<uint32_t>(bytes.size()));
  Vesk::SoundBank::FsbCodecFactory factory;
  Vesk::SoundBank::FsbCodec codec(factory);
  FMOD_CREATESOUNDEXINFO info;
  ASSERT_EQ(codec.open(*file, 0, info), FMOD_OK);
  // The rate chunk is passed over and the type-6 chunk returned, because it comes before type 11.
  // Swapping works on whole 4-byte words, so 11 22 33 44 becomes 44 33 22 11 and the ninth byte,
  // which fills no word, stays as it is.
  const Vesk::SoundBank::FsbCodecChunk chunk = codec.codecChunk(0);
  ASSERT_EQ(chunk.size, 9u) << "the first of types 6, 9, 11, 15";
  EXPECT_EQ(std::vector<uint8_t>(chunk.data, chunk.data + 9),
            (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0x99}))
      << "type-6 words swapped to host order";
  EXPECT_EQ(codec.codecChunk(1).size, 0u);
  EXPECT_EQ(codec.memoryPointTest(), FMOD_OK);

  block.flags = 1;
  block.hash[0] = 0x77;  // another block, not found in the shared cache
  const Bytes big = block.write();
  auto bigFile = FMOD::openMemoryFile(big.data.data(), static_cast<uint32_t>(big.size()));
  Vesk::SoundBank::FsbCodec bigCodec(factory);
  FMOD_CREATESOUNDEXINFO bigInfo;
  ASSERT_EQ(bigCodec.open(*bigFile, 0, bigInfo), FMOD_OK);
  // Big-endian 16-bit data has to be swapped before it can be played, so it can't be used where it
  // lies.
  EXPECT_EQ(bigCodec.memoryPointTest(), FMOD_ERR_MEMORY_CANTPOINT);
}

// A sample created to play in place from the caller's memory must pass the
// codec's memory-point test; decoding from memory (streams, compressed
// samples) and copies need no test.
TEST(FsbContainer, SamplesPointingIntoMemoryPassTheMemoryPointTest) {
  Fsb5 little = pcmBlock(1);
  Fsb5 big = pcmBlock(1);
  big.flags = 1;
  big.hash[0] = 0x78;
  Fsb5 adpcm = pcmBlock(1);
  adpcm.mode = 7;
  adpcm.hash[0] = 0x79;
  // Big-endian and ADPCM blocks are refused just where the sample would play straight from the
  // caller's bytes. The same blocks open when they are streamed, kept compressed or copied, since
  // the data is then converted on its way out.
  struct Case {
    const char* name;
    const Fsb5* block;
    FMOD_MODE mode;
    FMOD_RESULT result;
  } cases[] = {
      {"16-bit PCM in place", &little, FMOD_CREATESAMPLE | FMOD_OPENMEMORY_POINT, FMOD_OK},
      {"big-endian PCM in place", &big, FMOD_CREATESAMPLE | FMOD_OPENMEMORY_POINT, FMOD_ERR_MEMORY_CANTPOINT},
      {"ADPCM in place", &adpcm, FMOD_CREATESAMPLE | FMOD_OPENMEMORY_POINT, FMOD_ERR_MEMORY_CANTPOINT},
      {"big-endian PCM streamed from memory", &big, FMOD_CREATESTREAM | FMOD_OPENMEMORY_POINT, FMOD_OK},
      {"ADPCM compressed in memory", &adpcm, FMOD_CREATECOMPRESSEDSAMPLE | FMOD_OPENMEMORY_POINT, FMOD_OK},
      {"big-endian PCM copied", &big, FMOD_CREATESAMPLE | FMOD_OPENMEMORY, FMOD_OK},
  };
  for (const Case& c : cases) {
    const Bytes bytes = c.block->write();
    // A bare system is used because FsbKit::open would add FMOD_OPENMEMORY to each mode, and here
    // the exact flags are the subject. The bytes are declared first, since a sound in place refers
    // to them until it is released.
    FMOD::System system;
    Vesk::SoundBank::registerFsbCodec(system);
    FMOD_CREATESOUNDEXINFO info;
    info.length = static_cast<uint32_t>(bytes.size());
    info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    FMOD::Sound* made = nullptr;
    EXPECT_EQ(system.createSound(reinterpret_cast<const char*>(bytes.data.data()), c.mode, &info, &made), c.result)
        << c.name;
    EXPECT_EQ(made != nullptr, c.result == FMOD_OK) << c.name;
    if (made) made->release();
  }
}

TEST(FsbContainer, InitialSeekPositionInMilliseconds) {
  Fsb5 block;
  FsbSample s = pcmSample(100);
  // At 10000 Hz, 3 ms is frame 30, whose value is 91, and the 100 frames last 10 ms. The seek must
  // use the rate from this chunk; the header's rate index would give another frame.
  s.chunks = {{2, Bytes().u32(10000)}};  // 10 samples per millisecond
  block.samples = {s};
  FsbKit kit;
  FMOD_CREATESOUNDEXINFO info;
  info.initialseekposition = 3;
  info.initialseekpostype = FMOD_TIMEUNIT_MS;
  SoundPtr sound;
  ASSERT_EQ(kit.open(block.write(), sound, FMOD_CREATESAMPLE, info), FMOD_OK);
  int16_t pcm = 0;
  uint32_t read = 0;
  ASSERT_EQ(subSound(sound, 0)->readData(&pcm, 2, &read), FMOD_OK);
  EXPECT_EQ(pcm, 30 * 3 + 1) << "starts at sample 30";
  uint32_t ms = 0;
  subSound(sound, 0)->getLength(&ms, FMOD_TIMEUNIT_MS);
  EXPECT_EQ(ms, 10u);
}

}  // namespace
