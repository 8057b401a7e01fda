// The system calls under the host's atomic writes, behind a seam so that a
// test can make them fail as a full disk, an old kernel or a file system
// without hard links would (FakeFileCalls in fake/). Each answers as the call
// it is named for, errno included. The system's calls serve unless a
// ScopedFileCalls installs others.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace Vesk::Platform {

class FileCalls {
 public:
  virtual ~FileCalls() = default;

  virtual int makeTemporary(char* pattern, int flags);  // mkostemp
  virtual int openFile(const char* path, int flags, mode_t mode);
  virtual ssize_t write(int descriptor, const void* bytes, std::size_t length);
  virtual int sync(int descriptor);  // fsync
  // rename, over what is at to.
  virtual int rename(const char* from, const char* to);
  // renameat2 with RENAME_NOREPLACE: EEXIST when something is at to.
  virtual int renameWithoutReplacing(const char* from, const char* to);
  virtual int link(const char* from, const char* to);
  virtual int unlink(const char* path);
};

// The installed calls.
FileCalls& fileCalls();

// Installs calls for this object's lifetime and then puts back the ones that
// were installed before. Borrowed: they must outlive this object.
class ScopedFileCalls {
 public:
  explicit ScopedFileCalls(FileCalls& installed);
  ~ScopedFileCalls();
  ScopedFileCalls(const ScopedFileCalls&) = delete;
  ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

 private:
  FileCalls* previous;
};

}  // namespace Vesk::Platform
