/*
 * Requests pass through two queues, each with its own lock: queueRequest fills the first,
 * processOne takes from its front, reads the bank if it is a load and posts the request to the
 * second, and popResult hands it back. The same processOne runs in a loop on the loader's thread
 * or, without one, from pump on the caller's thread. pending_ covers the whole trip, from
 * queueRequest until completeRequest. initialise has to come first, because it sets the system
 * that a read uses.
 */
#include "soundbank/bank_loader.h"

#include "core/numeric.h"
#include "soundbank/bank_layout.h"
#include "soundbank/try_result.h"

namespace Vesk::SoundBank {

namespace {

constexpr size_t kInitialCapacity = 8;
constexpr uint32_t kOldestVersion = 44;
constexpr uint32_t kNewestVersion = 142;

bool stands(FMOD_RESULT r, std::initializer_list<FMOD_RESULT> kept) {
  for (FMOD_RESULT k : kept) {
    if (r == k) return true;
  }
  return false;
}

}  // namespace

FMOD_RESULT BankLoader::Queue::reserve(size_t capacity) {
  if (capacity < entries_.size()) return FMOD_ERR_INTERNAL;
  if (capacity > UINT32_MAX / sizeof(BankLoadRequest)) return FMOD_ERR_MEMORY;
  try {
    entries_.reserve(capacity);
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  return FMOD_OK;
}

FMOD_RESULT BankLoader::Queue::push(const BankLoadRequest& request, bool first) {
  if (entries_.size() == entries_.capacity()) {
    // From 8 entries the capacity goes to 12. At capacity 0 the product is 0, so the next line
    // makes it 1 and the floor of 4 then applies.
    size_t grown = toUInt32(static_cast<float>(entries_.capacity()) * 1.5f);
    if (grown <= entries_.size()) grown = entries_.size() + 1;
    SOUNDBANK_TRY(reserve(std::max<size_t>(grown, 4)));
  }
  entries_.insert(first ? entries_.begin() : entries_.end(), request);
  return FMOD_OK;
}

bool BankLoader::Queue::pop(BankLoadRequest& out) {
  if (entries_.empty()) return false;
  out = entries_.front();
  entries_.erase(entries_.begin());
  return true;
}

BankLoader::~BankLoader() { release(); }

FMOD_RESULT BankLoader::initialise(FMOD::System& system, bool threaded) {
  if (initialised_) return FMOD_ERR_INTERNAL;
  system_ = &system;
  threaded_ = threaded;
  SOUNDBANK_TRY(requests_.reserve(kInitialCapacity));
  SOUNDBANK_TRY(results_.reserve(kInitialCapacity));
  if (threaded_) {
    SOUNDBANK_TRY(thread_.start(kThreadName, FMOD::FMOD_THREAD_TYPE_STUDIO_LOAD_BANK, [this] {
      while (processOne() == 1) {
      }
    }));
  }
  initialised_ = true;
  return FMOD_OK;
}

FMOD_RESULT BankLoader::queueRequest(const BankLoadRequest& request, bool urgent) {
  // Counted before the push: once the lock is released, the loader thread may finish the request
  // and completeRequest may run, and a later increment would let the count drop below zero.
  ++pending_;
  FMOD_RESULT queued;
  {
    FMOD::ScopedCriticalSection lock(requestLock_);
    queued = requests_.push(request, urgent);
  }
  if (queued != FMOD_OK) {
    --pending_;
    return queued;
  }
  if (threaded_) requestSignal_.signal();
  return FMOD_OK;
}

int BankLoader::processOne() {
  if (threaded_ && requestSignal_.wait() != FMOD_OK) return 1;
  BankLoadRequest request;
  {
    FMOD::ScopedCriticalSection lock(requestLock_);
    // Woken with nothing to do: nothing is posted.
    if (!requests_.pop(request)) return 1;
  }
  if (request.kind == kStopLoader) return 0;
  if (request.kind == kLoadBank) {
    // No lock is held during the read, so requests can be queued while a bank loads. An unload
    // request skips this step and is posted with the result it came with.
    request.result = request.bank ? readBank(*request.bank, *system_) : FMOD_ERR_INTERNAL;
  }
  FMOD::ScopedCriticalSection lock(resultLock_);
  if (results_.push(request, false) != FMOD_OK) {
    // No room to post: the request is dropped as if never queued, so a
    // blocking load does not wait for it forever.
    --pending_;
  }
  return 1;
}

void BankLoader::pump() {
  if (threaded_) return;
  bool waiting = false;
  {
    FMOD::ScopedCriticalSection lock(requestLock_);
    waiting = !requests_.empty();
  }
  if (waiting) processOne();
}

FMOD_RESULT BankLoader::popResult(BankLoadRequest& out) {
  FMOD::ScopedCriticalSection lock(resultLock_);
  if (!results_.pop(out)) {
    out = BankLoadRequest{0, FMOD_OK, nullptr};
    return FMOD_ERR_EVENT_NOTFOUND;
  }
  return FMOD_OK;
}

FMOD_RESULT BankLoader::release() {
  if (!initialised_) return FMOD_OK;
  initialised_ = false;
  if (threaded_) {
    // Behind every waiting request, so all of them are processed first.
    BankLoadRequest stop;
    stop.kind = kStopLoader;
    SOUNDBANK_TRY(queueRequest(stop, false));
    --pending_;  // a stop is never taken back by the kit
    return thread_.join();
  }
  for (;;) {
    {
      FMOD::ScopedCriticalSection lock(requestLock_);
      // The lock ends with this block because processOne takes it again itself.
      if (requests_.empty()) break;
    }
    processOne();
  }
  return FMOD_OK;
}

FMOD_RESULT BankLoader::readBank(BankModel& bank, FMOD::System& system) {
  std::unique_ptr<FMOD::File> file;
  SOUNDBANK_TRY(bank.openFile(system, file));
  file->countReadsAs(FMOD::FileUsageCategory::otherBytes, system.fileUsage());
  RiffReader reader(*file);
  FMOD_RESULT r = reader.openRiff(fourCC("FEV "));
  // Results outside the list, such as FMOD_ERR_FILE_EOF, become FMOD_ERR_FILE_BAD; an error from
  // openFile has already been returned unchanged.
  if (!stands(r, {FMOD_OK, FMOD_ERR_FORMAT, FMOD_ERR_INTERNAL, FMOD_ERR_MEMORY})) r = FMOD_ERR_FILE_BAD;
  if (r != FMOD_OK) return r;
  // A file newer than 142 is still read if it declares itself compatible: version 150 with
  // compatible version 140 passes, with 143 it does not.
  if (reader.version() < kOldestVersion || reader.compatibleVersion() > kNewestVersion) return FMOD_ERR_VERSION;
  r = Serialization::readProject(bank, reader);
  if (!stands(r, {FMOD_OK, FMOD_ERR_INTERNAL, FMOD_ERR_MEMORY, FMOD_ERR_PLUGIN_MISSING, FMOD_ERR_EVENT_ALREADY_LOADED})) {
    r = FMOD_ERR_FILE_BAD;
  }
  if (r == FMOD_OK) reader.reset();
  return r;
}

}  // namespace Vesk::SoundBank
