#include "platform/host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/file_calls.h"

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
    const ssize_t written = fileCalls().write(fd, bytes, length);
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

// The temporary file of an atomic write is "." + name + ".unfinished-write."
// and six letters or digits that mkostemp picks; earlier writes left out the
// mark.
constexpr std::size_t kTemporarySuffixLength = 6;
constexpr std::string_view kTemporaryMark = ".unfinished-write";

std::string temporaryPrefix(const std::string& path) {
  // Appended, not "." + string&&: GCC 12 misreads that as an overlapping copy.
  std::string prefix = ".";
  prefix += nameOf(path);
  prefix += kTemporaryMark;
  prefix += '.';
  return prefix;
}

// What the name of a file that may be an atomic write's temporary one tells:
// the name written, and whether it has the older form, without the mark.
struct TemporaryName {
  std::string_view written;
  bool older = false;
};

std::optional<TemporaryName> temporaryNameOf(std::string_view temporary) {
  if (temporary.size() < kTemporarySuffixLength + 3 || temporary.front() != '.') return std::nullopt;
  const std::size_t dot = temporary.size() - kTemporarySuffixLength - 1;
  if (temporary[dot] != '.') return std::nullopt;
  const std::string_view suffix = temporary.substr(dot + 1);
  const auto isLetterOrDigit = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  if (!std::all_of(suffix.begin(), suffix.end(), isLetterOrDigit)) return std::nullopt;
  const std::string_view written = temporary.substr(1, dot - 1);
  if (written.size() > kTemporaryMark.size() && written.ends_with(kTemporaryMark))
    return TemporaryName{written.substr(0, written.size() - kTemporaryMark.size()), false};
  return TemporaryName{written, true};
}

// Moves from to to unless something is at to (then false, errno EEXIST), on
// any file system. Where the rename that never replaces cannot serve, a new
// link takes its place; where that cannot either, an empty file made
// exclusively at to claims the name and the rename replaces only that (one
// process writes these files). Whatever moment a kill comes at, to holds
// nothing, or nothing but the whole of from.
bool moveWithoutReplacing(const char* from, const char* to) {
  FileCalls& calls = fileCalls();
  if (calls.renameWithoutReplacing(from, to) == 0) return true;
  if (errno == EEXIST) return false;
  if (calls.link(from, to) == 0) {
    calls.unlink(from);
    return true;
  }
  if (errno == EEXIST) return false;
  FileDescriptor claim(calls.openFile(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!claim.valid()) return false;
  claim.close();
  if (calls.rename(from, to) == 0) return true;
  const int cause = errno;
  calls.unlink(to);
  errno = cause;
  return false;
}

// Makes a change of the folder's entries durable, where the folder can be
// opened.
void syncFolder(const std::string& folder) {
  FileCalls& calls = fileCalls();
  FileDescriptor folderHandle(calls.openFile(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (folderHandle.valid()) calls.sync(folderHandle.get());
}

// The bytes go to a temporary file beside path, synced, then moved to path
// (over what is there only when replace is true), then the folder is synced.
bool writeThroughTemporaryFile(const std::string& path, const void* bytes, std::size_t length, bool replace) {
  if (bytes == nullptr && length > 0) {
    errno = EINVAL;
    return false;
  }
  FileCalls& calls = fileCalls();
  const std::string folder = folderOf(path);
  std::string temporary = folder + "/" + temporaryPrefix(path) + "XXXXXX";
  FileDescriptor file(calls.makeTemporary(temporary.data(), O_CLOEXEC));
  if (!file.valid()) return false;

  const bool written = writeAll(file.get(), static_cast<const uint8_t*>(bytes), length) &&
                       calls.sync(file.get()) == 0 && file.close();
  if (!written || !(replace ? calls.rename(temporary.c_str(), path.c_str()) == 0
                            : moveWithoutReplacing(temporary.c_str(), path.c_str()))) {
    const int cause = errno;
    calls.unlink(temporary.c_str());
    errno = cause;
    return false;
  }

  // The move is the commit: the new contents are in place whatever the
  // folder sync answers, so its failure only weakens durability.
  syncFolder(folder);
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path) {
  // Non-blocking, so a FIFO in place of a file cannot hold the open.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid()) return std::nullopt;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::nullopt;
  if (!S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return std::nullopt;
  }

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

bool removeFile(const std::string& path) {
  if (fileCalls().unlink(path.c_str()) != 0) return false;
  syncFolder(folderOf(path));
  return true;
}

int removeLeftoverTemporaryFiles(
    const std::string& folder, const std::function<bool(std::string_view name)>& isWritten,
    const std::function<bool(std::string_view name, const std::string& path)>& olderOneIsUnfinished) {
  int removed = 0;
  for (const std::string& name : listFolder(folder)) {
    const std::optional<TemporaryName> temporary = temporaryNameOf(name);
    if (!temporary || !isWritten(temporary->written)) continue;
    const std::string leftover = folder + "/" + name;
    struct stat info {};
    if (::lstat(leftover.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (temporary->older && !(olderOneIsUnfinished && olderOneIsUnfinished(temporary->written, leftover))) continue;
    if (fileCalls().unlink(leftover.c_str()) == 0) ++removed;
  }
  return removed;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace Vesk::Platform
