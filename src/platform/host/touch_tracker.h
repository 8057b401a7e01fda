// Turns finger downs, moves and ups into the device's touch events: each
// change hands the sink every finger that is down, the changed ones with
// their phases and the others stationary. Fingers that rest make no event.
// Each finger that comes down gets a fresh touch identity. The sources
// choose their own finger keys (the input file's finger numbers, the mouse
// buttons, the touch screen's fingers). Which touch slot a finger lands in is
// the input driver's business, not this one's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/host/input_sink.h"

namespace Vesk::Platform {

struct FingerChange {
  enum class Kind { Down, Move, Up };
  Kind kind = Kind::Move;
  uint64_t finger = 0;
  float x = 0.0f;  // view points
  float y = 0.0f;
  uint32_t tapCount = 1;  // for a finger that comes down
};

class TouchTracker {
 public:
  // Applies the changes as one touch event (none when no change applies): a
  // finger that is down already moves instead of coming down; a move or an
  // up of a finger that is not down is ignored.
  void apply(std::span<const FingerChange> changes, InputSink& sink);
  void down(uint64_t finger, float x, float y, InputSink& sink, uint32_t tapCount = 1);
  void move(uint64_t finger, float x, float y, InputSink& sink);
  void up(uint64_t finger, float x, float y, InputSink& sink);
  // Takes every finger away with the sink's cancel; nothing when none is
  // down.
  void cancel(InputSink& sink);

  bool isDown(uint64_t finger) const;
  bool anyDown() const { return !fingers.empty(); }

 private:
  struct Finger {
    uint64_t key = 0;
    Touch touch;  // its phase is the one to send next
  };

  Finger* find(uint64_t finger);
  // Sends every finger with its phase, then forgets the lifted ones and
  // makes the rest stationary.
  void send(InputSink& sink);

  std::vector<Finger> fingers;  // in the order they came down
  TouchIdentity nextIdentity = 1;
  std::vector<Touch> event;  // reused for every event
};

}  // namespace Vesk::Platform
