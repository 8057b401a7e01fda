/*
 * Drives the shadow entirely through events on its own entity. Each update asks the entity for its
 * follow offset, replaces x and y with noise and sends the result back; health and settings events
 * change the noise that the next update uses. With a mimic, the other entity's animation events
 * are queued with their time, and updates replay them on the shadow once the delay has passed.
 */
#include "game/blood_shadow.h"

#include <tinyxml.h>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/noise.h"
#include "core/numeric.h"
#include "core/vector3.h"
#include "services/event_manager.h"
#include "services/time_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace {

using Shadow = ComponentBloodShadow;

constexpr std::array<Vesk::Handler<Shadow>, 3> kHandlers{{
    {"onUpdate", true, &Shadow::onUpdate},
    {"onSetHealth", false, &Shadow::onSetHealth},
    {"onSetBloodSettings", false, &Shadow::onSetBloodSettings},
}};

struct HealthRow {
  float speed;
  float range;
  float alpha;
};
// Indexed by health. The rows for 3 to 5 make the shadow fully clear and its noise still.
constexpr std::array<HealthRow, 6> kHealthRows{{
    {0.6f, 0.2f, 0.75f},
    {0.8f, 1.6f, 0.5f},
    {0.5f, 0.8f, 0.3f},
    {0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f},
}};

float runningSeconds() {
  const Vesk::TimeManager* time = Vesk::TimeManager::getSingleton();
  return time != nullptr ? time->getRunningTimeInSeconds() : 0.0f;
}

}  // namespace

void ComponentBloodShadow::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  if (entity != nullptr) connectHandlers(*this, connections, kHandlers);
}

void ComponentBloodShadow::load(const TiXmlElement& element) {
  const TiXmlElement* mimicElement = element.FirstChildElement("Mimic");
  if (mimicElement == nullptr) return;
  mimic = std::make_unique<BloodShadowMimic>();
  Vesk::readAttribute(mimicElement, "entity", mimic->entityName);
  Vesk::readText(mimicElement->FirstChildElement("Delay"), mimic->delay);
}

void ComponentBloodShadow::onSetHealth(void* data) {
  const int32_t health = Vesk::toInt32(eventFloat(data));
  float alpha = 0.0f;
  // A health of 1.7 is truncated to row 1: speed 0.8, range 1.6, alpha 0.5. A health outside the
  // table, such as 7, sends alpha 0 and leaves speed and range as they were.
  if (health >= 0 && health < static_cast<int32_t>(kHealthRows.size())) {
    const HealthRow& row = kHealthRows[static_cast<std::size_t>(health)];
    noiseSpeed = row.speed;
    noiseRange = row.range;
    alpha = row.alpha;
  }
  if (Vesk::Entity* self = getEntity()) self->emit("onSetAlpha", alpha);
}

void ComponentBloodShadow::onSetBloodSettings(void* data) {
  const Vesk::Event& event = eventRecord(data);
  noiseSpeed = Vesk::wordToFloat(event.data1);
  noiseRange = Vesk::wordToFloat(event.data2);
  timeOffset = Vesk::wordToFloat(event.data3);
}

void ComponentBloodShadow::onMimicAnimation(void* data) {
  if (mimic == nullptr || mimic->entity.get() == nullptr) return;
  const Vesk::Event& event = eventRecord(data);
  BloodShadowMimic::Change change;
  // The names are copied because the queue keeps them long after the event and its pointers are
  // gone.
  change.time = runningSeconds();
  if (const std::string* sprite = event.pointer<const std::string>(Vesk::Event::DATA1)) change.sprite = *sprite;
  if (const std::string* animation = event.pointer<const std::string>(Vesk::Event::DATA2)) {
    change.animation = *animation;
  }
  mimic->changes.push_back(std::move(change));
}

void ComponentBloodShadow::onUpdate(void* /*data*/) {
  wobble();
  if (mimic != nullptr) updateMimic();
}

void ComponentBloodShadow::wobble() {
  Vesk::Entity* self = getEntity();
  if (self == nullptr) return;
  const float t = runningSeconds() + timeOffset;
  Vesk::Event question;
  self->emit("onGetFollowOffset", &question);
  const Vesk::Vector3* current = question.answered<Vesk::Vector3>();
  if (current == nullptr) return;
  // Both axes read the same noise curve, so x runs at 0.6 of the speed; at equal rates x and y
  // would be equal and the shadow would slide along a diagonal. z goes back as it came.
  Vesk::Vector3 offset(Vesk::perlinNoise1D(t * noiseSpeed * 0.6f, noiseRange, 3),
                       Vesk::perlinNoise1D(t * noiseSpeed, noiseRange, 3), current->z);
  Vesk::Event follow;
  follow.setPointer(Vesk::Event::DATA2, &offset);
  // The entity is fetched again because handlers of the question above may have changed what the
  // component belongs to.
  if (Vesk::Entity* still = getEntity()) still->emit("onSetFollow", &follow);
}

void ComponentBloodShadow::updateMimic() {
  // The name doubles as the "not bound yet" mark: the lookup is repeated on each update until the
  // entity exists, then the name is cleared and the search ends.
  if (!mimic->entityName.empty()) {
    const Vesk::EntityManager* entities = Vesk::EntityManager::getSingleton();
    Vesk::EventManager* events = Vesk::EventManager::getSingleton();
    Vesk::Entity* found = entities != nullptr ? entities->findEntity(mimic->entityName) : nullptr;
    if (found == nullptr || events == nullptr) return;
    mimic->entity = found;
    mimic->connection.connect(events->getObjectSignal(found, "onSetAnimation"), this,
                              &ComponentBloodShadow::onMimicAnimation);
    mimic->entityName.clear();
  }
  // A dead entity's signal stays with its address: drop it so that no later
  // entity there reaches this component.
  if (mimic->entity.get() == nullptr) mimic->connection.disconnect();
  // The queue is in order of time, so looking at the front is enough. With a delay of 0.5 a change
  // recorded at 10.0 is replayed on the first update at 10.5 or later, and at most one change is
  // replayed per update.
  if (mimic->changes.empty() || runningSeconds() - mimic->changes.front().time < mimic->delay) return;
  // Moved out of the queue first: the event points at these strings, which have to outlive the pop
  // and the emit.
  BloodShadowMimic::Change change = std::move(mimic->changes.front());
  mimic->changes.pop_front();
  Vesk::Event animation;
  animation.setPointer(Vesk::Event::DATA1, &change.sprite);
  animation.setPointer(Vesk::Event::DATA2, &change.animation);
  if (Vesk::Entity* self = getEntity()) self->emit("onSetAnimation", &animation);
}

int32_t registerComponentBloodShadow(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentBloodShadow>(table, "BloodShadow");
}
