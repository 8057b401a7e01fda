/*
 * Loads files through a cache, writes and removes files in the Documents folder, and looks after
 * copies of damaged ones. load serves both cached readers, and a write or removal drops the cached
 * bytes of that name. Damaged bytes go into numbered copies; when that fails, a fingerprint stays
 * in owedCopies so that keepOwedCopy can try again later. initialise clears out unfinished
 * temporary files, and the PNG callback feeds libpng from memory.
 */
#include "services/file_system.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string_view>
#include <type_traits>

#include "core/log.h"
#include "platform/host/files.h"
#include "platform/host/host.h"
#include "services/bundle_names.h"
#include "services/save_buffer.h"

namespace Vesk {

static_assert(std::is_same_v<decltype(&DriverFileSystem::pngReadCallback), png_rw_ptr>,
              "pngReadCallback must be usable as libpng's read function");

namespace {

// loadFile sends every name that begins with this to the Documents folder, damaged copies
// included; the checks on temporary files compare whole names instead.
constexpr std::string_view kSaveFilePrefix = "savedata.bin";

// The name of a damaged file's copy: "<name>.damaged" for the first,
// "<name>.damaged.<number>" for the others.
std::string damagedCopyName(std::string_view name, unsigned number) {
  std::string copy(name);
  copy += ".damaged";
  // Appended, not "." + string&&: GCC 12 misreads that as an overlapping copy.
  if (number > 1) copy.append(".").append(std::to_string(number));
  return copy;
}

// Whether the name is the save file's or one of its damaged copies'.
bool isSaveFileOrItsCopy(std::string_view name) {
  if (name == kSaveFilePrefix) return true;
  const std::string first = damagedCopyName(kSaveFilePrefix, 1);
  if (name == first) return true;
  if (!name.starts_with(first) || name.size() < first.size() + 2 || name[first.size()] != '.') return false;
  const std::string_view digits = name.substr(first.size() + 1);
  unsigned number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // Building the name again admits only the spelling damagedCopyName gives:
  // "savedata.bin.damaged.3" passes, while ".03" also parses as 3 but differs from the rebuilt
  // name. Number 1 is refused because the first copy carries no number.
  return error == std::errc() && end == digits.data() + digits.size() && number > 1 &&
         damagedCopyName(kSaveFilePrefix, number) == name;
}

// Names reach the driver from files and scripts; none may lead outside the
// bundle or the Documents folder.
bool isInsideFolder(std::string_view name, const char* operation) {
  const std::string reason = unsafeNameReason(name, NameRule::Resource);
  if (reason.empty()) return true;
  log(LOG_ERROR, "File system: refused to %s \"%s\": %s\n", operation, std::string(name).c_str(), reason.c_str());
  return false;
}

}  // namespace

std::string FilePath::getExtension() const {
  const std::string extension = std::filesystem::path(text).extension().string();
  // The library's extension includes its dot: ".png" becomes "png", and the lone "." of a name
  // ending in a dot becomes empty.
  return extension.empty() ? extension : extension.substr(1);
}

bool FilePath::isDirectory() const {
  if (!text.empty() && text.front() == '/') return Platform::isDirectory(text);
  return Platform::isDirectory(Platform::host().bundleFolder() + "/" + text);
}

int32_t DriverFileSystem::initialise() {
  DriverFileSystem* files = create();
  // Saves and copies of damaged saves killed in the middle leave their
  // temporary files.
  const std::string saveFile = files->getDocumentPath(std::string(kSaveFilePrefix));
  const auto olderOneIsUnfinished = [files](std::string_view name, const std::string& path) {
    return files->isUnfinishedOlderTemporary(name, path);
  };
  if (const int removed = Platform::removeLeftoverTemporaryFiles(Platform::host().documentsFolder(),
                                                                 isSaveFileOrItsCopy, olderOneIsUnfinished);
      removed > 0) {
    log(LOG_WARNING, "Removed %d unfinished save file(s) beside \"%s\"\n", removed, saveFile.c_str());
  }
  log(LOG_DEBUG, "Vesk::DriverFileSystem::initialise() OK!\n");
  return 0;
}

const t_FileEntry* DriverFileSystem::loadResource(const char* name, bool binary) {
  return load(name, binary, false);
}

const t_FileEntry* DriverFileSystem::loadFile(const char* name, bool binary) {
  if (name == nullptr) return nullptr;
  return load(name, binary, std::string_view(name).starts_with(kSaveFilePrefix));
}

const t_FileEntry* DriverFileSystem::load(const char* name, bool binary, bool fromDocuments) {
  if (name == nullptr || !isInsideFolder(name, "open")) return nullptr;
  auto found = cache.find(std::string_view(name));
  // The record is made before the file is read. If the read fails it stays without data, so the
  // next call tries the disk again.
  if (found == cache.end()) found = cache.emplace_hint(found, name, CachedFile{});
  CachedFile& cached = found->second;
  if (cached.entry.data != nullptr) return &cached.entry;

  const std::string path = fromDocuments ? getDocumentPath(name) : getResourcePath(name);
  std::optional<std::vector<uint8_t>> contents = Platform::readWholeFile(path);
  if (!contents) return nullptr;

  // A text file of 10 bytes gets a size of 11 and a buffer of 12; a binary one gets 10 and 11. The
  // limit below keeps even the size plus one within 32 bits.
  const std::size_t size = contents->size() + (binary ? 0 : 1);
  if (size >= std::numeric_limits<uint32_t>::max()) {
    log(LOG_ERROR, "File too large to load: %s\n", path.c_str());
    return nullptr;
  }
  // The text NUL (counted in size) and the hidden one after size.
  contents->resize(size + 1, 0);
  cached.bytes = std::move(*contents);
  // The pointer is taken from the bytes in their final place, so this has to follow the move.
  cached.entry = {cached.bytes.data(), static_cast<uint32_t>(size)};
  return &cached.entry;
}

bool DriverFileSystem::writeFile(const std::string& name, const void* bytes, std::size_t length) {
  if (!isInsideFolder(name, "write")) {
    errno = EINVAL;
    return false;
  }
  if (!Platform::writeFileAtomically(getDocumentPath(name), bytes, length)) return false;
  // The next load must see the new bytes. An entry that load returned earlier for this name is
  // invalid from here on; after a failed write it stays usable.
  const auto found = cache.find(name);
  if (found != cache.end()) cache.erase(found);
  return true;
}

bool DriverFileSystem::writeNewFile(const std::string& name, const void* bytes, std::size_t length) {
  if (!isInsideFolder(name, "write")) {
    // copyDamaged reads errno after a false. Left unset, an old EEXIST would send it on to the
    // next number without end.
    errno = EINVAL;
    return false;
  }
  return Platform::writeNewFileAtomically(getDocumentPath(name), bytes, length);
}

bool DriverFileSystem::removeDocument(const std::string& name) {
  if (!isInsideFolder(name, "remove")) {
    errno = EINVAL;
    return false;
  }
  if (!Platform::removeFile(getDocumentPath(name))) return false;
  const auto found = cache.find(name);
  if (found != cache.end()) cache.erase(found);
  return true;
}

std::optional<std::vector<uint8_t>> DriverFileSystem::readDocument(const std::string& name) const {
  if (!isInsideFolder(name, "open")) return std::nullopt;
  return Platform::readWholeFile(getDocumentPath(name));
}

DriverFileSystem::DamagedCopy DriverFileSystem::keepDamagedCopy(const std::string& name, const uint8_t* bytes,
                                                               std::size_t size) {
  DamagedCopy copy = copyDamaged(name, bytes, size);
  // The outcome settles the debt: a failure records which bytes are still to be copied, while a
  // written copy or one already there clears it.
  if (copy.kept == DamagedCopy::Kept::Failed) {
    owedCopies[name] = fingerprintOf(bytes, size);
  } else {
    owedCopies.erase(name);
  }
  return copy;
}

DriverFileSystem::Fingerprint DriverFileSystem::fingerprintOf(const uint8_t* bytes, std::size_t size) {
  // std::hash promises equal results only within one run of the program, so a fingerprint must not
  // be stored in a file.
  return {size, std::hash<std::string_view>()({reinterpret_cast<const char*>(bytes), size})};
}

DriverFileSystem::DamagedCopy DriverFileSystem::copyDamaged(const std::string& name, const uint8_t* bytes,
                                                           std::size_t size) {
  // Tries the names in order until one holds the same bytes, a write succeeds, or a write fails
  // for a reason other than a taken name. If ".damaged" holds other bytes and ".damaged.2" is
  // free, the copy goes to ".damaged.2".
  for (unsigned number = 1;; ++number) {
    std::string copy = damagedCopyName(name, number);
    if (const std::optional<std::vector<uint8_t>> held = readDocument(copy)) {
      // This form of std::equal compares the lengths as well, so a copy holding only the beginning
      // of the bytes does not match.
      if (std::equal(held->begin(), held->end(), bytes, bytes + size))
        return {DamagedCopy::Kept::AlreadyThere, std::move(copy)};
      continue;
    }
    if (writeNewFile(copy, bytes, size)) return {DamagedCopy::Kept::Written, std::move(copy)};
    // A name taken by what cannot be read (a folder, a file without read
    // permission) is passed by.
    if (errno != EEXIST) return {DamagedCopy::Kept::Failed, std::move(copy), errno};
  }
}

std::optional<DriverFileSystem::DamagedCopy> DriverFileSystem::keepOwedCopy(const std::string& name) {
  // An empty result means nothing is owed: no debt was recorded, the file is gone, or its bytes
  // have changed since. Otherwise the copy is tried again, and the debt lasts until it succeeds.
  const auto owed = owedCopies.find(name);
  if (owed == owedCopies.end()) return std::nullopt;
  const std::optional<std::vector<uint8_t>> held = readDocument(name);
  if (!held) {
    if (errno == ENOENT) {
      owedCopies.erase(owed);
      return std::nullopt;
    }
    // Bytes that cannot be read cannot be copied, and may still be the
    // damaged ones.
    return DamagedCopy{DamagedCopy::Kept::Failed, damagedCopyName(name, 1), errno};
  }
  // Other bytes that happen to share the fingerprint are copied as well, so
  // none are lost either way.
  if (fingerprintOf(held->data(), held->size()) != owed->second) {
    owedCopies.erase(owed);
    return std::nullopt;
  }
  // This call erases or rewrites the debt, so the iterator owed must not be used after it.
  return keepDamagedCopy(name, held->data(), held->size());
}

std::optional<std::string> DriverFileSystem::damagedCopyHolding(const std::string& name, std::string_view part) const {
  // copyDamaged takes the first free number, so the first missing name ends the search. The result
  // is the lowest-numbered readable copy that contains the part; an empty part matches the first
  // readable one.
  for (unsigned number = 1;; ++number) {
    std::string copy = damagedCopyName(name, number);
    const std::optional<std::vector<uint8_t>> held = readDocument(copy);
    if (!held) {
      // A name taken by what cannot be read is passed by, as copyDamaged does.
      if (errno == EISDIR || errno == EACCES) continue;
      return std::nullopt;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(held->data()), held->size());
    if (bytes.find(part) != std::string_view::npos) return copy;
  }
}

bool DriverFileSystem::isUnfinishedOlderTemporary(std::string_view name, const std::string& path) const {
  const std::optional<std::vector<uint8_t>> held = Platform::readWholeFile(path);
  if (!held) return false;
  // A save can be judged from its own bytes, without a second file to compare it with.
  if (name == kSaveFilePrefix) return !SaveBuffer::holdsItsPayload(held->data(), held->size());
  // A damaged copy's bytes may be anything, so a part of them is told from
  // the whole only by the bytes it was copied from or to.
  const auto startsWithHeld = [&held](const std::optional<std::vector<uint8_t>>& whole) {
    // The size is tested first because this form of std::equal would read past the end of a
    // shorter whole. Equal lengths count too: bytes already held in full elsewhere are no loss. An
    // empty temporary matches whenever one of the two files can be read.
    return whole && whole->size() >= held->size() && std::equal(held->begin(), held->end(), whole->begin());
  };
  return startsWithHeld(readDocument(std::string(kSaveFilePrefix))) || startsWithHeld(readDocument(std::string(name)));
}

// Entries returned by load are invalid afterwards; the debts in owedCopies stay.
void DriverFileSystem::releaseAll() { cache.clear(); }

void DriverFileSystem::listDirectory(const FilePath& folder, std::vector<FilePath>& out) const {
  if (!isInsideFolder(folder.toString(), "list")) return;
  // Results are appended to what out already holds and keep the folder in front: "a.png" in "gfx"
  // becomes "gfx/a.png", a name relative to the bundle again.
  for (const std::string& name : Platform::listFolder(getResourcePath(folder.toString())))
    out.emplace_back(folder.toString() + "/" + name);
}

std::string DriverFileSystem::getResourcePath(const std::string& name) const {
  return Platform::host().bundleFolder() + "/" + name;
}

std::string DriverFileSystem::getDocumentPath(const std::string& name) const {
  return Platform::host().documentsFolder() + "/" + name;
}

std::unique_ptr<uint8_t[]> DriverFileSystem::readFile(std::FILE* file, int32_t* size) {
  // Set first, so that the failing returns below leave a size of 0.
  if (size != nullptr) *size = 0;
  if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) return nullptr;
  const long length = std::ftell(file);
  if (length < 0 || length > std::numeric_limits<int32_t>::max() - 1 ||
      std::fseek(file, 0, SEEK_SET) != 0)
    return nullptr;

  const auto count = static_cast<std::size_t>(length);
  // The trailing parentheses zero the buffer, so a NUL follows the bytes read even when the read
  // comes up short.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[count + 1]());
  // A file that shrank since the length was taken reports what was read.
  const std::size_t got = std::fread(bytes.get(), 1, count, file);
  if (size != nullptr) *size = static_cast<int32_t>(got);
  return bytes;
}

void DriverFileSystem::pngReadCallback(png_struct_def* png, unsigned char* destination,
                                       std::size_t length) {
  if (length == 0) return;
  auto* buffer = static_cast<t_PngReadBuffer*>(png_get_io_ptr(png));
  // A missing buffer, null data or a length of zero or less all count as nothing available, so the
  // check below stops the read before a pointer is followed.
  const uint64_t available =
      buffer != nullptr && buffer->data != nullptr && buffer->length > 0
          ? static_cast<uint64_t>(buffer->length)
          : 0;
  const uint64_t position = buffer != nullptr ? buffer->position : 0;
  // The first test keeps the subtraction from wrapping, and subtracting avoids a sum that could
  // overflow. With 100 available and the position at 90, a length of 20 exceeds the 10 left.
  // png_error does not return, so the copy below runs only for a range that fits.
  if (position > available || length > available - position)
    png_error(png, "Read past the end of the PNG data");
  std::memcpy(destination, buffer->data + position, length);
  buffer->position += static_cast<uint32_t>(length);
}

}  // namespace Vesk
