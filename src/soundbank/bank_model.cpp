/*
 * Keeps where a bank's bytes come from and turns that source into an open file for the bank read,
 * then into FMOD sounds for single waves. setLoadSource has to run before either use, and the
 * "SNDH" table has to be read before createFsbSound can find a block. A wave's creation mode is
 * built from its loading mode and its bank's flags, then passed with the block and sub-sound
 * indices to createFsbSound. That method reads through the shared batch file if it is given one,
 * else through the load source. Loose waves skip the table and open a file of their own by path.
 */
#include "soundbank/bank_model.h"

#include "soundbank/try_result.h"

#include <cstring>

namespace Vesk::SoundBank {

namespace {

// The object behind the batch file callbacks: one per sound, sharing the
// batch's open bank file, which each handle positions only when it reads.
struct BatchHandle {
  std::shared_ptr<FMOD::File> file;
  // Differs from wanted at the start, so a handle's first read seeks even when it begins at offset
  // 0.
  uint32_t known = 0xFFFFFFFFu;
  uint32_t wanted = 0;
};

FMOD_RESULT batchOpen(const char*, uint32_t* fileSize, void** handle, void* userData) {
  // userData points to the shared_ptr itself, not to the file. The handle copies it, so the file
  // stays open until the last handle is closed, even if the batch lets go of it earlier.
  const auto& file = *static_cast<const std::shared_ptr<FMOD::File>*>(userData);
  BatchHandle* made = new (std::nothrow) BatchHandle{file};
  if (!made) return FMOD_ERR_MEMORY;
  if (FMOD_RESULT r = file->getSize(fileSize); r != FMOD_OK) {
    delete made;
    return r;
  }
  *handle = made;
  return FMOD_OK;
}

FMOD_RESULT batchClose(void* handle, void*) {
  delete static_cast<BatchHandle*>(handle);
  return FMOD_OK;
}

FMOD_RESULT batchRead(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead, void*) {
  BatchHandle& h = *static_cast<BatchHandle*>(handle);
  *bytesRead = 0;
  if (h.known != h.wanted) {
    SOUNDBANK_TRY(h.file->seek(h.wanted));
    h.known = h.wanted;
  }
  // An end of file can still deliver bytes, so both positions advance before the result is passed
  // on: a read of 64 at offset 100 that gets 40 leaves them at 140.
  const FMOD_RESULT r = h.file->read(buffer, size, bytesRead);
  if (r != FMOD_OK && r != FMOD_ERR_FILE_EOF) return r;
  h.known += *bytesRead;
  h.wanted += *bytesRead;
  return r;
}

// Only notes the position; the next batchRead does the seek, so several seeks in a row cost one at
// most.
FMOD_RESULT batchSeek(void* handle, uint32_t position, void*) {
  static_cast<BatchHandle*>(handle)->wanted = position;
  return FMOD_OK;
}

}  // namespace

FMOD_RESULT SoundDataTable::readEntries(RiffReader& reader) {
  return reader.readRecordArray([&](uint32_t n) { return resizeModelArray(entries, n); },
                                [&](uint32_t i) {
                                  SOUNDBANK_TRY(reader.readUInt32(entries[i].first));
                                  return reader.readUInt32(entries[i].second);
                                });
}

FMOD_RESULT SoundDataTable::read(RiffReader& reader) {
  SOUNDBANK_TRY(readEntries(reader));
  // One slot per entry, because createFsbSound uses the same index for both vectors.
  return resizeModelArray(hashSlots, entries.size());
}

FMOD_RESULT BankModel::setLoadSource(const LoadSource& source) {
  try {
    source_ = source;
    ownedMemory_.clear();
    // Only kind 1 is copied. For kind 2 the pointer stays the caller's, so that memory has to
    // outlive the model's use of it.
    if (source.kind == static_cast<uint32_t>(LoadSourceKind::Memory) && source.memory && source.length > 0) {
      ownedMemory_.assign(source.memory, source.memory + source.length);
      source_.memory = ownedMemory_.data();
    }
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  // Points at the copy inside source_, so source_.userData must not be resized afterwards.
  if (!source_.userData.empty()) source_.callbacks.userData = source_.userData.data();
  return FMOD_OK;
}

FMOD_RESULT BankModel::openFile(FMOD::System&, std::unique_ptr<FMOD::File>& out) const {
  switch (static_cast<LoadSourceKind>(source_.kind)) {
    case LoadSourceKind::Path: return FMOD::openDiskFile(source_.path.c_str(), out);
    case LoadSourceKind::Memory:
    case LoadSourceKind::MemoryPoint:
      // The upper bound keeps the cast below from cutting the length: 0x100000010 would otherwise
      // open as 16 bytes.
      if (!source_.memory || source_.length <= 0 || source_.length > UINT32_MAX) return FMOD_ERR_INTERNAL;
      out = FMOD::openMemoryFile(source_.memory, static_cast<uint32_t>(source_.length));
      return FMOD_OK;
    case LoadSourceKind::Callbacks: return FMOD::openCallbackFile(source_.path.c_str(), source_.callbacks, out);
    default: return FMOD_ERR_INTERNAL;
  }
}

const Bus* BankModel::findBus(const Guid& guid) const {
  for (const ModelArray<Bus>* array : {&inputBuses, &groupBuses, &returnBuses, &masterBuses, &ports}) {
    if (const Bus* bus = findItem(*array, guid)) return bus;
  }
  return nullptr;
}

FMOD_RESULT BankModel::createFsbSound(FMOD::System& system, const std::shared_ptr<FMOD::File>& openedFile,
                                      FMOD_MODE mode, int sndhIndex, int subSoundIndex, uint32_t startMs,
                                      FMOD::Sound** out) {
  *out = nullptr;
  if (sndhIndex < 0 || static_cast<size_t>(sndhIndex) >= sampleBanks.entries.size()) return FMOD_ERR_INTERNAL;
  const UInt32Pair& entry = sampleBanks.entries[static_cast<size_t>(sndhIndex)];
  // The inclusion list has this one index, so FMOD loads just that sub-sound of the block.
  int inclusion = subSoundIndex;
  FMOD_CREATESOUNDEXINFO info;
  info.length = entry.second;
  info.fileoffset = entry.first;
  info.numsubsounds = 1;
  info.inclusionlist = &inclusion;
  info.inclusionlistnum = 1;
  info.encryptionkey = source_.encryptionKey.empty() ? nullptr : source_.encryptionKey.c_str();
  info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
  info.initialseekposition = startMs;
  info.initialseekpostype = FMOD_TIMEUNIT_MS;
  // FMOD gets the address of the slot, so hashSlots must not be resized while a sound is being
  // created.
  info.fsbguid = &sampleBanks.hashSlots[static_cast<size_t>(sndhIndex)];

  const char* name = "";
  if (openedFile) {
    info.fileuseropen = batchOpen;
    info.fileuserclose = batchClose;
    info.fileuserread = batchRead;
    info.fileuserseek = batchSeek;
    // batchOpen dereferences this pointer, so the caller's shared_ptr has to stay in place until
    // the open has run.
    info.fileuserdata = const_cast<std::shared_ptr<FMOD::File>*>(&openedFile);
    info.filebuffersize = -1;
  } else {
    switch (static_cast<LoadSourceKind>(source_.kind)) {
      case LoadSourceKind::Memory:
      case LoadSourceKind::MemoryPoint:
        if (!source_.memory || source_.length <= 0) return FMOD_ERR_INTERNAL;
        // Added in 64 bits: offset 0xFFFFFFF0 with size 0x20 gives 0x100000010, where a 32-bit sum
        // would wrap to 0x10 and pass.
        if (uint64_t{entry.first} + entry.second > static_cast<uint64_t>(source_.length)) return FMOD_ERR_FILE_BAD;
        name = reinterpret_cast<const char*>(source_.memory);
        // FMOD_OPENMEMORY makes FMOD copy the data, while FMOD_OPENMEMORY_POINT uses it in place,
        // so for compressed samples and streams the bank's memory has to outlive the sound.
        mode |= (mode & FMOD_CREATESAMPLE) ? FMOD_OPENMEMORY : FMOD_OPENMEMORY_POINT;
        break;
      case LoadSourceKind::Callbacks:
        info.fileuseropen = source_.callbacks.open;
        info.fileuserclose = source_.callbacks.close;
        info.fileuserread = source_.callbacks.read;
        info.fileuserseek = source_.callbacks.seek;
        info.fileuserdata = source_.callbacks.userData;
        break;
      case LoadSourceKind::Path: name = source_.path.c_str(); break;
      default: return FMOD_ERR_INTERNAL;
    }
  }
  return system.createSound(name, mode, &info, out);
}

FMOD_MODE loadingModeFlags(uint32_t loadingMode, bool nonBlocking) {
  FMOD_MODE mode = 0;
  switch (loadingMode) {
    case kCompressedSample: mode = FMOD_CREATECOMPRESSEDSAMPLE; break;
    case kDecodedSample: mode = FMOD_CREATESAMPLE; break;
    case kStream: mode = FMOD_CREATESTREAM; break;
    default: break;
  }
  if (nonBlocking) mode |= FMOD_NONBLOCKING;
  return mode;
}

FMOD_MODE embeddedSoundMode(const Wave& wave, bool nonBlocking) {
  FMOD_MODE mode = loadingModeFlags(wave.loadingMode, nonBlocking) | FMOD_IGNORETAGS | FMOD_LOOP_NORMAL;
  if (!wave.bank) return mode;
  if ((mode & FMOD_CREATECOMPRESSEDSAMPLE) && (wave.bank->loadOptions & kLoadDecompressSamples)) {
    // The mask drops FMOD_CREATECOMPRESSEDSAMPLE, so that just one creation kind is set. Streams
    // do not get here and stay streams.
    mode = (mode & (FMOD_IGNORETAGS | FMOD_NONBLOCKING | FMOD_CREATESTREAM | FMOD_LOOP_NORMAL)) | FMOD_CREATESAMPLE;
  }
  if (!(wave.bank->bankFlags & kBankKeepsSampleNames)) mode |= FMOD_LOWMEM;
  return mode;
}

FMOD_RESULT createSampleSound(FMOD::System& system, const Wave& wave, const std::shared_ptr<FMOD::File>& bankFile,
                              uint32_t start, bool nonBlocking, FMOD::Sound** out) {
  *out = nullptr;
  // The sample loader owns the bank while it creates the bank's sounds.
  BankModel* bank = const_cast<BankModel*>(wave.bank);
  // The indices are stored unsigned; 0xFFFFFFFF becomes -1 here and is refused.
  if (!bank || static_cast<int32_t>(wave.sndhIndex) < 0 || static_cast<int32_t>(wave.subSoundIndex) < 0) {
    return FMOD_ERR_INTERNAL;
  }
  // 48 samples make one millisecond, so 96000 becomes 2000; a remainder is dropped, and 100
  // becomes 2.
  return bank->createFsbSound(system, bankFile, embeddedSoundMode(wave, nonBlocking), static_cast<int>(wave.sndhIndex),
                              static_cast<int>(wave.subSoundIndex), start / 48, out);
}

FMOD_RESULT createSampleSound(FMOD::System& system, const LooseWave& wave, const std::string& path, uint32_t start,
                              bool nonBlocking, FMOD::Sound** out) {
  *out = nullptr;
  const FMOD_MODE mode = loadingModeFlags(wave.loadingMode, nonBlocking) | FMOD_IGNORETAGS | FMOD_MPEGSEARCH |
                         FMOD_ACCURATETIME | FMOD_LOOP_NORMAL;
  FMOD_CREATESOUNDEXINFO info;
  info.initialseekposition = start / 48;
  info.initialseekpostype = FMOD_TIMEUNIT_MS;
  return system.createSound(path.c_str(), mode, &info, out);
}

FMOD_RESULT resolveLooseWavePath(const LoadSource& bank, const std::string& name, std::string& out) {
  out.clear();
  if (name.empty()) return FMOD_OK;
  // A zero byte inside the name would end the path early once it is passed on as a C string.
  if (name.front() == '/' || name.find('\0') != std::string::npos) return FMOD_ERR_INVALID_PARAM;
  // Checks each part between slashes of either kind: "a/../b" is refused at its second part, while
  // "a..b" is one part and passes.
  for (size_t at = 0; at <= name.size();) {
    const size_t end = std::min(name.find_first_of("/\\", at), name.size());
    if (name.compare(at, end - at, "..") == 0 && end - at == 2) return FMOD_ERR_INVALID_PARAM;
    at = end + 1;
  }
  // With the bank at "banks/main.bank", "hit.wav" becomes "banks/hit.wav"; a bank path without a
  // slash leaves the name alone.
  if (bank.kind == static_cast<uint32_t>(LoadSourceKind::Path)) {
    const size_t slash = bank.path.find_last_of('/');
    if (slash != std::string::npos) out = bank.path.substr(0, slash + 1);
  }
  out += name;
  return FMOD_OK;
}

}  // namespace Vesk::SoundBank
