/*
 * Passes a look from one entity to others through events. The group controller is a store: it
 * holds one colour, whose alpha channel doubles as its alpha, and answers questions about it. The
 * two followers pull: at each late update they resolve their followee, ask for its colour or scale
 * and send the result to their own entity, so a change in a controller reaches a colour follower
 * when that follower next updates. A name is used up by its look-up; after that the weak reference
 * alone decides.
 */
#include "components/follow_properties.h"

#include <tinyxml.h>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/numeric.h"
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

constexpr Handler<ComponentGroupController> kGroupControllerHandlers[] = {
    {"onSetAlpha", false, &ComponentGroupController::onSetAlpha},
    {"onGetAlpha", false, &ComponentGroupController::onGetAlpha},
    {"onSetColour", false, &ComponentGroupController::onSetColour},
    {"onGetColour", false, &ComponentGroupController::onGetColour},
};

// The cast is unchecked, so a handler that goes through here needs an emit whose data is a
// non-null Event.
Event& eventOf(void* data) { return *static_cast<Event*>(data); }

// The followee while it lives; while there is none and a name is waiting,
// the entity of that name, the name forgotten whether or not it was found.
Entity* currentFollowee(WeakEntityRef& followee, std::string& name) {
  if (Entity* live = followee.get()) return live;
  followee.reset();
  if (name.empty()) return nullptr;
  const EntityManager* manager = EntityManager::getSingleton();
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

// Alpha 1 gives 255 and 0.2 gives 51. A byte holds alpha in steps of 1/255, so a value read back
// can differ slightly from the one set.
uint8_t alphaChannel(float alpha) { return toByteWrapped(alpha * 255.0f); }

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
  if (answered == nullptr || from.get() == nullptr || self.get() == nullptr) return;
  // Copied by value before the next question, because asking the own entity can run handlers that
  // change or destroy what the pointer leads to.
  Colour colour = *answered;
  if (!followAlpha) {
    const Colour* own = askColour(*entity);
    if (self.get() == nullptr) return;
    // Only the alpha is swapped: a followee alpha of 128 and an own alpha of 200 send 200 with the
    // followee's other channels. No answer counts as 255, fully opaque.
    colour.a = own != nullptr ? own->a : 255;
  }
  Event set;
  set.setPointer(Event::DATA1, &colour);
  entity->emit("onSetColour", &set);
}

void ComponentFollowColour::onSetFollowColour(void* data) {
  if (const std::string* name = eventOf(data).pointer<const std::string>(Event::DATA1)) followeeName = *name;
  // A null name therefore means stop following, except that a name not yet looked up stays and is
  // tried at the next enabled update.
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
  // The followee fills this in through the pointer. If it doesn't answer, the own entity is still
  // sent (1, 1, 1), so its scale is reset rather than left alone.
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
  const std::string* name = eventOf(data).pointer<const std::string>(Event::DATA1);
  if (name == nullptr) return;
  followeeName = *name;
  followee.reset();
}

void ComponentFollowScale::onEnable(void*) { enabled = true; }

void ComponentFollowScale::onDisable(void*) { enabled = false; }

void ComponentGroupController::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kGroupControllerHandlers);
}

void ComponentGroupController::load(const TiXmlElement& element) {
  for (const TiXmlElement* alpha = element.FirstChildElement("Alpha"); alpha != nullptr;
       alpha = alpha->NextSiblingElement("Alpha")) {
    colour.a = alphaChannel(readAlpha(alpha));
  }
}

void ComponentGroupController::onSetAlpha(void* data) { colour.a = alphaChannel(wordToFloat(eventOf(data).data1)); }

// A stored 51 is answered as 51 / 255 = 0.2. The float travels as an event word, so the asker has
// to turn the word back into a float.
void ComponentGroupController::onGetAlpha(void* data) { eventOf(data).answer(floatToWord(colour.a / 255.0f)); }

void ComponentGroupController::onSetColour(void* data) {
  if (const Colour* given = eventOf(data).pointer<const Colour>(Event::DATA1)) colour = *given;
}

// The answer is the address of the field, not a copy: it shows later changes and ends with this
// component. That is why the colour follower checks that its followee is alive and then copies the
// colour at once.
void ComponentGroupController::onGetColour(void* data) { eventOf(data).answer(&colour); }

int32_t registerComponentFollowColour(ComponentFactoryTable& table) {
  return registerType<ComponentFollowColour>(table, "FollowColour");
}

int32_t registerComponentFollowScale(ComponentFactoryTable& table) {
  return registerType<ComponentFollowScale>(table, "FollowScale");
}

int32_t registerComponentGroupController(ComponentFactoryTable& table) {
  return registerType<ComponentGroupController>(table, "GroupController");
}

}  // namespace Vesk
