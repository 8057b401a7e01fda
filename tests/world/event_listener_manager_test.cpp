// Touch routing: the order in which listeners are offered a press, blocking,
// lastClickedEntity, the special listeners, pass-through tracking over holds,
// multi-touch and shakes, the deferred re-sort, and walks that survive their
// handlers (run under AddressSanitizer: a touch of freed memory fails).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "event_listener_fixture.h"

namespace router_test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Flags = TouchListener::Flags;
using Vesk::Platform::TouchPhase;

// Each constant turns on one flag and leaves the others at their defaults. All but kMultiTouch
// move a listener from the ordinary lists to the special one.
constexpr Flags kAllEvents{.notifyAllEvents = true};
constexpr Flags kOutside{.notifyOutsideElement = true};
constexpr Flags kPassThrough{.notifyPassThrough = true};
constexpr Flags kMultiTouch{.notifyMultiTouch = true};
constexpr Flags kShake{.notifyShake = true};

class Router : public RouterWorld {};

TEST_F(Router, InitialiseLogsItsStart) {
  // The fixture has already started the router, so it is stopped here to let the start line be
  // captured from a new start. The fixture's router pointer is stale from here on and is not used
  // in this test.
  EventListenerManager::shutdown();
  EXPECT_EQ(printed([] { EXPECT_EQ(EventListenerManager::initialise(), 0); }),
            "Debug: Vesk::EventListenerManager::initialise() OK!\n");
}

TEST_F(Router, ListenersAreOfferedAPressByAscendingZThenY) {
  // Created out of order on purpose. The press lies in all four boxes, since lowY covers y 85 to
  // 105 and highY 95 to 115, and none blocks, so the log shows the whole order: z 0, then the two
  // at z 1 by y, then z 3.
  listener("far", 100, 100, 3, {}, false);
  listener("lowY", 100, 95, 1, {}, false);
  listener("highY", 100, 105, 1, {}, false);
  listener("near", 100, 100, 0, {}, false);
  press(100, 100);
  EXPECT_THAT(take(), ElementsAre("near press", "lowY press", "highY press", "far press"));
  EXPECT_EQ(router->getLastClickedEntity(), nullptr);  // none blocked
}

TEST_F(Router, EveryListenerHitUpToTheFirstThatBlocksHearsThePress) {
  listener("glass", 100, 100, 0, {}, false);
  listener("door", 100, 100, 1);
  listener("wall", 100, 100, 2);
  listener("elsewhere", 200, 200, 0);
  press(100, 100);
  EXPECT_THAT(take(), ElementsAre("glass press", "door press"));
  EXPECT_EQ(router->getLastClickedEntity(), entities->findEntity("door"));

  // An ordinary press that hits nothing also clears the entity remembered from the press before.
  press(5, 5);  // nothing hit
  EXPECT_THAT(take(), IsEmpty());
  EXPECT_EQ(router->getLastClickedEntity(), nullptr);
}

TEST_F(Router, AnOverlayListenerThatTakesThePressHidesEveryWorldListener) {
  // At z -50 this would come before the button at z 10 if both were in one list; it stays silent
  // because the overlay list is walked first and the button blocks.
  listener("world", 100, 100, -50);
  listener("button", 100, 100, 10, {}, true, true);
  press(100, 100);
  EXPECT_THAT(take(), ElementsAre("button press"));
  EXPECT_EQ(router->getLastClickedEntity(), entities->findEntity("button"));
  EXPECT_EQ(router->getOverlayListeners().size(), 1u);
  EXPECT_EQ(router->getWorldListeners().size(), 1u);
}

TEST_F(Router, AmongEqualPositionsTheNewestListenerComesFirst) {
  listener("older", 100, 100);
  listener("newer", 100, 100);
  press(100, 100);
  EXPECT_THAT(take(), ElementsAre("newer press"));
}

TEST_F(Router, AMovedListenerIsReplacedOnlyWhenTheNextTouchArrives) {
  Probe* back = listener("back", 100, 100, 5, {}, false);
  listener("front", 100, 100, 1, {}, false);
  // Back goes from z 5 to 2 to 0, which puts it ahead of front at z 1, yet the list still starts
  // with front until a touch comes.
  back->getEntity()->setZ(2.0f);  // notifies: queued, not yet re-sorted
  back->getEntity()->setZ(0.0f);  // queued once however often it moves
  ASSERT_EQ(router->getPendingResortCount(), 1u);
  EXPECT_EQ(router->getWorldListeners().front(), entities->findEntity("front")->getComponents()[0].get());

  press(100, 100);  // the re-sort is the press's first step
  EXPECT_THAT(take(), ElementsAre("back press", "front press"));
  EXPECT_EQ(router->getPendingResortCount(), 0u);
}

TEST_F(Router, SpecialListenersAreDealtWithAfterTheOrdinaryWalkWhateverHappened) {
  listener("blocker", 100, 100);
  listener("all", 300, 300, 0, kAllEvents);
  listener("outside", 100, 100, 0, kOutside);
  listener("outsideMissed", 250, 250, 0, kOutside);
  listener("shake", 100, 100, 0, kShake);
  listener("pass", 100, 100, 0, kPassThrough);
  press(100, 100);
  // The press is blocked at once, yet "all" hears it from far away and "outside" hears it because
  // it is hit. "outsideMissed" is not hit and "shake" does not take presses, so neither logs.
  // "pass" gets clickSent in place of a press. The special probes return true too, but the last
  // clicked entity remains the ordinary blocker.
  EXPECT_THAT(take(), ElementsAre("blocker press", "all press", "outside press", "pass clickSent"));
  EXPECT_EQ(router->getLastClickedEntity(), entities->findEntity("blocker"));
  EXPECT_EQ(router->getSpecialListeners().size(), 5u);
  EXPECT_TRUE(router->getWorldListeners().size() == 1u && router->getOverlayListeners().empty());
}

TEST_F(Router, AMultiTouchFlagAloneKeepsAListenerOrdinary) {
  listener("pinchable", 100, 100, 0, kMultiTouch);
  EXPECT_EQ(router->getWorldListeners().size(), 1u);
  EXPECT_TRUE(router->getSpecialListeners().empty());
}

TEST_F(Router, APassThroughListenerTracksAFingerDraggedAcrossIt) {
  listener("strip", 100, 100, 0, kPassThrough);
  touch(TouchPhase::Began, 50, 100);
  // The box spans x 90 to 110, so the step from 50 to 95 enters it, the step to 100 stays inside
  // and changes nothing, and the step to 150 leaves it.
  touch(TouchPhase::Moved, 95, 100);  // in
  touch(TouchPhase::Moved, 100, 100);
  touch(TouchPhase::Moved, 150, 100);  // out
  EXPECT_THAT(take(), ElementsAre("strip passStart", "strip passEnd"));

  // Neither 150 nor 50 is in the box, but the segment between them passes through, so one hold
  // gives both a start and an end. Testing only the end points would miss a fast finger.
  touch(TouchPhase::Moved, 50, 100);  // jumps across between two holds
  EXPECT_THAT(take(), ElementsAre("strip passStart", "strip passEnd"));
  touch(TouchPhase::Stationary, 50, 100);  // no move: no crossing
  EXPECT_THAT(take(), IsEmpty());
}

TEST_F(Router, APassThroughListenerPressedDirectlyReportsOnlyCrossingsFromThenOn) {
  listener("strip", 100, 100, 0, kPassThrough);
  touch(TouchPhase::Began, 100, 100);
  EXPECT_THAT(take(), ElementsAre("strip clickSent"));
  touch(TouchPhase::Moved, 102, 100);  // inside, but taken as outside now
  EXPECT_THAT(take(), IsEmpty());
  touch(TouchPhase::Moved, 150, 100);  // from inside to outside crosses the box
  // The direct press sent clickSent and no passStart, so the probe never became active. The
  // segment from 102 to 150 therefore counts as a full crossing, with a start before the end.
  EXPECT_THAT(take(), ElementsAre("strip passStart", "strip passEnd"));
}

TEST_F(Router, APassThroughListenerWithARangeNeverReportsACrossing) {
  Probe* ring = listener("ring", 100, 100, 0, kPassThrough);
  ring->range = 5.0f;
  touch(TouchPhase::Began, 50, 100);
  // The segment from 50 to 150 runs through the centre, but with a range set only the finger's own
  // position counts: 150 is 50 away, while 103 below is 3 away and within 5.
  touch(TouchPhase::Moved, 150, 100);
  EXPECT_THAT(take(), IsEmpty());
  touch(TouchPhase::Moved, 103, 100);  // within range
  EXPECT_THAT(take(), ElementsAre("ring passStart"));
}

TEST_F(Router, RangeHitsAreInclusive) {
  Probe* ring = listener("ring", 100, 100);
  ring->range = 30.0f;
  // At 130 the distance is exactly 30 and hits; at 130.5 it is 30.5 and misses. Both points lie
  // outside the box, which ends at 110, so the range replaces the box and does not add to it.
  press(130, 100);
  press(130.5f, 100);
  EXPECT_THAT(take(), ElementsAre("ring press"));
}

TEST_F(Router, AMultiTouchPressGoesToTheFirstAcceptingListenerOfBothListsSorted) {
  listener("hud", 100, 100, 0.5f, kMultiTouch, false, true);
  listener("soft", 100, 100, 0, kMultiTouch, false);
  listener("world", 100, 100, 1, kMultiTouch);
  // Lies first by z but lacks the multi-touch flag, so it takes the ordinary press and is absent
  // from the multi-touch log.
  listener("plain", 100, 100, -1);
  touch(TouchPhase::Began, 100, 100);
  // Drops the log of the first finger's ordinary press, leaving only what the second finger
  // causes.
  take();
  // The held finger and the new one each get a walk, slot 0 and then slot 1. In both, soft at z 0
  // and hud at z 0.5 let it pass, and world at z 1 stops it.
  const Vesk::Platform::Touch two[] = {{7, TouchPhase::Stationary, 100, 100, 1}, {8, TouchPhase::Began, 100, 100, 1}};
  input->handleTouches(two);
  // Overlay and world listeners sorted together by z; "world" blocks.
  EXPECT_THAT(take(), ElementsAre("soft multi 0", "hud multi 0", "world multi 0", "soft multi 1", "hud multi 1",
                                  "world multi 1"));
  EXPECT_EQ(router->getLastClickedEntity(), entities->findEntity("world"));
}

TEST_F(Router, AMultiTouchPressThatNobodyTakesLeavesLastClickedEntity) {
  listener("door", 100, 100);
  press(100, 100);
  take();
  Vesk::Event slot;
  slot.data1 = 1;
  // (5, 5) is outside the door's box, so nobody takes the event. An ordinary press there would
  // clear the last clicked entity; a multi-touch press does not.
  input->setControllerPosition(1, Vector3(5, 5, 0));
  events->emitGlobalEvent("onMultiTouchPressed", &slot);
  EXPECT_EQ(router->getLastClickedEntity(), entities->findEntity("door"));
}

TEST_F(Router, SlotsOtherThanZeroAndOneAreIgnored) {
  // Placed at the origin so that a position read as zero for slot 5 would hit it; the empty log
  // then shows that the slot was refused, not that the touch missed.
  listener("door", 0, 0, 0, kMultiTouch);
  Vesk::Event slot;
  slot.data1 = 5;  // would read as a scratch slot at the origin
  events->emitGlobalEvent("onMultiTouchPressed", &slot);
  EXPECT_THAT(take(), IsEmpty());
}

TEST_F(Router, ShakesReachOnlyShakeListeners) {
  listener("jar", 100, 100, 0, kShake);
  listener("all", 100, 100, 0, kAllEvents);
  // One strong sample starts the shake and the calmer ones after it end it. "all" stays silent, so
  // notifyAllEvents does not extend to shakes.
  input->onAccelerometer(Vector3(0, 0, -2.5f));
  for (int i = 0; i < 6; ++i) input->onAccelerometer(Vector3(0, 0, -1.0f));
  EXPECT_THAT(take(), ElementsAre("jar shakeStart", "jar shakeStop"));
}

TEST_F(Router, FakeButtonPressedMovesSlotZeroAndRoutesAPressNobodyElseHears) {
  listener("door", 100, 100);
  int heard = 0;
  struct Counter {
    int* count;
    void onPress(void*) { ++*count; }
  } counter{&heard};
  // Declared after the counter, so it is destroyed first and never refers to a counter that is
  // gone.
  Vesk::TConnection<Counter> connection;
  connection.connect(events->getSignal("onButtonPressed"), &counter, &Counter::onPress);

  // The point is inside the door's box, 90 to 110 on both axes. The router handles it directly
  // without emitting onButtonPressed, so the counter stays at 0.
  router->fakeButtonPressed(Vector3(105, 95, 0));
  EXPECT_THAT(take(), ElementsAre("door press"));
  EXPECT_EQ(input->getControllerPosition(0), Vector3(105, 95, 0));
  EXPECT_EQ(router->getLastClickedEntity(), entities->findEntity("door"));
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(router->getLastTouch(), Vector3(105, 95, 0));
}

TEST_F(Router, AnUnregisteredListenerHearsNothingMore) {
  Probe* door = listener("door", 100, 100);
  router->unregisterListener(door);
  // A second call has to be harmless, because the probe's destructor unregisters once more when
  // the entities are destroyed.
  router->unregisterListener(door);  // not there: left alone
  press(100, 100);
  EXPECT_THAT(take(), IsEmpty());
}

// Walks that survive their handlers.

TEST_F(Router, AHandlerThatDeletesItsOwnEntityEndsWithLastClickedEntityNull) {
  Probe* door = listener("door", 100, 100);
  // The door blocks, so its entity is the one the press would remember, but it is destroyed before
  // the walk ends and so reads as null. The world list is empty because the probe's destructor
  // unregistered it.
  door->onPress = [door] { door->getEntity()->deleteThis(); };
  press(100, 100);
  EXPECT_THAT(take(), ElementsAre("door press"));
  EXPECT_EQ(entities->findEntity("door"), nullptr);
  EXPECT_EQ(router->getLastClickedEntity(), nullptr);
  EXPECT_TRUE(router->getWorldListeners().empty());
}

TEST_F(Router, AHandlerThatDeletesALaterListenerSkipsItAndTheWalkGoesOn) {
  Probe* first = listener("first", 100, 100, 0, {}, false);
  listener("doomed", 100, 100, 1, {}, false);
  listener("last", 100, 100, 2);
  listener("doomedSpecial", 100, 100, 0, kAllEvents);
  listener("all", 100, 100, 0, kAllEvents);
  // The first listener does not block, so the walk must step over the deleted one at z 1 and still
  // reach "last" at z 2. Deleting a special listener as well covers the second walk, which comes
  // after the ordinary one.
  first->onPress = [this] {
    entities->findEntity("doomed")->deleteThis();
    entities->findEntity("doomedSpecial")->deleteThis();
  };
  press(100, 100);
  EXPECT_THAT(take(), ElementsAre("first press", "last press", "all press"));
  EXPECT_EQ(router->getLastClickedEntity(), entities->findEntity("last"));
}

TEST_F(Router, AListenerRegisteredByAHandlerWaitsForTheNextPress) {
  Probe* first = listener("first", 100, 100, 0, {}, false);
  int presses = 0;
  // The newcomer at z 1 lies behind the running listener, so a walk over the live list would reach
  // it in this same press. The counter keeps the second press from adding the pair again.
  first->onPress = [&] {
    if (presses++ > 0) return;
    listener("newcomer", 100, 100, 1);
    listener("newcomerSpecial", 100, 100, 0, kAllEvents);
  };
  press(100, 100);
  EXPECT_THAT(take(), ElementsAre("first press"));
  press(100, 100);
  EXPECT_THAT(take(), ElementsAre("first press", "newcomer press", "newcomerSpecial press"));
}

TEST_F(Router, AHandlerThatPressesAgainRunsANestedWalkAndTheOuterOneGoesOn) {
  Probe* first = listener("first", 100, 100, 0, {}, false);
  listener("second", 100, 100, 1, {}, false);
  listener("target", 200, 200);
  int presses = 0;
  first->onPress = [&] {
    if (presses++ > 0) return;
    // (200, 200) lies only in the target's box, so the inner press does not come back to this
    // handler. The target blocks the inner walk without stopping the outer one, which goes on to
    // "second".
    router->fakeButtonPressed(Vector3(200, 200, 0));
  };
  press(100, 100);
  EXPECT_THAT(take(), ElementsAre("first press", "target press", "second press"));
  // The inner press had a taker, but the outer press finishes later and its result is the one that
  // stays.
  EXPECT_EQ(router->getLastClickedEntity(), nullptr);  // the outer press: none blocked
}

TEST_F(Router, ReSortsQueuedDuringAWalkWaitForTheNextTouch) {
  Probe* first = listener("first", 100, 100, 0, {}, false);
  Probe* second = listener("second", 100, 100, 1, {}, false);
  int presses = 0;
  first->onPress = [&] {
    if (presses++ > 0) return;
    // This puts second ahead of first while the walk is under way. It is still offered the press
    // once, from its old place; moving it in the list now could make the walk skip or repeat a
    // listener.
    second->getEntity()->setZ(-1.0f);
  };
  press(100, 100);
  EXPECT_THAT(take(), ElementsAre("first press", "second press"));
  EXPECT_EQ(router->getPendingResortCount(), 1u);
  press(100, 100);
  EXPECT_THAT(take(), ElementsAre("second press", "first press"));
}

TEST_F(Router, LastClickedEntityReadsNullOnceThatEntityIsDestroyed) {
  listener("door", 100, 100);
  press(100, 100);
  ASSERT_NE(router->getLastClickedEntity(), nullptr);
  // No press follows, so the null comes from the entity's destruction and not from the router
  // clearing its record.
  entities->clear();
  EXPECT_EQ(router->getLastClickedEntity(), nullptr);
}

}  // namespace
}  // namespace router_test
