// Creates the sample data of waves for the kit. Requests that arrive between
// two updates are gathered per bank into batches; the thread "FMOD Studio
// sample load thread" (or, update-driven, the kit's update) loads one batch
// at a time, opening the bank file once and reading its FSB5 blocks in file
// order, and decodes each created sound for the mixer before it counts as
// loaded; a stream's sound is only opened (each voice decodes its own as it
// plays). A wave whose sound is not created, does not decode, or decodes to
// no frames while it claims some, fails, named in a warning. Released
// sample data stay in an idle pool up to a byte budget, so that an event
// played again soon does not load them again.
#pragma once

#include "platform/audiokit/decoded_sample.h"
#include "platform/audiokit/lock.h"
#include "platform/audiokit/system.h"
#include "platform/audiokit/thread.h"
#include "soundbank/bank_model.h"

#include <atomic>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Vesk::SoundBank {

enum SampleState : int32_t {
  kSampleUnloaded = 0,
  kSampleQueued = 1,
  kSampleBatched = 2,
  kSampleLoading = 3,
  kSampleCancelRequested = 4,
  kSampleLoaded = 5,
  kSampleFailed = 6,
  kSampleIdle = 7,
};

// The sample data of one wave that has users. The kit makes it with new and
// hands it to the loader, which deletes it when it is unloaded for good (a
// subclass may watch its destructor). Its state and sound are atomics: the
// kit reads them without the loader's lock.
class SampleDataResource {
 public:
  // An embedded wave, located through its bank's sample-bank index.
  explicit SampleDataResource(const Wave& wave) : wave_(&wave) {}
  // A loose wave named by bank.
  SampleDataResource(const LooseWave& wave, const BankModel& bank) : looseWave_(&wave), looseBank_(&bank) {}
  virtual ~SampleDataResource() = default;
  SampleDataResource(const SampleDataResource&) = delete;
  SampleDataResource& operator=(const SampleDataResource&) = delete;

  struct Location {
    const BankModel* bank = nullptr;
    int32_t sndhIndex = -1;
    int32_t subSoundIndex = -1;
  };
  // The wave's location; false for a loose file, which has none.
  bool location(Location& out) const;
  // The bank that names it, embedded or loose.
  const BankModel* owningBank() const { return wave_ ? wave_->bank : looseBank_; }
  FMOD_RESULT createSound(FMOD::System& system, const std::shared_ptr<FMOD::File>& bankFile, FMOD::Sound** out) const;
  // Whether its wave is created as a stream: then it is not decoded as it
  // loads, and opens a file of its own (its reads count as stream bytes).
  bool streams() const;
  // A new sound of its stream for one voice, made non-blocking.
  FMOD_RESULT createStreamSound(FMOD::System& system, FMOD::Sound** out) const;
  // Where its wave is, for warnings: " (sample bank 0, sub-sound 1)" or
  // " (file \"name\")".
  std::string placeText() const;

  // The created sound (borrowed from the loader), or null.
  FMOD::Sound* sound() const { return sound_.load(); }
  int32_t state() const { return state_.load(); }
  // The result of a failed creation; 0 otherwise.
  FMOD_RESULT failure() const { return failure_.load(); }

 private:
  friend class SampleLoader;

  const Wave* wave_ = nullptr;
  const LooseWave* looseWave_ = nullptr;
  const BankModel* looseBank_ = nullptr;
  std::atomic<FMOD::Sound*> sound_{nullptr};
  std::atomic<int32_t> state_{kSampleUnloaded};
  std::atomic<FMOD_RESULT> failure_{FMOD_OK};
  std::shared_ptr<const FMOD::DecodedSample> decoded_;  // under the loader's lock, with the sound
  int32_t batchIndex_ = -1;
  int32_t rawBytes_ = 0;  // its sound's raw size
  // The list it is in (a batch's or the idle pool) and its place there.
  std::list<SampleDataResource*>* list_ = nullptr;
  std::list<SampleDataResource*>::iterator link_;
};

class SampleLoader {
 public:
  static constexpr const char* kThreadName = "FMOD Studio sample load thread";
  static constexpr int32_t kDefaultIdleBudget = 262144;

  SampleLoader() = default;
  SampleLoader(const SampleLoader&) = delete;
  SampleLoader& operator=(const SampleLoader&) = delete;
  ~SampleLoader();

  FMOD_RESULT initialise(FMOD::System& system, int32_t idleBudget, bool threaded);
  // A load request: unloaded is queued, idle comes back to loaded; other
  // states are left alone.
  FMOD_RESULT requestResource(SampleDataResource* resource);
  FMOD_RESULT queueResource(SampleDataResource* resource);
  FMOD_RESULT requeueResource(SampleDataResource* resource);
  // Back to unloaded; waits while the resource's sound is being created.
  void releaseResource(SampleDataResource* resource);
  // The last user is gone: keep the sound in the idle pool, or release and
  // delete the resource.
  FMOD_RESULT unloadResource(SampleDataResource* resource, bool keep);
  // Wakes the thread once per new batch (update-driven: loads one batch, or
  // all with drainAll), then trims the idle pool to its budget.
  void flush(bool drainAll);
  // Waits for the bank's batches (every batch when null) to end, then
  // releases and deletes the bank's (or every) idle resource.
  void cancelBank(const BankModel* bank);
  void waitAll() { cancelBank(nullptr); }
  void shutdown();

  // The resource's sound decoded, while it has one that decodes.
  std::shared_ptr<const FMOD::DecodedSample> decodedOf(const SampleDataResource& resource) const;

  int32_t batches() const { return batches_.load(); }
  // The raw sizes of the loaded and of the idle sounds, summed.
  int64_t loadedBytes() const;
  int64_t idleBytes() const;
  // Borrowed; lives as long as the loader.
  const FMOD::Thread& thread() const { return thread_; }
  // The bank's path for warnings, or "(in memory)".
  static std::string bankText(const BankModel* bank);

 private:
  struct Batch {
    const BankModel* bank = nullptr;
    std::list<SampleDataResource*> resources;
  };

  // Runs one pending batch; false when none was pending.
  bool takeBatch();
  void loadBankSamples(const BankModel* bank);
  // A warning naming the bank (and the wave) whose sample data failed.
  static void reportFailure(const BankModel* bank, const SampleDataResource* resource, FMOD_RESULT result);
  void destroyResource(SampleDataResource* resource);
  void trimIdlePool();
  // The lock is taken only when a thread shares the loader.
  void lock() const { if (threaded_) mutex_.enter(); }
  void unlock() const { if (threaded_) mutex_.leave(); }

  FMOD::System* system_ = nullptr;
  bool threaded_ = false;
  bool initialised_ = false;
  bool stop_ = false;
  mutable FMOD::CriticalSection mutex_;
  std::list<std::unique_ptr<Batch>> pending_;
  std::unique_ptr<Batch> current_;
  std::vector<SampleDataResource*> batchResources_;
  std::list<SampleDataResource*> idlePool_;
  FMOD::Semaphore work_, cancelled_, done_;
  FMOD::Thread thread_;
  int32_t unsignalled_ = 0;
  bool waiting_ = false;
  std::atomic<int32_t> batches_{0};
  // Sums of many sounds of up to 2 GB each: wide enough never to overflow.
  int64_t loadedBytes_ = 0;
  int64_t idleBytes_ = 0;
  int32_t idleBudget_ = kDefaultIdleBudget;
};

}  // namespace Vesk::SoundBank
