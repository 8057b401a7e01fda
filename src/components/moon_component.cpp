/*
 * Turns a phase number into a scale and a picture on the entity. Attaching and "onSetPhase" both
 * store the phase, then run applyScale before applyPicture; the order matters, because
 * applyPicture asks for the x scale that was just sent and corrects only its sign. The segment
 * source is shared by all moons and read only at attachment, so replacing it leaves attached moons
 * as they are.
 */
#include "components/moon_component.h"

#include <cmath>
#include <string>
#include <utility>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/numeric.h"
#include "world/entity.h"

namespace Vesk {

namespace {

constexpr Handler<ComponentMoon> kHandlers[] = {
    {"onSetPhase", false, &ComponentMoon::onSetPhase},
    {"onGetPhase", false, &ComponentMoon::onGetPhase},
};

std::function<int32_t()>& moonSegmentSource() {
  static std::function<int32_t()> source;
  return source;
}

}  // namespace

void ComponentMoon::setMoonSegmentSource(std::function<int32_t()> source) {
  moonSegmentSource() = std::move(source);
}

ComponentMoon::Picture ComponentMoon::pictureOf(int32_t phase) {
  // Phases k and 8 - k share a picture with opposite signs, such as 3 and 5 with "moon75". Entry 0
  // only fills the index, as applyScale shrinks that phase to nothing.
  static constexpr Picture kPictures[] = {
      {"moonBright", 1.0f}, {"moonCrescent", 1.0f}, {"moonHalf", 1.0f},  {"moon75", 1.0f},
      {"moonBright", 1.0f}, {"moon75", -1.0f},      {"moonHalf", -1.0f}, {"moonCrescent", -1.0f},
  };
  if (phase < 0 || phase > 7) return {"", 1.0f};
  return kPictures[phase];
}

void ComponentMoon::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
  if (entity == nullptr) return;
  // Must be read before applyScale changes the entity's scale; after a new moon it would be zero
  // and stay so for later phases.
  baseScale = entity->getScale();
  phase = moonSegmentSource() ? moonSegmentSource()() : 0;
  applyScale();
  applyPicture();
}

void ComponentMoon::onSetPhase(void* data) {
  if (data == nullptr) return;
  // The number is not limited to 0..7: a 9 is stored as 9, and pictureOf then answers the empty
  // name.
  phase = toInt32(eventFloat(data));
  applyScale();
  applyPicture();
}

void ComponentMoon::onGetPhase(void* data) {
  if (data != nullptr) answerFloat(data, static_cast<float>(phase));
}

void ComponentMoon::applyScale() {
  Entity* entity = getEntity();
  if (entity == nullptr) return;
  Vector3 scale = baseScale;
  if (phase == 0) scale = Vector3();
  if (phase > 4) scale.x = -scale.x;
  Event record;
  record.setPointer(Event::DATA1, &scale);
  entity->emit("onSetScale", &record);
}

void ComponentMoon::applyPicture() {
  Entity* entity = getEntity();
  if (entity == nullptr) return;
  const Picture picture = pictureOf(phase);
  // The picture's name is both the sprite's and the animation's.
  std::string name = picture.name;
  Event animation;
  animation.setPointer(Event::DATA1, &name);
  animation.setPointer(Event::DATA2, &name);
  entity->emit("onSetAnimation", &animation);
  // Unanswered, the x scale is the one applyScale sent.
  float x = phase == 0 ? 0.0f : (phase > 4 ? -baseScale.x : baseScale.x);
  entity->emit("onGetScaleX", &x);
  // Flips x only when its sign differs from the picture's. With base x -2 and phase 6, applyScale
  // sends +2 and this makes it -2; a zero x at new moon stays zero.
  if ((x < 0.0f) != (picture.sign < 0.0f)) x = picture.sign * std::fabs(x);
  entity->emit("onSetScaleX", x);
}

int32_t registerComponentMoon(ComponentFactoryTable& table) { return registerType<ComponentMoon>(table, "Moon"); }

}  // namespace Vesk
