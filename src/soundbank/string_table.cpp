/*
 * Finds GUIDs by path and paths by GUID in a trie kept in flat arrays that refer to each other by
 * index. Going down, each node names a run of neighbouring children, and the node where the path
 * ends leads to an index into the GUID array. Going up, a GUID's position picks its leaf node and
 * the parent links lead back to the root, which yields the labels in reverse order. read fills the
 * arrays without comparing them with one another, so the lookups check indices as they go; they do
 * not change the table.
 */
#include "soundbank/string_table.h"

#include <algorithm>
#include <new>

namespace Vesk::SoundBank {

namespace {

// The largest 24-bit value. It ends a parent chain, marks a node without a label, and serves
// findGuidByPath as "no child matched".
constexpr uint32_t kNoIndex = 0xFFFFFFu;

uint8_t lowerAscii(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c - 'A' + 'a') : c; }
// A node's first word holds a character in its top byte and a label offset below it: 0x61000010 is
// 'a' with its label at byte 16.
uint32_t firstChar(uint32_t w0) { return w0 >> 24; }
uint32_t labelOffset(uint32_t w0) { return w0 & 0xFFFFFFu; }
// The second word holds a child count above 24 low bits whose meaning depends on it: 0x03000005
// means children at nodes 5, 6 and 7, while 0x00000005 is a leaf for GUID 5.
uint32_t childCount(uint32_t w1) { return w1 >> 24; }
uint32_t lowBits(uint32_t w1) { return w1 & 0xFFFFFFu; }

}  // namespace

// Both file forms end up as 24-bit entries. The wide form goes through a temporary array, so it
// briefly needs memory for both.
FMOD_RESULT StringTable::readIndices(RiffReader& reader, uint32_t kind, std::vector<UInt24>& out) {
  if (kind == 1) return reader.readUInt24Array(out);
  std::vector<uint32_t> wide;
  if (FMOD_RESULT r = reader.readRawUInt32Array(wide); r != FMOD_OK) return r;
  if (FMOD_RESULT r = resizeModelArray(out, wide.size()); r != FMOD_OK) return r;
  for (size_t i = 0; i < wide.size(); ++i) out[i] = UInt24::of(wide[i]);
  return FMOD_OK;
}

// The first callback sizes nodes_ before the second fills it by index. The five arrays follow each
// other in the file, so this order is fixed.
FMOD_RESULT StringTable::read(RiffReader& reader, uint32_t kind) {
  if (FMOD_RESULT r = reader.readRecordArray([&](uint32_t n) { return resizeModelArray(nodes_, n); },
                                             [&](uint32_t i) {
                                               if (FMOD_RESULT e = reader.readUInt32(nodes_[i].w0); e != FMOD_OK) return e;
                                               return reader.readUInt32(nodes_[i].w1);
                                             });
      r != FMOD_OK)
    return r;
  if (FMOD_RESULT r = reader.readGuidArray(guids_); r != FMOD_OK) return r;
  if (FMOD_RESULT r = reader.readByteBlock(characters_); r != FMOD_OK) return r;
  if (FMOD_RESULT r = readIndices(reader, kind, leafIndices_); r != FMOD_OK) return r;
  return readIndices(reader, kind, parentIndices_);
}

// The label ends at the first zero byte or at the end of the block, so callers must go by length
// and not expect a terminator. An offset that points at a zero byte gives a valid pointer with
// length 0.
const char* StringTable::label(uint32_t offset, size_t* length) const {
  if (offset >= characters_.size()) return nullptr;
  const uint8_t* start = characters_.data() + offset;
  const uint8_t* end = characters_.data() + characters_.size();
  *length = static_cast<size_t>(std::find(start, end, 0) - start);
  return reinterpret_cast<const char*>(start);
}

FMOD_RESULT StringTable::findGuidByPath(const char* path, Guid* out) const {
  if (nodes_.empty() || characters_.empty() || guids_.empty()) return FMOD_ERR_INTERNAL;
  if (!path) return FMOD_ERR_INVALID_PARAM;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(path);
  uint32_t node = 0;
  // The sum is formed in 64 bits so it cannot wrap. A count of 0 passes at once, because the low
  // bits are then a GUID index and not a node.
  auto children = [&](uint32_t of, uint32_t* first, uint32_t* count) {
    *count = childCount(nodes_[of].w1);
    *first = lowBits(nodes_[of].w1);
    return *count == 0 || (uint64_t{*first} + *count <= nodes_.size());
  };
  while (*p != 0) {
    uint32_t first = 0, count = 0;
    if (!children(node, &first, &count)) return FMOD_ERR_INTERNAL;
    if (count == 0) return FMOD_ERR_EVENT_NOTFOUND;
    // Only the path's character is lowered here, so a letter stored in a node's first word has to
    // be lower case to match.
    const uint8_t c = lowerAscii(*p);
    uint32_t match = kNoIndex;
    for (uint32_t i = first; i < first + count; ++i) {
      if (firstChar(nodes_[i].w0) == c) {
        match = i;
        break;
      }
    }
    if (match == kNoIndex) return FMOD_ERR_EVENT_NOTFOUND;
    ++p;
    size_t length = 0;
    const char* text = label(labelOffset(nodes_[match].w0), &length);
    if (!text || length == 0) return FMOD_ERR_INTERNAL;
    // Starts at 1 because the label repeats the character already matched through the first word.
    // A mismatch ends the search: the child was chosen by that character and no sibling is tried.
    for (size_t i = 1; i < length; ++i, ++p) {
      if (*p == 0 || lowerAscii(*p) != lowerAscii(static_cast<uint8_t>(text[i]))) return FMOD_ERR_EVENT_NOTFOUND;
    }
    // Each round has consumed at least one character of the path, so the loop ends even if the
    // nodes refer to each other in a circle.
    node = match;
  }
  uint32_t index = 0;
  uint32_t first = 0, count = 0;
  if (!children(node, &first, &count)) return FMOD_ERR_INTERNAL;
  // A node without children carries its GUID index itself. When one path is the beginning of
  // another, as "a/b" is of "a/bc", the shorter one's GUID sits in a child whose first character
  // is 0.
  if (count == 0) {
    index = lowBits(nodes_[node].w1);
  } else {
    uint32_t terminator = kNoIndex;
    for (uint32_t i = first; i < first + count; ++i) {
      if (firstChar(nodes_[i].w0) == 0) {
        terminator = i;
        break;
      }
    }
    if (terminator == kNoIndex) return FMOD_ERR_EVENT_NOTFOUND;
    if (childCount(nodes_[terminator].w1) != 0) return FMOD_ERR_INTERNAL;
    index = lowBits(nodes_[terminator].w1);
  }
  if (index >= guids_.size()) return FMOD_ERR_INTERNAL;
  if (out) *out = guids_[index];
  return FMOD_OK;
}

// Binary search over the half-open range low to high. It depends on guids_ being in ascending
// compareStringTableOrder as read; nothing here sorts them.
FMOD_RESULT StringTable::findPathByGuid(const Guid& guid, char* buffer, int size, int* length) const {
  if (guids_.empty()) return FMOD_ERR_EVENT_NOTFOUND;
  size_t low = 0, high = guids_.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const int order = compareStringTableOrder(guids_[middle], guid);
    if (order == 0) return buildPath(static_cast<uint32_t>(middle), nullptr, buffer, size, length);
    if (order < 0) low = middle + 1;
    else high = middle;
  }
  return FMOD_ERR_EVENT_NOTFOUND;
}

// Index entries count as three bytes each, also when the file stored them as 32-bit values. The
// result limits path lengths in measurePath and sets the budget in allPaths.
uint64_t StringTable::byteSize() const {
  return uint64_t{nodes_.size()} * sizeof(Node) + uint64_t{guids_.size()} * sizeof(Guid) + characters_.size() +
         (uint64_t{leafIndices_.size()} + parentIndices_.size()) * 3;
}

FMOD_RESULT StringTable::measurePath(uint32_t index, uint64_t* length, uint64_t* steps) const {
  // The characters of a path come from labels the table holds: a path longer
  // than the whole table is a chain of labels read over and over.
  const uint64_t bound = byteSize();
  *length = 0;
  *steps = 0;
  // The caller must have checked index against leafIndices_. A walk of more steps than there are
  // nodes must have visited one twice, so it is refused as a loop.
  for (uint32_t node = leafIndices_[index].value(); node != kNoIndex; node = parentIndices_[node].value()) {
    if (node >= nodes_.size() || node >= parentIndices_.size() || ++*steps > nodes_.size()) return FMOD_ERR_INTERNAL;
    const uint32_t offset = labelOffset(nodes_[node].w0);
    if (offset == kNoIndex) continue;
    size_t n = 0;
    if (!label(offset, &n)) return FMOD_ERR_INTERNAL;
    *length += n;
    if (*length > bound) return FMOD_ERR_INTERNAL;
  }
  return FMOD_OK;
}

FMOD_RESULT StringTable::buildPath(uint32_t index, Guid* guid, char* buffer, int size, int* length) const {
  if (index >= guids_.size()) return FMOD_ERR_INVALID_PARAM;
  if (size < 0 || (size > 0 && !buffer)) return FMOD_ERR_INVALID_PARAM;
  if (index >= leafIndices_.size()) return FMOD_ERR_INTERNAL;
  uint64_t pathLength = 0;
  uint64_t steps = 0;
  // Has to come before the copying loop below, which follows the same chain without checks of its
  // own.
  if (FMOD_RESULT r = measurePath(index, &pathLength, &steps); r != FMOD_OK) return r;
  if (pathLength + 1 > static_cast<uint64_t>(INT32_MAX)) return FMOD_ERR_INTERNAL;
  if (guid) *guid = guids_[index];
  // Set before the buffer is touched, so a call with size 0 returns FMOD_OK and tells the room
  // needed, terminator included.
  if (length) *length = static_cast<int>(pathLength + 1);
  // Labels are appended leaf first, each reversed, into a ring of size bytes
  // that always holds the last size characters written: the path's start.
  const size_t ring = static_cast<size_t>(size);
  uint64_t written = 0;
  for (uint32_t node = leafIndices_[index].value(); ring > 0 && node != kNoIndex; node = parentIndices_[node].value()) {
    const uint32_t offset = labelOffset(nodes_[node].w0);
    if (offset == kNoIndex) continue;
    size_t n = 0;
    const char* text = label(offset, &n);
    // With labels "abc" and "def" and size 4, the ring receives f, e, d, c, then b and a over the
    // first two: "badc". Six were written, so rotating by 6 % 4 = 2 gives "dcba", reversing gives
    // "abcd", and the terminator leaves "abc".
    for (size_t i = n; i > 0; --i, ++written) buffer[written % ring] = text[i - 1];
  }
  if (ring == 0) return FMOD_OK;
  // Strictly less, to leave room for the terminator: four characters in a buffer of 4 count as
  // truncated.
  if (written < ring) {
    std::reverse(buffer, buffer + written);
    buffer[written] = '\0';
    return FMOD_OK;
  }
  // The ring holds the first ring characters reversed, starting at written % ring.
  std::rotate(buffer, buffer + written % ring, buffer + ring);
  std::reverse(buffer, buffer + ring);
  buffer[ring - 1] = '\0';
  return FMOD_ERR_TRUNCATED;
}

FMOD_RESULT StringTable::allPaths(std::vector<std::pair<std::string, Guid>>& out) const {
  const uint64_t budget = kPathWorkPerByte * byteSize();
  uint64_t work = 0;
  for (uint32_t i = 0; i < guids_.size() && i < leafIndices_.size(); ++i) {
    uint64_t length = 0;
    uint64_t steps = 0;
    const FMOD_RESULT measured = measurePath(i, &length, &steps);
    // Counted before the result is looked at, so broken chains use up the budget too. A table of
    // 1000 bytes allows 64000 steps and characters in total.
    work += steps + length;
    if (work > budget) return FMOD_ERR_INTERNAL;
    if (measured != FMOD_OK || length == 0) continue;
    // One byte more than the path, since buildPath needs room for the terminator; the resize below
    // takes it off again.
    std::string path(static_cast<size_t>(length) + 1, '\0');
    int written = 0;
    if (buildPath(i, nullptr, path.data(), static_cast<int>(path.size()), &written) != FMOD_OK) continue;
    path.resize(static_cast<size_t>(length));
    out.emplace_back(std::move(path), guids_[i]);
  }
  return FMOD_OK;
}

FMOD_RESULT Serialization::readStringData(std::unique_ptr<StringTable>& out, RiffReader& reader) {
  RiffChunk chunk;
  if (FMOD_RESULT r = reader.findChunk(chunk, ChunkKind::Plain, fourCC("STDT")); r != FMOD_OK) return r;
  if (chunk.size != 0) {
    uint32_t kind = 0;
    if (FMOD_RESULT r = reader.readUInt32(kind); r != FMOD_OK) return r;
    // readIndices treats whatever is not 1 as the wide form, so other kinds have to be stopped
    // here.
    if (kind > 1) return FMOD_ERR_FILE_BAD;
    try {
      out = std::make_unique<StringTable>();
    } catch (const std::bad_alloc&) {
      return FMOD_ERR_MEMORY;
    }
    if (FMOD_RESULT r = out->read(reader, kind); r != FMOD_OK) return r;
  }
  return reader.closeChunk(chunk);
}

}  // namespace Vesk::SoundBank
