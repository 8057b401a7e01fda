/*
 * Turns changes of single fingers into touch events that list the tracked fingers, each with its
 * phase. apply() marks a batch of changes on the fingers and send() delivers them together at the
 * end, or earlier when two changes of one finger cannot share an event. down(), move() and up()
 * are batches of one.
 */
#include "platform/host/touch_tracker.h"

#include <algorithm>

namespace Vesk::Platform {

TouchTracker::Finger* TouchTracker::find(uint64_t finger) {
  for (Finger& f : fingers) {
    if (f.key == finger) return &f;
  }
  return nullptr;
}

bool TouchTracker::isDown(uint64_t finger) const {
  return std::any_of(fingers.begin(), fingers.end(), [finger](const Finger& f) { return f.key == finger; });
}

void TouchTracker::send(InputSink& sink) {
  event.clear();
  for (const Finger& f : fingers) event.push_back(f.touch);
  // Ended fingers are already in the event built above and can be forgotten; the rest turn
  // Stationary, so the next event shows another phase just for those that change.
  std::erase_if(fingers, [](const Finger& f) { return f.touch.phase == TouchPhase::Ended; });
  for (Finger& f : fingers) f.touch.phase = TouchPhase::Stationary;
  sink.touchesChanged(event);
}

void TouchTracker::apply(std::span<const FingerChange> changes, InputSink& sink) {
  bool changed = false;
  for (const FingerChange& change : changes) {
    Finger* finger = find(change.finger);
    // A finger that would begin or end twice in one event: the device sends
    // the two apart, so what is pending goes out first.
    if (finger != nullptr && (finger->touch.phase == TouchPhase::Ended ||
                              (finger->touch.phase == TouchPhase::Began && change.kind == FingerChange::Kind::Up))) {
      send(sink);
      changed = false;
      // send() may have erased this finger and shifted the others, so the old pointer no longer
      // holds. With Down then Up of one finger in a batch, the first event carries Began and the
      // second Ended.
      finger = find(change.finger);
    }
    if (finger == nullptr) {
      // A move or an up of a finger that is not down is ignored.
      if (change.kind != FingerChange::Kind::Down) continue;
      Finger added;
      added.key = change.finger;
      added.touch.identity = nextIdentity++;
      added.touch.phase = TouchPhase::Began;
      added.touch.tapCount = change.tapCount;
      fingers.push_back(added);
      finger = &fingers.back();
    } else if (finger->touch.phase != TouchPhase::Began) {
      // A finger still at Began keeps that phase when it moves within the batch and just takes the
      // new position; a second Down of a held finger counts as Moved.
      finger->touch.phase = change.kind == FingerChange::Kind::Up ? TouchPhase::Ended : TouchPhase::Moved;
    }
    finger->touch.x = change.x;
    finger->touch.y = change.y;
    changed = true;
  }
  if (changed) send(sink);
}

void TouchTracker::down(uint64_t finger, float x, float y, InputSink& sink, uint32_t tapCount) {
  const FingerChange change{FingerChange::Kind::Down, finger, x, y, tapCount};
  apply({&change, 1}, sink);
}

void TouchTracker::move(uint64_t finger, float x, float y, InputSink& sink) {
  const FingerChange change{FingerChange::Kind::Move, finger, x, y};
  apply({&change, 1}, sink);
}

void TouchTracker::up(uint64_t finger, float x, float y, InputSink& sink) {
  const FingerChange change{FingerChange::Kind::Up, finger, x, y};
  apply({&change, 1}, sink);
}

void TouchTracker::cancel(InputSink& sink) {
  if (fingers.empty()) return;
  fingers.clear();
  sink.touchesCancelled();
}

}  // namespace Vesk::Platform
