#include "components/moon_component.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "walker_fixture.h"

namespace {

using Vesk::ComponentMoon;
using Vesk::Entity;
using Vesk::Event;
using Vesk::Vector3;

// Stands in for the sprite component: keeps a scale, answers "onGetScale"
// and "onGetScaleX" from it (or a fixed x when answerX is set), and records
// the pictures and scales it is sent.
struct SpriteStandIn {
  void listen(Entity& entity) {
    Vesk::EventManager* events = Vesk::EventManager::getSingleton();
    connections[0].connect(events->getObjectSignal(&entity, "onGetScale"), this, &SpriteStandIn::onGetScale);
    connections[1].connect(events->getObjectSignal(&entity, "onSetScale"), this, &SpriteStandIn::onSetScale);
    connections[2].connect(events->getObjectSignal(&entity, "onSetAnimation"), this, &SpriteStandIn::onSetAnimation);
    connections[3].connect(events->getObjectSignal(&entity, "onGetScaleX"), this, &SpriteStandIn::onGetScaleX);
    connections[4].connect(events->getObjectSignal(&entity, "onSetScaleX"), this, &SpriteStandIn::onSetScaleX);
  }
  // The asker's cell in data1 gets the scale.
  void onGetScale(void* data) {
    if (auto* cell = static_cast<Event*>(data)->pointer<Vector3>(Event::DATA1)) *cell = scale;
  }
  void onSetScale(void* data) {
    if (const auto* value = static_cast<Event*>(data)->pointer<const Vector3>(Event::DATA1)) scale = *value;
  }
  void onSetAnimation(void* data) {
    const Event& event = *static_cast<Event*>(data);
    const auto* sprite = event.pointer<const std::string>(Event::DATA1);
    const auto* animation = event.pointer<const std::string>(Event::DATA2);
    pictures.push_back((sprite != nullptr ? *sprite : "(null)") + "/" + (animation != nullptr ? *animation : "(null)"));
  }
  void onGetScaleX(void* data) { static_cast<Event*>(data)->answer(Vesk::floatToWord(answerX ? *answerX : scale.x)); }
  void onSetScaleX(void* data) { scale.x = Vesk::wordToFloat(static_cast<Event*>(data)->data1); }

  Vector3 scale{2.0f, 3.0f, 1.0f};
  std::optional<float> answerX;
  std::vector<std::string> pictures;
  std::array<Vesk::TConnection<SpriteStandIn>, 5> connections;
};

class Moons : public WalkerWorld {
 protected:
  // A moon entity whose stand-in listens before the component attaches.
  ComponentMoon* moon() {
    Entity* entity = entities->createEntity("moon");
    sprite.listen(*entity);
    auto component = std::make_unique<ComponentMoon>();
    ComponentMoon* made = component.get();
    quietly([&] { entity->addComponent(std::move(component)); });
    owner = entity;
    return made;
  }

  SpriteStandIn sprite;
  Entity* owner = nullptr;
};

TEST_F(Moons, EachPhaseShowsItsPictureScaledAndMirrored) {
  struct Case {
    float phase;
    const char* picture;
    Vector3 scale;
  };
  // The base scale is (2, 3, 1); nothing shows at new moon; the waning half
  // is mirrored. A phase out of range shows no picture and, being above 4,
  // is mirrored in the scale step and turned back by the picture's sign.
  const Case cases[] = {
      {0, "moonBright", {0, 0, 0}},      {1, "moonCrescent", {2, 3, 1}}, {2, "moonHalf", {2, 3, 1}},
      {3, "moon75", {2, 3, 1}},          {4, "moonBright", {2, 3, 1}},   {5, "moon75", {-2, 3, 1}},
      {6, "moonHalf", {-2, 3, 1}},       {7, "moonCrescent", {-2, 3, 1}}, {9, "", {2, 3, 1}},
      {-1, "", {2, 3, 1}},               {7.9f, "moonCrescent", {-2, 3, 1}},
  };
  ComponentMoon* component = moon();
  EXPECT_EQ(component->getBaseScale(), Vector3(2.0f, 3.0f, 1.0f));
  for (const Case& c : cases) {
    sprite.pictures.clear();
    ask(owner, "onSetPhase", c.phase);
    EXPECT_EQ(sprite.pictures, std::vector<std::string>{std::string(c.picture) + "/" + c.picture}) << c.phase;
    EXPECT_EQ(sprite.scale, c.scale) << c.phase;
    EXPECT_EQ(ask(owner, "onGetPhase"), static_cast<float>(component->getPhase())) << c.phase;
  }
}

TEST_F(Moons, AttachingShowsTheEnginesSegment) {
  Vesk::Engine::getSingleton()->setMoonSegment(6);
  ComponentMoon* component = moon();
  EXPECT_EQ(component->getPhase(), 6);
  EXPECT_EQ(sprite.pictures, std::vector<std::string>{"moonHalf/moonHalf"});
  EXPECT_EQ(sprite.scale, Vector3(-2.0f, 3.0f, 1.0f));
  // Later changes of the engine's segment are not followed.
  Vesk::Engine::getSingleton()->setMoonSegment(2);
  EXPECT_EQ(ask(owner, "onGetPhase"), 6.0f);
}

// The x scale is turned to the picture's direction whichever sign it had:
// a negative x on a waxing picture becomes positive.
TEST_F(Moons, TheXScaleTakesThePicturesDirection) {
  moon();
  const std::pair<float, float> cases[] = {{3, 2}, {5, -2}, {1, 2}, {7, -2}};
  for (const auto& [phase, x] : cases) {
    for (const float answered : {-2.0f, 2.0f}) {
      sprite.answerX = answered;
      ask(owner, "onSetPhase", phase);
      EXPECT_EQ(sprite.scale.x, x) << phase << " from " << answered;
    }
  }
}

}  // namespace
