// The host's file services under the file-system driver: whole-file reads,
// sorted folder listings, atomic writes (of new files too) and the directory
// test. Plain POSIX, the writes through the seam of file_calls.h; paths are
// used as given (callers build them from the host's folders).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vesk::Platform {

// The whole contents of a regular file; nothing when it is missing, unreadable
// or not a regular file (a folder, a device), with errno telling why (ENOENT
// when nothing is at the path).
std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path);

// Names of the folder's entries (files and folders, hidden ones included, no
// "." or ".."), sorted byte-wise. Empty when the folder is missing.
std::vector<std::string> listFolder(const std::string& path);

// Replaces the file at path with the bytes: they go to a temporary file in the
// same folder (named as removeLeftoverTemporaryFiles says), which is synced
// and renamed over the old one, then the folder is synced. The new file has
// mode 0600. On any failure before the rename the old file stays as it was,
// the temporary file is removed and the answer is false, with errno telling
// why. bytes may be null only when length is 0.
bool writeFileAtomically(const std::string& path, const void* bytes, std::size_t length);

// Writes the bytes to a new file at path as writeFileAtomically does, but never
// replaces anything at path, on any file system: when a file (or a folder) is
// there, the answer is false with errno EEXIST, and it stays as it was. A
// process killed in the middle leaves at path nothing, an empty file or the
// whole new file, never a part of it.
bool writeNewFileAtomically(const std::string& path, const void* bytes, std::size_t length);

// Removes the file at path and syncs its folder; false when it cannot be
// removed, with errno telling why (ENOENT when nothing is there).
bool removeFile(const std::string& path);

// Removes from the folder the temporary files that atomic writes left behind
// when the process died in the middle, for every name that isWritten
// accepts: "." + name + ".unfinished-write." and six letters or digits.
// Writes before those named them "." + name + "." and six letters or digits,
// as a file of the user's may be named (".savedata.bin.backup"); each file
// of that older form goes only where olderOneIsUnfinished, given the name
// and the file's path, says it is what a write cut short left (none goes
// without it). Returns how many went. Only one process may write those files.
int removeLeftoverTemporaryFiles(
    const std::string& folder, const std::function<bool(std::string_view name)>& isWritten,
    const std::function<bool(std::string_view name, const std::string& path)>& olderOneIsUnfinished = {});

// True when an existing folder (or a link to one) is at the path.
bool isDirectory(const std::string& path);

}  // namespace Vesk::Platform
