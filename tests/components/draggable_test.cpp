// The "Draggable" component: following the finger between the notch limits,
// the release onto the nearest notch, the glide there and its reports, the
// notch events, the scroll bar held by a weak reference, and the integer
// rules for a NotchSize of 0 and for products beyond 32 bits.
#include <gmock/gmock.h>

#include <limits>
#include <string>
#include <vector>

#include "touch_world_fixture.h"
#include "components/draggable_component.h"

namespace {

using touch_test::TouchWorld;
using testing::ElementsAre;
using testing::IsEmpty;
using Vesk::ComponentDraggable;
using Vesk::Entity;
using Vesk::Event;
using Vesk::Vector3;

// The owner's place at each of its "onPositionChanged".
struct PlacesNoticed {
  void listen(Entity& entity) {
    owner = &entity;
    connection.connect(Vesk::EventManager::getSingleton()->getObjectSignal(&entity, "onPositionChanged"), this,
                       &PlacesNoticed::heard);
  }
  void heard(void*) { places.push_back(owner->getPosition()); }
  const Entity* owner = nullptr;
  std::vector<Vector3> places;
  Vesk::TConnection<PlacesNoticed> connection;
};

class Draggables : public TouchWorld {
 protected:
  // A HUD knob dragged along y over notches 0 to 5 of size 40 from y 100,
  // with the given extra settings.
  Entity* knob(const std::string& extra = "") {
    return entity("HudElement", "knob", 0.0f, 0.0f,
                  "<Draggable only=\"y\"><NotchSize>40</NotchSize><MinNotch>0</MinNotch><MaxNotch>5</MaxNotch>"
                  "<NotchOffset><Vector y=\"100\"/></NotchOffset>" +
                      extra + "</Draggable>");
  }
  // Presses with the finger where the entity is, so the grab offset is 0.
  void press(Entity* owner) {
    const Vector3 at = owner->getPosition();
    finger(at.x, at.y);
    owner->emit("onClick");
  }
  void dragTo(float x, float y) {
    finger(x, y);
    frame(0);
  }
  // Frames of 50 ms until the entity reports its notch (at most 100).
  void settle() {
    for (int i = 0; i < 100 && notices().empty(); ++i) frame(50);
  }
};

TEST_F(Draggables, AttachingPutsTheOwnerOnTheNotchOrigin) {
  Entity* dragged = knob();
  EXPECT_EQ(dragged->getPosition(), Vector3(0.0f, 100.0f, 0.0f));
  Entity* loose = entity("HudElement", "free", 5.0f, 7.0f, "<Draggable/>");
  EXPECT_EQ(loose->getPosition(), Vector3(5.0f, 0.0f, 0.0f));  // y is the notch axis, its origin 0
  Entity* sideways = entity("HudElement", "sideways", 5.0f, 7.0f, "<Draggable only=\"x\"/>");
  EXPECT_EQ(sideways->getPosition(), Vector3(0.0f, 7.0f, 0.0f));
  EXPECT_EQ(componentOf<ComponentDraggable>(entity("HudElement", "none", 0, 0, "<Draggable only=\"q\"/>"))->getAxes(),
            0);
}

TEST_F(Draggables, DraggingClampsToTheNotchLimits) {
  Entity* dragged = knob();
  press(dragged);
  dragTo(30.0f, 50.0f);
  EXPECT_EQ(dragged->getPosition(), Vector3(0.0f, 100.0f, 0.0f));  // x does not follow
  dragTo(0.0f, 400.0f);
  EXPECT_EQ(dragged->getPosition().y, 300.0f);
  dragTo(0.0f, 220.0f);
  EXPECT_EQ(dragged->getPosition().y, 220.0f);
}

TEST_F(Draggables, ReleaseGoesToTheNearestNotchAndReportsIt) {
  struct Case {
    float released;
    float rest;
    int notch;
  };
  // Remainders 21 (over half), 21, 20 (exactly half goes down) and 0.
  const Case cases[] = {{161.0f, 180.0f, 2}, {121.0f, 140.0f, 1}, {120.0f, 100.0f, 0}, {140.0f, 140.0f, 1}};
  Entity* dragged = knob();
  auto* draggable = componentOf<ComponentDraggable>(dragged);
  for (const Case& c : cases) {
    press(dragged);
    dragTo(0.0f, c.released);
    notices();
    dragged->emit("onClickUp");
    EXPECT_FALSE(draggable->isDragging());
    EXPECT_EQ(draggable->getRest(), c.rest) << c.released;
    EXPECT_EQ(draggable->getNotch(), c.notch) << c.released;
    settle();
    EXPECT_EQ(dragged->getPosition().y, c.rest) << c.released;
  }
  // The last release reported its notch once it arrived, and nothing since.
  frame(50);
  EXPECT_THAT(notices(), IsEmpty());
}

TEST_F(Draggables, ReportsTheNotchOnArrival) {
  Entity* dragged = knob();
  notices();
  press(dragged);
  dragTo(0.0f, 161.0f);
  EXPECT_THAT(notices(), ElementsAre("knob onNotchPassed 1"));
  dragged->emit("onClickUp");
  frame(50);  // 161 + 16
  EXPECT_EQ(dragged->getPosition().y, 177.0f);
  EXPECT_THAT(notices(), IsEmpty());
  frame(50);  // would pass 180: lands on it
  EXPECT_EQ(dragged->getPosition().y, 180.0f);
  EXPECT_THAT(notices(), IsEmpty());
  frame(50);
  EXPECT_THAT(notices(), ElementsAre("knob onNotch 2"));
}

TEST_F(Draggables, ACrossingIsReportedOnce) {
  Entity* dragged = knob();
  press(dragged);
  dragTo(0.0f, 139.0f);
  notices();
  dragTo(0.0f, 141.0f);
  dragTo(0.0f, 141.0f);
  dragTo(0.0f, 145.0f);
  EXPECT_THAT(notices(), ElementsAre("knob onNotchPassed 1"));
  dragTo(0.0f, 139.0f);
  EXPECT_THAT(notices(), ElementsAre("knob onNotchPassed 0"));
}

TEST_F(Draggables, GlideRatesAre320OnYAndFourNotchesASecondOnX) {
  Entity* across = entity("HudElement", "across", 0.0f, 0.0f,
                          "<Draggable only=\"x\"><NotchSize>40</NotchSize></Draggable>");
  press(across);
  dragTo(50.0f, 0.0f);
  across->emit("onClickUp");  // remainder 10: rest 40
  frame(25);               // 160 a second
  EXPECT_EQ(across->getPosition().x, 46.0f);
  frame(25);
  EXPECT_EQ(across->getPosition().x, 42.0f);
  frame(25);
  EXPECT_EQ(across->getPosition().x, 40.0f);

  Entity* dragged = knob();
  press(dragged);
  dragTo(0.0f, 161.0f);
  dragged->emit("onClickUp");
  frame(25);  // 320 a second
  EXPECT_EQ(dragged->getPosition().y, 169.0f);
}

// A glide step that passes rest goes there and then back onto rest, and the
// owner tells of each place; a step that lands on rest tells once.
TEST_F(Draggables, AGlideStepThatPassesRestNoticesBothPlaces) {
  struct Case {
    const char* what;
    const char* only;
    float released;  // on the glide axis
    std::vector<float> noticed;
  };
  // Rest 40; a step of 25 ms glides 4 on x (160 a second) and 8 on y.
  const Case cases[] = {
      {"x passes rest going down", "x", 42.0f, {38.0f, 40.0f}},
      {"x passes rest going up", "x", 37.0f, {41.0f, 40.0f}},
      {"x lands on rest", "x", 44.0f, {40.0f}},
      {"x falls short", "x", 50.0f, {46.0f}},
      {"y passes rest", "y", 45.0f, {37.0f, 40.0f}},
      {"y lands on rest", "y", 48.0f, {40.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entity* owner = entity("HudElement", "glider", 0.0f, 0.0f,
                           std::string("<Draggable only=\"") + c.only + "\"><NotchSize>40</NotchSize></Draggable>");
    const bool onX = std::string(c.only) == "x";
    press(owner);
    dragTo(onX ? c.released : 0.0f, onX ? 0.0f : c.released);
    owner->emit("onClickUp");
    ASSERT_EQ(componentOf<ComponentDraggable>(owner)->getRest(), 40.0f);
    PlacesNoticed noticed;
    noticed.listen(*owner);
    frame(25);
    std::vector<float> along;
    for (const Vector3& place : noticed.places) along.push_back(place.getAxis(onX ? 'x' : 'y'));
    EXPECT_EQ(along, c.noticed);
    EXPECT_EQ(owner->getPosition().getAxis(onX ? 'x' : 'y'), c.noticed.back());
    noticed.connection.disconnect();
    printed([&] { entities->destroyEntity(owner); });
  }
}

TEST_F(Draggables, WithBothAxesXGlidesFirst) {
  Entity* both = entity("HudElement", "both", 0.0f, 0.0f,
                        "<Draggable only=\"xy\"><NotchSize>40</NotchSize></Draggable>");
  press(both);
  dragTo(10.0f, 50.0f);
  both->emit("onClickUp");  // rest 40 (y is the notch axis), for x as well
  frame(25);
  EXPECT_EQ(both->getPosition(), Vector3(14.0f, 50.0f, 0.0f));
  for (int i = 0; i < 7; ++i) frame(25);
  EXPECT_EQ(both->getPosition(), Vector3(40.0f, 50.0f, 0.0f));
  frame(25);
  EXPECT_EQ(both->getPosition(), Vector3(40.0f, 42.0f, 0.0f));
}

TEST_F(Draggables, WithAllAxesTheOwnerFollowsFreely) {
  Entity* loose = entity("HudElement", "free", 0.0f, 0.0f,
                        "<Draggable><NotchSize>40</NotchSize><MaxNotch>1</MaxNotch></Draggable>");
  notices();
  finger(10.0f, 20.0f);
  loose->emit("onClick");
  dragTo(300.0f, 400.0f);
  EXPECT_EQ(loose->getPosition(), Vector3(290.0f, 380.0f, 0.0f));
  EXPECT_THAT(notices(), IsEmpty());
}

TEST_F(Draggables, AWorldOwnerKeepsItsGrabOffsetInWorldSpace) {
  // A camera at the screen's centre, zoom 1: world = (x - 160, 240 - y).
  Vesk::EntityManager::Services services;
  services.screenToWorld = [](Vector3& p) { p = Vector3(p.x - 160.0f, 240.0f - p.y, p.z); };
  entities->setServices(services);
  Entity* world = entity("Entity", "world", 0.0f, 0.0f, "<Draggable/>");
  world->setPosition(Vector3(5.0f, 5.0f, 0.0f), false);
  finger(160.0f, 240.0f);
  world->emit("onClick");
  dragTo(170.0f, 230.0f);  // ten right and ten up
  EXPECT_EQ(world->getPosition(), Vector3(15.0f, 15.0f, 0.0f));
}

TEST_F(Draggables, NotchEventsMoveTheRestAndAlwaysReport) {
  Entity* dragged = knob();
  settle();
  dragged->emit("onSetNotch", 3.7f);
  EXPECT_EQ(componentOf<ComponentDraggable>(dragged)->getRest(), 220.0f);
  settle();
  EXPECT_EQ(dragged->getPosition().y, 220.0f);
  dragged->emit("onSetNotch", 3.0f);  // unchanged: reported all the same
  frame(50);
  EXPECT_THAT(notices(), ElementsAre("knob onNotch 3"));
  dragged->emit("onSnapToNotch", 1.0f);
  EXPECT_EQ(dragged->getPosition().y, 140.0f);
  frame(50);
  EXPECT_THAT(notices(), ElementsAre("knob onNotch 1"));
  dragged->emit("onSetMinNotch", 2.9f);
  dragged->emit("onSetMaxNotch", -1.5f);
  EXPECT_EQ(componentOf<ComponentDraggable>(dragged)->getMinNotch(), 2);
  EXPECT_EQ(componentOf<ComponentDraggable>(dragged)->getMaxNotch(), -1);
}

TEST_F(Draggables, ANotchSizeOf0NeverDivides) {
  Entity* stuck = entity("HudElement", "stuck", 0.0f, 0.0f,
                         "<Draggable only=\"y\"><NotchOffset><Vector y=\"100\"/></NotchOffset></Draggable>");
  auto* draggable = componentOf<ComponentDraggable>(stuck);
  press(stuck);
  dragTo(0.0f, 300.0f);
  EXPECT_EQ(stuck->getPosition().y, 100.0f);  // lo and hi are the offset
  for (const float released : {137.5f, 60.0f, -250.0f}) {
    stuck->setY(released, false);
    stuck->emit("onClickUp");
    EXPECT_EQ(draggable->getRest(), 100.0f) << released;
    EXPECT_EQ(draggable->getNotch(), 0) << released;
  }
  EXPECT_EQ(draggable->notchIndex(1.0e9f), 0);
  stuck->emit("onSetNotch", 7.0f);
  EXPECT_EQ(draggable->getRest(), 100.0f);
}

TEST_F(Draggables, LimitProductsAndRemaindersDoNotOverflow) {
  // 5000 x 640000 is beyond 32 bits: the limits stay -3.2e9 and 3.2e9.
  Entity* wide = entity("HudElement", "wide", 0.0f, 0.0f, "<Draggable only=\"y\"><NotchSize>5000</NotchSize></Draggable>");
  auto* draggable = componentOf<ComponentDraggable>(wide);
  EXPECT_EQ(draggable->lowLimit('y'), -3.2e9f);
  EXPECT_EQ(draggable->highLimit('y'), 3.2e9f);
  press(wide);
  dragTo(0.0f, 1000.0f);
  EXPECT_EQ(wide->getPosition().y, 1000.0f);
  // The most negative 32-bit value divided by -1.
  Entity* odd = entity("HudElement", "odd", 0.0f, 0.0f, "<Draggable only=\"y\"><NotchSize>-1</NotchSize></Draggable>");
  odd->setY(-3.0e9f, false);
  odd->emit("onClickUp");
  EXPECT_EQ(componentOf<ComponentDraggable>(odd)->getNotch(), std::numeric_limits<int32_t>::max());
}

TEST_F(Draggables, TheScrollBarIsFoundByNameMirrorsThePlaceAndFades) {
  Entity* dragged =
      knob("<ScrollBar entity=\"bar\"><Min><Vector x=\"10\"/></Min><Max><Vector x=\"10\" y=\"100\"/></Max></ScrollBar>");
  auto* draggable = componentOf<ComponentDraggable>(dragged);
  frame(50);
  EXPECT_EQ(draggable->getScrollBar(), nullptr);
  // A camera answers the alpha questions; it starts opaque.
  Entity* bar = entity("HudElement", "bar", 0.0f, 0.0f, "<Camera/>");
  frame(100);
  EXPECT_EQ(draggable->getScrollBar(), bar);
  float alpha = -1.0f;
  bar->emit("onGetAlpha", &alpha);
  EXPECT_FLOAT_EQ(alpha, 0.8f);  // fading out while not dragged, 2 a second
  press(dragged);
  finger(0.0f, 200.0f);
  frame(50);
  EXPECT_EQ(bar->getPosition(), Vector3(10.0f, 50.0f, 0.0f));
  bar->emit("onGetAlpha", &alpha);
  EXPECT_FLOAT_EQ(alpha, 0.9f);

  Vector3 low(1.0f, 2.0f, 3.0f);
  Event record;
  record.setPointer(Event::DATA1, &low);
  dragged->emit("onSetScrollBarMinPos", &record);
  record.data1 = Vesk::floatToWord(5.0f);  // a number is never taken for an address
  dragged->emit("onSetScrollBarMaxPos", &record);
  frame(50);
  EXPECT_EQ(bar->getPosition(), Vector3(5.5f, 51.0f, 1.5f));

  // A destroyed scroll bar is let go and looked for again.
  printed([&] { entities->destroyEntity(bar); });
  frame(50);
  EXPECT_EQ(draggable->getScrollBar(), nullptr);
  Entity* next = entity("HudElement", "bar", 0.0f, 0.0f, "");
  frame(50);
  EXPECT_EQ(draggable->getScrollBar(), next);
  EXPECT_EQ(next->getPosition(), Vector3(5.5f, 51.0f, 1.5f));
}

}  // namespace
