// Bank bytes behind the kit's user file callbacks, counting opens and reads,
// remembering which kit thread read them, and able to hold every read until
// released: what the loader suites watch and steer the loading threads with.
#pragma once

#include "platform/audiokit/file.h"
#include "platform/audiokit/thread.h"
#include "soundbank/bank_model.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace SoundBankTest {

class CallbackBank {
 public:
  explicit CallbackBank(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  // A load source of kind 3 over the bytes.
  Vesk::SoundBank::LoadSource source() {
    Vesk::SoundBank::LoadSource s;
    s.kind = static_cast<uint32_t>(Vesk::SoundBank::LoadSourceKind::Callbacks);
    s.path = "callback.bank";
    s.callbacks = {open, close, read, seek, this};
    return s;
  }

  // While held, every read waits until release().
  void hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = false;
    }
    changed_.notify_all();
  }
  // Waits until a read waits in hold.
  void waitForHeldRead() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return waitingReads_ > 0; });
  }

  int opens() const { return opens_.load(); }
  int reads() const { return reads_.load(); }
  void forgetThreads() {
    std::lock_guard<std::mutex> lock(mutex_);
    threads_.clear();
  }
  std::set<std::string> readerThreads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }

 private:
  struct Handle {
    uint32_t position = 0;
  };
  static FMOD_RESULT open(const char*, uint32_t* size, void** handle, void* user) {
    auto* self = static_cast<CallbackBank*>(user);
    ++self->opens_;
    *size = static_cast<uint32_t>(self->bytes_.size());
    *handle = new Handle;
    return FMOD_OK;
  }
  static FMOD_RESULT close(void* handle, void*) {
    delete static_cast<Handle*>(handle);
    return FMOD_OK;
  }
  static FMOD_RESULT read(void* handle, void* buffer, uint32_t size, uint32_t* got, void* user) {
    auto* self = static_cast<CallbackBank*>(user);
    auto* h = static_cast<Handle*>(handle);
    {
      std::unique_lock<std::mutex> lock(self->mutex_);
      self->threads_.insert(FMOD::Thread::currentName());
      ++self->waitingReads_;
      self->changed_.notify_all();
      self->changed_.wait(lock, [&] { return !self->held_; });
      --self->waitingReads_;
    }
    ++self->reads_;
    const uint32_t available = h->position < self->bytes_.size() ? static_cast<uint32_t>(self->bytes_.size()) - h->position : 0;
    *got = std::min(size, available);
    if (*got) std::memcpy(buffer, self->bytes_.data() + h->position, *got);
    h->position += *got;
    return *got == size ? FMOD_OK : FMOD_ERR_FILE_EOF;
  }
  static FMOD_RESULT seek(void* handle, uint32_t position, void*) {
    static_cast<Handle*>(handle)->position = position;
    return FMOD_OK;
  }

  std::vector<uint8_t> bytes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  int waitingReads_ = 0;
  std::set<std::string> threads_;
  std::atomic<int> opens_{0};
  std::atomic<int> reads_{0};
};

}  // namespace SoundBankTest
