/*
 * Routes presses, holds, extra touches and shakes from global events to the touch listeners.
 * Ordinary listeners stand in two lists sorted by position, one for HUD entities and one for the
 * world, while special ones are kept in order of joining. Position-based dispatches first apply
 * waiting re-sorts, and each dispatch that calls handlers does so over copied entries with a walk
 * and a dispatch scope open. Handlers may therefore unregister listeners or destroy entities, and
 * a liveness test before a listener is used skips those that left. Presses and holds share
 * lastTouch, the start of the segment that the next hold tests.
 */
#include "world/event_listener_manager.h"

#include <algorithm>
#include <iterator>

#include "core/event.h"
#include "core/log.h"
#include "drivers/input_driver.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"

namespace Vesk {

namespace {

using Handler = void (EventListenerManager::*)(void*);

struct GlobalHandler {
  const char* event;
  Handler handler;
};

// The rows pair up by index with the connections array, so a new row needs that array one longer;
// the constructor asserts equal sizes at compile time.
constexpr GlobalHandler kHandlers[] = {
    {"onButtonPressed", &EventListenerManager::onButtonPressed},
    {"onButtonHeld", &EventListenerManager::onButtonHeld},
    {"onMultiTouchPressed", &EventListenerManager::onMultiTouchPressed},
    {"onMultiTouchReleased", &EventListenerManager::onMultiTouchReleased},
    {"onLuaLoaded", &EventListenerManager::onLuaLoaded},
    {"onShakeStart", &EventListenerManager::onShakeStart},
    {"onShakeStop", &EventListenerManager::onShakeStop},
};

// The slot's position as the input driver keeps it; the origin without a
// driver.
Vector3 touchPoint(int32_t slot) {
  DriverInput* input = DriverInput::getSingleton();
  return input != nullptr ? input->getControllerPosition(slot) : Vector3();
}

}  // namespace

// Counts nested dispatches: a press handler that calls fakeButtonPressed brings the depth to 2,
// and re-sorting stays off until the outer walk has ended too.
EventListenerManager::WalkScope::WalkScope(int32_t& walkDepth) : depth(walkDepth) { ++depth; }

EventListenerManager::WalkScope::~WalkScope() { --depth; }

EventListenerManager::EventListenerManager() {
  static_assert(std::size(kHandlers) == std::tuple_size_v<decltype(connections)>);
  EventManager* events = EventManager::getSingleton();
  if (events == nullptr) return;
  for (size_t i = 0; i < connections.size(); ++i) {
    connections[i].connect(events->getSignal(kHandlers[i].event), this, kHandlers[i].handler);
  }
}

EventListenerManager::~EventListenerManager() {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->detachObject(this);
}

int32_t EventListenerManager::initialise() {
  create();
  log(LOG_DEBUG, "Vesk::EventListenerManager::initialise() OK!\n");
  return 0;
}

// Smaller z comes first, then smaller y: z 1, y 9 stands before z 2, y 0, and z 1, y 3 before z 1,
// y 5. The entities are read without a null test, so a listener in a sorted list must still have
// its entity.
bool EventListenerManager::compareListeners(const TouchListener* a, const TouchListener* b) {
  const Vector3& pa = a->getEntity()->getPosition();
  const Vector3& pb = b->getEntity()->getPosition();
  if (pa.z < pb.z) return true;
  return pa.z == pb.z && pa.y < pb.y;
}

bool EventListenerManager::isLive(const Entry& entry) {
  // Has to come first: once a listener is unregistered its pointer may dangle, and only the shared
  // flag can still be read.
  if (!entry->alive) return false;
  const Entity* entity = entry->listener->getEntity();
  return entity != nullptr && !entity->isDestroyed();
}

void EventListenerManager::insertSorted(SortedList& list, Entry entry) {
  // In front of the first listener that does not come before it: among equal
  // positions the newest comes first.
  const auto place = std::find_if(list.begin(), list.end(), [&](const Entry& other) {
    // With z values 1, 2, 3 in the list, a new 2 lands between the 1 and the old 2.
    return !compareListeners(other->listener, entry->listener);
  });
  list.insert(place, std::move(entry));
}

EventListenerManager::Entry EventListenerManager::extract(SortedList& list, const TouchListener* listener) {
  const auto found =
      std::find_if(list.begin(), list.end(), [&](const Entry& entry) { return entry->listener == listener; });
  if (found == list.end()) return nullptr;
  // Copied before erase drops the list's share. The same Registration goes back in later, so
  // entries copied by a running walk still see its alive flag.
  Entry entry = *found;
  list.erase(found);
  return entry;
}

void EventListenerManager::registerListener(TouchListener* listener) {
  if (listener == nullptr || listener->getEntity() == nullptr) return;
  auto entry = std::make_shared<Registration>();
  entry->listener = listener;
  // The list is chosen once, from the flags and HUD state at this moment. A re-sort puts the
  // listener back into the list it came from, so later changes to either do not move it.
  if (listener->getFlags().isSpecial()) {
    specialListeners.push_back(std::move(entry));
  } else {
    insertSorted(listener->getEntity()->isHudElement() ? overlayListeners : worldListeners, std::move(entry));
  }
}

void EventListenerManager::unregisterListener(TouchListener* listener) {
  if (listener == nullptr) return;
  const auto leaves = [&](const Entry& entry) {
    if (entry->listener != listener) return false;
    // Walks under way hold their own copies of the entry; this shared flag is how they learn that
    // the listener has left and must not be touched.
    entry->alive = false;
    return true;
  };
  std::erase_if(specialListeners, leaves);
  // Both sorted lists are searched, so a listener whose entity changed its
  // HUD flag still leaves no pointer behind.
  overlayListeners.remove_if(leaves);
  worldListeners.remove_if(leaves);
  // The queue holds raw pointers, so a leaving listener must go from here as well. One erase is
  // enough, because markForResort queues a listener at most once.
  const auto queued = std::find(pendingResort.begin(), pendingResort.end(), listener);
  if (queued != pendingResort.end()) pendingResort.erase(queued);
}

void EventListenerManager::markForResort(TouchListener* listener) {
  // Special listeners are not ordered by position, so a move changes nothing for them.
  if (listener == nullptr || listener->getFlags().isSpecial()) return;
  if (std::find(pendingResort.begin(), pendingResort.end(), listener) == pendingResort.end()) {
    pendingResort.push_back(listener);
  }
}

void EventListenerManager::applyResorts() {
  // During a walk the queue is kept, and the next dispatch that starts outside any walk applies
  // it.
  if (walkDepth > 0) return;
  for (TouchListener* listener : pendingResort) {
    for (auto* list : {&overlayListeners, &worldListeners}) {
      // A listener found in neither list gives null here and simply drops out of the queue.
      if (Entry entry = extract(*list, listener)) {
        insertSorted(*list, std::move(entry));
        break;
      }
    }
  }
  pendingResort.clear();
}

bool EventListenerManager::isHit(TouchListener* listener, const Vector3& point) {
  if (listener == nullptr || listener->getEntity() == nullptr) return false;
  Entity& entity = *listener->getEntity();
  const float range = listener->getRange();
  // A range above 0 selects the distance test; 0 or less falls back to the entity's own shape.
  return range > 0.0f ? entity.isPointInRange(point, range) : entity.containsPoint(point);
}

bool EventListenerManager::isCrossed(TouchListener* listener, const Vector3& start, const Vector3& end) {
  // Listeners with a range are never crossed, so a quick jump over one goes unnoticed; only a hold
  // inside its range counts.
  if (listener == nullptr || listener->getEntity() == nullptr || listener->getRange() > 0.0f) return false;
  return listener->getEntity()->intersectsSegment(start, end);
}

WeakEntityRef EventListenerManager::offerPress(const std::vector<Entry>& listeners, const Vector3& point,
                                               bool& blocked) {
  for (const Entry& entry : listeners) {
    if (!isLive(entry) || !isHit(entry->listener, point)) continue;
    // Read before the handler runs: it may destroy the entity.
    const WeakEntityRef entity = entry->listener->getEntity();
    if (entry->listener->handlePress()) {
      // Reported apart from the returned reference, which can already be null if the handler
      // destroyed its own entity. A handler that returns false lets the press go on to the next
      // listener.
      blocked = true;
      return entity;
    }
  }
  return {};
}

void EventListenerManager::routePress() {
  const Vector3 point = touchPoint(0);
  // Must run before the walk scope opens, as it does nothing while walkDepth is above 0.
  applyResorts();
  const WalkScope walking(walkDepth);
  const EntityManager::DispatchScope dispatching;

  // Listeners that join during the press wait for the next one.
  const std::vector<Entry> overlay = snapshot(overlayListeners);
  const std::vector<Entry> world = snapshot(worldListeners);
  const std::vector<Entry> special = specialListeners;

  bool blocked = false;
  WeakEntityRef winner = offerPress(overlay, point, blocked);
  if (!blocked) winner = offerPress(world, point, blocked);
  // A press that nobody took resets this to null.
  lastClickedEntity = winner;

  // Special listeners are told even when the press was blocked above. The flags are tested in
  // order: notifyAllEvents needs no hit, notifyShake alone gets no press, and the rest must be
  // hit.
  for (const Entry& entry : special) {
    if (!isLive(entry)) continue;
    TouchListener* listener = entry->listener;
    const TouchListener::Flags& flags = listener->getFlags();
    if (flags.notifyAllEvents) {
      listener->handlePress();
      continue;
    }
    if (flags.notifyShake || !isHit(listener, point)) continue;
    if (flags.notifyOutsideElement) {
      listener->handlePress();
    } else if (flags.notifyPassThrough) {
      // Holds treat the listener as outside while this mark is set, so a press that begins on it
      // does not also start a pass-through.
      listener->setClickSent();
    }
  }
  lastTouch = point;
}

void EventListenerManager::onButtonPressed(void* /*data*/) { routePress(); }

void EventListenerManager::fakeButtonPressed(const Vector3& position) {
  // The position goes through the driver because routePress reads slot 0 from there; it stays set
  // afterwards, so later reads of the slot see it too.
  if (DriverInput* input = DriverInput::getSingleton()) input->setControllerPosition(0, position);
  routePress();
}

void EventListenerManager::onButtonHeld(void* /*data*/) {
  const Vector3 point = touchPoint(0);
  applyResorts();
  const WalkScope walking(walkDepth);
  const EntityManager::DispatchScope dispatching;

  const std::vector<Entry> special = specialListeners;
  for (const Entry& entry : special) {
    if (!isLive(entry) || !entry->listener->getFlags().notifyPassThrough) continue;
    TouchListener* listener = entry->listener;
    // A start is sent on entering and an end on leaving. A listener already marked as clicked
    // counts as outside, so an active pass-through on it is ended.
    const bool inside = !listener->isClickSent() && isHit(listener, point);
    if (inside) {
      if (!listener->isPassThroughActive()) listener->handlePassThroughStart();
    } else if (listener->isPassThroughActive()) {
      listener->handlePassThroughEnd();
    } else if (point != lastTouch && isCrossed(listener, lastTouch, point)) {
      // A finger that jumped across the listener between two holds.
      listener->handlePassThroughStart();
      // With holds at x 0 and x 100 and a box from 40 to 60 between them, neither point is inside
      // but the segment crosses, so both calls are made in one hold. The start handler may remove
      // the listener, hence the second test.
      if (isLive(entry)) listener->handlePassThroughEnd();
    }
  }
  // Set after the loop, so that all listeners are tested against the same previous point.
  lastTouch = point;
}

void EventListenerManager::onMultiTouchPressed(void* data) {
  const auto* event = static_cast<const Event*>(data);
  if (event == nullptr) return;
  // Takes the low 32 bits with their sign, so 0xFFFFFFFF reads as -1; isSlot then decides before
  // the slot is used.
  const auto slot = static_cast<int32_t>(static_cast<uint32_t>(event->data1));
  if (!DriverInput::isSlot(slot)) return;
  const Vector3 point = touchPoint(slot);
  applyResorts();
  const WalkScope walking(walkDepth);
  const EntityManager::DispatchScope dispatching;

  // Unlike a press, an extra touch gives the HUD no priority: a world listener at z 3 is offered
  // it before a HUD one at z 5. At equal positions the stable sort keeps world listeners first, as
  // they are collected first.
  std::vector<Entry> candidates;
  for (const SortedList* list : {&worldListeners, &overlayListeners}) {
    for (const Entry& entry : *list) {
      if (entry->listener->getFlags().notifyMultiTouch) candidates.push_back(entry);
    }
  }
  // Overlay and world mix here. A merge sort keeps to the candidates' bounds
  // even for positions that do not order (NaN).
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Entry& a, const Entry& b) { return compareListeners(a->listener, b->listener); });
  for (const Entry& entry : candidates) {
    if (!isLive(entry) || !isHit(entry->listener, point)) continue;
    const WeakEntityRef entity = entry->listener->getEntity();
    if (entry->listener->handleMultiTouch(slot)) {
      // Changed only when a handler takes the touch; otherwise the entity of the last click stays.
      lastClickedEntity = entity;
      break;
    }
  }
}

void EventListenerManager::onMultiTouchReleased(void* /*data*/) {}

void EventListenerManager::onLuaLoaded(void* /*data*/) {
  if (LuaManager* lua = LuaManager::getSingleton()) {
    lua->registerUnit("event_listener_manager");
  }
}

// No re-sort and no hit test here: a shake has no position, and the flag alone picks the
// receivers.
void EventListenerManager::onShakeStart(void* /*data*/) {
  const WalkScope walking(walkDepth);
  const EntityManager::DispatchScope dispatching;
  const std::vector<Entry> special = specialListeners;
  for (const Entry& entry : special) {
    if (isLive(entry) && entry->listener->getFlags().notifyShake) entry->listener->handleShakeStart();
  }
}

void EventListenerManager::onShakeStop(void* /*data*/) {
  const WalkScope walking(walkDepth);
  const EntityManager::DispatchScope dispatching;
  const std::vector<Entry> special = specialListeners;
  for (const Entry& entry : special) {
    // The flag is read afresh, not remembered from the start, so a listener that joined in between
    // gets the stop alone.
    if (isLive(entry) && entry->listener->getFlags().notifyShake) entry->listener->handleShakeStop();
  }
}

// The copied pointers are borrowed and may dangle once their listener is unregistered.
void EventListenerManager::appendListeners(const SortedList& list, std::vector<TouchListener*>& out) {
  for (const Entry& entry : list) out.push_back(entry->listener);
}

std::vector<TouchListener*> EventListenerManager::getOverlayListeners() const {
  std::vector<TouchListener*> out;
  // Waiting re-sorts are not applied here, so the order can lag behind the entities' current
  // positions.
  appendListeners(overlayListeners, out);
  return out;
}

std::vector<TouchListener*> EventListenerManager::getWorldListeners() const {
  std::vector<TouchListener*> out;
  appendListeners(worldListeners, out);
  return out;
}

std::vector<TouchListener*> EventListenerManager::getSpecialListeners() const {
  std::vector<TouchListener*> out;
  for (const Entry& entry : specialListeners) out.push_back(entry->listener);
  return out;
}

}  // namespace Vesk
