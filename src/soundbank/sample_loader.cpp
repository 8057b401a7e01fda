/*
 * Moves wave resources through their load states, creating and decoding their sounds in batches
 * and keeping released ones for reuse. A request puts a resource in a pending batch, flush lets
 * the batch run, and takeBatch hands it to loadBankSamples, which publishes each result in the
 * resource's state. When threaded, the lock guards the lists, byte sums and state changes, but is
 * dropped while a file is opened or a sound is created and decoded. Releasing depends on how far
 * the load has got: a waiting resource is unhooked, while one being created is cancelled and
 * waited for. Shutdown drains all batches before it stops the thread.
 */
#include "soundbank/sample_loader.h"

#include <algorithm>
#include <string>

#include "core/log.h"

namespace Vesk::SoundBank {

namespace {

// A sound's raw size: that of its sub-sound 0 (the only one opened) when it
// has sub-sounds. A failed query or an unknown length counts as 0.
int32_t rawBytesOf(FMOD::Sound* sound) {
  if (!sound) return 0;
  int subSounds = 0;
  FMOD::Sound* measured = sound;
  // If the sub-sound count cannot be read, the sound itself is measured.
  if (sound->getNumSubSounds(&subSounds) == FMOD_OK && subSounds > 0 && sound->getSubSound(0, &measured) != FMOD_OK) {
    return 0;
  }
  uint32_t length = 0;
  if (measured->getLength(&length, FMOD_TIMEUNIT_RAWBYTES) != FMOD_OK || length == 0xFFFFFFFFu) return 0;
  // Capped so that the size fits the signed rawBytes_.
  return static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX));
}

// A stream's sound is kept undecoded: it needs a format the kit decodes and
// frames to play, as a sample does.
FMOD_RESULT playableStream(FMOD::Sound& sound) {
  FMOD::Sound* first = &sound;
  int count = 0;
  if (sound.getNumSubSounds(&count) == FMOD_OK && count > 0 && sound.getSubSound(0, &first) != FMOD_OK) {
    return FMOD_ERR_INTERNAL;
  }
  const FMOD::t_CodecWaveFormat& format = first->waveFormat();
  if (!FMOD::decodable(format)) return FMOD_ERR_FORMAT;
  // A length of 0 claims no frames and passes; a sound with a length must yield at least one
  // frame.
  return format.lengthpcm == 0 || FMOD::claimedFrames(format) > 0 ? FMOD_OK : FMOD_ERR_FILE_EOF;
}

}  // namespace

bool SampleDataResource::location(Location& out) const {
  if (!wave_) return false;
  out.bank = wave_->bank;
  out.sndhIndex = static_cast<int32_t>(wave_->sndhIndex);
  out.subSoundIndex = static_cast<int32_t>(wave_->subSoundIndex);
  return true;
}

namespace {

FMOD_RESULT createResourceSound(FMOD::System& system, const Wave* wave, const LooseWave* looseWave,
                                const BankModel* looseBank, const std::shared_ptr<FMOD::File>& bankFile,
                                bool nonBlocking, FMOD::Sound** out) {
  // An embedded wave wins; otherwise looseWave and looseBank must both be set, as the loose
  // constructor ensures. bankFile plays no part for a loose wave, which is opened by its resolved
  // path.
  if (wave) return createSampleSound(system, *wave, bankFile, 0, nonBlocking, out);
  std::string path;
  if (FMOD_RESULT r = resolveLooseWavePath(looseBank->loadSource(), looseWave->fileName, path); r != FMOD_OK) {
    *out = nullptr;
    return r;
  }
  return createSampleSound(system, *looseWave, path, 0, nonBlocking, out);
}

}  // namespace

bool SampleDataResource::streams() const {
  const uint32_t mode = wave_ ? embeddedSoundMode(*wave_, false) : loadingModeFlags(looseWave_->loadingMode, false);
  return (mode & FMOD_CREATESTREAM) != 0;
}

FMOD_RESULT SampleDataResource::createSound(FMOD::System& system, const std::shared_ptr<FMOD::File>& bankFile,
                                            FMOD::Sound** out) const {
  // A stream reads a file of its own, not the batch's.
  return createResourceSound(system, wave_, looseWave_, looseBank_, streams() ? nullptr : bankFile, false, out);
}

FMOD_RESULT SampleDataResource::createStreamSound(FMOD::System& system, FMOD::Sound** out) const {
  return createResourceSound(system, wave_, looseWave_, looseBank_, nullptr, true, out);
}

std::string SampleDataResource::placeText() const {
  if (wave_) return " (sample bank " + std::to_string(wave_->sndhIndex) + ", sub-sound " + std::to_string(wave_->subSoundIndex) + ")";
  if (looseWave_) return " (file \"" + looseWave_->fileName + "\")";
  return "";
}

SampleLoader::~SampleLoader() { shutdown(); }

// Succeeds only once until shutdown. The fields the thread reads, threaded_ and stop_ among them,
// must be set before it starts, since lock() itself depends on threaded_. If the thread does not
// start, initialised_ stays false, so cancelBank and shutdown do nothing.
FMOD_RESULT SampleLoader::initialise(FMOD::System& system, int32_t idleBudget, bool threaded) {
  if (initialised_) return FMOD_ERR_INTERNAL;
  system_ = &system;
  idleBudget_ = std::max(idleBudget, 0);
  threaded_ = threaded;
  stop_ = false;
  if (threaded_) {
    const FMOD_RESULT r = thread_.start(kThreadName, FMOD::FMOD_THREAD_TYPE_STUDIO_LOAD_SAMPLE, [this] {
      for (;;) {
        // One signal stands for one batch, or for the stop request, which is therefore tested
        // before a batch is taken.
        work_.wait();
        lock();
        const bool stopping = stop_;
        unlock();
        if (stopping) return;
        takeBatch();
      }
    });
    if (r != FMOD_OK) return r;
  }
  initialised_ = true;
  return FMOD_OK;
}

std::shared_ptr<const FMOD::DecodedSample> SampleLoader::decodedOf(const SampleDataResource& resource) const {
  lock();
  // The copied pointer shares ownership, so the caller's decoded data survives a later release of
  // the resource.
  std::shared_ptr<const FMOD::DecodedSample> decoded = resource.decoded_;
  unlock();
  return decoded;
}

int64_t SampleLoader::loadedBytes() const {
  lock();
  const int64_t bytes = loadedBytes_;
  unlock();
  return bytes;
}

int64_t SampleLoader::idleBytes() const {
  lock();
  const int64_t bytes = idleBytes_;
  unlock();
  return bytes;
}

FMOD_RESULT SampleLoader::requestResource(SampleDataResource* resource) {
  lock();
  const int32_t state = resource->state_.load();
  if (state == kSampleUnloaded) {
    // queueResource takes the lock itself and sets the new state.
    unlock();
    return queueResource(resource);
  }
  if (state == kSampleIdle) {
    idlePool_.erase(resource->link_);
    // The erase leaves link_ invalid, and a null list_ marks that it must not be used.
    resource->list_ = nullptr;
    idleBytes_ -= resource->rawBytes_;
    loadedBytes_ += resource->rawBytes_;
    resource->state_ = kSampleLoaded;
  }
  unlock();
  return FMOD_OK;
}

// Adds the resource to its bank's pending batch, making the batch if there is none. Loose waves
// have no location and share one batch whose bank is null. FMOD_OK means only that the request was
// accepted: a wave with a negative index also returns it, and its error is found in failure().
FMOD_RESULT SampleLoader::queueResource(SampleDataResource* resource) {
  lock();
  resource->state_ = kSampleQueued;
  SampleDataResource::Location location;
  const bool located = resource->location(location);
  if (located && (location.sndhIndex < 0 || location.subSoundIndex < 0)) {
    resource->state_ = kSampleFailed;
    resource->failure_ = FMOD_ERR_INTERNAL;
    unlock();
    return FMOD_OK;
  }
  const BankModel* bank = located ? location.bank : nullptr;
  auto found = std::find_if(pending_.begin(), pending_.end(), [&](const auto& b) { return b->bank == bank; });
  Batch* batch = found != pending_.end() ? found->get() : nullptr;
  if (!batch) {
    ++batches_;
    try {
      pending_.push_back(std::make_unique<Batch>());
    } catch (const std::bad_alloc&) {
      --batches_;
      resource->state_ = kSampleUnloaded;
      unlock();
      return FMOD_ERR_MEMORY;
    }
    batch = pending_.back().get();
    batch->bank = bank;
    // Counts new batches only. A resource that joins a batch still pending needs no wake of its
    // own, because the whole batch is taken at once.
    ++unsignalled_;
  }
  if (resource->list_) {
    unlock();
    return FMOD_ERR_INTERNAL;
  }
  try {
    resource->link_ = batch->resources.insert(batch->resources.end(), resource);
  } catch (const std::bad_alloc&) {
    resource->state_ = kSampleUnloaded;
    unlock();
    return FMOD_ERR_MEMORY;
  }
  resource->list_ = &batch->resources;
  unlock();
  return FMOD_OK;
}

// Releasing first clears the old sound and failure, so a failed or loaded resource can be loaded
// afresh. It may block while the sound is being created.
FMOD_RESULT SampleLoader::requeueResource(SampleDataResource* resource) {
  releaseResource(resource);
  return queueResource(resource);
}

void SampleLoader::releaseResource(SampleDataResource* resource) {
  lock();
  switch (resource->state_.load()) {
    case kSampleQueued:
      if (resource->list_) resource->list_->erase(resource->link_);
      resource->list_ = nullptr;
      break;
    case kSampleBatched:
      // The loader skips a null slot, so the batch goes on without this resource; the other slots
      // must not shift, since their resources hold indexes into the vector.
      if (resource->batchIndex_ >= 0) batchResources_[static_cast<size_t>(resource->batchIndex_)] = nullptr;
      resource->batchIndex_ = -1;
      break;
    case kSampleLoading:
      resource->state_ = kSampleCancelRequested;
      // The lock must be left before waiting, or the loader could never enter it to see the
      // request.
      unlock();
      // The loader creates the sound, finds the request, drops the sound and
      // sets the state to unloaded before it signals.
      cancelled_.wait();
      return;
    case kSampleLoaded:
      loadedBytes_ -= resource->rawBytes_;
      if (FMOD::Sound* sound = resource->sound_.exchange(nullptr)) sound->release();
      resource->decoded_.reset();
      break;
    case kSampleIdle:
      idleBytes_ -= resource->rawBytes_;
      idlePool_.erase(resource->link_);
      resource->list_ = nullptr;
      if (FMOD::Sound* sound = resource->sound_.exchange(nullptr)) sound->release();
      resource->decoded_.reset();
      break;
    default: break;
  }
  resource->rawBytes_ = 0;
  resource->failure_ = FMOD_OK;
  resource->state_ = kSampleUnloaded;
  unlock();
}

void SampleLoader::destroyResource(SampleDataResource* resource) {
  releaseResource(resource);
  delete resource;
}

void SampleLoader::trimIdlePool() {
  lock();
  // New entries join at the back, so the front has been idle longest. With a budget of 100 and
  // sizes 60 then 50, the sum of 110 costs the 60 and leaves 50. The sum shrinks inside
  // releaseResource.
  while (idleBytes_ > idleBudget_ && !idlePool_.empty()) {
    SampleDataResource* oldest = idlePool_.front();
    // An idle resource is released without waiting for the loader, so holding the lock here cannot
    // block it.
    destroyResource(oldest);  // the lock is recursive
  }
  unlock();
}

FMOD_RESULT SampleLoader::unloadResource(SampleDataResource* resource, bool keep) {
  lock();
  FMOD::Sound* sound = resource->sound_.load();
  // A sound larger than the whole budget is not kept. This also means trimming stops before it
  // reaches the resource just added: once the older ones are gone, the sum is its own size, which
  // fits.
  if (keep && sound && resource->state_.load() == kSampleLoaded && resource->rawBytes_ <= idleBudget_) {
    if (resource->list_) {
      unlock();
      return FMOD_ERR_INTERNAL;
    }
    resource->link_ = idlePool_.insert(idlePool_.end(), resource);
    resource->list_ = &idlePool_;
    loadedBytes_ -= resource->rawBytes_;
    idleBytes_ += resource->rawBytes_;
    resource->state_ = kSampleIdle;
    unlock();
    trimIdlePool();
    return FMOD_OK;
  }
  unlock();
  // The resource is deleted here, so the caller must not use its pointer afterwards.
  destroyResource(resource);
  return FMOD_OK;
}

void SampleLoader::flush(bool drainAll) {
  if (threaded_) {
    lock();
    // Taken and reset in one step under the lock, so no batch is signalled twice.
    const int32_t signals = unsignalled_;
    unsignalled_ = 0;
    unlock();
    for (int32_t i = 0; i < signals; ++i) work_.signal();
  } else {
    unsignalled_ = 0;
    if (drainAll) {
      while (takeBatch()) {
      }
    } else {
      takeBatch();
    }
  }
  trimIdlePool();
}

bool SampleLoader::takeBatch() {
  lock();
  if (pending_.empty()) {
    unlock();
    return false;
  }
  // Held in current_ while it runs, so that cancelBank can see a batch that is no longer pending.
  current_ = std::move(pending_.front());
  pending_.pop_front();
  batchResources_.assign(current_->resources.begin(), current_->resources.end());
  current_->resources.clear();
  if (current_->bank) {
    // Orders by sample bank, then by sub-sound: (1,0), (0,3), (0,1) become (0,1), (0,3), (1,0).
    std::stable_sort(batchResources_.begin(), batchResources_.end(), [](const auto* a, const auto* b) {
      SampleDataResource::Location x, y;
      if (!a->location(x) || !b->location(y)) return false;
      if (x.sndhIndex != y.sndhIndex) return x.sndhIndex < y.sndhIndex;
      return x.subSoundIndex < y.subSoundIndex;
    });
  }
  for (size_t i = 0; i < batchResources_.size(); ++i) {
    // The batch's list has been emptied, so link_ no longer points anywhere; from here
    // releaseResource finds the resource through batchIndex_, set after the sort to match its
    // final slot.
    batchResources_[i]->list_ = nullptr;
    batchResources_[i]->state_ = kSampleBatched;
    batchResources_[i]->batchIndex_ = static_cast<int32_t>(i);
  }
  const BankModel* bank = current_->bank;
  unlock();

  loadBankSamples(bank);

  lock();
  current_.reset();
  batchResources_.clear();
  if (pending_.empty()) batchResources_.shrink_to_fit();
  --batches_;
  // Read and cleared under the lock, so a waiter gets one signal for each time it set the flag.
  const bool signal = waiting_;
  waiting_ = false;
  unlock();
  if (signal) done_.signal();
  return true;
}

void SampleLoader::loadBankSamples(const BankModel* bank) {
  std::shared_ptr<FMOD::File> file;
  FMOD_RESULT opened = FMOD_OK;
  if (bank) {
    const uint32_t kind = bank->loadSource().kind;
    if (kind == static_cast<uint32_t>(LoadSourceKind::Path) || kind == static_cast<uint32_t>(LoadSourceKind::Callbacks)) {
      std::unique_ptr<FMOD::File> made;
      opened = bank->openFile(*system_, made);
      if (opened == FMOD_OK) made->countReadsAs(FMOD::FileUsageCategory::sampleBytes, system_->fileUsage());
      file = std::move(made);
    }
  }
  // A file that does not open is reported once for the bank; its resources then all fail with the
  // same result, without warnings of their own.
  if (opened != FMOD_OK) reportFailure(bank, nullptr, opened);
  lock();
  const size_t count = batchResources_.size();
  unlock();
  for (size_t i = 0; i < count; ++i) {
    lock();
    // Read again under the lock for each slot, because a release may have cleared it since the
    // batch was taken.
    SampleDataResource* resource = batchResources_[i];
    if (!resource) {
      unlock();
      continue;
    }
    // Once the state is loading, a release goes through the cancel request instead of this slot.
    batchResources_[i] = nullptr;
    resource->state_ = kSampleLoading;
    resource->batchIndex_ = -1;
    unlock();

    // Runs without the lock, so that slow reading and decoding do not hold up other callers. The
    // resource stays alive, because releasing it now waits for the loader.
    FMOD::Sound* sound = nullptr;
    FMOD_RESULT result = opened != FMOD_OK ? opened : resource->createSound(*system_, file, &sound);
    // A sound that does not decode, or gives no frames while it claims some,
    // fails as one that is not created.
    std::shared_ptr<const FMOD::DecodedSample> decoded;
    if (result == FMOD_OK && sound && resource->streams()) {
      // Only checked here, not decoded, so decoded_ stays null for a stream.
      result = playableStream(*sound);
    } else if (result == FMOD_OK && sound) {
      decoded = FMOD::decodeSample(*sound, &result);
    }

    lock();
    bool cancelled = false;
    if (resource->state_.load() == kSampleCancelRequested) {
      if (sound) sound->release();
      resource->state_ = kSampleUnloaded;
      cancelled = true;
    } else if (result == FMOD_OK) {
      resource->rawBytes_ = rawBytesOf(sound);
      loadedBytes_ += resource->rawBytes_;
      resource->decoded_ = std::move(decoded);
      resource->sound_ = sound;
      // Set last: the state is read without the lock, and whoever sees loaded must already find
      // the sound. The failure branch likewise stores the result before the state.
      resource->state_ = kSampleLoaded;
    } else {
      if (sound) sound->release();
      resource->failure_ = result;
      resource->state_ = kSampleFailed;
      // Under the lock: once it is left, the resource may be deleted.
      if (opened == FMOD_OK) reportFailure(resource->owningBank(), resource, result);
    }
    unlock();
    // Uses the local flag and not the resource, which its owner may delete after the wait ends.
    if (cancelled) cancelled_.signal();
  }
}

std::string SampleLoader::bankText(const BankModel* bank) {
  return bank && !bank->loadSource().path.empty() ? bank->loadSource().path : "(in memory)";
}

void SampleLoader::reportFailure(const BankModel* bank, const SampleDataResource* resource, FMOD_RESULT result) {
  const std::string name = bankText(bank);
  const std::string wave = resource ? resource->placeText() : "";
  Vesk::log(LOG_WARNING, "Sample data of bank \"%s\" not loaded%s: %s\n", name.c_str(), wave.c_str(),
            FMOD_ErrorString(result));
}

// Runs or waits out the bank's batches, then destroys its idle resources. Does nothing before
// initialise or after shutdown.
void SampleLoader::cancelBank(const BankModel* bank) {
  if (!initialised_) return;
  // Batches not yet signalled must be released first, or the wait below could last forever.
  // Without a thread they all run right here, leaving nothing to wait for.
  flush(true);
  for (;;) {
    lock();
    bool wait = false;
    if (bank) {
      wait = current_ && current_->bank == bank;
      for (auto& batch : pending_) {
        if (batch->bank != bank) continue;
        // A batch whose resources were all released need not be waited for. Dropping its bank
        // pointer keeps it from using the bank when it is taken later.
        if (batch->resources.empty()) batch->bank = nullptr;
        else wait = true;
      }
    } else {
      wait = current_ || !pending_.empty();
    }
    if (!wait) {
      unlock();
      break;
    }
    // Set under the same lock as the test above, so a batch that ends before the wait starts still
    // leaves a signal. Each wake tests again, as another bank's batch may be the one that ended.
    waiting_ = true;
    unlock();
    done_.wait();
  }
  lock();
  // Collected first, because destroying a resource erases it from idlePool_ and would invalidate
  // the iteration.
  std::vector<SampleDataResource*> doomed;
  for (SampleDataResource* resource : idlePool_) {
    if (!bank || resource->owningBank() == bank) doomed.push_back(resource);
  }
  for (SampleDataResource* resource : doomed) destroyResource(resource);
  unlock();
}

void SampleLoader::shutdown() {
  if (!initialised_) return;
  // Must come before stop_ is set: the thread returns at its next wake without taking a batch, so
  // pending work would be left behind.
  waitAll();
  lock();
  stop_ = true;
  unlock();
  if (threaded_) {
    // The thread sleeps on work_ and sees stop_ only once woken.
    work_.signal();
    thread_.join();
  }
  // Makes a second call, such as the destructor's after an explicit shutdown, return at once.
  initialised_ = false;
}

}  // namespace Vesk::SoundBank
