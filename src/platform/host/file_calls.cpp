/*
 * Passes file calls straight to the system and picks, through one shared pointer, the object that
 * serves them: the installed one or, while the pointer is null, a default made on first use.
 * Scopes nest like a stack, so they must end in the reverse order of their making.
 */
#include "platform/host/file_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace Vesk::Platform {

namespace {

FileCalls& systemCalls() {
  static FileCalls calls;
  return calls;
}

FileCalls* installedCalls = nullptr;

}  // namespace

int FileCalls::makeTemporary(char* pattern, int flags) { return ::mkostemp(pattern, flags); }

int FileCalls::openFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

ssize_t FileCalls::write(int descriptor, const void* bytes, std::size_t length) {
  return ::write(descriptor, bytes, length);
}

int FileCalls::sync(int descriptor) { return ::fsync(descriptor); }

int FileCalls::rename(const char* from, const char* to) { return ::rename(from, to); }

int FileCalls::renameWithoutReplacing(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int FileCalls::link(const char* from, const char* to) { return ::link(from, to); }

int FileCalls::unlink(const char* path) { return ::unlink(path); }

FileCalls& fileCalls() { return installedCalls != nullptr ? *installedCalls : systemCalls(); }

// previous takes the old pointer before the body overwrites it; a null is kept too, and putting it
// back returns to the system's calls.
ScopedFileCalls::ScopedFileCalls(FileCalls& installed) : previous(installedCalls) { installedCalls = &installed; }

ScopedFileCalls::~ScopedFileCalls() { installedCalls = previous; }

}  // namespace Vesk::Platform
