// The file-system driver: the game's one gateway to files. Game data are read
// whole from the bundle folder into a cache that lives until releaseAll (the
// start of every scene switch); the save file lives in the Documents folder and
// is written atomically. Also the byte-order helpers of the stream reader and
// the memory read function that the PNG decoder pulls its bytes through.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/singleton.h"

struct png_struct_def;

namespace Vesk {

// One cached file. data holds size bytes followed by one NUL that size does not
// count, so any entry can be read as a terminated text; a text load also counts
// a NUL of its own in size. data is null while the file has not been found.
struct t_FileEntry {
  uint8_t* data = nullptr;
  uint32_t size = 0;
};

// What the texture loader hands libpng as the I/O pointer of pngReadCallback:
// the whole file's bytes (borrowed), their length and the read position.
struct t_PngReadBuffer {
  const uint8_t* data = nullptr;
  int32_t length = 0;
  uint32_t position = 0;
};

// A path as a listing hands it out: relative to the bundle folder
// (scenes/intro/entities/a.xml) or absolute.
class FilePath {
 public:
  explicit FilePath(std::string path) : text(std::move(path)) {}

  // Valid as long as this path lives and is not assigned to.
  const char* c_str() const { return text.c_str(); }
  const std::string& toString() const { return text; }
  // The last name's extension without the dot ("xml" for a/b.tar.xml); empty
  // when there is none.
  std::string getExtension() const;
  // True when a folder exists at the path; a relative path is looked up under
  // the bundle folder.
  bool isDirectory() const;

 private:
  std::string text;
};

class DriverFileSystem : public Singleton<DriverFileSystem> {
 public:
  // Makes the driver with an empty cache (replacing an earlier one), removes
  // the temporary files of writes of the save and of its damaged copies that
  // never finished, and returns 0.
  // The folders come from the installed Platform::Host.
  static int32_t initialise();

  // A file of the bundle through the cache; null when it cannot be read. The
  // first successful load of a name decides its contents: a text load (binary
  // false) counts one added NUL in size, later loads of any kind return the
  // same entry. Borrowed: the driver owns the entry and its bytes until
  // releaseAll or a writeFile of the same name.
  const t_FileEntry* loadResource(const char* name, bool binary);
  // As loadResource, except that a name beginning with "savedata.bin" is read
  // from the Documents folder.
  const t_FileEntry* loadFile(const char* name, bool binary);
  // Replaces the Documents file of that name atomically; false (and the old
  // file kept, errno telling why) when it cannot be written. The bytes are not copied or kept. A
  // successful write drops the cached entry of that name, so the next load
  // reads the new contents.
  bool writeFile(const std::string& name, const void* bytes, std::size_t length);
  // Writes the bytes to a new Documents file of that name, atomically, never
  // replacing one: false when it cannot be written, errno telling why (EEXIST
  // when something has that name already).
  bool writeNewFile(const std::string& name, const void* bytes, std::size_t length);
  // Removes the Documents file of that name and drops its cached entry; false
  // when it cannot be removed, errno telling why (ENOENT when it is missing).
  bool removeDocument(const std::string& name);
  // The whole Documents file of that name, read past the cache; nothing when
  // it is missing or cannot be read, errno telling why.
  std::optional<std::vector<uint8_t>> readDocument(const std::string& name) const;

  // Where the bytes of a damaged Documents file went: a copy written now, a
  // copy that held them already, or none, error telling why (name is then the
  // copy that could not be written).
  struct DamagedCopy {
    enum class Kept { Written, AlreadyThere, Failed };
    Kept kept = Kept::Failed;
    std::string name;
    int error = 0;
  };
  // Keeps the bytes of the damaged Documents file of that name beside it in a
  // copy of its own that is never replaced: the first of "<name>.damaged",
  // "<name>.damaged.2", "<name>.damaged.3" ... that is free, unless one before
  // it holds the same bytes already. When no copy can be made, the file owes
  // one (see keepOwedCopy).
  DamagedCopy keepDamagedCopy(const std::string& name, const uint8_t* bytes, std::size_t size);
  // Makes the copy that the Documents file of that name owes, when it can be
  // made now. Nothing when none is owed: every damaged file of that name was
  // kept, or the file is gone or holds other bytes now (and then it owes none
  // any more). While the answer is Failed, the file holds the only copy of
  // its bytes and must not be replaced.
  std::optional<DamagedCopy> keepOwedCopy(const std::string& name);
  // The first damaged copy of the Documents file of that name that holds part
  // among its bytes; nothing when none does.
  std::optional<std::string> damagedCopyHolding(const std::string& name, std::string_view part) const;
  // Frees every cached file; every entry pointer handed out ends here.
  void releaseAll();

  // Appends folder + "/" + name for every entry of that bundle folder, files
  // and folders alike, sorted by name. A missing folder appends nothing.
  void listDirectory(const FilePath& folder, std::vector<FilePath>& out) const;

  // "<bundle folder>/<name>" and "<Documents folder>/<name>".
  std::string getResourcePath(const std::string& name) const;
  std::string getDocumentPath(const std::string& name) const;

  // Reads an open file from its start to its end into a new array and reports
  // the byte count in size (when given). The array has one NUL after the
  // reported bytes. Null (size 0) when the file's length cannot be told, does
  // not fit 31 bits, or the file is null.
  static std::unique_ptr<uint8_t[]> readFile(std::FILE* file, int32_t* size);

  // libpng's read function over a t_PngReadBuffer: copies the next length
  // bytes; a read beyond the recorded length is raised through png_error.
  static void pngReadCallback(png_struct_def* png, unsigned char* destination,
                              std::size_t length);

  static bool isLittleEndian() { return true; }
  static uint32_t swap32(uint32_t value) { return __builtin_bswap32(value); }
  // Exchanges the low two bytes (0x1234 gives 0x3412); the upper half is dropped.
  static uint32_t swap16(uint32_t value) { return ((value & 0xFFu) << 8) | ((value >> 8) & 0xFFu); }

 private:
  friend class Singleton<DriverFileSystem>;
  DriverFileSystem() = default;

  // The entry handed out, with the storage behind its data pointer.
  struct CachedFile {
    t_FileEntry entry;
    std::vector<uint8_t> bytes;
  };

  // What tells a file's bytes apart: a file holding other bytes almost
  // always differs in one of the two.
  struct Fingerprint {
    std::size_t size = 0;
    std::size_t hash = 0;
    bool operator==(const Fingerprint&) const = default;
  };

  const t_FileEntry* load(const char* name, bool binary, bool fromDocuments);
  // Whether the file at path, named as the older temporary files of the
  // Documents file name were (".savedata.bin.XXXXXX"), is what a write of it
  // cut short left, and not a file of the player's: for the save, it holds
  // no whole save (a write cut short is shorter than its header or than the
  // payload the header gives); for a damaged copy, whose bytes may be
  // anything, its bytes begin the save file's or the copy's, which hold them
  // whole.
  bool isUnfinishedOlderTemporary(std::string_view name, const std::string& path) const;
  DamagedCopy copyDamaged(const std::string& name, const uint8_t* bytes, std::size_t size);
  static Fingerprint fingerprintOf(const uint8_t* bytes, std::size_t size);

  std::map<std::string, CachedFile, std::less<>> cache;
  // Documents files that hold the only copy of a damaged save's bytes.
  std::map<std::string, Fingerprint> owedCopies;
};

}  // namespace Vesk
