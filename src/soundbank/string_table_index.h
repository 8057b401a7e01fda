// The string table index of a bank (the body of "STBL" after its kind): values
// the reader only carries into the bank model.
#pragma once

#include "soundbank/riff_reader.h"

#include <memory>
#include <vector>

namespace Vesk::SoundBank {

struct StringTableIndex {
  uint32_t firstValue = 0;
  std::vector<uint64_t> wideValues;
  std::vector<UInt24> narrowValues;
  uint32_t secondValue = 0;  // from format version 124

  // Reads the fields from the current position of the open "STBL".
  FMOD_RESULT read(RiffReader& reader);
};

namespace Serialization {
// Finds "STBL" and reads it: an empty chunk leaves out null; a kind other than
// 1 gives 13. On failure out keeps whatever was read.
FMOD_RESULT readStringTableIndex(std::unique_ptr<StringTableIndex>& out, RiffReader& reader);
}  // namespace Serialization

}  // namespace Vesk::SoundBank
