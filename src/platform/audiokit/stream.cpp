/*
 * Decodes one sound into a ring of float frames, a piece at a time, as the stream thread calls
 * work(). A call first checks that the sound has opened, then picks up a start the mixer asked
 * for, then reads, converts and publishes at most pieceFrames frames. Ring positions count on
 * across loops, while inPass_ counts within one pass of the wave. A failure goes through fail(),
 * which ends the ring's frames and marks the sound; close() takes the stream off the thread before
 * it gives the sound up.
 */
#include "platform/audiokit/stream.h"

#include <algorithm>
#include <new>

#include "platform/audiokit/decoded_sample.h"

namespace FMOD {

Stream::Stream(Sound* sound, std::shared_ptr<StreamBuffer> buffer, std::shared_ptr<StreamThread> thread, Done done,
               Failed failed, FMOD_RESULT* result)
    : sound_(sound),
      buffer_(std::move(buffer)),
      thread_(std::move(thread)),
      done_(std::move(done)),
      failed_(std::move(failed)) {
  const FMOD_RESULT added = thread_->add(this);
  added_ = added == FMOD_OK;
  if (result) *result = added;
  if (!added_) close();
}

void Stream::close() {
  if (closed_) return;
  closed_ = true;
  // Off the thread first: once work() can no longer run, the buffer can be closed, started_ and
  // over_ read, and the sound given away.
  if (added_) thread_->remove(this);
  buffer_->close();
  if (started_ && !over_) sound_->noteStreaming(FMOD_OPENSTATE_READY);
  if (done_) {
    done_(sound_);
  } else {
    sound_->release();
  }
}

void Stream::reportFailure() {
  if (reported_ || !buffer_->stopped() || buffer_->failure() == FMOD_OK) return;
  reported_ = true;
  if (failed_) failed_(buffer_->failure());
}

void Stream::fail(FMOD_RESULT result) {
  over_ = true;
  buffer_->finish(result);
  sound_->noteStreaming(FMOD_OPENSTATE_ERROR, result);
}

bool Stream::opened() {
  FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
  FMOD_RESULT result = FMOD_OK;
  sound_->getOpenState(&state, &result);
  if (state == FMOD_OPENSTATE_LOADING) return false;
  if (state == FMOD_OPENSTATE_ERROR) {
    fail(result != FMOD_OK ? result : FMOD_ERR_FILE_BAD);
    return true;
  }
  Sound* first = sound_;
  int count = 0;
  if (sound_->getNumSubSounds(&count) == FMOD_OK && count > 0 && (sound_->getSubSound(0, &first) != FMOD_OK || !first)) {
    fail(FMOD_ERR_INTERNAL);
    return true;
  }
  const t_CodecWaveFormat& format = first->waveFormat();
  if (!decodable(format) || std::min(format.channels, 2) != buffer_->channels()) {
    fail(FMOD_ERR_FORMAT);
    return true;
  }
  try {
    block_.resize(size_t{pieceFrames} * frameBytesOf(format));
  } catch (const std::bad_alloc&) {
    fail(FMOD_ERR_MEMORY);
    return true;
  }
  playing_ = first;
  return true;
}

bool Stream::work() {
  if (over_) return false;
  if (!playing_) {
    if (!opened()) return false;
    if (over_) return true;
  }
  uint64_t first = 0;
  bool looping = false;
  if (buffer_->takeStart(&first, &looping)) {
    const uint32_t length = buffer_->length();
    if (length == 0) {
      fail(FMOD_ERR_FILE_EOF);
      return true;
    }
    looping_ = looping;
    // With a length of 1000, a start at frame 2500 gives inPass_ 500 and passFirst_ 2000: halfway
    // into the third pass.
    inPass_ = static_cast<uint32_t>(first % length);
    passFirst_ = first - inPass_;
    started_ = true;
    atEnd_ = false;
    if (FMOD_RESULT r = playing_->seekData(inPass_); r != FMOD_OK) {
      fail(r);
      return true;
    }
    sound_->noteStreaming(FMOD_OPENSTATE_PLAYING);
  }
  if (!started_ || atEnd_) return false;
  const uint32_t room = buffer_->room();
  if (room == 0) return false;

  const t_CodecWaveFormat& format = playing_->waveFormat();
  const uint32_t frameBytes = static_cast<uint32_t>(frameBytesOf(format));
  const uint64_t at = passFirst_ + inPass_;
  uint32_t contiguous = 0;
  float* slots = buffer_->slotsAt(at, &contiguous);
  // The smallest of four limits: free ring space, slots before the ring wraps, one piece, and the
  // rest of the pass. With 3000 free but 500 before the wrap, at most 500 are read now and a later
  // call goes on at slot 0.
  const uint32_t wanted = std::min({room, contiguous, pieceFrames, buffer_->length() - inPass_});
  uint32_t read = 0;
  const FMOD_RESULT r = playing_->readData(block_.data(), wanted * frameBytes, &read);
  const uint32_t got = std::min(read / frameBytes, wanted);
  convertFrames(block_.data(), got, format, slots);
  inPass_ += got;
  if (got > 0) buffer_->publish(at + got);
  if (r != FMOD_OK && r != FMOD_ERR_FILE_EOF) {
    fail(r);
    return true;
  }
  if (inPass_ < buffer_->length() && (r == FMOD_ERR_FILE_EOF || got == 0)) {
    // The data end before the frames claimed: where the file does, the
    // stream cannot go on; a decoder that gives fewer frames than its header
    // claims makes a shorter pass.
    if (format.truncated || inPass_ == 0) {
      fail(FMOD_ERR_FILE_EOF);
      return true;
    }
    // The new length equals inPass_, so the test below sees the pass as complete, and later passes
    // loop at the same point.
    buffer_->shorten(inPass_);
  }
  if (inPass_ >= buffer_->length()) {
    if (!looping_) {
      atEnd_ = true;  // until the mixer starts it again
      buffer_->finish(FMOD_OK);
      sound_->noteStreaming(FMOD_OPENSTATE_READY);
      return true;
    }
    // Ring positions keep rising over the loop: after a pass of 1000 begun at 2000, the next
    // begins at 3000 while the sound seeks back to 0.
    passFirst_ += inPass_;
    inPass_ = 0;
    if (FMOD_RESULT seeked = playing_->seekData(0); seeked != FMOD_OK) fail(seeked);
  }
  return true;
}

}  // namespace FMOD
