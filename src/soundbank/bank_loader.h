// Reads banks for the kit: load and unload requests queue up, and the thread
// "FMOD Studio bank load thread" (or, update-driven, the kit's update) takes
// them one at a time, reads a load's bank file into its model and posts the
// request with its result, which the kit takes back in its update.
#pragma once

#include "platform/audiokit/lock.h"
#include "platform/audiokit/system.h"
#include "platform/audiokit/thread.h"
#include "soundbank/bank_model.h"

#include <atomic>
#include <vector>

namespace Vesk::SoundBank {

enum BankRequestKind : uint32_t { kUnloadBank = 0, kLoadBank = 1, kStopLoader = 2 };

struct BankLoadRequest {
  uint32_t kind = kLoadBank;
  FMOD_RESULT result = FMOD_OK;
  BankModel* bank = nullptr;  // borrowed from the kit; null for a stop
};

class BankLoader {
 public:
  static constexpr const char* kThreadName = "FMOD Studio bank load thread";

  BankLoader() = default;
  BankLoader(const BankLoader&) = delete;
  BankLoader& operator=(const BankLoader&) = delete;
  ~BankLoader();

  // threaded: start the bank load thread; else the kit pumps. 28 when called twice.
  FMOD_RESULT initialise(FMOD::System& system, bool threaded);
  // Appends the request, or puts it first when urgent; 38 when it cannot be
  // queued (and then it counts as never queued).
  FMOD_RESULT queueRequest(const BankLoadRequest& request, bool urgent);
  // Takes one request from the front and posts it with its result; 0 only
  // for a stop request.
  int processOne();
  // Update-driven only: one request when one waits.
  void pump();
  // The oldest posted request; 74 with out zeroed when none.
  FMOD_RESULT popResult(BankLoadRequest& out);
  void completeRequest() { --pending_; }
  // Requests queued and not yet taken back by the kit.
  int32_t pending() const { return pending_.load(); }
  // Processes every queued request, then ends the thread.
  FMOD_RESULT release();
  // Borrowed; lives as long as the loader.
  const FMOD::Thread& thread() const { return thread_; }

  // Reads the bank's file into its model: 18 when it cannot be opened, 19
  // when it is no "FEV " form, 69 for a version outside 44 to 142, 13 for
  // any other fault of the file.
  static FMOD_RESULT readBank(BankModel& bank, FMOD::System& system);

 private:
  // A queue that grows by half its capacity when full, from 8 entries.
  class Queue {
   public:
    FMOD_RESULT reserve(size_t capacity);
    FMOD_RESULT push(const BankLoadRequest& request, bool first);
    bool pop(BankLoadRequest& out);
    bool empty() const { return entries_.empty(); }

   private:
    std::vector<BankLoadRequest> entries_;
  };

  FMOD::System* system_ = nullptr;
  bool threaded_ = false;
  bool initialised_ = false;
  FMOD::CriticalSection requestLock_;
  FMOD::CriticalSection resultLock_;
  Queue requests_;
  Queue results_;
  FMOD::Semaphore requestSignal_;
  FMOD::Thread thread_;
  std::atomic<int32_t> pending_{0};
};

}  // namespace Vesk::SoundBank
