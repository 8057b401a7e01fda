/*
 * Serves byte reads over four kinds of storage: a disk file, a block of memory, a set of user
 * callbacks, and a window onto part of another file. Callers go through read or readValues, which
 * add usage counting and byte swapping around the readBytes of the concrete class. A seek only
 * records a position; each class brings its underlying storage to that position when it reads. A
 * read that gives fewer bytes than asked still delivers them and reports FMOD_ERR_FILE_EOF unless
 * a harder error occurred.
 */
#include "platform/audiokit/file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace FMOD {

// Counts what was actually delivered, so the bytes of a short or failed read are included.
// bytesRead must not be null, as it is read back here and in readValues.
FMOD_RESULT File::read(void* buffer, uint32_t size, uint32_t* bytesRead) {
  const FMOD_RESULT result = readBytes(buffer, size, bytesRead);
  if (usage_) usage_->bytesRead[static_cast<size_t>(category_)] += *bytesRead;
  return result;
}

FMOD_RESULT File::readValues(void* buffer, uint32_t size, uint32_t valueBytes, uint32_t* bytesRead) {
  const FMOD_RESULT result = read(buffer, size, bytesRead);
  if (bigEndian_ && valueBytes > 1) {
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    // Only whole values are swapped: with 10 bytes read and valueBytes 4, those at 0 and 4 are
    // reversed and the last 2 bytes stay in file order.
    for (uint32_t at = 0; at + valueBytes <= *bytesRead; at += valueBytes) std::reverse(bytes + at, bytes + at + valueBytes);
  }
  return result;
}

const uint8_t* File::peek(uint32_t) { return nullptr; }

void File::countReadsAs(FileUsageCategory category, std::shared_ptr<FileUsage> usage) {
  category_ = category;
  usage_ = std::move(usage);
}

namespace {

// What the files below share: the size they report and a position that a seek
// only sets, read and moved by each file's own reads.
class SizedFile : public File {
 public:
  explicit SizedFile(uint32_t size) : size_(size) {}

  // Succeeds for positions past the end too; the next read there finds nothing remaining and
  // reports the end of file.
  FMOD_RESULT seek(uint32_t position) final { position_ = position; return FMOD_OK; }
  FMOD_RESULT tell(uint32_t* position) final { *position = position_; return FMOD_OK; }
  FMOD_RESULT getSize(uint32_t* size) final { *size = size_; return FMOD_OK; }

 protected:
  // The bytes from the position to the end; 0 at or past it.
  uint32_t remaining() const { return position_ < size_ ? size_ - position_ : 0; }
  // Whether the next count bytes lie inside the file.
  bool holds(uint32_t count) const { return position_ <= size_ && count <= size_ - position_; }

  const uint32_t size_;
  uint32_t position_ = 0;
};

class DiskFile final : public SizedFile {
 public:
  DiskFile(std::FILE* handle, uint32_t size) : SizedFile(size), handle_(handle) {}
  ~DiskFile() override { std::fclose(handle_); }

  FMOD_RESULT readBytes(void* buffer, uint32_t size, uint32_t* bytesRead) override {
    *bytesRead = 0;
    if (position_ >= size_) return size == 0 ? FMOD_OK : FMOD_ERR_FILE_EOF;
    // Needed before each read, since seek leaves the handle alone and openDiskFile leaves it at
    // the end after measuring the size.
    if (std::fseek(handle_, static_cast<long>(position_), SEEK_SET) != 0) return FMOD_ERR_FILE_BAD;
    const size_t got = std::fread(buffer, 1, size, handle_);
    *bytesRead = static_cast<uint32_t>(got);
    position_ += *bytesRead;
    if (got == size) return FMOD_OK;
    return std::ferror(handle_) ? FMOD_ERR_FILE_BAD : FMOD_ERR_FILE_EOF;
  }

 private:
  std::FILE* handle_;
};

class MemoryFile final : public SizedFile {
 public:
  // The bytes are borrowed, not copied: they must outlive this file and any pointer peek returned.
  MemoryFile(const void* data, uint32_t length) : SizedFile(length), data_(static_cast<const uint8_t*>(data)) {}

  FMOD_RESULT readBytes(void* buffer, uint32_t size, uint32_t* bytesRead) override {
    const uint32_t n = std::min(size, remaining());
    if (n > 0) std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    *bytesRead = n;
    return n == size ? FMOD_OK : FMOD_ERR_FILE_EOF;
  }
  const uint8_t* peek(uint32_t size) override { return holds(size) ? data_ + position_ : nullptr; }

 private:
  const uint8_t* data_;
};

class CallbackFile final : public SizedFile {
 public:
  CallbackFile(const t_FileCallbacks& callbacks, void* handle, uint32_t size)
      : SizedFile(size), callbacks_(callbacks), handle_(handle) {}
  ~CallbackFile() override {
    if (callbacks_.close) callbacks_.close(handle_, callbacks_.userData);
  }

  FMOD_RESULT readBytes(void* buffer, uint32_t size, uint32_t* bytesRead) override {
    *bytesRead = 0;
    if (!callbacks_.read) return FMOD_ERR_FILE_BAD;
    // known_ is where the callbacks' own handle stands. Sequential reads therefore need no seek
    // callback; after reading 100 bytes, a seek to 40 makes the two differ and the callback is
    // called.
    if (position_ != known_) {
      if (!callbacks_.seek) return FMOD_ERR_FILE_BAD;
      if (FMOD_RESULT r = callbacks_.seek(handle_, position_, callbacks_.userData); r != FMOD_OK) return r;
      known_ = position_;
    }
    uint32_t got = 0;
    const FMOD_RESULT r = callbacks_.read(handle_, buffer, size, &got, callbacks_.userData);
    // A callback that claims more than was asked must not push the position or the reported count
    // beyond the buffer.
    got = std::min(got, size);
    *bytesRead = got;
    position_ += got;
    known_ = position_;
    if (r != FMOD_OK) return r;
    return got == size ? FMOD_OK : FMOD_ERR_FILE_EOF;
  }

 private:
  t_FileCallbacks callbacks_;
  void* handle_;
  uint32_t known_ = 0;
};

class FileWindow final : public SizedFile {
 public:
  FileWindow(std::unique_ptr<File> base, uint32_t offset, uint32_t length)
      : SizedFile(length), base_(std::move(base)), offset_(offset) {}

  FMOD_RESULT readBytes(void* buffer, uint32_t size, uint32_t* bytesRead) override {
    *bytesRead = 0;
    // With offset 1000, length 50 and position 40, a read of 20 is cut to 10, taken from 1040 in
    // the base, and ends with FMOD_ERR_FILE_EOF.
    const uint32_t n = std::min(size, remaining());
    if (n > 0) {
      if (FMOD_RESULT r = base_->seek(offset_ + position_); r != FMOD_OK) return r;
      const FMOD_RESULT r = base_->read(buffer, n, bytesRead);
      position_ += *bytesRead;
      if (r != FMOD_OK) return r;
    }
    return n == size ? FMOD_OK : FMOD_ERR_FILE_EOF;
  }
  const uint8_t* peek(uint32_t size) override {
    // Moves the base but not the window's position, which is harmless because readBytes seeks the
    // base again. Null also when the base cannot peek.
    if (!holds(size) || base_->seek(offset_ + position_) != FMOD_OK) return nullptr;
    return base_->peek(size);
  }

 private:
  std::unique_ptr<File> base_;
  uint32_t offset_;
};

}  // namespace

FMOD_RESULT openDiskFile(const char* path, std::unique_ptr<File>& out) {
  std::FILE* handle = path ? std::fopen(path, "rb") : nullptr;
  if (!handle) return FMOD_ERR_FILE_NOTFOUND;
  long size = -1;
  if (std::fseek(handle, 0, SEEK_END) == 0) size = std::ftell(handle);
  // Positions are 32-bit, so a larger file is refused; the negative test comes first because the
  // cast would hide a failed ftell.
  if (size < 0 || static_cast<unsigned long>(size) > std::numeric_limits<uint32_t>::max()) {
    std::fclose(handle);
    return FMOD_ERR_FILE_BAD;
  }
  out = std::make_unique<DiskFile>(handle, static_cast<uint32_t>(size));
  return FMOD_OK;
}

std::unique_ptr<File> openMemoryFile(const void* data, uint32_t length) {
  // Null data gives an empty file, whatever length says.
  return std::make_unique<MemoryFile>(data, data ? length : 0);
}

FMOD_RESULT openCallbackFile(const char* name, const t_FileCallbacks& callbacks, std::unique_ptr<File>& out) {
  if (!callbacks.open) return FMOD_ERR_INVALID_PARAM;
  uint32_t size = 0;
  void* handle = nullptr;
  // On failure no CallbackFile exists, so the close callback is not called and out is untouched.
  if (FMOD_RESULT r = callbacks.open(name ? name : "", &size, &handle, callbacks.userData); r != FMOD_OK) return r;
  out = std::make_unique<CallbackFile>(callbacks, handle, size);
  return FMOD_OK;
}

std::unique_ptr<File> openFileWindow(std::unique_ptr<File> base, uint32_t offset, uint32_t length) {
  return std::make_unique<FileWindow>(std::move(base), offset, length);
}

}  // namespace FMOD
