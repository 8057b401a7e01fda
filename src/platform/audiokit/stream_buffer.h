// The frames one playing stream holds decoded ahead of the mixer: a ring of
// float frames (one or two channels, at the stream's rate) that the kit's
// stream thread fills from the stream's own decoder and the mixer reads,
// neither taking a lock. The ring holds about a quarter of a second of the
// stream, however long the stream is.
//
// Frames are counted from the wave's first frame across its passes: a
// looping stream's frame after its last (length() - 1) is its first again,
// counted on. The mixer starts the stream at a frame and reads on from
// there, letting go of what it has read; the stream thread writes ahead as
// far as the ring has room. A stream that ends (a one-shot at its end), or
// cannot read or decode further, or whose sound is released, has no frames
// past the last it wrote.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audiokit/result.h"

namespace FMOD {

class StreamThread;

class StreamBuffer {
 public:
  static constexpr uint32_t minFrames = 1024;
  static constexpr uint32_t maxFrames = 32768;

  // channels 1 or 2; length: the frames of one pass, as claimed. The ring's
  // frames count into the thread's frames held while it lives.
  StreamBuffer(int channels, int rate, uint32_t length, std::shared_ptr<StreamThread> thread);
  ~StreamBuffer();
  StreamBuffer(const StreamBuffer&) = delete;
  StreamBuffer& operator=(const StreamBuffer&) = delete;

  int channels() const { return channels_; }
  int rate() const { return rate_; }
  // Frames the ring holds: a power of two of about a quarter of a second of
  // the stream, from minFrames to maxFrames.
  uint32_t capacity() const { return capacity_; }
  // The frames of one pass: as claimed, until a stream whose data end sooner
  // (a compressed one whose header claims more) reaches its end.
  uint32_t length() const { return length_.load(std::memory_order_acquire); }

  // ---- the mixer's side (one thread)

  enum class Held { yes, notYet, never };
  // The stream plays from frame first (below length()), starting over there
  // when it played already.
  void start(uint64_t first, bool looping);
  // Whether the frames up to last, from the lowest not let go of, are there
  // to read (last below that lowest + capacity()).
  Held holds(uint64_t last) const;
  // As holds, waiting while they are not there yet. Lets go of what lies
  // before first.
  Held waitFor(uint64_t first, uint64_t last);
  // Frames [first, last], held, side by side: in the ring, or copied into
  // scratch (room for capacity() frames) where they wrap around it. readable:
  // how many frames from the pointer may be read. Borrowed until release.
  const float* framesAt(uint64_t first, uint64_t last, float* scratch, uint32_t* readable) const;
  // One frame, held. Borrowed until release.
  const float* frameAt(uint64_t frame) const;
  // The frames before frame are done with: their room may be filled again
  // (the stream thread is told once a quarter of the ring is free).
  void release(uint64_t frame);
  // The mixer has stopped the stream's voice where its frames end.
  void noteStopped() { stopped_.store(true, std::memory_order_release); }

  // ---- read by anyone

  // The voice stopped at the end of the frames of a stream that could not
  // read or decode further (failure says why), or that was released.
  bool stopped() const { return stopped_.load(std::memory_order_acquire); }
  FMOD_RESULT failure() const { return failure_.load(std::memory_order_acquire); }

  // ---- the stream thread's side (one thread)

  // The start the mixer asked for since the last one taken: true with its
  // frame and looping, and the frames written so far forgotten.
  bool takeStart(uint64_t* first, bool* looping);
  // The next frame to write, and how many may be written from it now.
  uint64_t written() const { return written_.load(std::memory_order_relaxed); }
  uint32_t room() const;
  // Room for count frames (count <= room()) from written(), side by side up
  // to the ring's end: how many fit there.
  float* slotsAt(uint64_t frame, uint32_t* contiguous);
  // The frames written up to frame are there to read.
  void publish(uint64_t frame);
  // The data of a pass end sooner than claimed: length frames it is.
  void shorten(uint32_t length);
  // No frames after those written in this start; with a result other than
  // 0 none in any start (a failure).
  void finish(FMOD_RESULT result);
  // No frames after those written, in this start or any other: its sound is released.
  void close();

 private:
  void advance();  // wakes a mixer waiting for frames

  const int channels_;
  const int rate_;
  const uint32_t capacity_;
  std::vector<float> frames_;
  std::shared_ptr<StreamThread> thread_;
  std::atomic<uint32_t> length_;

  // Starts: the mixer asks for one by its number, the stream thread takes
  // it, and what it writes counts once it is ready with that number.
  std::atomic<uint64_t> startFirst_{0};
  std::atomic<bool> startLooping_{false};
  std::atomic<uint32_t> asked_{0};
  uint32_t taken_ = 0;  // the stream thread's
  std::atomic<uint32_t> ready_{0};
  std::atomic<uint32_t> ended_{0};  // the start whose frames end at written_
  std::atomic<bool> over_{false};   // no frames after written_ in any start
  std::atomic<FMOD_RESULT> failure_{FMOD_OK};
  std::atomic<uint64_t> written_{0};
  std::atomic<uint64_t> released_{0};
  uint64_t wokenAt_ = 0;  // the mixer's: released_ when it last woke the stream thread
  std::atomic<uint32_t> progress_{0};  // moves whenever the mixer's view does
  std::atomic<bool> stopped_{false};
};

}  // namespace FMOD
