// One playing voice's stream: a sound of its own (made with
// FMOD_CREATESTREAM, usually non-blocking, so that it opens on the stream
// thread), decoded on the stream thread into the voice's StreamBuffer a
// little ahead of the mixer, from the frame the mixer starts it at, across
// its loop when it loops. Its first sub-sound plays (the kit's containers
// are opened with one). The buffer's length is the wave's, as the caller
// knows it from the same wave opened before.
//
// A stream whose sound does not open, or that cannot read or decode further
// (its data end in its file, a damaged packet, an error of the file), ends
// its frames there with the result in StreamBuffer::failure, and its sound
// reads ERROR.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/audiokit/sound.h"
#include "platform/audiokit/stream_buffer.h"
#include "platform/audiokit/stream_thread.h"

namespace FMOD {

class Stream final : public StreamJob {
 public:
  // Takes the sound over; done is handed it back once the stream is closed
  // (it may still be opening then), or it is released. failed is told why a
  // stream stopped (reportFailure). Where the stream thread cannot take the
  // stream (it is stopping, its thread does not start, no memory), result
  // says why and the stream is closed at once.
  using Done = std::function<void(Sound*)>;
  using Failed = std::function<void(FMOD_RESULT)>;
  Stream(Sound* sound, std::shared_ptr<StreamBuffer> buffer, std::shared_ptr<StreamThread> thread, Done done = {},
         Failed failed = {}, FMOD_RESULT* result = nullptr);
  ~Stream() override { close(); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // The ring the mixer reads; it may outlive the stream.
  const std::shared_ptr<StreamBuffer>& buffer() const { return buffer_; }
  // Stops decoding (waiting while a read is under way), ends the buffer's
  // frames where they are and hands the sound to done. Once only.
  void close();
  // Once the mixer has stopped it (StreamBuffer::stopped) for a failure,
  // tells failed why; once only. Where the mixer does it, not the stream
  // thread: a run gives the same report at the same point.
  void reportFailure();

  bool work() override;

  // Frames decoded in one piece of work at most.
  static constexpr uint32_t pieceFrames = 2048;

 private:
  // False while the sound opens; true once it plays, or failed.
  bool opened();
  void fail(FMOD_RESULT result);

  Sound* sound_;
  std::shared_ptr<StreamBuffer> buffer_;
  std::shared_ptr<StreamThread> thread_;
  Done done_;
  Failed failed_;
  bool added_ = false;
  bool reported_ = false;
  bool closed_ = false;

  // The stream thread's own.
  Sound* playing_ = nullptr;  // the sub-sound, once opened
  bool over_ = false;         // failed: no frames in any start
  bool started_ = false;
  bool atEnd_ = false;        // a one-shot at its end: no frames in this start
  bool looping_ = false;
  uint64_t passFirst_ = 0;  // the buffer's frame of this pass's first frame
  uint32_t inPass_ = 0;     // frames of this pass decoded
  std::vector<uint8_t> block_;
};

}  // namespace FMOD
