/*
 * Serialises audio banks into memory: little-endian primitives feed RIFF-style chunks, string
 * tables and FSB5 sample blocks. Bytes is the append-only buffer the serialisers write into;
 * Chunk::write nests such buffers recursively, and bankFile wraps the result in a RIFF with the
 * version chunk first. String tables take two steps, build turning path and GUID pairs into flat
 * arrays and write serialising them. For audio, VorbisStream::encode makes a test tone with
 * libvorbis, fsbSample packs its packets into a sample, and Fsb5::write lays samples out behind
 * their headers. decodeWithLibvorbis turns the same packets back into PCM for comparison.
 */
#include "bank_writer.h"

#include <vorbis/vorbisenc.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>

namespace BankWriter {

// The first three fields are stored low byte first and data4 high byte first, so data1 0xBA4C
// starts the GUID with 4C BA 00 00. compareTableOrder reads the fields back with the same layout.
TestGuid guid(uint32_t data1, uint16_t data2, uint16_t data3, uint64_t data4) {
  TestGuid g{};
  for (int i = 0; i < 4; ++i) g[i] = static_cast<uint8_t>(data1 >> (8 * i));
  for (int i = 0; i < 2; ++i) g[4 + i] = static_cast<uint8_t>(data2 >> (8 * i));
  for (int i = 0; i < 2; ++i) g[6 + i] = static_cast<uint8_t>(data3 >> (8 * i));
  for (int i = 0; i < 8; ++i) g[8 + i] = static_cast<uint8_t>(data4 >> (8 * (7 - i)));
  return g;
}

Bytes& Bytes::u8(uint8_t v) { data.push_back(v); return *this; }
Bytes& Bytes::u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
Bytes& Bytes::u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
Bytes& Bytes::u64(uint64_t v) { return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32)); }
// Copies the bit pattern instead of converting the value, so 1.0f is written as 00 00 80 3F.
Bytes& Bytes::f32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return u32(bits);
}
// The reference to a five-character array admits only four-character literals; their terminator is
// not written.
Bytes& Bytes::tag(const char (&fourCC)[5]) { return raw(fourCC, 4); }
Bytes& Bytes::guid(const TestGuid& g) { return raw(g.data(), g.size()); }
// Values below 0x8000 take two bytes. Larger ones take four: the low 15 bits with the top bit set
// as a marker, then the remaining bits. 100000 becomes the words 0x86A0 and 3. The value must stay
// below 2^31 to fit.
Bytes& Bytes::count(uint32_t v) {
  if (v < 0x8000u) return u16(static_cast<uint16_t>(v));
  return u16(static_cast<uint16_t>(0x8000u | (v & 0x7FFFu))).u16(static_cast<uint16_t>(v >> 15));
}
Bytes& Bytes::str(const std::string& s) { return count(static_cast<uint32_t>(s.size())).raw(s.data(), s.size()); }
Bytes& Bytes::raw(const Bytes& b) { return raw(b.data.data(), b.data.size()); }
// The source must not lie inside this object's own data, because vector::insert does not accept a
// range from the vector it grows.
Bytes& Bytes::raw(const void* p, size_t n) {
  const uint8_t* bytes = static_cast<const uint8_t*>(p);
  data.insert(data.end(), bytes, bytes + n);
  return *this;
}
// The length prefix has 16 bits, so a record may hold at most 65535 bytes.
Bytes& Bytes::record(const Bytes& b) { return u16(static_cast<uint16_t>(b.size())).raw(b); }

// The count field holds the number of records doubled, with the low bit telling whether they share
// one length. Three shared 16-byte GUIDs give count 7, one length of 16 and then 48 bytes, 52 in
// all. An empty shared array is just the count 1.
Bytes recordArray(const std::vector<Bytes>& records, bool shared) {
  Bytes out;
  out.count(static_cast<uint32_t>(records.size() << 1) | (shared ? 1u : 0u));
  for (size_t i = 0; i < records.size(); ++i) {
    // Only the first shared record carries the length. When that length is zero, each record keeps
    // its own prefix instead and the equal-length check is not applied.
    if (shared && i > 0 && records[0].size() != 0) {
      if (records[i].size() != records[0].size()) throw std::logic_error("shared record length differs");
      out.raw(records[i]);
    } else {
      out.record(records[i]);
    }
  }
  return out;
}

Chunk Chunk::plain(std::string id, Bytes body) {
  Chunk c;
  c.id = std::move(id);
  c.body = std::move(body);
  return c;
}
Chunk Chunk::list(std::string form, std::vector<Chunk> children) {
  Chunk c;
  c.kind = List;
  c.id = std::move(form);
  c.children = std::move(children);
  return c;
}
Chunk Chunk::riff(std::string form, std::vector<Chunk> children) {
  Chunk c = list(std::move(form), std::move(children));
  c.kind = Riff;
  return c;
}

// Children are serialised first, since the size field precedes them and must be known. A plain
// chunk with a 3-byte body has size 3 but occupies 12 bytes: id, size, body and one pad byte.
Bytes Chunk::write() const {
  if (id.size() != 4) throw std::logic_error("chunk id must have 4 characters");
  Bytes content;
  // The form id belongs to the content, so it counts towards the size; a list's own body bytes
  // follow its children.
  if (kind != Plain) {
    content.raw(id.data(), 4);
    for (const Chunk& child : children) content.raw(child.write());
  }
  content.raw(body);
  Bytes out;
  if (kind == Plain) out.raw(id.data(), 4);
  else out.raw(kind == List ? "LIST" : "RIFF", 4);
  // An override changes only this field; the content is still written in full.
  out.u32(sizeOverride.value_or(static_cast<uint32_t>(content.size())));
  out.raw(content);
  // The pad byte is missing from this chunk's size, yet a parent counts it, because the parent
  // measures the child's written bytes.
  if ((content.size() & 1u) && !omitPad) out.u8(0);
  return out;
}

// The chunks arrive by value, so putting the version chunk in front leaves the caller's vector
// alone. The compatible version defaults to the version itself.
Bytes bankFile(uint32_t version, std::vector<Chunk> chunks, std::optional<uint32_t> compatible) {
  Bytes fmt;
  fmt.u32(version).u32(compatible.value_or(version));
  chunks.insert(chunks.begin(), Chunk::plain("FMT ", fmt));
  return Chunk::riff("FEV ", std::move(chunks)).write();
}

namespace {

// Folds ASCII letters only and ignores the locale, so bytes of multi-byte characters pass
// unchanged.
char lower(char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// Orders GUIDs by the numeric value of their fields, not by raw bytes. A data1 of 1 sorts before
// 0x100, although their stored bytes, 01 00 00 00 and 00 01 00 00, would compare the other way.
int compareTableOrder(const TestGuid& a, const TestGuid& b) {
  auto field = [](const TestGuid& g, int at, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | g[at + i];
    return v;
  };
  auto data4 = [](const TestGuid& g) {
    uint64_t v = 0;
    for (int i = 8; i < 16; ++i) v = (v << 8) | g[i];
    return v;
  };
  const uint64_t ka[4] = {field(a, 0, 4), field(a, 4, 2), field(a, 6, 2), data4(a)};
  const uint64_t kb[4] = {field(b, 0, 4), field(b, 4, 2), field(b, 6, 2), data4(b)};
  for (int i = 0; i < 4; ++i)
    if (ka[i] != kb[i]) return ka[i] < kb[i] ? -1 : 1;
  return 0;
}

// A node of the path tree, where each label is the text shared by everything below it. guidIndex
// is a position in the sorted GUID list and stays -1 on nodes that have children.
struct TrieNode {
  std::string label;  // empty for the root and terminators
  bool terminator = false;
  int guidIndex = -1;  // for leaves
  std::vector<TrieNode> children;
};

// Builds the children of a node from the path suffixes that continue below it.
void buildChildren(TrieNode& node, std::vector<std::pair<std::string, int>> suffixes) {
  // Grouping by folded first character puts siblings in character order, after any terminators,
  // which the loop below appends directly. Paths "event:/a" and "event:/ab" form one group: a node
  // labelled "event:/a" with a terminator and a child "b".
  std::map<char, std::vector<std::pair<std::string, int>>> groups;
  for (auto& s : suffixes) {
    if (s.first.empty()) {
      TrieNode t;
      t.terminator = true;
      t.guidIndex = s.second;
      node.children.push_back(t);
    } else {
      groups[lower(s.first[0])].push_back(s);
    }
  }
  for (auto& [first, group] : groups) {
    // Shrinks to the longest prefix shared by the whole group, ignoring case. It is at least 1 for
    // a group, so each recursion gets shorter suffixes and must end.
    size_t common = group[0].first.size();
    for (const auto& s : group) {
      size_t n = 0;
      while (n < common && n < s.first.size() && lower(s.first[n]) == lower(group[0].first[n])) ++n;
      common = n;
    }
    TrieNode child;
    // The label takes its spelling from the group's first entry, so paths that differ only in case
    // share that entry's letters.
    child.label = group[0].first.substr(0, common);
    if (group.size() == 1 && group[0].first.size() == common) {
      child.guidIndex = group[0].second;
    } else {
      // A path that ends exactly here leaves an empty suffix, which becomes a terminator in the
      // recursive call. Identical paths yield one terminator each.
      std::vector<std::pair<std::string, int>> rest;
      for (const auto& s : group) rest.emplace_back(s.first.substr(common), s.second);
      buildChildren(child, rest);
    }
    node.children.push_back(std::move(child));
  }
}

}  // namespace

// Sorts by GUID first, because a leaf refers to its GUID by position in that order. leafIndices is
// the reverse map, from GUID position to node index.
StringTableParts StringTableParts::build(const std::vector<std::pair<std::string, TestGuid>>& entries) {
  StringTableParts parts;
  std::vector<std::pair<std::string, TestGuid>> sorted = entries;
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return compareTableOrder(a.second, b.second) < 0; });
  std::vector<std::pair<std::string, int>> suffixes;
  for (size_t i = 0; i < sorted.size(); ++i) {
    parts.guids.push_back(sorted[i].second);
    suffixes.emplace_back(sorted[i].first, static_cast<int>(i));
  }
  TrieNode root;
  buildChildren(root, suffixes);
  parts.leafIndices.assign(sorted.size(), 0);

  // Breadth-first layout so that each node's children are consecutive.
  struct Pending { const TrieNode* node; uint32_t parent; };
  // The queue holds pointers into the tree, so the tree must not change from here on. The root has
  // no parent and gets 0xFFFFFF, which still fits the 3-byte index form.
  std::deque<Pending> queue{{&root, 0xFFFFFFu}};
  std::vector<const TrieNode*> order;
  std::vector<uint32_t> parents;
  while (!queue.empty()) {
    Pending p = queue.front();
    queue.pop_front();
    const uint32_t index = static_cast<uint32_t>(order.size());
    order.push_back(p.node);
    parents.push_back(p.parent);
    for (const TrieNode& c : p.node->children) queue.push_back({&c, index});
  }
  // Children of node i start after all nodes queued before them.
  std::vector<uint32_t> firstChild(order.size(), 0);
  // Node 0 is the root, so its children start at 1. If the root has two children and the first of
  // them has three, the first-child values run 1, 3, 6.
  uint32_t next = 1;
  for (size_t i = 0; i < order.size(); ++i) {
    firstChild[i] = next;
    next += static_cast<uint32_t>(order[i]->children.size());
  }
  for (size_t i = 0; i < order.size(); ++i) {
    const TrieNode& n = *order[i];
    // Nodes without a label keep this offset and a zero first character. Real offsets must stay
    // below it, since the top byte of the word is taken by the character.
    uint32_t offset = 0xFFFFFFu;
    uint32_t firstChar = 0;
    if (!n.label.empty()) {
      offset = static_cast<uint32_t>(parts.characters.size());
      parts.characters.insert(parts.characters.end(), n.label.begin(), n.label.end());
      parts.characters.push_back(0);
      firstChar = static_cast<uint8_t>(lower(n.label[0]));
    }
    uint32_t w1;
    // A leaf stores its GUID index; an inner node stores its child count in the top byte and its
    // first child in the low 24 bits, so two children from node 3 give 0x02000003. Counts must fit
    // 8 bits and indices 24. An empty table's root has no GUID and stores 0.
    if (n.children.empty()) {
      w1 = static_cast<uint32_t>(n.guidIndex < 0 ? 0 : n.guidIndex);
      if (n.guidIndex >= 0) parts.leafIndices[n.guidIndex] = static_cast<uint32_t>(i);
    } else {
      w1 = (static_cast<uint32_t>(n.children.size()) << 24) | firstChild[i];
    }
    parts.nodes.emplace_back((firstChar << 24) | offset, w1);
  }
  parts.parentIndices = parents;
  return parts;
}

// The kind sets the width of the two index arrays at the end: kind 1 writes 3 bytes per index,
// others 4. The node and GUID records are the same either way.
Bytes StringTableParts::write(uint32_t kind) const {
  Bytes out;
  out.u32(kind);
  std::vector<Bytes> nodeRecords, guidRecords;
  for (const auto& [w0, w1] : nodes) nodeRecords.push_back(Bytes().u32(w0).u32(w1));
  for (const TestGuid& g : guids) guidRecords.push_back(Bytes().guid(g));
  out.raw(recordArray(nodeRecords, true));
  out.raw(recordArray(guidRecords, true));
  out.count(static_cast<uint32_t>(characters.size())).raw(characters.data(), characters.size());
  for (const auto* indices : {&leafIndices, &parentIndices}) {
    out.count(static_cast<uint32_t>(indices->size()));
    for (uint32_t v : *indices) {
      if (kind == 1) out.u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)).u8(static_cast<uint8_t>(v >> 16));
      else out.u32(v);
    }
  }
  return out;
}

// Headers, names and data are gathered in separate buffers because the file header states all
// three sizes before any of them. The overrides replace header fields only, never the bytes that
// follow.
Bytes Fsb5::write() const {
  Bytes headers, nameTable, data;
  std::vector<uint32_t> nameOffsets;
  Bytes nameText;
  for (const FsbSample& s : samples) {
    while (data.size() % 32 != 0) data.u8(0);
    // Offsets count 32-byte units, which is why the data is padded before each sample. After a
    // 50-byte first sample the second starts at byte 64, offset 2.
    const uint64_t offset = s.dataOffsetOverride.value_or(static_cast<uint32_t>(data.size() / 32));
    // Packs from the low end: one bit for having chunks, 4 for the rate index, 2 for the channel
    // index, 27 for the offset and 30 for the sample count. Larger values are masked so they
    // cannot spill into a neighbouring field.
    uint64_t word = (s.chunks.empty() ? 0u : 1u) | (uint64_t{s.rateIndex & 15u} << 1) |
                    (uint64_t{s.channelIndex & 3u} << 5) | ((offset & 0x7FFFFFFu) << 7) |
                    (uint64_t{s.sampleCount & 0x3FFFFFFFu} << 34);
    headers.u64(word);
    for (size_t c = 0; c < s.chunks.size(); ++c) {
      const FsbChunk& chunk = s.chunks[c];
      const uint32_t more = c + 1 < s.chunks.size() ? 1u : 0u;
      // Bit 0 says another chunk follows, the next 24 bits hold the size and the top 7 the type. A
      // last chunk of type 11 with 8 bytes gives 0x16000010.
      headers.u32(more | ((static_cast<uint32_t>(chunk.data.size()) & 0xFFFFFFu) << 1) | (chunk.type << 25));
      headers.raw(chunk.data);
    }
    data.raw(s.data);
    nameOffsets.push_back(static_cast<uint32_t>(nameText.size()));
    nameText.raw(s.name.data(), s.name.size()).u8(0);
  }
  if (names) {
    // Name offsets count from the start of the name table, so they must skip the offset array
    // itself. With two samples named "a" and "bc" the offsets are 8 and 10.
    const uint32_t base = static_cast<uint32_t>(4 * samples.size());
    for (uint32_t o : nameOffsets) nameTable.u32(base + o);
    nameTable.raw(nameText);
    while (nameTable.size() % 4 != 0) nameTable.u8(0);
  }
  Bytes out;
  out.raw(magic.data(), 4);
  out.u32(version);
  out.u32(sampleCountOverride.value_or(static_cast<uint32_t>(samples.size())));
  out.u32(headerBytesOverride.value_or(static_cast<uint32_t>(headers.size())));
  out.u32(nameBytesOverride.value_or(static_cast<uint32_t>(nameTable.size())));
  out.u32(dataBytesOverride.value_or(static_cast<uint32_t>(data.size())));
  out.u32(mode).u32(modeVersion).u32(flags);
  out.u64(0);
  out.raw(hash.data(), hash.size());
  out.raw(headers).raw(nameTable).raw(data);
  return out;
}

// Encodes a rising sine tone, with each further channel 110 Hz higher, and keeps headers, packets
// and the sample position at which each packet ends.
VorbisStream VorbisStream::encode(int channels, int rate, uint32_t frames, float quality) {
  VorbisStream s;
  s.channels = channels;
  s.rate = rate;
  s.frames = frames;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) throw std::runtime_error("vorbis_encode_init_vbr");
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_packet id, comment, setup;
  vorbis_analysis_headerout(&vd, &vc, &id, &comment, &setup);
  s.idHeader.assign(id.packet, id.packet + id.bytes);
  s.commentHeader.assign(comment.packet, comment.packet + comment.bytes);
  s.setupHeader.assign(setup.packet, setup.packet + setup.bytes);
  // The key is the CRC-32 of the setup header, and fsbSample writes it at the start of the codec
  // chunk.
  s.key = static_cast<uint32_t>(crc32(0L, setup.packet, static_cast<uInt>(setup.bytes)));
  // The identification header holds both exponents in one byte at offset 28.
  s.blockSizeExponents[0] = id.packet[28] & 15;
  s.blockSizeExponents[1] = id.packet[28] >> 4;
  // Block sizes come from a decoder's view of the headers, read before the
  // encoder frees them as it takes the first audio.
  vorbis_info di;
  vorbis_comment dc;
  vorbis_info_init(&di);
  vorbis_comment_init(&dc);
  for (ogg_packet* header : {&id, &comment, &setup}) {
    if (vorbis_synthesis_headerin(&di, &dc, header) != 0) throw std::runtime_error("vorbis_synthesis_headerin");
  }

  // Takes out every packet that is ready. The bytes are copied because libvorbis owns the packet
  // memory and reuses it.
  auto drain = [&] {
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op) == 1) s.packets.emplace_back(op.packet, op.packet + op.bytes);
    }
  };
  const uint32_t chunk = 1024;
  for (uint32_t done = 0; done < frames; done += chunk) {
    const uint32_t n = std::min(chunk, frames - done);
    float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
    for (uint32_t i = 0; i < n; ++i) {
      // Time comes from the absolute frame, so the tone runs on unbroken across the 1024-frame
      // blocks.
      const double t = static_cast<double>(done + i) / rate;
      for (int c = 0; c < channels; ++c)
        buffer[c][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * (220.0 + 110.0 * c + 200.0 * t) * t));
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(n));
    drain();
  }
  // Writing zero samples marks the end of the stream; the drain after it collects the last
  // packets.
  vorbis_analysis_wrote(&vd, 0);
  drain();

  uint32_t position = 0;
  int previous = 0;
  for (auto& packet : s.packets) {
    ogg_packet op{};
    op.packet = packet.data();
    op.bytes = static_cast<long>(packet.size());
    const int b = static_cast<int>(vorbis_packet_blocksize(&di, &op));
    // Consecutive blocks overlap, so a packet completes a quarter of the sum of both sizes, and
    // the first completes nothing. Sizes 256, 2048, 2048 give ends 0, 576 and 1600.
    if (previous != 0) position += static_cast<uint32_t>((previous + b) / 4);
    previous = b;
    s.blockSizes.push_back(b);
    s.packetEnds.push_back(position);
  }
  vorbis_comment_clear(&dc);
  vorbis_info_clear(&di);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return s;
}

// Stores each packet behind a 16-bit length, so a packet must be under 65536 bytes, and adds a
// chunk with the key and a seek table.
FsbSample VorbisStream::fsbSample(uint32_t rateIndex) const {
  FsbSample sample;
  sample.rateIndex = rateIndex;
  sample.channelIndex = channels == 2 ? 1 : 0;
  sample.sampleCount = frames;
  std::vector<uint32_t> offsets;
  for (const auto& packet : packets) {
    offsets.push_back(static_cast<uint32_t>(sample.data.size()));
    sample.data.u16(static_cast<uint16_t>(packet.size())).raw(packet.data(), packet.size());
  }
  Bytes codec;
  codec.u32(key).u32(0);
  // Entry k: the last packet boundary at or before (k + 1) seconds.
  for (uint32_t second = 1; static_cast<uint64_t>(second) * rate < frames; ++second) {
    size_t j = 0;
    // Packet ends never decrease, so the last match is the latest packet that fits. The entry
    // pairs its end position with the offset of its length prefix. At 48000 Hz, 120000 frames give
    // entries for seconds 1 and 2; a clip of one second or less has none.
    for (size_t i = 0; i < packetEnds.size(); ++i)
      if (packetEnds[i] <= static_cast<uint64_t>(second) * rate) j = i;
    codec.u32(packetEnds[j]).u32(offsets[j]);
  }
  sample.chunks.push_back({11, codec});
  return sample;
}

// Returns interleaved samples, exactly frames times channels of them.
std::vector<float> VorbisStream::decodeWithLibvorbis() const {
  vorbis_info vi;
  vorbis_comment vc;
  vorbis_info_init(&vi);
  vorbis_comment_init(&vc);
  for (const auto* header : {&idHeader, &commentHeader, &setupHeader}) {
    ogg_packet op{};
    op.packet = const_cast<unsigned char*>(header->data());
    op.bytes = static_cast<long>(header->size());
    // libvorbis accepts the identification header only when it is flagged as the beginning of the
    // stream.
    op.b_o_s = header == &idHeader;
    if (vorbis_synthesis_headerin(&vi, &vc, &op) != 0) throw std::runtime_error("vorbis_synthesis_headerin");
  }
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_synthesis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  std::vector<float> out;
  for (const auto& packet : packets) {
    ogg_packet op{};
    op.packet = const_cast<unsigned char*>(packet.data());
    op.bytes = static_cast<long>(packet.size());
    // A position of -1 means unknown, so libvorbis does not trim the output by it; the resize at
    // the end does the trimming.
    op.granulepos = -1;
    if (vorbis_synthesis(&vb, &op) == 0) vorbis_synthesis_blockin(&vd, &vb);
    float** pcm;
    int n;
    while ((n = vorbis_synthesis_pcmout(&vd, &pcm)) > 0) {
      for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) out.push_back(pcm[c][i]);
      vorbis_synthesis_read(&vd, n);
    }
  }
  // Cuts what the final block decodes beyond the source length, or fills with zeros if fewer
  // samples came out.
  out.resize(static_cast<size_t>(frames) * channels);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace BankWriter
