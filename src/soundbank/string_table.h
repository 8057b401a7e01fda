// The string table of a strings bank ("STDT"): a character trie from event,
// bus, VCA, snapshot and bank paths to GUIDs, with the sorted GUID array and
// parent links to rebuild a path from a GUID. Lookups are bounded by the
// table's own arrays: a malformed table answers 28, never reads outside them.
#pragma once

#include "soundbank/riff_reader.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vesk::SoundBank {

class StringTable {
 public:
  // Reads the body after the kind (0: u32 index arrays, 1: 3-byte ones).
  FMOD_RESULT read(RiffReader& reader, uint32_t kind);

  // path is NUL-terminated; ASCII letters compare without regard to case.
  FMOD_RESULT findGuidByPath(const char* path, Guid* out) const;
  // Writes the path into buffer (size bytes) as buildPath does.
  FMOD_RESULT findPathByGuid(const Guid& guid, char* buffer, int size, int* length) const;
  // The path of GUID index: 0 and the whole path NUL-terminated, or 65 with
  // its first size - 1 characters; *length is always the path length + 1. A
  // path longer than the table's bytes is refused (28) before it is built.
  FMOD_RESULT buildPath(uint32_t index, Guid* guid, char* buffer, int size, int* length) const;
  // Every GUID's path, in GUID order (those that fail or are empty left out).
  // The parent steps and characters of all of them together are bounded by
  // kPathWorkPerByte times the table's bytes: beyond that, 28 and out is left
  // with the paths rebuilt so far.
  FMOD_RESULT allPaths(std::vector<std::pair<std::string, Guid>>& out) const;
  static constexpr uint64_t kPathWorkPerByte = 64;
  // The bytes of the table's arrays as read.
  uint64_t byteSize() const;

  struct Node {
    uint32_t w0 = 0;
    uint32_t w1 = 0;
  };
  // Borrowed views for tests and the benchmark; valid while the table lives.
  const std::vector<Node>& nodes() const { return nodes_; }
  const std::vector<Guid>& guids() const { return guids_; }

 private:
  FMOD_RESULT readIndices(RiffReader& reader, uint32_t kind, std::vector<UInt24>& out);
  // The NUL-terminated label at offset, bounded by the characters block; null
  // when the offset lies outside it.
  const char* label(uint32_t offset, size_t* length) const;
  // The length of the path of GUID index and the parent steps walked; 28 for
  // a broken chain or a path longer than byteSize().
  FMOD_RESULT measurePath(uint32_t index, uint64_t* length, uint64_t* steps) const;

  std::vector<Node> nodes_;
  std::vector<Guid> guids_;
  std::vector<uint8_t> characters_;
  std::vector<UInt24> leafIndices_;
  std::vector<UInt24> parentIndices_;
};

namespace Serialization {
// Finds "STDT" and reads it: an empty chunk leaves out null; a kind above 1
// gives 13. On failure out keeps whatever was read.
FMOD_RESULT readStringData(std::unique_ptr<StringTable>& out, RiffReader& reader);
}  // namespace Serialization

}  // namespace Vesk::SoundBank
