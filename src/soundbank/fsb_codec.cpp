/*
 * Opens FSB5 sample blocks and serves their samples as formats, sync points and decoded audio.
 * Opening parses the header tables once into a shared, reference-counted entry, which the factory
 * finds again by the block's 16-byte hash. Later queries decode a sample's format from those
 * tables. Playback needs setPosition before read: it selects the sample and, for mode 15, builds a
 * Vorbis decoder, while mode 2 is read straight from the file. The factory's lock guards its entry
 * lists and the reference counts.
 */
#include "soundbank/fsb_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace Vesk::SoundBank {

namespace {

// Selected by four bits of the sample word. Indexes 11 to 15 have no entry here and need a
// frequency chunk instead.
constexpr uint32_t kRates[] = {4000, 8000, 11000, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};
// Two bits select one of these; other channel counts come from chunks of type 1 or 14.
constexpr int kChannels[] = {1, 2, 6, 8};
constexpr int kMaxChannels = 32;
constexpr float kMinPeakVolume = 1.1920929e-7f;

uint32_t u32At(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint64_t u64At(const uint8_t* p) { return u32At(p) | (uint64_t{u32At(p + 4)} << 32); }

struct BlockHeader {
  uint32_t sampleCount = 0;
  uint32_t headerBytes = 0;
  uint32_t nameBytes = 0;
  uint32_t dataBytes = 0;  // held to the bytes the block holds
  uint32_t claimedDataBytes = 0;  // as the header says
  uint32_t mode = 0;
  uint32_t flags = 0;
  std::array<uint8_t, 16> hash{};
};

// Passing here means the block can be opened, not that it can be decoded: read handles modes 2 and
// 15 only.
FMOD_RESULT checkMode(uint32_t mode) {
  switch (mode) {
    case 2: case 7: case 11: case 15: case 16: return FMOD_OK;
    case 1: case 3: case 4: case 5: case 6: case 8: case 9: case 12: case 14: return FMOD_ERR_VERSION;
    default: return FMOD_ERR_UNSUPPORTED;  // 0, 10, 13 and 17 on
  }
}

// A short read counts as a failure even if the file reports success, so on FMOD_OK the buffer is
// full.
FMOD_RESULT readFully(FMOD::File& file, uint32_t at, void* out, uint32_t size) {
  if (FMOD_RESULT r = file.seek(at); r != FMOD_OK) return r;
  uint32_t got = 0;
  if (FMOD_RESULT r = file.read(out, size, &got); r != FMOD_OK) return r;
  return got == size ? FMOD_OK : FMOD_ERR_FILE_EOF;
}

FMOD_RESULT checkHeader(FMOD::File& file, BlockHeader& h) {
  uint8_t b[kFsbHeaderBytes];
  if (FMOD_RESULT r = readFully(file, 0, b, sizeof b); r != FMOD_OK) return r;
  // The older FSB4 magic gives a version error, while other content gives a format error.
  if (std::memcmp(b, "FSB5", 4) != 0) return std::memcmp(b, "FSB4", 4) == 0 ? FMOD_ERR_VERSION : FMOD_ERR_FORMAT;
  if (u32At(b + 4) != 1) return FMOD_ERR_VERSION;
  h.sampleCount = u32At(b + 8);
  h.headerBytes = u32At(b + 12);
  h.nameBytes = u32At(b + 16);
  h.claimedDataBytes = u32At(b + 20);
  h.mode = u32At(b + 24);
  const uint32_t modeVersion = u32At(b + 28);
  h.flags = u32At(b + 32);
  std::memcpy(h.hash.data(), b + 44, 16);
  if (h.mode == 15 && modeVersion != 1) return FMOD_ERR_VERSION;
  if (h.flags & 2u) return FMOD_ERR_VERSION;
  if (FMOD_RESULT r = checkMode(h.mode); r != FMOD_OK) return r;
  // The header tables must lie in the block: a block whose sample headers or
  // names run past its bytes, however far, is cut short and fails as reading
  // it would, before anything is allocated for its tables.
  uint32_t size = 0;
  if (FMOD_RESULT r = file.getSize(&size); r != FMOD_OK) return r;
  const uint64_t dataStart = uint64_t{kFsbHeaderBytes} + h.headerBytes + h.nameBytes;
  if (dataStart > size) return FMOD_ERR_FILE_EOF;
  // A sample header takes at least its 8-byte word, so 100 samples need a table of 800 bytes or
  // more. This bounds the count before the offset array is sized by it, and the 64-bit product
  // cannot wrap.
  if (uint64_t{h.sampleCount} * 8 > h.headerBytes) return FMOD_ERR_FILE_BAD;
  // A data region that runs past the block holds the bytes there are: the
  // samples are held to those, and only those cut short fail.
  h.dataBytes = static_cast<uint32_t>(std::min<uint64_t>(h.claimedDataBytes, size - dataStart));
  return FMOD_OK;
}

// Calls visit(type, data, size) for each chunk of the sample header at offset;
// stops when visit returns false. Offsets were validated when loading.
template <typename Visit>
void forEachChunk(const std::vector<uint8_t>& headers, uint32_t offset, Visit visit) {
  const uint64_t word = u64At(headers.data() + offset);
  if ((word & 1u) == 0) return;
  uint32_t at = offset + 8;
  for (;;) {
    const uint32_t w = u32At(headers.data() + at);
    // Bit 0 says whether another chunk follows, bits 1 to 24 hold the size and bits 25 to 31 the
    // type. The word 0x04000009 is type 2, 4 bytes long, with more to come.
    const uint32_t size = (w >> 1) & 0xFFFFFFu;
    if (!visit(w >> 25, headers.data() + at + 4, size)) return;
    at += 4 + size;
    if ((w & 1u) == 0) return;
  }
}

// A hash of zeros counts as no hash: such a block is not looked up and goes on the unshared list.
bool isFsbHash(const uint8_t* hash) {
  for (int i = 0; i < 16; ++i)
    if (hash[i] != 0) return true;
  return false;
}

// Reads the sample-header table, records where each sample's header starts,
// checks that every chunk lies in the table, and swaps type-6 chunks to host
// order.
FMOD_RESULT loadSampleHeaders(FMOD::File& file, const BlockHeader& h, FsbSharedHeaderCache& out) {
  try {
    out.sampleHeaders.resize(h.headerBytes);
    out.headerOffsets.resize(h.sampleCount);
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  if (h.headerBytes > 0) {
    if (FMOD_RESULT r = readFully(file, kFsbHeaderBytes, out.sampleHeaders.data(), h.headerBytes); r != FMOD_OK) return r;
  }
  std::vector<uint8_t>& bytes = out.sampleHeaders;
  // Kept in 64 bits so that adding a chunk size cannot wrap and slip past the bounds checks.
  uint64_t at = 0;
  for (uint32_t i = 0; i < h.sampleCount; ++i) {
    if (at + 8 > bytes.size()) return FMOD_ERR_FILE_BAD;
    out.headerOffsets[i] = static_cast<uint32_t>(at);
    const uint64_t word = u64At(bytes.data() + at);
    at += 8;
    bool more = (word & 1u) != 0;
    while (more) {
      if (at + 4 > bytes.size()) return FMOD_ERR_FILE_BAD;
      const uint32_t w = u32At(bytes.data() + at);
      const uint32_t size = (w >> 1) & 0xFFFFFFu;
      if (at + 4 + size > bytes.size()) return FMOD_ERR_FILE_BAD;
      // Swapped in place, once, so codecChunk later hands out the converted bytes. Only whole
      // words are reversed: a 10-byte chunk has bytes 0 to 3 and 4 to 7 swapped and its last two
      // left alone.
      if ((w >> 25) == 6 && size >= 4) {
        for (uint32_t k = 0; k + 4 <= size; k += 4) std::reverse(bytes.begin() + at + 4 + k, bytes.begin() + at + 8 + k);
      }
      at += 4 + size;
      // A clear bit ends the sample, and the next sample's word starts right behind its last
      // chunk.
      more = (w & 1u) != 0;
    }
  }
  return FMOD_OK;
}

}  // namespace

size_t FsbCodecFactory::cachedHeaders() {
  FMOD::ScopedCriticalSection hold(lock_);
  return cache_.size();
}

// The caller must hold the lock. The reference is taken here for the caller, who gives it back
// through releaseHeader.
FsbSharedHeaderCache* FsbCodecFactory::findCached(const uint8_t hash[16]) {
  for (auto& entry : cache_) {
    if (std::memcmp(entry->hash.data(), hash, 16) == 0) {
      ++entry->references;
      return entry.get();
    }
  }
  return nullptr;
}

void FsbCodecFactory::releaseHeader(FsbSharedHeaderCache* header) {
  FMOD::ScopedCriticalSection hold(lock_);
  // Counting down under the lock keeps findCached from handing out an entry that is about to be
  // erased.
  if (--header->references > 0) return;
  // One setup reference was taken per sample, so one is released per stored pair, before the erase
  // destroys the list that holds them.
  for (const auto& [key, channels] : header->vorbisSetups) vorbisSetups_.releaseSetup(key, channels);
  for (auto* list : {&cache_, &unshared_}) {
    for (auto it = list->begin(); it != list->end(); ++it) {
      if (it->get() == header) {
        // Erasing destroys the header itself, and the loop must end here because the iterator is
        // no longer valid.
        list->erase(it);
        return;
      }
    }
  }
}

FsbCodec::~FsbCodec() {
  // The decoder goes first, since releasing the header may also release the Vorbis setup it was
  // initialised with.
  vorbis_.reset();
  if (header_) factory_.releaseHeader(header_);
}

// A codec opens once; a second call is refused. If a later step fails after the header was
// attached, the destructor gives the reference back.
FMOD_RESULT FsbCodec::open(FMOD::File& file, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO& exinfo) {
  if (header_) return FMOD_ERR_INTERNAL;
  file_ = &file;
  // Works in both directions: a nonzero hash from the caller can find a cached block without
  // reading the file's header, and on success the block's hash is stored here.
  uint8_t* slot = exinfo.fsbguid ? reinterpret_cast<uint8_t*>(exinfo.fsbguid) : nullptr;
  if (slot && isFsbHash(slot)) {
    FMOD::ScopedCriticalSection hold(factory_.lock_);
    header_ = factory_.findCached(slot);
  }
  if (!header_) {
    BlockHeader h;
    if (FMOD_RESULT r = checkHeader(file, h); r != FMOD_OK) return r;
    // The second lookup uses the hash from the file, for callers that gave none or one that was
    // not cached.
    if (isFsbHash(h.hash.data())) {
      FMOD::ScopedCriticalSection hold(factory_.lock_);
      header_ = factory_.findCached(h.hash.data());
    }
    if (!header_) {
      // Loading runs without the lock, so slow file reads do not hold up other codecs. Until the
      // entry joins a list, this pointer owns it.
      std::unique_ptr<FsbSharedHeaderCache> entry;
      try {
        entry = std::make_unique<FsbSharedHeaderCache>();
      } catch (const std::bad_alloc&) {
        return FMOD_ERR_MEMORY;
      }
      if (FMOD_RESULT r = loadSampleHeaders(file, h, *entry); r != FMOD_OK) return r;
      // In low-memory mode the names are left out. The entry is shared as it is, so a later open
      // that finds it gets names or not according to the first open.
      if ((mode & FMOD_LOWMEM) == 0 && h.nameBytes > 0) {
        try {
          entry->nameTable.resize(h.nameBytes);
        } catch (const std::bad_alloc&) {
          return FMOD_ERR_MEMORY;
        }
        if (FMOD_RESULT r = readFully(file, kFsbHeaderBytes + h.headerBytes, entry->nameTable.data(), h.nameBytes); r != FMOD_OK)
          return r;
        entry->namesLoaded = true;
      }
      entry->hash = h.hash;
      entry->bigEndian = (h.flags & 1u) != 0;
      entry->mode = h.mode;
      // This 32-bit sum cannot wrap, because checkHeader has held it to the block's size.
      entry->dataStart = kFsbHeaderBytes + h.headerBytes + h.nameBytes;
      entry->sampleCount = h.sampleCount;
      entry->dataBytes = h.dataBytes;
      entry->claimedDataBytes = h.claimedDataBytes;
      entry->references = 1;
      // Set before the entry is on a list because vorbisSample works through this member. The
      // inclusion list is still empty, so index i below means sample i of the table.
      header_ = entry.get();
      if (h.mode == 15) {
        for (uint32_t i = 0; i < h.sampleCount; ++i) {
          FsbVorbisSample sample;
          FMOD_RESULT r = vorbisSample(static_cast<int>(i), sample);
          if (r == FMOD_OK) r = factory_.vorbisSetups_.findSetup(sample.channels, sample.frequency, sample.key);
          if (r != FMOD_OK) {
            // Returns the setups found so far. The member is then cleared because the entry dies
            // with this scope, and the destructor would otherwise release a dangling pointer.
            for (const auto& [key, channels] : entry->vorbisSetups) factory_.vorbisSetups_.releaseSetup(key, channels);
            header_ = nullptr;
            return r;
          }
          entry->vorbisSetups.emplace_back(sample.key, sample.channels);
        }
      }
      FMOD::ScopedCriticalSection hold(factory_.lock_);
      auto& list = isFsbHash(entry->hash.data()) ? factory_.cache_ : factory_.unshared_;
      // Moving the unique_ptr leaves the entry at its address, so the raw pointer in the codec
      // stays valid.
      list.push_front(std::move(entry));
    }
  }
  if (slot) std::memcpy(slot, header_->hash.data(), 16);
  // The list counts only when its length equals the number of subsounds; otherwise the codec
  // offers the samples of the whole block.
  if (exinfo.inclusionlist && exinfo.inclusionlistnum != 0 && exinfo.inclusionlistnum == exinfo.numsubsounds) {
    for (int i = 0; i < exinfo.inclusionlistnum; ++i) {
      const int index = exinfo.inclusionlist[i];
      if (index < 0 || static_cast<uint32_t>(index) >= header_->sampleCount) return FMOD_ERR_INVALID_PARAM;
    }
    try {
      inclusion_.assign(exinfo.inclusionlist, exinfo.inclusionlist + exinfo.inclusionlistnum);
    } catch (const std::bad_alloc&) {
      return FMOD_ERR_MEMORY;
    }
    subSounds_ = exinfo.inclusionlistnum;
    exinfo.inclusionlist = nullptr;
    exinfo.inclusionlistnum = 0;
  } else {
    subSounds_ = static_cast<int>(std::min<uint32_t>(header_->sampleCount, INT32_MAX));
  }
  // Concerns the sample data read later. The header fields are assembled from bytes in
  // little-endian order whatever this flag says.
  file.setBigEndian(header_->bigEndian);
  return FMOD_OK;
}

// Turns a subsound index into a sample number. With an inclusion list of {4, 7}, index 1 gives
// sample 7 and index 2 fails.
bool FsbCodec::sampleOf(int index, uint32_t* sample) const {
  if (!header_ || index < 0) return false;
  if (inclusion_.empty()) {
    *sample = static_cast<uint32_t>(index);
  } else {
    if (static_cast<size_t>(index) >= inclusion_.size()) return false;
    *sample = static_cast<uint32_t>(inclusion_[index]);
  }
  return *sample < header_->headerOffsets.size();
}

FMOD_RESULT FsbCodec::sampleFormat(int index, FMOD::t_CodecWaveFormat& out, uint32_t* dataPosition) const {
  uint32_t sample = 0;
  if (!sampleOf(index, &sample)) return FMOD_ERR_INVALID_PARAM;
  const FsbSharedHeaderCache& h = *header_;
  // Bit 0 of this word marks that chunks follow, bits 1 to 4 are the rate index, 5 and 6 the
  // channel index, 7 to 33 the data offset in units of 32 bytes, and 34 to 63 the length in
  // frames.
  const uint64_t word = u64At(h.sampleHeaders.data() + h.headerOffsets[sample]);
  const uint32_t rateIndex = (word >> 1) & 15u;
  out = FMOD::t_CodecWaveFormat{};
  out.format = FMOD_SOUND_FORMAT_PCM16;
  out.channels = kChannels[(word >> 5) & 3u];
  out.frequency = rateIndex < std::size(kRates) ? static_cast<int>(kRates[rateIndex]) : 0;
  out.lengthpcm = static_cast<uint32_t>(word >> 34);
  // Chunks override what the word gave, in stored order, so the last one of a kind wins.
  forEachChunk(h.sampleHeaders, h.headerOffsets[sample], [&](uint32_t type, const uint8_t* data, uint32_t size) {
    switch (type) {
      case 0: if (size >= 4) out.lengthpcm = u32At(data); break;
      // Read as a signed byte, so values from 128 up turn negative and fail the channel check
      // below.
      case 1: if (size >= 1) out.channels = static_cast<int8_t>(data[0]); break;
      case 2: if (size >= 4) out.frequency = static_cast<int>(std::min<uint32_t>(u32At(data), INT32_MAX)); break;
      case 3:
        if (size >= 8) {
          out.loopstart = u32At(data);
          out.loopend = u32At(data + 4);
        }
        break;
      case 8:
        if (size >= 1) {
          static constexpr FMOD_CHANNELORDER kOrders[] = {FMOD_CHANNELORDER_ALLMONO, FMOD_CHANNELORDER_ALLSTEREO,
                                                          FMOD_CHANNELORDER_PROTOOLS};
          if (data[0] < std::size(kOrders)) out.channelorder = kOrders[data[0]];
        }
        break;
      case 13:
        if (size >= 4) {
          float peak;
          std::memcpy(&peak, data, 4);
          // Written so that a NaN, which fails the comparison, also ends up as the minimum.
          out.peakvolume = peak >= kMinPeakVolume ? peak : kMinPeakVolume;
        }
        break;
      case 14: if (size >= 4) out.channels = static_cast<int>(std::min<uint32_t>(u32At(data), INT32_MAX)); break;
      default: break;
    }
    return true;
  });
  // A rate index beyond the table without a frequency chunk, or a channel
  // count the kit cannot hold, leaves the sample unusable.
  if (out.frequency <= 0 || out.channels < 1 || out.channels > kMaxChannels) return FMOD_ERR_FILE_BAD;
  const uint64_t offset = ((word >> 7) & 0x7FFFFFFu) * 32;
  // The last sample has no successor, so it runs to the end of the data the header claims.
  uint64_t claimedNext = h.claimedDataBytes;
  if (sample + 1 < h.sampleCount) {
    const uint64_t nextWord = u64At(h.sampleHeaders.data() + h.headerOffsets[sample + 1]);
    claimedNext = ((nextWord >> 7) & 0x7FFFFFFu) * 32;
  }
  // A sample's bytes end where the next one's begin, and never past the data.
  // Offsets out of order, or past the data, leave the sample no bytes: its
  // reads end at once.
  const uint64_t next = std::min<uint64_t>(claimedNext, h.dataBytes);
  out.lengthbytes = static_cast<uint32_t>(next > offset ? next - offset : 0);
  // It is cut when the block ends inside the bytes it needs: all it claims,
  // or for 16-bit PCM those of its frames.
  const uint64_t claimed = claimedNext > offset ? claimedNext - offset : 0;
  // Take offsets 96 and 160 in a block with 128 data bytes. The sample gets 32 bytes but claims
  // 64, so it counts as truncated. If it is mono 16-bit PCM of 8 frames, it needs 16 bytes, which
  // end at 112, and it is whole.
  const uint64_t needed = h.mode == 2 ? std::min(claimed, uint64_t{out.lengthpcm} * out.channels * 2) : claimed;
  out.truncated = needed > 0 && offset + needed > h.dataBytes;
  switch (h.mode) {
    case 7: out.pcmblocksize = 64; break;
    case 11: out.pcmblocksize = 1152; break;
    case 15: out.format = FMOD_SOUND_FORMAT_PCMFLOAT; break;
    case 16: out.pcmblocksize = 256; break;
    default: break;
  }
  // The table starts with one 32-bit offset per sample, counted from the table's own start. A
  // sample whose slot or offset lies outside it stays unnamed.
  if (h.namesLoaded && h.nameTable.size() >= 4 * (uint64_t{sample} + 1)) {
    const uint32_t nameOffset = u32At(h.nameTable.data() + 4 * sample);
    if (nameOffset < h.nameTable.size()) {
      const uint8_t* start = h.nameTable.data() + nameOffset;
      // A name without a closing zero ends with the table.
      const uint8_t* end = std::find(start, h.nameTable.data() + h.nameTable.size(), 0);
      out.name.assign(reinterpret_cast<const char*>(start), static_cast<size_t>(end - start));
    }
  }
  if (dataPosition) *dataPosition = static_cast<uint32_t>(std::min<uint64_t>(h.dataStart + offset, UINT32_MAX));
  return FMOD_OK;
}

FMOD_RESULT FsbCodec::getWaveFormat(int index, FMOD::t_CodecWaveFormat& out) { return sampleFormat(index, out, nullptr); }

// Returns the first chunk of one of the four listed types, or an empty result. The pointer leads
// into the shared header and is valid only while the codec holds its reference.
FsbCodecChunk FsbCodec::codecChunk(int index) const {
  FsbCodecChunk chunk;
  uint32_t sample = 0;
  if (!sampleOf(index, &sample)) return chunk;
  forEachChunk(header_->sampleHeaders, header_->headerOffsets[sample],
               [&](uint32_t type, const uint8_t* data, uint32_t size) {
                 if (type != 6 && type != 9 && type != 11 && type != 15) return true;
                 chunk.data = data;
                 chunk.size = size;
                 return false;
               });
  return chunk;
}

FMOD_RESULT FsbCodec::memoryPointTest() const {
  return header_ && header_->mode == 2 && !header_->bigEndian ? FMOD_OK : FMOD_ERR_MEMORY_CANTPOINT;
}

FMOD_RESULT FsbCodec::vorbisSample(int index, FsbVorbisSample& out) const {
  FMOD::t_CodecWaveFormat format;
  uint32_t dataPosition = 0;
  if (FMOD_RESULT r = sampleFormat(index, format, &dataPosition); r != FMOD_OK) return r;
  const FsbCodecChunk chunk = codecChunk(index);
  // A mode-15 sample without its setup key cannot be decoded.
  if (chunk.size < 4) return FMOD_ERR_FILE_BAD;
  out.key = u32At(chunk.data);
  out.seekTable.clear();
  // The first four bytes are the setup key, and the pairs begin at byte 8. A 24-byte chunk gives
  // two entries, and an incomplete pair at the end is ignored.
  for (uint32_t at = 8; at + 8 <= chunk.size; at += 8) out.seekTable.push_back({u32At(chunk.data + at), u32At(chunk.data + at + 4)});
  out.channels = format.channels;
  out.frequency = format.frequency;
  out.lengthpcm = format.lengthpcm;
  out.dataStart = dataPosition;
  out.dataBytes = format.lengthbytes;
  return FMOD_OK;
}

FMOD_RESULT FsbCodec::soundCreate(int index, std::vector<FMOD::t_SyncPoint>& syncPoints) {
  uint32_t sample = 0;
  if (!sampleOf(index, &sample)) return FMOD_ERR_INVALID_PARAM;
  try {
    forEachChunk(header_->sampleHeaders, header_->headerOffsets[sample],
                 [&](uint32_t type, const uint8_t* data, uint32_t size) {
                   if (type == 4) {
                     // A type-4 record is a 32-bit position and a 256-byte name field, 260 bytes
                     // in all. Type 5 holds bare positions, which become unnamed points.
                     for (uint32_t at = 0; at + 260 <= size; at += 260) {
                       const char* name = reinterpret_cast<const char*>(data + at + 4);
                       // The name may fill its field without a closing zero, so its length is
                       // capped at 256.
                       syncPoints.push_back({u32At(data + at), std::string(name, strnlen(name, 256))});
                     }
                   } else if (type == 5) {
                     for (uint32_t at = 0; at + 4 <= size; at += 4) syncPoints.push_back({u32At(data + at), {}});
                   }
                   return true;
                 });
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  return FMOD_OK;
}

FMOD_RESULT FsbCodec::setPosition(int index, uint32_t pcm) {
  if (!header_ || index < 0 || index >= subSounds_) return FMOD_ERR_INVALID_PARAM;
  if (active_ != index) {
    // Cleared before the switch, so if a step below fails no sample is active and read refuses to
    // run. Seeking within the same sample skips all this and keeps the decoder.
    active_ = -1;
    vorbis_.reset();
    if (FMOD_RESULT r = sampleFormat(index, activeFormat_, &activeData_); r != FMOD_OK) return r;
    if (header_->mode == 15) {
      FsbVorbisSample sample;
      if (FMOD_RESULT r = vorbisSample(index, sample); r != FMOD_OK) return r;
      try {
        vorbis_ = std::make_unique<FsbVorbisDecoder>();
      } catch (const std::bad_alloc&) {
        return FMOD_ERR_MEMORY;
      }
      if (FMOD_RESULT r = vorbis_->initialise(factory_.vorbisSetups_, *file_, sample); r != FMOD_OK) {
        vorbis_.reset();
        return r;
      }
    }
    active_ = index;
  }
  // A position past the end is held to the sample's length, where PCM has nothing left to read.
  pcmPosition_ = std::min(pcm, activeFormat_.lengthpcm);
  return vorbis_ ? vorbis_->seek(pcmPosition_) : FMOD_OK;
}

FMOD_RESULT FsbCodec::read(void* buffer, uint32_t size, uint32_t* bytesRead) {
  *bytesRead = 0;
  if (active_ < 0) return FMOD_ERR_INTERNAL;
  const uint32_t channels = static_cast<uint32_t>(activeFormat_.channels);
  if (vorbis_) {
    const uint32_t frameBytes = channels * 4;
    const uint32_t frames = size / frameBytes;
    uint32_t got = 0;
    FMOD_RESULT r;
    // The decoder writes floats, so a buffer not aligned for them is filled through a temporary
    // vector.
    if (reinterpret_cast<uintptr_t>(buffer) % alignof(float) == 0) {
      r = vorbis_->read(static_cast<float*>(buffer), frames, &got);
    } else {
      std::vector<float> aligned;
      try {
        aligned.resize(uint64_t{frames} * channels);
      } catch (const std::bad_alloc&) {
        return FMOD_ERR_MEMORY;
      }
      r = vorbis_->read(aligned.data(), frames, &got);
      std::memcpy(buffer, aligned.data(), uint64_t{got} * frameBytes);
    }
    *bytesRead = got * frameBytes;
    // Taken from the decoder and not counted here, so reset seeks to where decoding really
    // stopped.
    pcmPosition_ = vorbis_->position();
    return r;
  }
  if (header_->mode != 2) return FMOD_ERR_UNSUPPORTED;
  const uint32_t frameBytes = channels * 2;
  // Playback ends at whichever comes first, the last frame or the last byte the sample has in the
  // block.
  const uint64_t byteLimit = std::min<uint64_t>(uint64_t{activeFormat_.lengthpcm} * frameBytes, activeFormat_.lengthbytes);
  const uint64_t at = uint64_t{pcmPosition_} * frameBytes;
  const uint64_t available = at < byteLimit ? byteLimit - at : 0;
  // Rounds down to whole frames: for stereo, a request of 10 bytes becomes 8.
  const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(size / frameBytes * uint64_t{frameBytes}, available));
  if (wanted > 0) {
    if (activeData_ + at > UINT32_MAX) return FMOD_ERR_FILE_EOF;
    if (FMOD_RESULT r = file_->seek(static_cast<uint32_t>(activeData_ + at)); r != FMOD_OK) return r;
    uint32_t got = 0;
    const FMOD_RESULT r = file_->readValues(buffer, wanted, 2, &got);
    // A partial frame is dropped so that the position stays on a frame boundary. The next call
    // seeks again and reads that frame anew.
    got -= got % frameBytes;
    *bytesRead = got;
    pcmPosition_ += got / frameBytes;
    if (r != FMOD_OK) return r;
  }
  // Fewer whole frames than asked for reports the end of the file, together with the bytes
  // delivered. A buffer smaller than one frame gives 0 bytes and FMOD_OK.
  return *bytesRead < size / frameBytes * frameBytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT FsbCodec::reset() {
  // Only the decoder has a state to restore; the PCM path seeks afresh on each read that wants
  // bytes.
  if (vorbis_) return vorbis_->seek(pcmPosition_);
  return FMOD_OK;
}

FsbCodecFactory& registerFsbCodec(FMOD::System& system) {
  // Ownership passes to the system, so the returned reference is usable only as long as the system
  // keeps the factory.
  return static_cast<FsbCodecFactory&>(system.registerCodec(std::make_unique<FsbCodecFactory>()));
}

}  // namespace Vesk::SoundBank
