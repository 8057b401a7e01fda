/*
 * A ring of decoded frames between one writer, the stream thread, and one reader, the mixer, kept
 * in step by atomics instead of a lock. The mixer asks for frames with start(); the stream thread
 * takes that with takeStart(), fills slotsAt() within room() and calls publish() or finish(). The
 * mixer tests holds() or blocks in waitFor(), reads framesAt() and gives slots back with
 * release(). Frame numbers are 64-bit running counts whose low bits pick the slot. Each start has
 * a number, and ready_ tells whether written_ belongs to the latest one.
 */
#include "platform/audiokit/stream_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/audiokit/stream_thread.h"

namespace FMOD {

namespace {

uint32_t capacityOf(int rate) {
  const uint32_t quarter = rate > 0 ? static_cast<uint32_t>(rate) / 4 : 0;
  // The masks with capacity_ - 1 need a power of two. At 48000 Hz a quarter second is 12000
  // frames, rounded up to 16384 before the clamp.
  return std::clamp(std::bit_ceil(std::max(quarter, 1u)), StreamBuffer::minFrames, StreamBuffer::maxFrames);
}

}  // namespace

StreamBuffer::StreamBuffer(int channels, int rate, uint32_t length, std::shared_ptr<StreamThread> thread)
    : channels_(channels >= 2 ? 2 : 1),  // the first two, as a sample holds
      rate_(rate),
      capacity_(capacityOf(rate)),
      frames_(size_t{capacity_} * static_cast<size_t>(channels_)),
      thread_(std::move(thread)),
      length_(length) {
  thread_->addFramesHeld(capacity_);
}

StreamBuffer::~StreamBuffer() { thread_->addFramesHeld(-int64_t{capacity_}); }

void StreamBuffer::start(uint64_t first, bool looping) {
  startFirst_.store(first, std::memory_order_relaxed);
  startLooping_.store(looping, std::memory_order_relaxed);
  released_.store(first, std::memory_order_release);
  wokenAt_ = first;
  // This release store comes after the start's fields, so a stream thread that sees the new number
  // also sees them.
  asked_.store(asked_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  thread_->wake();
}

StreamBuffer::Held StreamBuffer::holds(uint64_t last) const {
  const uint32_t wanted = asked_.load(std::memory_order_relaxed);
  const bool ready = ready_.load(std::memory_order_acquire) == wanted;
  if (over_.load(std::memory_order_acquire)) {
    return ready && last < written_.load(std::memory_order_acquire) ? Held::yes : Held::never;
  }
  // Until the writer has answered this start, written_ may still describe the previous one.
  if (!ready) return Held::notYet;
  if (last < written_.load(std::memory_order_acquire)) return Held::yes;
  if (ended_.load(std::memory_order_acquire) == wanted) {
    // Looked at again because frames may have been published between the first look and the read
    // of ended_.
    return last < written_.load(std::memory_order_acquire) ? Held::yes : Held::never;
  }
  return Held::notYet;
}

StreamBuffer::Held StreamBuffer::waitFor(uint64_t first, uint64_t last) {
  release(first);
  for (;;) {
    // Read before the frames are looked at, so that a change meanwhile is not lost.
    const uint32_t seen = progress_.load(std::memory_order_acquire);
    const Held held = holds(last);
    if (held != Held::notYet) return held;
    thread_->wake();  // it may sleep on room that release did not wake it for
    progress_.wait(seen, std::memory_order_acquire);
  }
}

const float* StreamBuffer::framesAt(uint64_t first, uint64_t last, float* scratch, uint32_t* readable) const {
  const size_t channels = static_cast<size_t>(channels_);
  const uint32_t slot = static_cast<uint32_t>(first & (capacity_ - 1));
  const uint64_t count = last - first + 1;
  const float* data = frames_.data();
  if (slot + count <= capacity_) {
    const uint64_t written = written_.load(std::memory_order_acquire);
    *readable = static_cast<uint32_t>(std::min<uint64_t>(capacity_ - slot, written - first));
    return data + slot * channels;
  }
  // The range crosses the ring's end and is joined in scratch. With capacity 16384, first 16380
  // and last 16389, slots 16380 to 16383 give 4 frames and the ring's start the other 6.
  const size_t before = capacity_ - slot;
  std::memcpy(scratch, data + slot * channels, before * channels * sizeof(float));
  std::memcpy(scratch + before * channels, data, (static_cast<size_t>(count) - before) * channels * sizeof(float));
  *readable = static_cast<uint32_t>(count);
  return scratch;
}

const float* StreamBuffer::frameAt(uint64_t frame) const {
  return frames_.data() + (frame & (capacity_ - 1)) * static_cast<size_t>(channels_);
}

void StreamBuffer::release(uint64_t frame) {
  if (frame <= released_.load(std::memory_order_relaxed)) return;
  released_.store(frame, std::memory_order_release);
  // The stream thread is woken once a quarter of the ring is free again, not
  // for every block mixed.
  if (frame - wokenAt_ >= capacity_ / 4) {
    wokenAt_ = frame;
    thread_->wake();
  }
}

bool StreamBuffer::takeStart(uint64_t* first, bool* looping) {
  const uint32_t asked = asked_.load(std::memory_order_acquire);
  if (asked == taken_) return false;
  taken_ = asked;
  *first = startFirst_.load(std::memory_order_relaxed);
  *looping = startLooping_.load(std::memory_order_relaxed);
  written_.store(*first, std::memory_order_relaxed);
  return true;
}

uint32_t StreamBuffer::room() const {
  const uint64_t limit = released_.load(std::memory_order_acquire) + capacity_;
  // A start further back can put the limit below written_ until takeStart() resets it; the test
  // then gives 0 where the subtraction would wrap.
  const uint64_t written = written_.load(std::memory_order_relaxed);
  return written < limit ? static_cast<uint32_t>(std::min<uint64_t>(limit - written, capacity_)) : 0;
}

float* StreamBuffer::slotsAt(uint64_t frame, uint32_t* contiguous) {
  const uint32_t slot = static_cast<uint32_t>(frame & (capacity_ - 1));
  *contiguous = capacity_ - slot;
  return frames_.data() + slot * static_cast<size_t>(channels_);
}

void StreamBuffer::publish(uint64_t frame) {
  written_.store(frame, std::memory_order_release);
  // Stored after written_, so a mixer that sees this start as ready does not read the older count.
  ready_.store(taken_, std::memory_order_release);
  advance();
}

void StreamBuffer::shorten(uint32_t length) { length_.store(length, std::memory_order_release); }

void StreamBuffer::finish(FMOD_RESULT result) {
  if (result != FMOD_OK) {
    failure_.store(result, std::memory_order_release);
    // Set after failure_, so a thread that sees over_ from here also sees the reason.
    over_.store(true, std::memory_order_release);
  } else {
    ended_.store(taken_, std::memory_order_release);
  }
  ready_.store(taken_, std::memory_order_release);  // also when it ends before any frame
  advance();
}

void StreamBuffer::close() {
  // Frames published for the current start stay readable; a mixer blocked in waitFor() wakes and
  // gets never for later ones.
  over_.store(true, std::memory_order_release);
  advance();
}

void StreamBuffer::advance() {
  progress_.fetch_add(1, std::memory_order_release);
  progress_.notify_all();
}

}  // namespace FMOD
