// The kit's file layer: one interface with read, seek, tell and size, and the
// files the kit opens through it (a disk file, a memory block, user callbacks,
// and a window that limits reads to a range of another file).
#pragma once

#include "platform/audiokit/result.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace FMOD {

// What the bytes read from a file count as in System::getFileUsage.
enum class FileUsageCategory : int { sampleBytes = 0, streamBytes = 1, otherBytes = 2 };

// Bytes read per category, shared by a system and the files that count into it.
struct FileUsage {
  std::array<std::atomic<int64_t>, 3> bytesRead{};
};

class File {
 public:
  virtual ~File() = default;
  // Reads up to size bytes at the position and advances it. A read that ends at
  // the end of the file reports the bytes it got and FMOD_ERR_FILE_EOF.
  FMOD_RESULT read(void* buffer, uint32_t size, uint32_t* bytesRead);
  // As read, for size bytes of valueBytes-wide integers (2 or 4) in the
  // file's byte order: in a file marked big-endian each value's bytes are
  // swapped, so that it reads as the little-endian host holds it.
  FMOD_RESULT readValues(void* buffer, uint32_t size, uint32_t valueBytes, uint32_t* bytesRead);
  // From here on the file's 16-bit and 32-bit values read as big-endian.
  void setBigEndian(bool bigEndian) { bigEndian_ = bigEndian; }
  // Any position may be set; reads past the end then report FMOD_ERR_FILE_EOF.
  virtual FMOD_RESULT seek(uint32_t position) = 0;
  virtual FMOD_RESULT tell(uint32_t* position) = 0;
  virtual FMOD_RESULT getSize(uint32_t* size) = 0;
  // The next size bytes in place when the file is memory and holds them, else
  // null. Borrowed; valid while the file lives. Does not move the position.
  virtual const uint8_t* peek(uint32_t size);
  // From here on the bytes read count toward the category of usage.
  void countReadsAs(FileUsageCategory category, std::shared_ptr<FileUsage> usage);

 protected:
  virtual FMOD_RESULT readBytes(void* buffer, uint32_t size, uint32_t* bytesRead) = 0;

 private:
  std::shared_ptr<FileUsage> usage_;
  FileUsageCategory category_ = FileUsageCategory::otherBytes;
  bool bigEndian_ = false;
};

// Opens a file on disk for reading; FMOD_ERR_FILE_NOTFOUND when it cannot.
FMOD_RESULT openDiskFile(const char* path, std::unique_ptr<File>& out);

// A file over length bytes at data; the bytes are borrowed and must outlive it.
std::unique_ptr<File> openMemoryFile(const void* data, uint32_t length);

// User file callbacks, in the kit's shapes. Each returns a kit result.
using FileOpenCallback = FMOD_RESULT (*)(const char* name, uint32_t* fileSize, void** handle, void* userData);
using FileCloseCallback = FMOD_RESULT (*)(void* handle, void* userData);
using FileReadCallback = FMOD_RESULT (*)(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead, void* userData);
using FileSeekCallback = FMOD_RESULT (*)(void* handle, uint32_t position, void* userData);

struct t_FileCallbacks {
  FileOpenCallback open = nullptr;
  FileCloseCallback close = nullptr;
  FileReadCallback read = nullptr;
  FileSeekCallback seek = nullptr;
  void* userData = nullptr;
};

// Opens name through the callbacks (open is required); close runs when the file is destroyed.
FMOD_RESULT openCallbackFile(const char* name, const t_FileCallbacks& callbacks, std::unique_ptr<File>& out);

// Restricts base to the range [offset, offset + length): positions are relative
// to offset, and reads stop at the range's end with FMOD_ERR_FILE_EOF.
std::unique_ptr<File> openFileWindow(std::unique_ptr<File> base, uint32_t offset, uint32_t length);

}  // namespace FMOD
