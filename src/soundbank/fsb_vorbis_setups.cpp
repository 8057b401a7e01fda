/*
 * Keeps parsed Vorbis setups for decoders to share, one per pair of key and channel count, with a
 * reference count. findSetup takes a reference, building the three Vorbis headers from a table
 * entry when the pair is not cached, and releaseSetup gives it back. The calls between them only
 * look the entry up, so a caller must hold its reference for as long as it uses a decoder or
 * pointer obtained here. One lock guards the table and the cache.
 */
#include "soundbank/fsb_vorbis_setups.h"

#include <cstring>
#include <new>

namespace Vesk::SoundBank {

namespace {

// The identification header libvorbis needs, built from what FSB5 stores.
std::vector<uint8_t> identificationHeader(int channels, int rate, const uint8_t exponents[2]) {
  std::vector<uint8_t> h = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0};
  h.push_back(static_cast<uint8_t>(channels));
  // Little-endian: 44100 (0xAC44) is stored as 44 AC 00 00.
  for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(static_cast<uint32_t>(rate) >> (8 * i)));
  h.insert(h.end(), 12, 0);  // bit rates
  // Short block exponent in the low four bits, long in the high four: 8 and 11 give 0xB8, blocks
  // of 256 and 2048.
  h.push_back(static_cast<uint8_t>((exponents[0] & 15) | (exponents[1] << 4)));
  h.push_back(1);  // framing
  return h;
}

std::vector<uint8_t> commentHeader() {
  std::vector<uint8_t> h = {3, 'v', 'o', 'r', 'b', 'i', 's'};
  h.insert(h.end(), 8, 0);  // vendor length, comment count
  h.push_back(1);
  return h;
}

int headerIn(vorbis_info& info, vorbis_comment& comment, std::vector<uint8_t>& bytes, bool first) {
  ogg_packet op{};
  op.packet = bytes.data();
  op.bytes = static_cast<long>(bytes.size());
  // libvorbis accepts an identification header only in a packet marked as the beginning of the
  // stream.
  op.b_o_s = first ? 1 : 0;
  return vorbis_synthesis_headerin(&info, &comment, &op);
}

}  // namespace

FsbVorbisSetups::~FsbVorbisSetups() {
  for (auto& parsed : cache_) {
    vorbis_comment_clear(&parsed->comment);
    vorbis_info_clear(&parsed->info);
  }
}

// Setups already parsed stay cached, so a new table affects only pairs that findSetup has yet to
// parse.
void FsbVorbisSetups::setTable(FsbVorbisSetupTable table) {
  FMOD::ScopedCriticalSection hold(lock_);
  table_ = std::move(table);
}

// Takes no lock itself; the methods that call it hold lock_.
FsbVorbisSetups::Parsed* FsbVorbisSetups::cached(uint32_t key, int channels) {
  for (auto& parsed : cache_)
    if (parsed->key == key && parsed->channels == channels) return parsed.get();
  return nullptr;
}

FMOD_RESULT FsbVorbisSetups::assemble(const FsbVorbisSetupEntry& entry, std::vector<uint8_t>& out) const {
  if (!entry.data || entry.length == 0) return FMOD_ERR_INTERNAL;
  if (!entry.base) {
    out.assign(entry.data, entry.data + entry.length);
    return FMOD_OK;
  }
  // The base must be the whole header of another entry, so its length is known.
  const FsbVorbisSetupEntry* base = nullptr;
  for (const FsbVorbisSetupEntry& e : table_)
    if (!e.base && e.data == entry.base) base = &e;
  // The sum is made in 64 bits, so a large offset cannot wrap past the check.
  if (!base || uint64_t{entry.patchOffset} + entry.patchLength > entry.length) return FMOD_ERR_INTERNAL;
  out.assign(entry.length, 0);
  // With a base of 3000 bytes, a length of 3100 and a patch of 200 at 2900, bytes 0 to 2899 come
  // from the base and the rest from the patch. Bytes that neither covers stay zero.
  std::memcpy(out.data(), base->data, std::min(base->length, entry.length));
  if (entry.patchLength > 0) std::memcpy(out.data() + entry.patchOffset, entry.data, entry.patchLength);
  return FMOD_OK;
}

FMOD_RESULT FsbVorbisSetups::findSetup(int channels, int rate, uint32_t key) {
  FMOD::ScopedCriticalSection hold(lock_);
  // The rate is not part of the match: a cached setup keeps the rate of the call that parsed it.
  if (Parsed* parsed = cached(key, channels)) {
    ++parsed->references;
    return FMOD_OK;
  }
  const FsbVorbisSetupEntry* entry = nullptr;
  // There is no early exit, so the last entry wins if a key appears twice.
  for (const FsbVorbisSetupEntry& e : table_)
    if (e.key == key) entry = &e;
  if (!entry) return FMOD_ERR_VERSION;
  // The identification header holds the channel count in one byte, which 256 would wrap to 0.
  if (channels < 1 || channels > 255 || rate < 1) return FMOD_ERR_INTERNAL;
  try {
    std::vector<uint8_t> setup;
    if (FMOD_RESULT r = assemble(*entry, setup); r != FMOD_OK) return r;
    if (setup.size() < 7 || setup[0] != 5 || std::memcmp(setup.data() + 1, "vorbis", 6) != 0) return FMOD_ERR_INTERNAL;
    auto parsed = std::make_unique<Parsed>();
    parsed->key = key;
    parsed->channels = channels;
    parsed->references = 1;
    vorbis_info_init(&parsed->info);
    vorbis_comment_init(&parsed->comment);
    std::vector<uint8_t> id = identificationHeader(channels, rate, entry->blockSizeExponents);
    std::vector<uint8_t> comment = commentHeader();
    if (headerIn(parsed->info, parsed->comment, id, true) != 0 || headerIn(parsed->info, parsed->comment, comment, false) != 0 ||
        headerIn(parsed->info, parsed->comment, setup, false) != 0) {
      // This entry is not in the cache yet, so the destructor would not reach it.
      vorbis_comment_clear(&parsed->comment);
      vorbis_info_clear(&parsed->info);
      return FMOD_ERR_INTERNAL;
    }
    // Added only once all three headers are parsed, so lookups do not find a partial setup. The
    // list holds pointers, so the entry's address stays fixed while others come and go.
    cache_.push_front(std::move(parsed));
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  return FMOD_OK;
}

FMOD_RESULT FsbVorbisSetups::releaseSetup(uint32_t key, int channels) {
  FMOD::ScopedCriticalSection hold(lock_);
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if ((*it)->key != key || (*it)->channels != channels) continue;
    // Dropping the last reference frees the vorbis_info that decoders point to, so they must be
    // destroyed before this call.
    if (--(*it)->references == 0) {
      vorbis_comment_clear(&(*it)->comment);
      vorbis_info_clear(&(*it)->info);
      cache_.erase(it);
    }
    return FMOD_OK;
  }
  return FMOD_ERR_INTERNAL;
}

FMOD_RESULT FsbVorbisSetups::initialiseDecoder(uint32_t key, int channels, vorbis_dsp_state& vd, vorbis_block& vb) {
  // libvorbis completes the shared codebooks on a setup's first decoder, so
  // binding happens under the lock.
  FMOD::ScopedCriticalSection hold(lock_);
  Parsed* parsed = cached(key, channels);
  if (!parsed) return FMOD_ERR_INTERNAL;
  if (vorbis_synthesis_init(&vd, &parsed->info) != 0) return FMOD_ERR_INTERNAL;
  if (vorbis_block_init(&vd, &vb) != 0) {
    // Undoes the first step, so a failed call leaves the caller nothing to clear; FsbVorbisDecoder
    // relies on this by setting bound_ only on success.
    vorbis_dsp_clear(&vd);
    return FMOD_ERR_INTERNAL;
  }
  return FMOD_OK;
}

// The lock covers only the lookup; the returned pointer stays valid until the last reference is
// released. Null when the pair is not cached.
const vorbis_info* FsbVorbisSetups::parsedSetup(uint32_t key, int channels) {
  FMOD::ScopedCriticalSection hold(lock_);
  Parsed* parsed = cached(key, channels);
  return parsed ? &parsed->info : nullptr;
}

int FsbVorbisSetups::longBlockSize(uint32_t key, int channels) {
  FMOD::ScopedCriticalSection hold(lock_);
  Parsed* parsed = cached(key, channels);
  // Argument 1 selects the long block, for example 2048 for an exponent of 11.
  return parsed ? static_cast<int>(vorbis_info_blocksize(&parsed->info, 1)) : 0;
}

int FsbVorbisSetups::referenceCount(uint32_t key, int channels) {
  FMOD::ScopedCriticalSection hold(lock_);
  Parsed* parsed = cached(key, channels);
  return parsed ? parsed->references : 0;
}

}  // namespace Vesk::SoundBank
