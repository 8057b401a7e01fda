// File calls for tests: each goes to the system unless the test made its kind
// fail, with the errno that a full disk (ENOSPC), an old kernel (ENOSYS) or a
// file system without hard links (EPERM) gives. Writes can be cut short, as
// the system may cut them, and a hook sees each call before it is made (a
// test's kill in the middle). Install it with ScopedFileCalls. Header-only,
// so suites that link no fake can use it.
#pragma once

#include <array>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <limits>

#include "platform/host/file_calls.h"

namespace Vesk::Platform {

class FakeFileCalls final : public FileCalls {
 public:
  enum class Call { MakeTemporary, OpenFile, Write, Sync, Rename, RenameWithoutReplacing, Link, Unlink, Count };

  // Every later call of that kind fails with the error; 0 lets them through
  // to the system again.
  void fail(Call call, int error) { errors[static_cast<std::size_t>(call)] = error; }
  // Each write hands the system at most this many bytes (at least one).
  void setLongestWrite(std::size_t bytes) { longestWrite = bytes; }
  // Called with each call's kind before the call is made or failed.
  std::function<void(Call)> beforeEachCall;

  int makeTemporary(char* pattern, int flags) override {
    return failed(Call::MakeTemporary) ? -1 : FileCalls::makeTemporary(pattern, flags);
  }
  int openFile(const char* path, int flags, mode_t mode) override {
    return failed(Call::OpenFile) ? -1 : FileCalls::openFile(path, flags, mode);
  }
  ssize_t write(int descriptor, const void* bytes, std::size_t length) override {
    return failed(Call::Write) ? -1 : FileCalls::write(descriptor, bytes, length < longestWrite ? length : longestWrite);
  }
  int sync(int descriptor) override { return failed(Call::Sync) ? -1 : FileCalls::sync(descriptor); }
  int rename(const char* from, const char* to) override {
    return failed(Call::Rename) ? -1 : FileCalls::rename(from, to);
  }
  int renameWithoutReplacing(const char* from, const char* to) override {
    return failed(Call::RenameWithoutReplacing) ? -1 : FileCalls::renameWithoutReplacing(from, to);
  }
  int link(const char* from, const char* to) override { return failed(Call::Link) ? -1 : FileCalls::link(from, to); }
  int unlink(const char* path) override { return failed(Call::Unlink) ? -1 : FileCalls::unlink(path); }

 private:
  bool failed(Call call) {
    if (beforeEachCall) beforeEachCall(call);
    const int error = errors[static_cast<std::size_t>(call)];
    if (error == 0) return false;
    errno = error;
    return true;
  }

  std::array<int, static_cast<std::size_t>(Call::Count)> errors{};
  std::size_t longestWrite = std::numeric_limits<std::size_t>::max();
};

}  // namespace Vesk::Platform
