/*
 * Copies one entity's alpha to another at each late update, as value times scale. The update
 * handler looks the followee up when its weak reference is empty and a name is known, then reads
 * and writes through cached components or, failing those, events. The followee's cached pointers
 * are good only while the weak reference is, so they are reset together. The setters and the
 * enable handler just change fields that the next update uses; disabling also writes at once.
 */
#include "components/follow_alpha.h"

#include <tinyxml.h>

#include <cstring>

#include "components/base_alpha_holder.h"
#include "components/handler_table.h"
#include "components/sprite_component.h"
#include "components/text_component.h"
#include "core/event.h"
#include "core/event_words.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

constexpr Handler<ComponentFollowAlpha> kHandlers[] = {
    {"onLateUpdate", true, &ComponentFollowAlpha::onLateUpdate},
    {"onSetFollowAlpha", false, &ComponentFollowAlpha::onSetFollowAlpha},
    {"onSetFollowAlphaScale", false, &ComponentFollowAlpha::onSetFollowAlphaScale},
    {"onEnableFollowAlpha", false, &ComponentFollowAlpha::onEnable},
    {"onDisableFollowAlpha", false, &ComponentFollowAlpha::onDisable},
};

// The component of type T that the entity answers the question with; null
// when unanswered or answered with anything else.
template <typename T>
T* askFor(Entity& entity, const char* question) {
  Event record;
  entity.emit(question, &record);
  return record.answered<T>();
}

// A missing attribute gives false, and so do "True" and "1".
bool isTrue(const char* text) { return text != nullptr && std::strcmp(text, "true") == 0; }

}  // namespace

void ComponentFollowAlpha::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentFollowAlpha::load(const TiXmlElement& element) {
  readAttribute(&element, "entity", followeeName);
  for (const TiXmlElement* alpha = element.FirstChildElement("Alpha"); alpha != nullptr;
       alpha = alpha->NextSiblingElement("Alpha")) {
    scale = readAlpha(alpha);
  }
  base = isTrue(attributeText(&element, "base"));
  // The followee's side starts as a copy of the own side, so base="true" alone reads and writes
  // base alphas, while adding followeeBase="false" reads the plain alpha and still writes the base
  // one.
  followeeBase = base;
  if (const char* text = attributeText(&element, "followeeBase")) followeeBase = isTrue(text);
}

void ComponentFollowAlpha::forgetCached() {
  followeeSprite = nullptr;
  followeeHelper = nullptr;
  ownSprite = nullptr;
  ownHelper = nullptr;
  ownText = nullptr;
}

bool ComponentFollowAlpha::lookUp() {
  const EntityManager* manager = EntityManager::getSingleton();
  Entity* found = manager != nullptr ? manager->findEntity(followeeName) : nullptr;
  if (found == nullptr) {
    // Forgetting the name stops a search on every frame. From the next update on there is neither
    // followee nor name, so readValue gives 1 and the entity is sent the bare scale, 0.5 for a
    // scale of 0.5.
    followeeName.clear();
    return false;
  }
  followee = found;
  forgetCached();
  if (followeeBase && found->hasSignal("onGetVisualHelper")) {
    followeeHelper = askFor<BaseAlphaHolder>(*found, "onGetVisualHelper");
  } else if (found->hasSignal("onGetSprite")) {
    followeeSprite = askFor<ComponentSprite>(*found, "onGetSprite");
  }
  Entity* entity = getEntity();
  if (base) {
    ownHelper = askFor<BaseAlphaHolder>(*entity, "onGetVisualHelper");
  } else {
    if (entity->hasSignal("onGetSprite")) ownSprite = askFor<ComponentSprite>(*entity, "onGetSprite");
    if (entity->hasSignal("onGetTextComponent")) ownText = askFor<ComponentText>(*entity, "onGetTextComponent");
  }
  return true;
}

float ComponentFollowAlpha::readValue() {
  Entity* source = followee.get();
  if (source == nullptr) return 1.0f;
  if (followeeBase && followeeHelper != nullptr) return followeeHelper->getBaseAlpha();
  if (!followeeBase && followeeSprite != nullptr) return followeeSprite->getAlpha();
  float value = 1.0f;
  source->emit(followeeBase ? "onGetBaseAlpha" : "onGetAlpha", &value);
  return value;
}

void ComponentFollowAlpha::writeValue(float value) {
  Entity* entity = getEntity();
  if (base && ownHelper != nullptr) {
    ownHelper->setBaseAlpha(value);
  } else if (!base && ownSprite != nullptr) {
    ownSprite->setRenderAlpha(value);
    // The direct call reaches the sprite alone, so the text needs its own call here; a text
    // without a sprite is served by the event below.
    if (ownText != nullptr) ownText->setAlpha(value);
  } else {
    entity->emit(base ? "onSetBaseAlpha" : "onSetRenderAlpha", value);
  }
}

void ComponentFollowAlpha::onLateUpdate(void*) {
  Entity* entity = getEntity();
  if (!enabled || entity == nullptr) return;
  // A followee destroyed since the last frame takes its components with it.
  if (followee.get() == nullptr) {
    followee.reset();
    followeeSprite = nullptr;
    followeeHelper = nullptr;
    if (!followeeName.empty()) {
      const WeakEntityRef self(entity);
      const bool found = lookUp();
      if (self.get() == nullptr || !found) return;
    }
  }
  const WeakEntityRef self(entity);
  const float value = readValue() * scale;
  if (self.get() == nullptr) return;
  writeValue(value);
}

void ComponentFollowAlpha::onSetFollowAlpha(void* data) {
  const Event& event = eventRecord(data);
  if (const std::string* name = event.pointer<const std::string>(Event::DATA1)) {
    followeeName = *name;
    followee.reset();
    followeeSprite = nullptr;
    followeeHelper = nullptr;
  }
  // The scale is taken even when the name is null, so a sender that wants to change only the
  // followee still has to pass the current scale in data2.
  scale = wordToFloat(event.data2);
}

void ComponentFollowAlpha::onSetFollowAlphaScale(void* data) { scale = eventFloat(data); }

void ComponentFollowAlpha::onEnable(void*) { enabled = true; }

void ComponentFollowAlpha::onDisable(void*) {
  enabled = false;
  // Without this the last value written would stay, since updates stop writing. It goes by event
  // rather than through the cached pointers, so it also works before the first look-up.
  if (Entity* entity = getEntity()) entity->emit(base ? "onSetBaseAlpha" : "onSetRenderAlpha", 1.0f);
}

int32_t registerComponentFollowAlpha(ComponentFactoryTable& table) {
  return registerType<ComponentFollowAlpha>(table, "FollowAlpha");
}

}  // namespace Vesk
