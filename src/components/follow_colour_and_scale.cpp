/*
 * Two followers that work through events alone: at each late update they resolve the followee, ask
 * it for its colour or scale and send the result to their own entity. They share the look-up
 * helper, which uses up a waiting name; after that the weak reference decides. An emit may run
 * handlers that destroy entities, so weak references are checked before an entity is used again.
 */
#include "components/follow_colour_and_scale.h"

#include <tinyxml.h>

#include "components/handler_table.h"
#include "core/colour.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/vector3.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

constexpr Handler<ComponentFollowColour> kFollowColourHandlers[] = {
    {"onLateUpdate", true, &ComponentFollowColour::onLateUpdate},
    {"onSetFollowColour", false, &ComponentFollowColour::onSetFollowColour},
    {"onEnableFollowColour", false, &ComponentFollowColour::onEnable},
    {"onDisableFollowColour", false, &ComponentFollowColour::onDisable},
};

constexpr Handler<ComponentFollowScale> kFollowScaleHandlers[] = {
    {"onLateUpdate", true, &ComponentFollowScale::onLateUpdate},
    {"onSetFollowScale", false, &ComponentFollowScale::onSetFollowScale},
    {"onEnableFollowScale", false, &ComponentFollowScale::onEnable},
    {"onDisableFollowScale", false, &ComponentFollowScale::onDisable},
};

// The followee while it lives; while there is none and a name is waiting,
// the entity of that name, the name forgotten whether or not it was found.
Entity* currentFollowee(WeakEntityRef& followee, std::string& name) {
  if (Entity* live = followee.get()) return live;
  followee.reset();
  if (name.empty()) return nullptr;
  const EntityManager* manager = EntityManager::getSingleton();
  // A name is spent by one try. If "panel" is looked up before that entity exists, the reference
  // and the name both end up empty, and creating the entity later changes nothing until the name
  // is sent again.
  followee = manager != nullptr ? manager->findEntity(name) : nullptr;
  name.clear();
  return followee.get();
}

// The colour the entity answers "onGetColour" with; null when unanswered.
const Colour* askColour(Entity& entity) {
  Event question;
  entity.emit("onGetColour", &question);
  return question.answered<const Colour>();
}

}  // namespace

void ComponentFollowColour::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kFollowColourHandlers);
}

void ComponentFollowColour::load(const TiXmlElement& element) {
  readAttribute(&element, "entity", followeeName);
  followAlpha = element.FirstChildElement("FollowAlpha") != nullptr;
}

void ComponentFollowColour::onLateUpdate(void*) {
  Entity* entity = getEntity();
  if (!enabled || entity == nullptr) return;
  Entity* source = currentFollowee(followee, followeeName);
  if (source == nullptr) return;
  const WeakEntityRef self(entity);
  const WeakEntityRef from(source);
  const Colour* answered = askColour(*source);
  // The answer is a pointer that may lead into the followee, so the followee must still be alive
  // when the colour is copied.
  if (answered == nullptr || from.get() == nullptr || self.get() == nullptr) return;
  Colour colour = *answered;
  if (!followAlpha) {
    const Colour* own = askColour(*entity);
    if (self.get() == nullptr) return;
    // With a followee alpha of 128 and an own alpha of 200, 200 is sent along with the followee's
    // other channels. An own entity that gives no answer counts as opaque.
    colour.a = own != nullptr ? own->a : 255;
  }
  Event set;
  set.setPointer(Event::DATA1, &colour);
  entity->emit("onSetColour", &set);
}

void ComponentFollowColour::onSetFollowColour(void* data) {
  if (const std::string* name = eventRecord(data).pointer<const std::string>(Event::DATA1)) followeeName = *name;
  // With a null name this ends the following, unless an earlier name is still waiting for its
  // look-up.
  followee.reset();
}

void ComponentFollowColour::onEnable(void*) { enabled = true; }

void ComponentFollowColour::onDisable(void*) { enabled = false; }

void ComponentFollowScale::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kFollowScaleHandlers);
}

void ComponentFollowScale::load(const TiXmlElement& element) { readAttribute(&element, "entity", followeeName); }

void ComponentFollowScale::onLateUpdate(void*) {
  Entity* entity = getEntity();
  if (!enabled || entity == nullptr) return;
  Entity* source = currentFollowee(followee, followeeName);
  if (source == nullptr) return;
  const WeakEntityRef self(entity);
  // A followee that doesn't answer leaves the 1s in place, so the own scale is set to (1, 1, 1),
  // whereas an unanswered colour sends nothing. The vector is a local, so the followee may be gone
  // once it is filled.
  Vector3 scale = kUnitScale;
  Event question;
  question.setPointer(Event::DATA1, &scale);
  source->emit("onGetScale", &question);
  if (self.get() == nullptr) return;
  Event set;
  set.setPointer(Event::DATA1, &scale);
  entity->emit("onSetScale", &set);
}

void ComponentFollowScale::onSetFollowScale(void* data) {
  const std::string* name = eventRecord(data).pointer<const std::string>(Event::DATA1);
  if (name == nullptr) return;
  followeeName = *name;
  followee.reset();
}

void ComponentFollowScale::onEnable(void*) { enabled = true; }

// The followee and a waiting name are kept. The switch is tested before the look-up, so a name
// sent while disabled is searched for only after enabling.
void ComponentFollowScale::onDisable(void*) { enabled = false; }

int32_t registerComponentFollowColour(ComponentFactoryTable& table) {
  return registerType<ComponentFollowColour>(table, "FollowColour");
}

int32_t registerComponentFollowScale(ComponentFactoryTable& table) {
  return registerType<ComponentFollowScale>(table, "FollowScale");
}

}  // namespace Vesk
