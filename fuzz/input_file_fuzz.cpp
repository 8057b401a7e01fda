// The headless input file over arbitrary text: a file the reader takes has
// its records in frame order and on lines of the file.
#include <cstdint>
#include <string_view>

#include "platform/host/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Vesk::Platform::InputFile file = Vesk::Platform::parseInputFile(text, "fuzz.txt");
  if (!file.ok()) {
    if (!file.records.empty()) __builtin_trap();
    return 0;
  }
  uint64_t frame = 0;
  for (const Vesk::Platform::InputRecord& record : file.records) {
    if (record.frame < frame || record.line < 1 || static_cast<size_t>(record.line) > size) __builtin_trap();
    frame = record.frame;
  }
  return 0;
}
