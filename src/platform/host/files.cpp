#include "platform/host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Vesk::Platform {

namespace {

// Closes the descriptor when the scope ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : fd(descriptor) {}
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd; }
  bool valid() const { return fd >= 0; }
  // Closes now and reports whether the close succeeded (a late write error
  // can surface here).
  bool close() {
    const int result = ::close(fd);
    fd = -1;
    return result == 0;
  }

 private:
  int fd;
};

bool writeAll(int fd, const uint8_t* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary file of an atomic write is "." + name + "." and six letters
// that mkostemp picks.
constexpr std::size_t kTemporarySuffixLength = 6;

std::string temporaryPrefix(const std::string& path) {
  // Appended, not "." + string&&: GCC 12 misreads that as an overlapping copy.
  std::string prefix = ".";
  prefix += nameOf(path);
  prefix += '.';
  return prefix;
}

// Renames from to to unless something is at to (then false, errno EEXIST).
// A file system that cannot rename so takes a new link, which fails on an
// existing name as well.
bool moveWithoutReplacing(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL || ::link(from, to) != 0) return false;
  ::unlink(from);
  return true;
}

// The bytes go to a temporary file beside path, synced, then moved to path
// (over what is there only when replace is true), then the folder is synced.
bool writeThroughTemporaryFile(const std::string& path, const void* bytes, std::size_t length, bool replace) {
  if (bytes == nullptr && length > 0) {
    errno = EINVAL;
    return false;
  }
  const std::string folder = folderOf(path);
  std::string temporary = folder + "/" + temporaryPrefix(path) + "XXXXXX";
  FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!file.valid()) return false;

  const bool written = writeAll(file.get(), static_cast<const uint8_t*>(bytes), length) &&
                       ::fsync(file.get()) == 0 && file.close();
  if (!written || !(replace ? std::rename(temporary.c_str(), path.c_str()) == 0
                            : moveWithoutReplacing(temporary.c_str(), path.c_str()))) {
    const int cause = errno;
    ::unlink(temporary.c_str());
    errno = cause;
    return false;
  }

  // The move is the commit: the new contents are in place whatever the
  // folder sync answers, so its failure only weakens durability.
  FileDescriptor folderHandle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderHandle.valid()) ::fsync(folderHandle.get());
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path) {
  // Non-blocking, so a FIFO in place of a file cannot hold the open.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid()) return std::nullopt;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)));
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

std::vector<std::string> listFolder(const std::string& path) {
  std::vector<std::string> names;
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return names;
  while (const dirent* entry = ::readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

bool writeFileAtomically(const std::string& path, const void* bytes, std::size_t length) {
  return writeThroughTemporaryFile(path, bytes, length, true);
}

bool writeNewFileAtomically(const std::string& path, const void* bytes, std::size_t length) {
  return writeThroughTemporaryFile(path, bytes, length, false);
}

int removeLeftoverTemporaryFiles(const std::string& path) {
  const std::string folder = folderOf(path);
  const std::string prefix = temporaryPrefix(path);
  int removed = 0;
  for (const std::string& name : listFolder(folder)) {
    if (name.size() != prefix.size() + kTemporarySuffixLength || !name.starts_with(prefix)) continue;
    const std::string leftover = folder + "/" + name;
    struct stat info {};
    if (::lstat(leftover.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(leftover.c_str()) == 0) ++removed;
  }
  return removed;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace Vesk::Platform
