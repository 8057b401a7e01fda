// A sound made by System::createSound: the opened file, the codec that read
// it, and one sub-sound object per sub-sound the codec exposes. A sound is
// opened when it is made; one made non-blocking reads as opening until its
// system's next update, and a stream made non-blocking opens on the kit's
// stream thread (stream_thread.h), opening until it has.
#pragma once

#include "platform/audiokit/codec.h"
#include "platform/audiokit/stream_thread.h"

#include <atomic>
#include <memory>
#include <vector>

namespace FMOD {


class Sound {
 public:
  // Frees the sound and its sub-sounds; the pointer is invalid afterwards. A
  // stream still opening waits while its open is under way.
  FMOD_RESULT release();

  // FMOD_ERR_NOTREADY while it opens in the background.
  FMOD_RESULT getNumSubSounds(int* count) const;
  // Borrowed; valid until the parent sound is released.
  FMOD_RESULT getSubSound(int index, Sound** out);
  // Opening (LOADING), opened (READY), or failed to open (ERROR; result,
  // when given, says why). A stream that a voice plays is PLAYING, and ERROR
  // once it cannot read or decode further.
  FMOD_RESULT getOpenState(FMOD_OPENSTATE* state, FMOD_RESULT* result = nullptr) const;
  FMOD_RESULT getMode(FMOD_MODE* mode) const;
  FMOD_RESULT getLength(uint32_t* length, FMOD_TIMEUNIT unit) const;
  FMOD_RESULT getName(char* name, int size) const;
  FMOD_RESULT getNumSyncPoints(int* count) const;
  // name is borrowed; valid while the sound lives.
  FMOD_RESULT getSyncPoint(int index, const char** name, uint32_t* offset) const;
  // The whole wave format of a sub-sound. Borrowed; valid while the sound lives.
  const t_CodecWaveFormat& waveFormat() const { return format_; }
  // The most bytes its samples may take decoded: its system's limit when it
  // was made (System::setDecodedSampleLimit).
  unsigned int decodedSampleLimit() const { return shared_->decodedSampleLimit; }

  // Decoded data of a sub-sound in its format; FMOD_ERR_FILE_EOF with the
  // bytes read when the data end first.
  FMOD_RESULT readData(void* buffer, uint32_t length, uint32_t* read);
  FMOD_RESULT seekData(uint32_t pcm);
  // A stream's playing state, as getOpenState reports it: PLAYING, READY
  // again, or ERROR with the result that stopped it.
  void noteStreaming(FMOD_OPENSTATE state, FMOD_RESULT result = FMOD_OK);

 private:
  friend class System;
  class Opening;
  struct Shared {
    FMOD_MODE mode = 0;
    // A stream opening in the background: its job on the stream thread.
    std::shared_ptr<StreamThread> thread;
    std::unique_ptr<StreamJob> opening;
    std::atomic<FMOD_OPENSTATE> openState{FMOD_OPENSTATE_READY};
    std::atomic<FMOD_RESULT> openResult{FMOD_OK};
    std::unique_ptr<File> file;
    std::unique_ptr<Codec> codec;
    int activeSubSound = -1;
    // Non-blocking: the system's update count when it was made.
    std::shared_ptr<const std::atomic<uint32_t>> updates;
    uint32_t openedAt = 0;
    unsigned int decodedSampleLimit = 0;
  };

  Sound() = default;
  ~Sound() = default;
  bool openingInBackground() const {
    return shared_->opening && shared_->openState.load(std::memory_order_acquire) == FMOD_OPENSTATE_LOADING;
  }

  std::shared_ptr<Shared> shared_;
  Sound* parent_ = nullptr;
  int index_ = -1;  // -1 for the parent
  t_CodecWaveFormat format_;
  std::vector<t_SyncPoint> syncPoints_;
  uint32_t position_ = 0;  // PCM position of the next read
  std::vector<Sound*> subSounds_;
};

}  // namespace FMOD
