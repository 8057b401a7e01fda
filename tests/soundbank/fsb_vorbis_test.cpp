/*
 * Encodes Vorbis streams, wraps them in FSB5 blocks and compares what the FSB codec decodes with
 * what libvorbis gives for the same stream, bit for bit. FSB Vorbis samples don't carry their
 * setup header but name it by a key, so a test fills the kit's setup table before it opens a
 * block. From there vorbisBlock builds the block, readFrames or readToEnd pulls the floats, and
 * sameBits compares them with reference(). Other tests follow the reference counts of shared
 * setups, faulty table entries, and where seeks and packets start and end.
 */
#include "fixtures.h"
#include "fsb_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

using namespace SoundBankTest;
using BankWriter::Bytes;
using BankWriter::Fsb5;
using BankWriter::VorbisStream;
using Vesk::SoundBank::FsbVorbisSetupEntry;

// 3.5 seconds of mono at 44100 Hz and 2 seconds of stereo at 22050 Hz.
const VorbisStream& mono() {
  // Static, so the costly encoding happens once for all tests and the object keeps one address,
  // which reference() uses as its key.
  static const VorbisStream s = VorbisStream::encode(1, 44100, 154350);
  return s;
}
const VorbisStream& stereo() {
  static const VorbisStream s = VorbisStream::encode(2, 22050, 44100, 0.4f);
  return s;
}
// Decodes a stream on first use and keeps the result under the stream's address. Pass just streams
// that live until the end of the run: a later object at the same address would be given the
// earlier one's samples. The returned reference stays valid, because a map doesn't move its
// elements when others are added.
const std::vector<float>& reference(const VorbisStream& s) {
  static std::map<const VorbisStream*, std::vector<float>> decoded;
  auto& out = decoded[&s];
  if (out.empty()) out = s.decodeWithLibvorbis();
  return out;
}

// The hash is a parameter so that blocks open in one kit at the same time can be told apart in the
// header cache. The rate index has to suit the stream: 8 goes with the 44100 Hz one, 5 with the
// 22050 Hz one.
Fsb5 vorbisBlock(const VorbisStream& s, uint32_t rateIndex, uint8_t hash) {
  Fsb5 f;
  f.mode = 15;
  f.hash[0] = hash;
  f.samples.push_back(s.fsbSample(rateIndex));
  return f;
}

// The buffer is cut to the bytes delivered, so a short read returns just the valid samples and the
// caller learns the reason from result.
std::vector<float> readFrames(FMOD::Sound* sub, int channels, uint32_t frames, FMOD_RESULT* result) {
  std::vector<float> out(static_cast<size_t>(frames) * channels);
  uint32_t read = 0;
  *result = sub->readData(out.data(), static_cast<uint32_t>(out.size() * sizeof(float)), &read);
  out.resize(read / sizeof(float));
  return out;
}

// Reads in parts of frames until a read ends; result is that read's.
std::vector<float> readToEnd(FMOD::Sound* sub, int channels, uint32_t frames, FMOD_RESULT* result) {
  // The part from the read that ends the loop is kept as well, since a short read delivers data
  // along with its end-of-file result. The loop relies on the codec returning something other than
  // FMOD_OK in the end.
  std::vector<float> all;
  *result = FMOD_OK;
  while (*result == FMOD_OK) {
    std::vector<float> part = readFrames(sub, channels, frames, result);
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// Compares bits instead of values, so 0.0 and -0.0 count as different. n counts floats, and both
// arrays must hold that many, which is why callers check the sizes first.
bool sameBits(const float* a, const float* b, size_t n) { return std::memcmp(a, b, n * sizeof(float)) == 0; }

TEST(FsbVorbis, UnknownSetupKeyFailsTheBlock) {
  FsbKit kit;  // the table is empty by default
  SoundPtr sound;
  // The setup is looked up during the open, so an unknown key fails there and not at the first
  // read. The failure must leave neither cached tables nor a reference to a setup behind.
  EXPECT_EQ(kit.open(vorbisBlock(mono(), 8, 1).write(), sound), FMOD_ERR_VERSION);
  EXPECT_EQ(kit.fsb.cachedHeaders(), 0u);
  EXPECT_EQ(kit.fsb.vorbisSetups().referenceCount(mono().key, 1), 0);
}

TEST(FsbVorbis, ContinuousDecodeEqualsLibvorbisAlone) {
  struct Case { const VorbisStream* stream; uint32_t rateIndex; } cases[] = {{&mono(), 8}, {&stereo(), 5}};
  for (const Case& c : cases) {
    const VorbisStream& s = *c.stream;
    FsbKit kit;
    // The table must be in place before the open, because that is when the key is resolved.
    kit.fsb.vorbisSetups().setTable({SoundBankFixtures::setupEntryOf(s)});
    SoundPtr sound;
    ASSERT_EQ(kit.open(vorbisBlock(s, c.rateIndex, 1).write(), sound), FMOD_OK);
    FMOD::Sound* sub = subSound(sound, 0);
    ASSERT_EQ(sub->waveFormat().format, FMOD_SOUND_FORMAT_PCMFLOAT);
    ASSERT_EQ(sub->waveFormat().channels, s.channels);
    FMOD_RESULT r = FMOD_OK;
    // A part of 1237 frames is no round size, so reads end in the middle of packets. The mono
    // stream's 154350 frames make 124 full parts and a last one of 962, which also tests the short
    // read at the end.
    const std::vector<float> all = readToEnd(sub, s.channels, 1237, &r);
    EXPECT_EQ(r, FMOD_ERR_FILE_EOF);
    const std::vector<float>& ref = reference(s);
    ASSERT_EQ(all.size(), ref.size()) << "reads stop at the sample count";
    EXPECT_TRUE(sameBits(all.data(), ref.data(), ref.size())) << s.channels;
  }
}

// The big-endian flag swaps the u16 packet lengths as the file layer reads
// them; the packets themselves are bytes. The twin decodes, and seeks, to the
// same samples as its little-endian original.
TEST(FsbVorbis, BigEndianBlockDecodesAsItsLittleEndianTwin) {
  const VorbisStream& s = mono();
  Fsb5 little = vorbisBlock(s, 8, 1);
  Fsb5 big = vorbisBlock(s, 8, 2);
  big.flags = 1;
  // The data is written again with the high length byte first: a packet of 300 bytes, 0x012C,
  // starts with 01 2C. Each packet still takes two bytes plus its own, so the offsets in the seek
  // table stay right for the twin.
  big.samples[0].data = Bytes();
  for (const auto& packet : s.packets) {
    const uint16_t n = static_cast<uint16_t>(packet.size());
    big.samples[0].data.u8(static_cast<uint8_t>(n >> 8)).u8(static_cast<uint8_t>(n & 0xFF)).raw(packet.data(), packet.size());
  }
  FsbKit kit;
  kit.fsb.vorbisSetups().setTable({SoundBankFixtures::setupEntryOf(s)});
  auto decode = [&](const Fsb5& block, uint32_t from) {
    SoundPtr sound;
    EXPECT_EQ(kit.open(block.write(), sound), FMOD_OK);
    FMOD::Sound* sub = subSound(sound, 0);
    EXPECT_EQ(sub->seekData(from), FMOD_OK);
    FMOD_RESULT r = FMOD_OK;
    std::vector<float> all = readToEnd(sub, s.channels, 4096, &r);
    EXPECT_EQ(r, FMOD_ERR_FILE_EOF);
    return all;
  };
  // Position 0 checks the plain decode, and 110250, which is 2.5 seconds in, checks a seek that
  // goes through the seek table.
  for (uint32_t from : {0u, 110250u}) {
    const std::vector<float> expected = decode(little, from);
    const std::vector<float> twin = decode(big, from);
    ASSERT_EQ(twin.size(), expected.size()) << from;
    EXPECT_TRUE(sameBits(twin.data(), expected.data(), expected.size())) << from;
  }
  // Comparing the twins alone would also pass if both came back short, so the length is checked
  // against libvorbis as well.
  EXPECT_EQ(decode(little, 0).size(), reference(s).size());
}

TEST(FsbVorbis, SeeksEqualAContinuousDecodeBitForBit) {
  struct Case { const VorbisStream* stream; uint32_t rateIndex; } streams[] = {{&mono(), 8}, {&stereo(), 5}};
  for (const Case& c : streams) {
    const VorbisStream& s = *c.stream;
    const std::vector<float>& ref = reference(s);
    FsbKit kit;
    kit.fsb.vorbisSetups().setTable({SoundBankFixtures::setupEntryOf(s)});
    SoundPtr sound;
    ASSERT_EQ(kit.open(vorbisBlock(s, c.rateIndex, 1).write(), sound), FMOD_OK);
    FMOD::Sound* sub = subSound(sound, 0);
    const uint32_t rate = static_cast<uint32_t>(s.rate);
    // The targets sit at the edges: the start, both sides of one second, just before and at two
    // seconds, and the end. One list serves both streams, so those beyond the stereo stream's
    // 44100 frames, such as 5 * rate / 2 = 55125, are skipped in the loop.
    const uint32_t targets[] = {0, 1, 127, 128, 1000, rate - 1, rate, rate + 1, 2 * rate - 5, 2 * rate,
                                5 * rate / 2, 3 * rate + 7, s.frames - 300, s.frames - 1, s.frames};
    for (uint32_t target : targets) {
      if (target > s.frames) continue;
      // All seeks use one sub-sound, so each starts from the state the last read left. Target 1
      // comes after a read that ended at frame 2500, which makes it a backward seek.
      ASSERT_EQ(sub->seekData(target), FMOD_OK) << target;
      FMOD_RESULT r;
      // Near the end fewer frames remain than are asked for: from s.frames - 300 just 300 come
      // back, and from s.frames none. The result code isn't checked, as it differs between these
      // cases.
      const uint32_t want = std::min<uint32_t>(2500, s.frames - target);
      std::vector<float> got = readFrames(sub, s.channels, 2500, &r);
      ASSERT_EQ(got.size(), static_cast<size_t>(want) * s.channels) << target;
      EXPECT_TRUE(sameBits(got.data(), ref.data() + static_cast<size_t>(target) * s.channels, got.size()))
          << "target " << target << " channels " << s.channels;
    }
  }
}

// Records where the decoder reads, to see where a seek starts.
struct RecordingFile {
  const std::vector<uint8_t>* bytes;
  uint32_t position = 0;
  std::vector<uint32_t> readsAt;
};
FMOD_RESULT recOpen(const char*, uint32_t* size, void** handle, void* user) {
  *size = static_cast<uint32_t>(static_cast<RecordingFile*>(user)->bytes->size());
  *handle = user;
  return FMOD_OK;
}
FMOD_RESULT recClose(void*, void*) { return FMOD_OK; }
FMOD_RESULT recRead(void* handle, void* buffer, uint32_t size, uint32_t* got, void*) {
  auto* f = static_cast<RecordingFile*>(handle);
  // The position is noted before the read moves it, so the list holds the start of each read in
  // order.
  f->readsAt.push_back(f->position);
  const uint32_t total = static_cast<uint32_t>(f->bytes->size());
  // Testing the position first avoids an unsigned wrap when a seek has gone past the end; such a
  // read gives 0 bytes and the end-of-file result.
  const uint32_t n = f->position < total ? std::min(size, total - f->position) : 0;
  std::memcpy(buffer, f->bytes->data() + f->position, n);
  f->position += n;
  *got = n;
  return n == size ? FMOD_OK : FMOD_ERR_FILE_EOF;
}
FMOD_RESULT recSeek(void* handle, uint32_t position, void*) {
  static_cast<RecordingFile*>(handle)->position = position;
  return FMOD_OK;
}

TEST(FsbVorbis, SeeksStartAtTheSeekTableEntry) {
  const VorbisStream& s = mono();
  const std::vector<uint8_t> block = vorbisBlock(s, 8, 1).write().data;
  // Sizes are stored low byte first. Three bytes are put together here, enough for a table below
  // 16 MiB. The data starts after the 60-byte header, the sample headers and the names.
  const uint32_t headerBytes = block[12] | (block[13] << 8) | (block[14] << 16);
  const uint32_t nameBytes = block[16] | (block[17] << 8) | (block[18] << 16);
  const uint32_t dataStart = 60 + headerBytes + nameBytes;
  // Seek-table entries as the writer made them: packet offsets from the data start.
  BankWriter::FsbSample sample = s.fsbSample(8);
  const std::vector<uint8_t>& codec = sample.chunks[0].data.data;
  // The chunk has 8 bytes ahead of the table, then entries of 8 bytes whose second half is the
  // packet offset. For entry 1 that offset begins at byte 8 + 8 + 4 = 20.
  auto entryOffset = [&](int k) { return codec[8 + 8 * k + 4] | (codec[8 + 8 * k + 5] << 8) | (codec[8 + 8 * k + 6] << 16); };

  RecordingFile recording{&block, 0, {}};
  FMOD_CREATESOUNDEXINFO info;
  info.fileuseropen = recOpen;
  info.fileuserclose = recClose;
  info.fileuserread = recRead;
  info.fileuserseek = recSeek;
  info.fileuserdata = &recording;
  info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
  FsbKit kit;
  kit.fsb.vorbisSetups().setTable({SoundBankFixtures::setupEntryOf(s)});
  FMOD::Sound* sound = nullptr;
  ASSERT_EQ(kit.system.createSound("", FMOD_CREATESAMPLE, &info, &sound), FMOD_OK);
  FMOD::Sound* sub = nullptr;
  sound->getSubSound(0, &sub);
  struct Case { uint32_t target; uint32_t firstRead; } cases[] = {
      {44100, dataStart},                                   // at most one second: the first packet
      {110250, dataStart + static_cast<uint32_t>(entryOffset(1))},  // 2.5 s: entry 1
      {150000, dataStart + static_cast<uint32_t>(entryOffset(2))},  // 3.4 s: entry 2, the last
  };
  for (const Case& c : cases) {
    // Drops the reads made by the open and by earlier seeks, so the first one left belongs to this
    // seek.
    recording.readsAt.clear();
    ASSERT_EQ(sub->seekData(c.target), FMOD_OK);
    // No data has been requested yet, so the reads come from the seek itself, which decodes from
    // its starting packet towards the target.
    ASSERT_FALSE(recording.readsAt.empty());
    EXPECT_EQ(recording.readsAt.front(), c.firstRead) << c.target;
  }
  sound->release();
}

TEST(FsbVorbis, BlocksNamingOneKeyShareItsSetup) {
  const VorbisStream& s = stereo();
  FsbKit kit;
  kit.fsb.vorbisSetups().setTable({SoundBankFixtures::setupEntryOf(s)});
  SoundPtr a, b;
  ASSERT_EQ(kit.open(vorbisBlock(s, 5, 1).write(), a), FMOD_OK);
  // Another hash makes this a separate block with header tables of its own, while the key inside
  // is the same. Two cached tables and one setup with two references are the result.
  ASSERT_EQ(kit.open(vorbisBlock(s, 5, 2).write(), b), FMOD_OK);
  EXPECT_EQ(kit.fsb.cachedHeaders(), 2u);
  EXPECT_EQ(kit.fsb.vorbisSetups().referenceCount(s.key, 2), 2);
  a.reset();
  EXPECT_EQ(kit.fsb.vorbisSetups().referenceCount(s.key, 2), 1) << "kept for the other block";
  FMOD_RESULT r;
  // Block b has to go on decoding after a is gone; a setup freed with its first user would break
  // this read.
  std::vector<float> got = readFrames(subSound(b, 0), 2, 4000, &r);
  ASSERT_EQ(r, FMOD_OK);
  EXPECT_TRUE(sameBits(got.data(), reference(s).data(), got.size()));
  b.reset();
  EXPECT_EQ(kit.fsb.vorbisSetups().referenceCount(s.key, 2), 0);
}

// Setups are counted by key and channel count together, so one key yields two entries here, each
// with a single reference.
TEST(FsbVorbis, SamplesOfOneKeyWithOtherChannelCountsGetSetupsOfTheirOwn) {
  // The mono sample, then a copy labelled stereo: a setup parsed for one
  // channel must not serve a decoder of two.
  const VorbisStream& s = mono();
  FsbKit kit;
  kit.fsb.vorbisSetups().setTable({SoundBankFixtures::setupEntryOf(s)});
  Fsb5 block = vorbisBlock(s, 8, 1);
  block.samples.push_back(block.samples.front());
  block.samples.back().channelIndex = 1;
  SoundPtr sound;
  ASSERT_EQ(kit.open(block.write(), sound), FMOD_OK);
  EXPECT_EQ(kit.fsb.vorbisSetups().referenceCount(s.key, 1), 1);
  EXPECT_EQ(kit.fsb.vorbisSetups().referenceCount(s.key, 2), 1);
  FMOD_RESULT r;
  std::vector<float> relabelled = readFrames(subSound(sound, 1), 2, 4000, &r);
  // Mono packets read as stereo have no defined content to compare, so the check is just that no
  // more than 4000 * 2 values come back. The mono sample is read afterwards to show that it is
  // unaffected.
  EXPECT_LE(relabelled.size(), 8000u);
  std::vector<float> got = readFrames(subSound(sound, 0), 1, 4000, &r);
  ASSERT_EQ(r, FMOD_OK);
  EXPECT_TRUE(sameBits(got.data(), reference(s).data(), got.size()));
  sound.reset();
  EXPECT_EQ(kit.fsb.vorbisSetups().referenceCount(s.key, 1), 0);
  EXPECT_EQ(kit.fsb.vorbisSetups().referenceCount(s.key, 2), 0);
}

TEST(FsbVorbis, SetupTableEntriesAndTheirFaults) {
  const VorbisStream& s = mono();
  // A base header with one byte changed, and an entry that patches it back.
  std::vector<uint8_t> base = s.setupHeader;
  const uint32_t at = static_cast<uint32_t>(base.size() - 40);
  const uint8_t original = base[at];
  // The changed byte lies 40 from the end, inside the header's contents, so the base alone no
  // longer matches the stream and the patch must be applied for the decode to agree.
  base[at] ^= 0x5A;
  FsbVorbisSetupEntry baseEntry = SoundBankFixtures::setupEntryOf(s);
  baseEntry.data = base.data();
  // The base gets a key of its own, so a lookup of the stream's key finds the patched entry
  // instead of the damaged base.
  baseEntry.key = 0x12345678;
  FsbVorbisSetupEntry patched = SoundBankFixtures::setupEntryOf(s);
  patched.base = base.data();
  patched.data = &original;
  patched.patchOffset = at;
  patched.patchLength = 1;

  std::vector<uint8_t> notSetup = s.setupHeader;
  // A Vorbis setup packet starts with type byte 5; 3 marks the comment packet, so this one must be
  // refused.
  notSetup[0] = 3;
  FsbVorbisSetupEntry wrongPacket = SoundBankFixtures::setupEntryOf(s);
  wrongPacket.data = notSetup.data();
  FsbVorbisSetupEntry wrongExponents = SoundBankFixtures::setupEntryOf(s);
  // An exponent of 3 means a block of 8 samples, below Vorbis's smallest size of 64.
  wrongExponents.blockSizeExponents[0] = 3;
  FsbVorbisSetupEntry patchOutside = patched;
  // Offsets run from 0 to length - 1, so a one-byte patch at length falls just past the header.
  patchOutside.patchOffset = patched.length;
  FsbVorbisSetupEntry unknownBase = patched;
  // A base has to be the data of another entry in the table. This pointer belongs to no entry
  // there, so the header can't be put together.
  unknownBase.base = notSetup.data();

  // A key that is found but whose entry is unusable gives FMOD_ERR_INTERNAL, unlike a key missing
  // from the table, which gives FMOD_ERR_VERSION.
  struct Case { const char* name; std::vector<FsbVorbisSetupEntry> table; FMOD_RESULT result; } cases[] = {
      {"patched from a base", {baseEntry, patched}, FMOD_OK},
      {"not a setup packet", {wrongPacket}, FMOD_ERR_INTERNAL},
      {"block sizes libvorbis refuses", {wrongExponents}, FMOD_ERR_INTERNAL},
      {"patch past the header", {baseEntry, patchOutside}, FMOD_ERR_INTERNAL},
      {"base of no entry", {unknownBase}, FMOD_ERR_INTERNAL},
  };
  for (const Case& c : cases) {
    FsbKit kit;
    kit.fsb.vorbisSetups().setTable(c.table);
    SoundPtr sound;
    EXPECT_EQ(kit.open(vorbisBlock(s, 8, 1).write(), sound), c.result) << c.name;
    if (c.result != FMOD_OK) continue;
    FMOD_RESULT r;
    std::vector<float> got = readFrames(subSound(sound, 0), 1, 3000, &r);
    EXPECT_TRUE(sameBits(got.data(), reference(s).data(), got.size())) << c.name;
  }
}

TEST(FsbVorbis, SampleWithoutCodecDataAndBadPackets) {
  const VorbisStream& s = mono();
  FsbKit kit;
  kit.fsb.vorbisSetups().setTable({SoundBankFixtures::setupEntryOf(s)});
  Fsb5 noChunk = vorbisBlock(s, 8, 1);
  // The codec chunk holds the setup key and the seek table, so without it the sample can't be
  // prepared and the open itself fails.
  noChunk.samples[0].chunks.clear();
  SoundPtr sound;
  EXPECT_EQ(kit.open(noChunk.write(), sound), FMOD_ERR_FILE_BAD);

  // Packets past the sample's data end the read with 16; a garbage packet with 13.
  Fsb5 cut = vorbisBlock(s, 8, 2);
  cut.samples[0].data.data.resize(5000);
  SoundPtr cutSound;
  ASSERT_EQ(kit.open(cut.write(), cutSound), FMOD_OK);
  FMOD_RESULT r;
  readFrames(subSound(cutSound, 0), 1, s.frames, &r);
  EXPECT_EQ(r, FMOD_ERR_FILE_EOF);

  Fsb5 garbage = vorbisBlock(s, 8, 3);
  // Two packets of four bytes with all bits set. A Vorbis audio packet starts with a zero bit, so
  // the decoder refuses these. The open still succeeds, since packets are looked at when they are
  // read.
  garbage.samples[0].data = Bytes().u16(4).u32(0xFFFFFFFF).u16(4).u32(0xFFFFFFFF);
  SoundPtr garbageSound;
  ASSERT_EQ(kit.open(garbage.write(), garbageSound), FMOD_OK);
  readFrames(subSound(garbageSound, 0), 1, 100, &r);
  EXPECT_NE(r, FMOD_OK);
}

// A sample's packets end where its bytes end, or at a zero-length packet. A
// sample that claims more frames than its packets give reads all they give,
// then the end of its data: the zeros that align the next sample are no
// packet of it, nor is what lies past the block's data.
TEST(FsbVorbis, PacketsEndWithTheSampleBytesOrAtAZeroLengthPacket) {
  const VorbisStream& s = SoundBankFixtures::smallVorbisStream();
  BankWriter::FsbSample claims = s.fsbSample(1);
  claims.sampleCount = 0x3FFFFFFF;
  // A size that is already a multiple of 32 would leave no padding after the first sample. The two
  // zero bytes then serve as the zero-length packet.
  if (claims.data.size() % 32 == 0) claims.data.u16(0);  // the padding after it, whatever its packets' length
  Fsb5 block;
  block.mode = 15;
  block.hash[0] = 4;
  block.samples = {claims, claims};  // the first is followed by padding, the last by the end of the data
  FsbKit kit;
  kit.fsb.vorbisSetups().setTable({SoundBankFixtures::setupEntryOf(s)});
  SoundPtr sound;
  ASSERT_EQ(kit.open(block.write(), sound), FMOD_OK);
  // The small stream's blocks are all of one size: each packet after the
  // first gives half a block.
  ASSERT_EQ(s.blockSizeExponents[0], s.blockSizeExponents[1]);
  // The first packet gives no output, as it just supplies the half that overlaps the next. Ten
  // packets with an exponent of 8, for instance, give 9 << 7 = 1152 frames.
  const size_t given = (s.packets.size() - 1) << (s.blockSizeExponents[0] - 1);
  const std::vector<float>& ref = reference(s);
  // The reference ends at the stream's true length, while the packets run a little past it. The
  // inflated count exposes those extra frames, so the total is compared with given and the bits
  // just as far as the reference goes.
  ASSERT_GT(given, ref.size());
  for (int sub : {0, 1}) {
    FMOD_RESULT r = FMOD_OK;
    const std::vector<float> all = readToEnd(subSound(sound, sub), 1, 1000, &r);
    EXPECT_EQ(r, FMOD_ERR_FILE_EOF) << sub;
    ASSERT_EQ(all.size(), given) << sub;
    EXPECT_TRUE(sameBits(all.data(), ref.data(), ref.size())) << sub;
  }
}

}  // namespace
