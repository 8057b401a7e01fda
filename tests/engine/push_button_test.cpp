/*
 * Checks a button that sinks while pressed: its scale and its shadow offset follow a press timer
 * that runs from 0.1 down to 0 and back up on release. Clicks, or script messages for a manual
 * button, set the pressed state and play the sound, and the frames after them advance the timer.
 * Results are read from the component, the sprite, the scale messages a responder hears and the
 * recorded sound calls.
 */
#include <gmock/gmock.h>

#include "components/sprite_component.h"
#include "game/push_button.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Vesk::Vector3;

class PushButtonTest : public GameWorld {
 protected:
  // A button at (10, 20) over the engine's sprite component, with a
  // responder hearing the scales sent.
  ComponentPushButton* button(const std::string& xml) {
    owner = entity("button", Vector3(10.0f, 20.0f, 0.0f));
    sprite = add<Vesk::ComponentSprite>("Sprite", *owner, "<Sprite/>");
    heard = &responder(*owner).hear({"onSetScale"});
    return add<ComponentPushButton>("PushButton", *owner, xml);
  }
  std::vector<std::string> plays() { return kitCalls("EventDescription::createInstance"); }

  // These three stay null until button runs, so a test must call it before using them.
  Vesk::Entity* owner = nullptr;
  Vesk::ComponentSprite* sprite = nullptr;
  Responder* heard = nullptr;
};

// The two scales differ by 0.1 in x and y and not at all in z, so a half press gives 0.95, 0.95,
// 1.
constexpr const char* kScaling =
    "<PushButton><ScaleUp><Vector x=\"1\" y=\"1\" z=\"1\"/></ScaleUp>"
    "<ScaleDown><Vector x=\"0.9\" y=\"0.9\" z=\"1\"/></ScaleDown>"
    "<Sound><Event name=\"event:/game/hum\"/></Sound></PushButton>";

TEST_F(PushButtonTest, LoadsItsSettings) {
  ComponentPushButton* plain = button("<PushButton/>");
  EXPECT_EQ(plain->getShadowColour(), Vesk::Colour(0, 0, 0, 128));
  EXPECT_EQ(plain->getShadowOffset(), Vector3(4.0f, 4.0f, 1.0f));
  EXPECT_FALSE(plain->scales());
  EXPECT_FALSE(plain->isManual());
  EXPECT_FLOAT_EQ(plain->getPressTimer(), 0.1f);

  Vesk::Entity* other = entity("other");
  auto* full = add<ComponentPushButton>(
      "PushButton", *other,
      "<PushButton><Colour r=\"10\" a=\"200\"/><ShadowOffset><Vector x=\"2\" y=\"-3\"/></ShadowOffset>"
      "<ScaleDown><Vector x=\"0.5\" y=\"0.5\"/></ScaleDown><Sound><Event name=\"event:/game/hum\"/></Sound>"
      "<Manual/></PushButton>");
  // An attribute left out of a given element does not take the button's own default: green and
  // blue become 255 here, and the offset's z below becomes 0, not 1.
  EXPECT_EQ(full->getShadowColour(), Vesk::Colour(10, 255, 255, 200));
  EXPECT_EQ(full->getShadowOffset(), Vector3(2.0f, -3.0f, 0.0f));
  EXPECT_EQ(full->getScaleDown(), Vector3(0.5f, 0.5f, 0.0f));
  // ScaleDown alone is enough to make the button scale.
  EXPECT_TRUE(full->scales());
  EXPECT_TRUE(full->isManual());
  EXPECT_EQ(full->getSoundEvent(), "event:/game/hum");
}

TEST_F(PushButtonTest, ASoundEventWithoutNameIsAnErrorLine) {
  Vesk::Entity* other = entity("other");
  ComponentPushButton* loaded = nullptr;
  const std::string log = printed(
      [&] { loaded = add<ComponentPushButton>("PushButton", *other, "<PushButton><Sound><Event/></Sound></PushButton>"); });
  EXPECT_THAT(log, HasSubstr("\"Event\" without \"name\""));
  // The component is still created, only with no sound event.
  EXPECT_TRUE(loaded->getSoundEvent().empty());
}

TEST_F(PushButtonTest, WithoutScalesItOnlyPlaysItsSound) {
  button("<PushButton><Sound><Event name=\"event:/game/hum\"/></Sound></PushButton>");
  send(*owner, "onClick");
  frame(0.05f);
  EXPECT_TRUE(render().empty());
  EXPECT_TRUE(heard->lines().empty());
  EXPECT_EQ(plays().size(), 1u);
}

// Halfway through the press (timer 0.05 of 0.1) the scale and the shadow
// offset are halfway between their released and pressed values.
TEST_F(PushButtonTest, SinksHalfwayInHalfThePressTime) {
  ComponentPushButton* pushed = button(kScaling);
  // This frame and the take below clear what was sent before the press, so the later lists hold
  // only what the press causes.
  frame(0.0f);
  render();
  heard->take();
  send(*owner, "onClick");
  EXPECT_TRUE(pushed->isPressed());
  EXPECT_EQ(plays().size(), 1u);
  frame(0.05f);
  render();
  EXPECT_NEAR(pushed->getPressTimer(), 0.05f, 1e-6f);
  EXPECT_THAT(heard->take(), ElementsAre("onSetScale 0.95,0.95,1"));
  EXPECT_EQ(sprite->getScale(), Vector3(0.95f, 0.95f, 1.0f));
  // The released offset (4, 4, 1) has shrunk to (2, 2, 1), added to the button's (10, 20, 0); z
  // keeps its full value.
  EXPECT_EQ(pushed->getShadowPosition(), Vector3(12.0f, 22.0f, 1.0f));
  // Only 0.05 is left and the step is 0.1, so the timer has to stop at 0 and not go negative.
  frame(0.1f);
  render();
  EXPECT_EQ(pushed->getPressTimer(), 0.0f);
  EXPECT_THAT(heard->take(), ElementsAre("onSetScale 0.9,0.9,1"));
  send(*owner, "onClickUp");
  // A step longer than the whole press time must end at 0.1 and at scale 1, without overshooting.
  frame(0.2f);
  render();
  EXPECT_FLOAT_EQ(pushed->getPressTimer(), 0.1f);
  EXPECT_THAT(heard->take(), ElementsAre("onSetScale 1,1,1"));
}

// The shadow's alpha is the loaded 128 scaled by the entity's alpha.
TEST_F(PushButtonTest, TheShadowFadesWithTheEntity) {
  struct Case {
    uint8_t entityAlpha;
    uint8_t shadowAlpha;
  };
  // For the middle case, 128 * 128 / 255 is about 64.25, stored as 64.
  const Case cases[] = {{255, 128}, {128, 64}, {0, 0}};
  ComponentPushButton* pushed = button(kScaling);
  for (const Case& c : cases) {
    sprite->getSprite().setColour(Vesk::Colour(255, 255, 255, c.entityAlpha));
    // A step of zero time brings the shadow's colour up to date without moving the press timer.
    frame(0.0f);
    EXPECT_EQ(pushed->getShadowSprite().getColour(), Vesk::Colour(0, 0, 0, c.shadowAlpha)) << int(c.entityAlpha);
  }
}

TEST_F(PushButtonTest, AManualButtonTakesOnlyTheScriptsPresses) {
  ComponentPushButton* pushed = button(
      "<PushButton><Manual/><Sound><Event name=\"event:/game/hum\"/></Sound></PushButton>");
  send(*owner, "onClick");
  EXPECT_FALSE(pushed->isPressed());
  EXPECT_TRUE(plays().empty());
  send(*owner, "onPressed");
  EXPECT_TRUE(pushed->isPressed());
  EXPECT_EQ(plays().size(), 1u);
  // The end of a click is ignored as well; the button stays down until onUnpressed.
  send(*owner, "onClickUp");
  EXPECT_TRUE(pushed->isPressed());
  send(*owner, "onUnpressed");
  EXPECT_FALSE(pushed->isPressed());
}

TEST_F(PushButtonTest, ANullSoundNameKeepsTheSound) {
  ComponentPushButton* pushed = button("<PushButton><Sound><Event name=\"event:/game/hum\"/></Sound></PushButton>");
  // No string is passed here, so the loaded name has to survive.
  send(*owner, "onSetSoundEvent");
  EXPECT_EQ(pushed->getSoundEvent(), "event:/game/hum");
  std::string high = "event:/game/hum_high";
  send(*owner, "onSetSoundEvent", pointing(&high));
  EXPECT_EQ(pushed->getSoundEvent(), "event:/game/hum_high");
}

// An entity without a sprite component leaves the button idle.
TEST_F(PushButtonTest, WithoutASpriteNothingIsScaledOrDrawn) {
  Vesk::Entity* bare = entity("bare");
  Responder& bareHeard = responder(*bare).hear({"onSetScale"});
  // The settings ask for scaling, so it is the missing sprite that keeps the scale messages and
  // the drawing away.
  add("PushButton", *bare, kScaling);
  send(*bare, "onClick");
  frame(0.05f);
  EXPECT_TRUE(render().empty());
  EXPECT_TRUE(bareHeard.lines().empty());
}

}  // namespace
}  // namespace game_test
