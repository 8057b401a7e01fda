// The event-listener component: its XML, the notices and entity events it
// sends for presses, releases, pass-through, multi-touch and shakes, its hit
// tests, and scripts that change the scene from inside an "onClick".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "core/rect.h"
#include "listener_world_fixture.h"

namespace listener_test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Places entities with listener XML in a world, feeds them presses, moves, releases and shakes,
// and compares the resulting notices, mostly as a whole list in exact order. Reading the notices
// empties them, so a check sees what came since the last reading, and a bare notices() call throws
// earlier ones away. Where a test also needs the entity's own events, a log collects them
// separately from the script notices. The later tests install Lua handlers that delete entities or
// press again while the router is still walking its listeners. The box below reaches 10 units from
// the entity to each side.
constexpr const char* kBox = "<Rect><Vector x=\"-10\" y=\"-10\"/><Vector x=\"10\" y=\"10\"/></Rect>";

class EventListener : public ListenerWorld {
 protected:
  std::string box(const std::string& more = "") { return kBox + more; }
};

TEST_F(EventListener, TheFactoryMakesItUnderItsExactName) {
  EXPECT_NE(dynamic_cast<ComponentEventListener*>(entities->createComponent("EventListener").get()), nullptr);
  // Names are matched with their case, and an unknown one gives null instead of a component.
  EXPECT_EQ(entities->createComponent("eventlistener"), nullptr);
  // The type is already registered, as the first check shows, so registering it again returns 0.
  EXPECT_EQ(Vesk::registerComponentEventListener(entities->getComponentFactory()), 0);
}

TEST_F(EventListener, AComponentWithoutChildrenIsAnOrdinaryBlockingSpriteBoxListener) {
  Entity* plain = listening("plain", 100, 100, "");
  ComponentEventListener* listener = listenerOf(plain);
  EXPECT_TRUE(listener->usesSpriteBox());
  EXPECT_TRUE(listener->isBlocking());
  EXPECT_FALSE(listener->getFlags().isSpecial());
  // An entity that is not on the HUD is listed among the world listeners, even when nothing can
  // hit it.
  EXPECT_EQ(router->getWorldListeners().size(), 1u);
  tap(100, 100);  // no sprite answers: never hit
  EXPECT_THAT(notices(), IsEmpty());
}

// One row of the table below: the children put inside the listener's XML and what each getter must
// return after loading.
struct XmlCase {
  const char* settings;
  bool special;
  bool blocking;
  bool spriteBox;
  float range;
  Vector3 scale;
  bool worldRange;
};

class EventListenerXml : public EventListener, public testing::WithParamInterface<XmlCase> {};

TEST_P(EventListenerXml, ChildrenSetTheirSettings) {
  const XmlCase& c = GetParam();
  ComponentEventListener* listener = listenerOf(listening("it", 0, 0, c.settings));
  EXPECT_EQ(listener->getFlags().isSpecial(), c.special);
  EXPECT_EQ(listener->isBlocking(), c.blocking);
  EXPECT_EQ(listener->usesSpriteBox(), c.spriteBox);
  EXPECT_EQ(listener->getRange(), c.range);
  EXPECT_EQ(listener->getScale(), c.scale);
  EXPECT_EQ(listener->isWorldRange(), c.worldRange);
}

// What the rows pin down: a flag child counts by being there, so a NotifyAllEvents holding "no"
// still sets it. NotifyMultiTouch alone does not make a listener special, and unknown children are
// ignored. A later Range that is no number turns 30 into 0, while an empty one leaves 30 standing,
// and 1e40 is too large for a float and becomes infinity. A Scale without z gets z 0, not 1. Even
// an empty Rect takes the listener off the sprite box.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventListenerXml,
    testing::Values(
        XmlCase{"<NotifyAllEvents>no</NotifyAllEvents>", true, true, true, 0, {1, 1, 1}, false},
        XmlCase{"<NotifyOutsideElement/>", true, true, true, 0, {1, 1, 1}, false},
        XmlCase{"<NotifyPassThrough/>", true, true, true, 0, {1, 1, 1}, false},
        XmlCase{"<NotifyShake/>", true, true, true, 0, {1, 1, 1}, false},
        XmlCase{"<NotifyMultiTouch/>", false, true, true, 0, {1, 1, 1}, false},
        XmlCase{"<NonBlocking/><Unknown/>", false, false, true, 0, {1, 1, 1}, false},
        XmlCase{"<Range>12.5</Range><WorldRange/>", false, true, true, 12.5f, {1, 1, 1}, true},
        XmlCase{"<Range>30</Range><Range>oops</Range>", false, true, true, 0, {1, 1, 1}, false},
        XmlCase{"<Range>30</Range><Range></Range>", false, true, true, 30, {1, 1, 1}, false},
        XmlCase{"<Range>1e40</Range>", false, true, true, std::numeric_limits<float>::infinity(), {1, 1, 1}, false},
        XmlCase{"<Scale><Vector x=\"2\" y=\"3\"/></Scale>", false, true, true, 0, {2, 3, 0}, false},
        XmlCase{"<Rect/>", false, true, false, 0, {1, 1, 1}, false}));

TEST_F(EventListener, APressSendsOnClickAndTheNextReleaseAnywhereOnClickUp) {
  Entity* door = listening("door", 100, 100, box());
  std::vector<std::string> seen;
  EntityEventLog log;
  log.connect(*door, seen);
  // The box spans 90 to 110 on both axes, so (105, 95) lies inside it.
  down(105, 95);
  EXPECT_THAT(notices(), ElementsAre("door onClick"));
  EXPECT_THAT(seen, ElementsAre("door event onClick"));
  EXPECT_EQ(router->getLastClickedEntity(), door);
  up(300, 450);  // far away
  EXPECT_THAT(notices(), ElementsAre("door onClickUp"));
  EXPECT_THAT(seen, ElementsAre("door event onClick", "door event onClickUp"));
  // The first release ended the click, so a second one has nothing to send.
  up(300, 450);
  EXPECT_THAT(notices(), IsEmpty());
}

TEST_F(EventListener, ANonBlockingListenerLetsThePressOnToTheOneBehind) {
  listening("glass", 100, 100, box("<NonBlocking/>"));
  // The last argument puts this entity behind the first one.
  Entity* door = listening("door", 100, 100, box(), false, 1.0f);
  down(100, 100);
  EXPECT_THAT(notices(), ElementsAre("glass onClick", "door onClick"));
  // Both were hit, and the one reached last is remembered.
  EXPECT_EQ(router->getLastClickedEntity(), door);
}

TEST_F(EventListener, TheBlockingFlagAndTheHitboxCanBeSetByEvents) {
  Entity* door = listening("door", 100, 100, box());
  listening("wall", 150, 100, box(), false, 1.0f);
  door->emit("onSetListenerIsBlocking", false);
  // The new hitbox spans x 90 to 160 on the screen, so the press at 150, outside the old box, now
  // hits the door as well as the wall. The cleared blocking flag then lets the press go on to the
  // wall.
  door->emit("onSetHitbox", Vesk::Rect(-10, -10, 0, 60, 10, 0));
  down(150, 100);
  EXPECT_THAT(notices(), ElementsAre("door onClick", "wall onClick"));
}

TEST_F(EventListener, OnSetHitboxOnASpriteBoxListenerChangesNothing) {
  Entity* plain = listening("plain", 100, 100, "");
  // The event does not turn a listener without a Rect into one with a box: the tap in the middle
  // of the sent rectangle stays unheard.
  plain->emit("onSetHitbox", Vesk::Rect(-10, -10, 0, 10, 10, 0));
  tap(100, 100);
  EXPECT_THAT(notices(), IsEmpty());
}

TEST_F(EventListener, RenotifyRepeatsTheScriptNoticeOnly) {
  Entity* door = listening("door", 100, 100, box());
  down(100, 100);
  std::vector<std::string> seen;
  EntityEventLog log;
  // Connected after the press, so an entity event in the log could come only from the renotify.
  log.connect(*door, seen);
  notices();
  door->emit("onRenotify");
  EXPECT_THAT(notices(), ElementsAre("door onClick"));
  EXPECT_THAT(seen, IsEmpty());
}

TEST_F(EventListener, AnOutsideListenerIsToldOnClickOutsideOnlyForPressesThatHitIt) {
  Entity* rim = listening("rim", 100, 100, box("<NotifyOutsideElement/>"));
  tap(200, 200);
  EXPECT_THAT(notices(), IsEmpty());
  down(100, 100);
  EXPECT_THAT(notices(), ElementsAre("rim onClickOutside"));
  // The repeated notice is the outside variant last sent, not a plain "onClick".
  rim->emit("onRenotify");
  EXPECT_THAT(notices(), ElementsAre("rim onClickOutside"));
  up(100, 100);
  EXPECT_THAT(notices(), ElementsAre("rim onClickOutsideUp"));
}

TEST_F(EventListener, AnOutsideListenerWithAllEventsIsToldOnClickForEveryPress) {
  listening("rim", 100, 100, box("<NotifyOutsideElement/><NotifyAllEvents/>"));
  listening("door", 200, 200, box());
  // The press misses the rim's box, which ends at 110, yet the rim is told too. The listener that
  // was hit comes first, although the rim was made before it.
  down(200, 200);
  EXPECT_THAT(notices(), ElementsAre("door onClick", "rim onClick"));
  up(200, 200);  // in the order the listeners were made
  EXPECT_THAT(notices(), ElementsAre("rim onClickUp", "door onClickUp"));
}

TEST_F(EventListener, APassThroughListenerWithAllEventsNeverHearsOnClickUp) {
  ComponentEventListener* strip =
      listenerOf(listening("strip", 100, 100, box("<NotifyPassThrough/><NotifyAllEvents/>")));
  tap(100, 100);
  EXPECT_THAT(notices(), ElementsAre("strip onClick"));
  // No release clears the click here, so it still counts as sent after the tap.
  EXPECT_TRUE(strip->isClickSent());
}

TEST_F(EventListener, AFingerDraggedIntoAPassThroughListenerStartsItAndTheReleaseEndsIt) {
  listening("strip", 100, 100, box("<NotifyPassThrough/>"));
  // The finger starts outside the box, which begins at x 90. The move to 95 enters it and sends
  // the start; the move to 100 stays inside and adds nothing.
  down(50, 100);
  touch(TouchPhase::Moved, 95, 100);
  touch(TouchPhase::Moved, 100, 100);
  EXPECT_THAT(notices(), ElementsAre("strip onPassThroughStart"));
  up(100, 100);
  EXPECT_THAT(notices(), ElementsAre("strip onPassThroughEnd"));
}

TEST_F(EventListener, RangeIsMeasuredOnTheScreenOrInTheWorld) {
  // The world is the screen doubled.
  Vesk::EntityManager::Services doubled;
  doubled.screenToWorld = [](Vector3& v) { v = v * 2.0f; };
  doubled.worldToScreen = [](Vector3& v) { v = v * 0.5f; };
  entities->setServices(doubled);
  listening("screen", 200, 200, "<Range>30</Range>");              // screen position (100, 100)
  listening("world", 200, 200, "<Range>30</Range><WorldRange/>");  // world position (200, 200)
  // A distance equal to the range is still a hit.
  tap(130, 100);                                                   // 30 from (100, 100) on the screen; 60 in the world
  EXPECT_THAT(notices(), ElementsAre("screen onClick", "screen onClickUp"));
  tap(115, 100);  // world (230, 200): 30 from the world entity, which is newer and blocks
  EXPECT_THAT(notices(), ElementsAre("world onClick", "world onClickUp"));
}

TEST_F(EventListener, ScaleWidensTheBoxForPressesButNotForCrossings) {
  ComponentEventListener* wide =
      listenerOf(listening("wide", 100, 100, box("<Scale><Vector x=\"2\" y=\"2\" z=\"1\"/></Scale>")));
  // Doubled, the box spans 80 to 120, so 119 is in and 121 is out. Crossings and getRect() keep
  // the plain 90 to 110: the segment at 115 misses and the one at 105 hits.
  EXPECT_TRUE(wide->containsPoint(Vector3(119, 119, 0)));
  EXPECT_FALSE(wide->containsPoint(Vector3(121, 100, 0)));
  EXPECT_FALSE(wide->intersectsSegment(Vector3(115, 0, 0), Vector3(115, 200, 0)));
  EXPECT_TRUE(wide->intersectsSegment(Vector3(105, 0, 0), Vector3(105, 200, 0)));
  EXPECT_EQ(wide->getRect(), Vesk::Rect(90, 90, 0, 110, 110, 0));
}

TEST_F(EventListener, AWorldListenerTestsPointsInTheWorldAndSegmentsUnconverted) {
  Vesk::EntityManager::Services doubled;
  doubled.screenToWorld = [](Vector3& v) { v = v * 2.0f; };
  entities->setServices(doubled);
  ComponentEventListener* door = listenerOf(listening("door", 200, 200, box()));
  EXPECT_TRUE(door->containsPoint(Vector3(100, 100, 0)));  // world (200, 200)
  // Doubling turns this point into (400, 400), far from the box at 190 to 210.
  EXPECT_FALSE(door->containsPoint(Vector3(200, 200, 0)));
  // A segment is taken in world coordinates already: converted, x 200 would become 400 and miss.
  EXPECT_TRUE(door->intersectsSegment(Vector3(200, 0, 0), Vector3(200, 400, 0)));
  ComponentEventListener* button = listenerOf(listening("button", 200, 200, box(), true));
  EXPECT_TRUE(button->containsPoint(Vector3(200, 200, 0)));  // a HUD entity stays on the screen
}

TEST_F(EventListener, TwoMultiTouchPressesOnOneListenerAndOneUpForTheHeldSlot) {
  listening("pad", 100, 100, box("<NotifyMultiTouch/>"));
  down(100, 100);
  // The second finger lands on a listener whose click is still open. That click is closed with
  // "onClickUp" first, then both slots are reported.
  touch(TouchPhase::Began, 102, 102, 2);
  EXPECT_THAT(notices(), ElementsAre("pad onClick", "pad onClickUp", "pad onMultiTouch 0", "pad onMultiTouch 1"));
  const Vesk::Platform::Touch both[] = {{1, TouchPhase::Ended, 100, 100, 1}, {2, TouchPhase::Ended, 102, 102, 1}};
  // Both fingers lift in one batch, so the router handles the two releases in a single call.
  input->handleTouches(both);
  const std::vector<std::string> sent = notices();
  // The notices are counted rather than compared as a whole, so other notices in the batch do not
  // matter: slot 1 gets its release and slot 0 gets none.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "pad onMultiTouchUp 1"), 1);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "pad onMultiTouchUp 0"), 0);
}

TEST_F(EventListener, AShakeListenerHearsEachShakeOnceAndNoPresses) {
  listening("jar", 100, 100, box("<NotifyShake/>"));
  tap(100, 100);
  // The whole burst of samples makes a single shake, with one start and one stop. The tap before
  // it adds no notice.
  for (const Vector3& sample : Vesk::Platform::kShakeBurst) input->onAccelerometer(sample);
  EXPECT_THAT(notices(), ElementsAre("jar onShakeStart", "jar onShakeStop"));
}

TEST_F(EventListener, TheEntitysTestsGoToTheListenerAttachedLast) {
  Entity* twin = load(R"(<Entity name="twin"><Position><Vector x="100" y="100"/></Position><Components>
      <EventListener><Rect><Vector x="-10" y="-10"/><Vector x="10" y="10"/></Rect></EventListener>
      <EventListener><Rect><Vector x="40" y="-10"/><Vector x="60" y="10"/></Rect><NonBlocking/></EventListener>
    </Components></Entity>)");
  ASSERT_EQ(router->getWorldListeners().size(), 2u);
  // This point lies in the first listener's box, 90 to 110, but the entity answers from the second
  // one's, 140 to 160.
  EXPECT_FALSE(twin->containsPoint(Vector3(100, 100, 0)));
  EXPECT_TRUE(twin->containsPoint(Vector3(150, 100, 0)));
  down(150, 100);  // both listeners are hit through the second one's box
  EXPECT_THAT(notices(), ElementsAre("twin onClick", "twin onClick"));
}

TEST_F(EventListener, DestroyedWithItsEntityItLeavesTheRouterAndSendsNothing) {
  Entity* door = listening("door", 100, 100, box());
  down(100, 100);
  notices();
  // The click is still open here, and destroying the entity must drop it: the later release finds
  // no listener to tell.
  entities->destroyEntity(door);
  EXPECT_TRUE(router->getWorldListeners().empty());
  up(100, 100);
  EXPECT_THAT(notices(), IsEmpty());
}

// Scripts that change the scene from inside the press.

TEST_F(EventListener, AnOnClickThatDeletesItsOwnEntityLetsTheWalkGoOn) {
  listening("door", 100, 100, box("<NonBlocking/>"));
  listening("wall", 100, 100, box(), false, 1.0f);
  // The handler runs while the router is walking its listeners, so the one just told disappears
  // under the walk. The walk must still reach the wall behind it.
  run("handlers['door onClick'] = function() scene.door:deleteThis() end");
  down(100, 100);
  EXPECT_THAT(notices(), ElementsAre("door onClick", "wall onClick"));
  EXPECT_EQ(entities->findEntity("door"), nullptr);
  // The door's open click went with it, so only the wall hears the release.
  up(100, 100);
  EXPECT_THAT(notices(), ElementsAre("wall onClickUp"));
}

TEST_F(EventListener, AnOnClickThatDeletesAnotherListenerSkipsIt) {
  listening("door", 100, 100, box("<NonBlocking/>"));
  listening("wall", 100, 100, box(), false, 1.0f);
  listening("all", 300, 300, box("<NotifyAllEvents/>"));
  // Both entities deleted here were still due a notice: the wall lies behind the non-blocking
  // door, and the other one, though far from the point, hears every press. The walk must not touch
  // either after this.
  run("handlers['door onClick'] = function() scene.wall:deleteThis() scene.all:deleteThis() end");
  down(100, 100);
  EXPECT_THAT(notices(), ElementsAre("door onClick"));
  // Nothing is left as last clicked, although the door was told and still exists.
  EXPECT_EQ(eval("Vesk.EventListenerManager:getSingleton().lastClickedEntity"), "nil");
}

TEST_F(EventListener, AnOnClickThatPressesAgainFinishesBothWalks) {
  listening("door", 100, 100, box("<NonBlocking/>"));
  listening("wall", 100, 100, box(), false, 1.0f);
  // The handler removes itself before it presses again; otherwise each press would start another
  // without end.
  run(R"(handlers['door onClick'] = function()
           handlers['door onClick'] = nil
           Vesk.EventListenerManager:getSingleton():fakeButtonPressed(Vesk.Vector3(100, 100, 0))
         end)");
  down(100, 100);
  // The inner press runs to its end inside the first door notice, so the first wall notice is the
  // inner one and the second belongs to the outer press.
  EXPECT_THAT(notices(), ElementsAre("door onClick", "door onClick", "wall onClick", "wall onClick"));
}

// The script API.

TEST_F(EventListener, ScriptsReadLastClickedEntityAndFakeAPress) {
  listening("door", 100, 100, box());
  // Kept in a Lua global, so the later run() and eval() calls use the same object.
  run("router = Vesk.EventListenerManager:getSingleton()");
  EXPECT_EQ(eval("router.lastClickedEntity"), "nil");
  run("router:fakeButtonPressed(Vesk.Vector3(100, 100, 0))");
  EXPECT_THAT(notices(), ElementsAre("door onClick"));
  EXPECT_EQ(eval("router.lastClickedEntity == scene.door"), "true");
  EXPECT_EQ(eval("router.lastClickedEntity:getName()"), "door");
  // A press that hits nothing clears the last clicked entity, and its position still reaches the
  // input driver, as the last check shows.
  run("router:fakeButtonPressed(Vesk.Vector3(5, 5, 0))");
  EXPECT_EQ(eval("router.lastClickedEntity"), "nil");
  EXPECT_EQ(eval("Vesk.DriverInput:getSingleton():getControllerX(0)"), "5");
}

TEST_F(EventListener, ScriptCallsWithWrongArgumentsRaiseTheirErrors) {
  run("router = Vesk.EventListenerManager:getSingleton()");
  // tolua++ spells its "#f" out with the argument that failed.
  EXPECT_THAT(
      eval("router:fakeButtonPressed(nil)"),
      testing::HasSubstr("error in function 'fakeButtonPressed'.\n     argument #2 is 'nil'; 'Vesk::Vector3' expected."));
  // The router itself is argument 1 of a colon call, so the point is counted as argument 2.
  EXPECT_THAT(eval("router:fakeButtonPressed(3)"),
              testing::HasSubstr("argument #2 is 'number'; 'Vesk::Vector3' expected."));
  // Called with a dot, the function does not get the class as its first argument and refuses.
  EXPECT_THAT(eval("Vesk.EventListenerManager.getSingleton()"),
              testing::HasSubstr("error in function 'getSingleton'."));
  // Read from the class table instead of an instance, the variable has no object behind it.
  EXPECT_THAT(eval("Vesk.EventListenerManager.lastClickedEntity"),
              testing::HasSubstr("invalid 'self' in accessing variable 'lastClickedEntity'"));
}

TEST_F(EventListener, AScriptHoldingTheRouterAfterItIsGoneGetsInvalidSelf) {
  run("router = Vesk.EventListenerManager:getSingleton()");
  // The Lua global outlives the router. Its use must then raise an error instead of reaching a
  // destroyed object.
  EventListenerManager::shutdown();
  EXPECT_THAT(eval("router.lastClickedEntity"),
              testing::HasSubstr("invalid 'self' in accessing variable 'lastClickedEntity'"));
  EXPECT_THAT(eval("router:fakeButtonPressed(Vesk.Vector3(1, 1, 0))"), testing::HasSubstr("invalid 'self'"));
}

}  // namespace
}  // namespace listener_test
