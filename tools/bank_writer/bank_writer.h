// Writer of bank and sample-bank bytes, written apart from the reader: a byte
// sink, a chunk tree that computes sizes and pads (and can be told to lie), a
// string-table builder, an FSB5 builder and Vorbis packets from libvorbisenc.
// The demo's banks and the fixtures of every suite, fuzz seed and benchmark
// are made with it from readable descriptions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace BankWriter {

// 16 GUID bytes in stored order: u32, u16, u16 little-endian, then 8 bytes.
using TestGuid = std::array<uint8_t, 16>;
TestGuid guid(uint32_t data1, uint16_t data2 = 0, uint16_t data3 = 0, uint64_t data4 = 0);

class Bytes {
 public:
  Bytes() = default;
  Bytes(std::initializer_list<uint8_t> bytes) : data(bytes) {}

  Bytes& u8(uint8_t v);
  Bytes& u16(uint16_t v);
  Bytes& u32(uint32_t v);
  Bytes& u64(uint64_t v);
  Bytes& f32(float v);
  Bytes& tag(const char (&fourCC)[5]);
  Bytes& guid(const TestGuid& g);
  Bytes& count(uint32_t v);  // packed count: u16, or two u16 from 32768 on
  Bytes& str(const std::string& s);  // packed count, then the bytes
  Bytes& raw(const Bytes& b);
  Bytes& raw(const void* p, size_t n);
  Bytes& record(const Bytes& b);  // u16 length, then the bytes
  size_t size() const { return data.size(); }

  std::vector<uint8_t> data;
};

// A record array of prefixed or shared-length records.
Bytes recordArray(const std::vector<Bytes>& records, bool shared);

// One node of a chunk tree. Sizes and pad bytes are computed on writing
// unless a lie is asked for.
struct Chunk {
  enum Kind { Plain, List, Riff };
  Kind kind = Plain;
  std::string id;  // plain id, or the form of a LIST/RIFF
  Bytes body;
  std::vector<Chunk> children;
  std::optional<uint32_t> sizeOverride;  // lie: write this size
  bool omitPad = false;                  // lie: no pad byte after an odd size

  static Chunk plain(std::string id, Bytes body = {});
  static Chunk list(std::string form, std::vector<Chunk> children = {});
  static Chunk riff(std::string form, std::vector<Chunk> children = {});
  Bytes write() const;
};

// A bank file: RIFF "FEV " holding "FMT " and the given chunks.
Bytes bankFile(uint32_t version, std::vector<Chunk> chunks, std::optional<uint32_t> compatible = std::nullopt);

// Builds the string table of a strings bank from paths and GUIDs: a trie with
// one node per label, children consecutive, terminators for prefix paths, the
// GUIDs sorted in the table's order.
struct StringTableParts {
  std::vector<std::pair<uint32_t, uint32_t>> nodes;  // w0, w1
  std::vector<TestGuid> guids;
  std::vector<uint8_t> characters;
  std::vector<uint32_t> leafIndices;
  std::vector<uint32_t> parentIndices;

  static StringTableParts build(const std::vector<std::pair<std::string, TestGuid>>& entries);
  Bytes write(uint32_t kind) const;  // the "STDT" body: kind, then the arrays
};

// FSB5 sample banks.
struct FsbChunk {
  uint32_t type = 0;
  Bytes data;
};

struct FsbSample {
  uint32_t rateIndex = 8;
  uint32_t channelIndex = 0;
  uint32_t sampleCount = 0;
  std::vector<FsbChunk> chunks;
  Bytes data;
  std::string name;
  std::optional<uint32_t> dataOffsetOverride;  // in 32-byte units
};

struct Fsb5 {
  std::string magic = "FSB5";
  uint32_t version = 1;
  uint32_t mode = 2;
  uint32_t modeVersion = 1;
  uint32_t flags = 0;
  std::array<uint8_t, 16> hash{};
  bool names = true;
  std::vector<FsbSample> samples;
  std::optional<uint32_t> sampleCountOverride;
  std::optional<uint32_t> headerBytesOverride;
  std::optional<uint32_t> nameBytesOverride;
  std::optional<uint32_t> dataBytesOverride;

  Bytes write() const;
};

// Vorbis packets from libvorbisenc, without Ogg pages.
struct VorbisStream {
  int channels = 1;
  int rate = 44100;
  uint32_t frames = 0;               // PCM samples per channel encoded
  std::vector<uint8_t> idHeader;      // the first header packet
  std::vector<uint8_t> commentHeader;
  std::vector<uint8_t> setupHeader;  // the third header packet
  uint32_t key = 0;                  // its zlib CRC-32
  uint8_t blockSizeExponents[2] = {};
  std::vector<std::vector<uint8_t>> packets;
  std::vector<int> blockSizes;       // per packet
  std::vector<uint32_t> packetEnds;  // PCM position after each packet in a continuous decode

  // A sine sweep of frames samples per channel.
  static VorbisStream encode(int channels, int rate, uint32_t frames, float quality = 0.2f);
  // A mode-15 sample of this stream: codec-data chunk (type 11) with the key
  // and one seek entry per second, data = u16-prefixed packets.
  FsbSample fsbSample(uint32_t rateIndex) const;
  // Every packet decoded in order by libvorbis alone, cut to frames:
  // interleaved floats, the reference for the FSB decoding path.
  std::vector<float> decodeWithLibvorbis() const;
};

}  // namespace BankWriter
