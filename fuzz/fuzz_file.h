// Fuzzer bytes laid out as the file cache hands them on: the bytes and one NUL
// that the size does not count.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "services/file_system.h"

struct FuzzFile {
  FuzzFile(const uint8_t* data, size_t size) : bytes(size + 1, 0) {
    if (size != 0) std::memcpy(bytes.data(), data, size);
    entry.data = bytes.data();
    entry.size = static_cast<uint32_t>(size);
  }
  std::vector<uint8_t> bytes;
  Vesk::t_FileEntry entry;
};
