/*
 * Opens sounds and reads their data through registered codecs. createSound opens a sound on the
 * calling thread, or passes a non-blocking stream to openInBackground, whose Opening job runs the
 * same System::open on the stream thread. open picks the byte source, cuts it to the wanted
 * window, tries the codecs in order and makes one child Sound for each sub-sound. Parent and
 * children share one Shared record with the file, the codec and the open state, so reads of
 * different sub-sounds take turns on a single codec through activeSubSound.
 */
#include "platform/audiokit/system.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace FMOD {

// Registration order is the order in which open tries the codecs. The list owns the factory; the
// returned reference stays good as the list grows, since only the pointers move.
CodecFactory& System::registerCodec(std::unique_ptr<CodecFactory> factory) {
  codecs_.push_back(std::move(factory));
  return *codecs_.back();
}

CodecFactory* System::findCodec(FMOD_SOUND_TYPE type) const {
  for (const auto& factory : codecs_) {
    if (factory->type() == type) return factory.get();
  }
  return nullptr;
}

namespace {

// User callbacks win over the memory flags, and those over a disk path. In the memory modes name
// is the data block itself, not a path.
FMOD_RESULT openSource(const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO& exinfo,
                       std::unique_ptr<File>& out) {
  if (exinfo.fileuseropen) {
    t_FileCallbacks callbacks;
    callbacks.open = exinfo.fileuseropen;
    callbacks.close = exinfo.fileuserclose;
    callbacks.read = exinfo.fileuserread;
    callbacks.seek = exinfo.fileuserseek;
    callbacks.userData = exinfo.fileuserdata;
    return openCallbackFile(name, callbacks, out);
  }
  if (mode & (FMOD_OPENMEMORY | FMOD_OPENMEMORY_POINT)) {
    if (!name || exinfo.length == 0) return FMOD_ERR_INVALID_PARAM;
    // Added in 64 bits: offset 4294967000 plus length 1000 would wrap to 704 in 32. The view runs
    // from the block's start, because open applies fileoffset later.
    const uint64_t end = uint64_t{exinfo.fileoffset} + exinfo.length;
    if (end > UINT32_MAX) return FMOD_ERR_INVALID_PARAM;
    out = openMemoryFile(name, static_cast<uint32_t>(end));
    return FMOD_OK;
  }
  return openDiskFile(name, out);
}

}  // namespace

FMOD_RESULT System::createSound(const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound) {
  if (!sound) return FMOD_ERR_INVALID_PARAM;
  *sound = nullptr;
  if (exinfo && exinfo->cbsize != sizeof(FMOD_CREATESOUNDEXINFO)) return FMOD_ERR_INVALID_PARAM;
  FMOD_CREATESOUNDEXINFO info = exinfo ? *exinfo : FMOD_CREATESOUNDEXINFO{};
  if (info.inclusionlistnum < 0 || info.numsubsounds < 0) return FMOD_ERR_INVALID_PARAM;
  if ((mode & FMOD_CREATESTREAM) && (mode & FMOD_NONBLOCKING)) return openInBackground(name, mode, info, sound);

  // The deleter is release, so an early return also frees sub-sounds that open had already
  // attached.
  std::unique_ptr<Sound, void (*)(Sound*)> made(nullptr, [](Sound* s) { s->release(); });
  try {
    made.reset(new Sound());
    made->shared_ = std::make_shared<Sound::Shared>();
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  if (FMOD_RESULT r = open(*made, name, mode, info); r != FMOD_OK) return r;
  // The sound is in fact open by now; remembering the update count makes getOpenState report
  // LOADING until the count moves on.
  if (mode & FMOD_NONBLOCKING) {
    made->shared_->updates = updates_;
    made->shared_->openedAt = updates_->load();
  }
  *sound = made.release();
  return FMOD_OK;
}

FMOD_RESULT System::open(Sound& made, const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO& info) {
  try {
    std::unique_ptr<File> source;
    if (FMOD_RESULT r = openSource(name, mode, info, source); r != FMOD_OK) return r;
    uint32_t size = 0;
    if (FMOD_RESULT r = source->getSize(&size); r != FMOD_OK) return r;
    // Both are clamped to the source: of 1000 bytes, offset 200 with length 0 or 900 gives 800,
    // and an offset past the end gives an empty window.
    const uint32_t offset = std::min(info.fileoffset, size);
    const uint32_t length = info.length != 0 ? std::min(info.length, size - offset) : size - offset;
    std::unique_ptr<File> file = openFileWindow(std::move(source), offset, length);
    if (mode & FMOD_CREATESTREAM) file->countReadsAs(FileUsageCategory::streamBytes, fileUsage_);

    FMOD_RESULT last = FMOD_ERR_FORMAT;
    std::unique_ptr<Codec> codec;
    for (const auto& factory : codecs_) {
      if (info.suggestedsoundtype != FMOD_SOUND_TYPE_UNKNOWN && factory->type() != info.suggestedsoundtype) continue;
      std::unique_ptr<Codec> candidate = factory->create();
      // The codec tried before may have moved the file position, so each candidate starts at byte
      // 0, with its own copy of info.
      if (FMOD_RESULT r = file->seek(0); r != FMOD_OK) return r;
      FMOD_CREATESOUNDEXINFO copy = info;
      last = candidate->open(*file, mode, copy);
      if (last == FMOD_OK) {
        codec = std::move(candidate);
        break;
      }
      // A container that is not of this codec's type lets the next one try.
      if (last != FMOD_ERR_FORMAT) return last;
    }
    if (!codec) return last;
    // A sample played in place from the caller's memory needs data as stored.
    if ((mode & FMOD_OPENMEMORY_POINT) && (mode & FMOD_CREATESAMPLE)) {
      if (FMOD_RESULT r = codec->memoryPointTest(); r != FMOD_OK) return r;
    }

    Sound::Shared& shared = *made.shared_;
    shared.mode = mode;
    shared.decodedSampleLimit = decodedSampleLimit_;
    shared.file = std::move(file);
    shared.codec = std::move(codec);
    Codec& opened = *shared.codec;
    for (int i = 0; i < opened.numSubSounds(); ++i) {
      Sound* sub = new Sound();
      // Attached before the calls below that can fail, so releasing the parent frees this one too.
      made.subSounds_.push_back(sub);
      sub->shared_ = made.shared_;
      sub->parent_ = &made;
      sub->index_ = i;
      if (FMOD_RESULT r = opened.getWaveFormat(i, sub->format_); r != FMOD_OK) return r;
      if (FMOD_RESULT r = opened.soundCreate(i, sub->syncPoints_); r != FMOD_OK) return r;
      if (info.initialseekposition != 0) {
        uint64_t pcm = info.initialseekposition;
        // 1500 ms at 48000 Hz becomes frame 72000; other units are taken as frames, and a position
        // past the end stops at lengthpcm.
        if (info.initialseekpostype == FMOD_TIMEUNIT_MS) pcm = pcm * static_cast<uint64_t>(sub->format_.frequency) / 1000;
        sub->position_ = static_cast<uint32_t>(std::min<uint64_t>(pcm, sub->format_.lengthpcm));
      }
    }
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  return FMOD_OK;
}

// A stream's open on the stream thread, from copies of what createSound was
// given; done once.
class Sound::Opening final : public StreamJob {
 public:
  Opening(System& system, Sound& sound, const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO& info)
      : system_(system), sound_(sound), mode_(mode), info_(info) {
    if (mode & FMOD_OPENMEMORY_POINT) {
      memory_ = name;
    } else if (mode & FMOD_OPENMEMORY) {
      // The caller may free its block once createSound returns.
      copied_.assign(name, name + info.length);
      memory_ = copied_.data();
    } else if (name) {
      name_ = name;
    }
    if (info.encryptionkey) key_ = info.encryptionkey;
    // info_ was copied whole and still holds the caller's pointers, so they are redirected to the
    // copies kept here.
    info_.encryptionkey = info.encryptionkey ? key_.c_str() : nullptr;
    if (info.inclusionlist && info.inclusionlistnum > 0) {
      inclusion_.assign(info.inclusionlist, info.inclusionlist + info.inclusionlistnum);
      info_.inclusionlist = inclusion_.data();
    }
    // Dropped, not copied, so the stream thread does not follow a caller's pointer after
    // createSound has returned.
    info_.fsbguid = nullptr;
  }

  bool work() override {
    if (done_) return false;
    // Set before the open, so a failed one is not tried again; later calls return false for no
    // work done.
    done_ = true;
    const char* name = memory_ ? memory_ : name_.c_str();
    const FMOD_RESULT result = system_.open(sound_, name, mode_, info_);
    Sound::Shared& shared = *sound_.shared_;
    shared.openResult.store(result, std::memory_order_relaxed);
    // Release order publishes the result and the sub-sounds that open has made: a thread that
    // loads READY with acquire sees them complete.
    shared.openState.store(result == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR, std::memory_order_release);
    return true;
  }

 private:
  System& system_;
  Sound& sound_;
  FMOD_MODE mode_;
  FMOD_CREATESOUNDEXINFO info_;
  const char* memory_ = nullptr;
  std::vector<char> copied_;
  std::string name_;
  std::string key_;
  std::vector<int> inclusion_;
  bool done_ = false;  // the stream thread's
};

FMOD_RESULT System::openInBackground(const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO& info,
                                     Sound** sound) {
  // Checked here because the Opening constructor copies from name at once.
  if ((mode & (FMOD_OPENMEMORY | FMOD_OPENMEMORY_POINT)) && (!name || info.length == 0)) return FMOD_ERR_INVALID_PARAM;
  Sound* made = nullptr;
  try {
    made = new Sound();
    made->shared_ = std::make_shared<Sound::Shared>();
    Sound::Shared& shared = *made->shared_;
    shared.mode = mode;
    shared.thread = streamThread_;
    shared.openState.store(FMOD_OPENSTATE_LOADING, std::memory_order_relaxed);
    shared.opening = std::make_unique<Sound::Opening>(*this, *made, name, mode, info);
  } catch (const std::bad_alloc&) {
    if (made) made->release();
    return FMOD_ERR_MEMORY;
  }
  if (FMOD_RESULT r = streamThread_->add(made->shared_->opening.get()); r != FMOD_OK) {
    // Must go before release, which would otherwise ask the thread to remove a job it did not
    // take.
    made->shared_->opening.reset();  // never worked on
    made->release();
    return r;
  }
  *sound = made;
  return FMOD_OK;
}

// Here, not with the settings of studio/system_settings.cpp: code on the
// kit's core alone (the bank reader's) sets and reads it too.
FMOD_RESULT System::setDecodedSampleLimit(unsigned int bytes) {
  if (bytes == 0) return FMOD_ERR_INVALID_PARAM;
  // Reaches sounds opened from now on; open copies the limit into each one's Shared.
  decodedSampleLimit_ = bytes;
  return FMOD_OK;
}

FMOD_RESULT System::getDecodedSampleLimit(unsigned int* bytes) const {
  if (!bytes) return FMOD_ERR_INVALID_PARAM;
  *bytes = decodedSampleLimit_;
  return FMOD_OK;
}

FMOD_RESULT Sound::release() {
  if (parent_) return FMOD_ERR_INVALID_PARAM;  // sub-sounds go with their parent
  // The job holds a reference to this sound, so it is taken off the stream thread before anything
  // is deleted.
  if (shared_ && shared_->opening) shared_->thread->remove(shared_->opening.get());
  // Deleted directly, as release refuses a sound with a parent.
  for (Sound* sub : subSounds_) delete sub;
  delete this;
  return FMOD_OK;
}

FMOD_RESULT Sound::getNumSubSounds(int* count) const {
  *count = 0;
  // The stream thread may be filling subSounds_ now, so it is not read until the open has ended.
  if (openingInBackground()) return FMOD_ERR_NOTREADY;
  *count = static_cast<int>(subSounds_.size());
  return FMOD_OK;
}

FMOD_RESULT Sound::getSubSound(int index, Sound** out) {
  *out = nullptr;
  if (openingInBackground()) return FMOD_ERR_NOTREADY;
  if (index < 0 || static_cast<size_t>(index) >= subSounds_.size()) return FMOD_ERR_INVALID_PARAM;
  *out = subSounds_[index];
  return FMOD_OK;
}

FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* state, FMOD_RESULT* result) const {
  const Shared& shared = *shared_;
  const bool opening = shared.updates && shared.updates->load() == shared.openedAt;
  *state = opening ? FMOD_OPENSTATE_LOADING : shared.openState.load(std::memory_order_acquire);
  // Read after the acquire load of the state, so a final state comes with the result stored before
  // it.
  if (result) *result = shared.openResult.load(std::memory_order_relaxed);
  return FMOD_OK;
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode) const {
  *mode = shared_->mode;
  return FMOD_OK;
}

void Sound::noteStreaming(FMOD_OPENSTATE state, FMOD_RESULT result) {
  shared_->openResult.store(result, std::memory_order_relaxed);
  shared_->openState.store(state, std::memory_order_release);
}

FMOD_RESULT Sound::getLength(uint32_t* length, FMOD_TIMEUNIT unit) const {
  const int frameBytes = format_.channels * (format_.format == FMOD_SOUND_FORMAT_PCMFLOAT ? 4 : 2);
  switch (unit) {
    case FMOD_TIMEUNIT_PCM: *length = format_.lengthpcm; return FMOD_OK;
    case FMOD_TIMEUNIT_RAWBYTES: *length = format_.lengthbytes; return FMOD_OK;
    // Stereo float has 8 bytes a frame; the product is made in 64 bits and stops at UINT32_MAX
    // instead of wrapping.
    case FMOD_TIMEUNIT_PCMBYTES:
      *length = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{format_.lengthpcm} * frameBytes, UINT32_MAX));
      return FMOD_OK;
    case FMOD_TIMEUNIT_MS:
      *length = format_.frequency > 0 ? static_cast<uint32_t>(uint64_t{format_.lengthpcm} * 1000 / format_.frequency) : 0;
      return FMOD_OK;
    default: return FMOD_ERR_INVALID_PARAM;
  }
}

FMOD_RESULT Sound::getName(char* name, int size) const {
  if (size <= 0) return FMOD_ERR_INVALID_PARAM;
  // Leaves room for the terminator: size 4 turns "drums" into "dru".
  const size_t n = std::min(format_.name.size(), static_cast<size_t>(size - 1));
  std::memcpy(name, format_.name.data(), n);
  name[n] = '\0';
  return FMOD_OK;
}

FMOD_RESULT Sound::getNumSyncPoints(int* count) const {
  *count = static_cast<int>(syncPoints_.size());
  return FMOD_OK;
}

FMOD_RESULT Sound::getSyncPoint(int index, const char** name, uint32_t* offset) const {
  if (index < 0 || static_cast<size_t>(index) >= syncPoints_.size()) return FMOD_ERR_INVALID_PARAM;
  if (name) *name = syncPoints_[index].name.c_str();
  if (offset) *offset = syncPoints_[index].offset;
  return FMOD_OK;
}

FMOD_RESULT Sound::readData(void* buffer, uint32_t length, uint32_t* read) {
  *read = 0;
  if (index_ < 0) return FMOD_ERR_INVALID_PARAM;
  Codec& codec = *shared_->codec;
  if (shared_->activeSubSound != index_) {
    // Cleared first, so that if setPosition fails no sub-sound counts as active and the next read
    // positions the codec again.
    shared_->activeSubSound = -1;
    if (FMOD_RESULT r = codec.setPosition(index_, position_); r != FMOD_OK) return r;
    shared_->activeSubSound = index_;
  }
  const FMOD_RESULT r = codec.read(buffer, length, read);
  const int frameBytes = format_.channels * (format_.format == FMOD_SOUND_FORMAT_PCMFLOAT ? 4 : 2);
  // Counted even when read reports an error, so position_ follows the bytes delivered: 4096 bytes
  // of 16-bit stereo are 1024 frames.
  if (frameBytes > 0) position_ += *read / static_cast<uint32_t>(frameBytes);
  return r;
}

FMOD_RESULT Sound::seekData(uint32_t pcm) {
  if (index_ < 0) return FMOD_ERR_INVALID_PARAM;
  position_ = std::min(pcm, format_.lengthpcm);
  // position_ is already stored, so after a failed seek the next readData tries again from there.
  shared_->activeSubSound = -1;
  if (FMOD_RESULT r = shared_->codec->setPosition(index_, position_); r != FMOD_OK) return r;
  shared_->activeSubSound = index_;
  return FMOD_OK;
}

}  // namespace FMOD
