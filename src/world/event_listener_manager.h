// Touch routing: which object of the scene a touch belongs to. Listening
// components (TouchListener, the event-listener component) register here when
// they are attached and leave when they are destroyed; the manager owns none.
// It hears the input driver's global press, hold, multi-touch and shake
// events, hit-tests the listeners against the touch in a fixed order and
// tells the ones that were hit.
//
// Order: ordinary listeners are offered a press front to back, the overlay
// list (HUD entities) before the world list, each ascending in entity z, then
// y; the walk ends at the first hit listener whose handlePress blocks, and
// that listener's entity becomes lastClickedEntity. The special listeners
// (all events, outside, pass-through, shake) are dealt with afterwards,
// whatever happened. Entities that move only queue their listener; the queue
// is re-sorted at the start of the next press, hold or multi-touch press.
//
// Handlers may destroy entities, register listeners or press again: every
// walk goes over a snapshot of the listeners with liveness marks (a listener
// that leaves during the walk is skipped, one that joins is not offered this
// touch), re-sorts wait until no walk runs, and lastClickedEntity is a weak
// reference. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "core/connection.h"
#include "core/singleton.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/weak_entity_ref.h"

namespace Vesk {

class Entity;

// A component that the router offers touches to. The entity's hit tests
// (Entity::containsPoint, isPointInRange, intersectsSegment) hand their test
// to the listener that answers the entity's "onGetEventListener" with itself.
class TouchListener : public Component {
 public:
  struct Flags {
    bool notifyAllEvents = false;
    bool notifyOutsideElement = false;
    bool notifyPassThrough = false;
    bool notifyMultiTouch = false;
    bool notifyShake = false;

    // Special listeners are walked apart from the sorted lists; the
    // multi-touch flag alone does not make one.
    bool isSpecial() const { return notifyAllEvents || notifyOutsideElement || notifyPassThrough || notifyShake; }
  };

  // Fixed from load on: the router decides a listener's list at registration.
  virtual const Flags& getFlags() const = 0;
  // Above 0: hit within this distance of the entity instead of by its box.
  virtual float getRange() const = 0;
  virtual bool isClickSent() const = 0;
  virtual void setClickSent() = 0;
  virtual bool isPassThroughActive() const = 0;

  // What the router tells a listener. The two press forms return whether the
  // listener blocks the listeners behind it.
  virtual bool handlePress() = 0;
  virtual bool handleMultiTouch(int32_t slot) = 0;
  virtual void handleShakeStart() = 0;
  virtual void handleShakeStop() = 0;
  virtual void handlePassThroughStart() = 0;
  virtual void handlePassThroughEnd() = 0;

  // Hit tests on logical screen points.
  virtual bool containsPoint(const Vector3& point) = 0;
  virtual bool isWithinRange(const Vector3& point, float range) = 0;
  virtual bool intersectsSegment(const Vector3& start, const Vector3& end) = 0;
};

class EventListenerManager : public Singleton<EventListenerManager> {
 public:
  // Makes the manager (replacing an earlier one), connected to the global
  // input events and "onLuaLoaded" when an event manager exists (which must
  // then outlive it); logs its start and returns 0.
  static int32_t initialise();
  // Detaches the scripts' handle; the listeners are not told.
  ~EventListenerManager();

  // Special listeners join their list in registration order, ordinary ones
  // the overlay or world list (by the entity's HUD flag now) by sorted
  // insertion. The listener must stay alive until it unregisters.
  void registerListener(TouchListener* listener);
  // Removes every registration of the listener and its queued re-sort; one
  // that is not registered is left alone.
  void unregisterListener(TouchListener* listener);
  // Queues an ordinary listener (once) for re-placing at the next touch;
  // special listeners need no order.
  void markForResort(TouchListener* listener);
  // Re-places the queued listeners by sorted insertion, in queue order, and
  // empties the queue. Does nothing while a walk runs.
  void applyResorts();

  // The entity of the listener that took the last press or accepted
  // multi-touch, borrowed; null after a press that none took, or once that
  // entity is destroyed.
  Entity* getLastClickedEntity() const { return lastClickedEntity.get(); }
  // Puts touch slot 0 of the input driver at the point and routes a press
  // there; no global event goes out, so nothing else hears it.
  void fakeButtonPressed(const Vector3& position);

  // Range above 0: the entity's range test; else its point test. False for a
  // null listener.
  static bool isHit(TouchListener* listener, const Vector3& point);
  // The entity's segment test; false for a null listener or one with a range.
  static bool isCrossed(TouchListener* listener, const Vector3& start, const Vector3& end);
  // A comes before B: lower entity z, or equal z and lower y.
  static bool compareListeners(const TouchListener* a, const TouchListener* b);

  // Handlers of the global events.
  void onButtonPressed(void* data);
  void onButtonHeld(void* data);
  void onMultiTouchPressed(void* data);
  void onMultiTouchReleased(void* data);
  void onLuaLoaded(void* data);
  void onShakeStart(void* data);
  void onShakeStop(void* data);

  // The registered listeners, borrowed, in walking order.
  std::vector<TouchListener*> getOverlayListeners() const;
  std::vector<TouchListener*> getWorldListeners() const;
  std::vector<TouchListener*> getSpecialListeners() const;
  std::size_t getPendingResortCount() const { return pendingResort.size(); }
  const Vector3& getLastTouch() const { return lastTouch; }

 private:
  friend class Singleton<EventListenerManager>;
  EventListenerManager();

  // One registration. A walk keeps the records it snapshotted; alive goes
  // false when the listener leaves, and the walk then skips it.
  struct Registration {
    TouchListener* listener = nullptr;
    bool alive = true;
  };
  using Entry = std::shared_ptr<Registration>;
  using SortedList = std::list<Entry>;

  // Counts the walks running; while any does, re-sorts wait.
  class WalkScope {
   public:
    explicit WalkScope(int32_t& depth);
    ~WalkScope();
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

   private:
    int32_t& depth;
  };

  // The listener can still be told: registered and its entity not destroyed.
  static bool isLive(const Entry& entry);
  static void insertSorted(SortedList& list, Entry entry);
  // Takes the listener's entry out of the list; null when it is not there.
  static Entry extract(SortedList& list, const TouchListener* listener);
  static std::vector<Entry> snapshot(const SortedList& list) { return {list.begin(), list.end()}; }
  static void appendListeners(const SortedList& list, std::vector<TouchListener*>& out);

  // The press handling shared by onButtonPressed and fakeButtonPressed.
  void routePress();
  // Walks the snapshot; the entity of the listener that took the press, or
  // none (blocked stays false).
  WeakEntityRef offerPress(const std::vector<Entry>& listeners, const Vector3& point, bool& blocked);

  // "onButtonPressed", "onButtonHeld", "onMultiTouchPressed",
  // "onMultiTouchReleased", "onLuaLoaded", "onShakeStart", "onShakeStop".
  std::array<TConnection<EventListenerManager>, 7> connections;
  WeakEntityRef lastClickedEntity;
  Vector3 lastTouch;
  SortedList worldListeners;
  SortedList overlayListeners;
  std::vector<TouchListener*> pendingResort;
  std::vector<Entry> specialListeners;
  int32_t walkDepth = 0;
};

}  // namespace Vesk
