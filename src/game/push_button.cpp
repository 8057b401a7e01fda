/*
 * Runs a press on one timer, where 0.1 s stands for fully raised and 0 for fully sunk, and blends
 * scale and shadow offset from it. Event handlers set the pressed flag and the sound; onUpdate
 * renews the shadow's copy of the owner's sprite, and onRender moves the timer and draws that
 * copy. Nothing is drawn until an update has found the sprite. The XML has to be loaded before
 * setEntity(), which takes the shadow's base alpha from the loaded colour.
 */
#include "game/push_button.h"

#include <tinyxml.h>

#include <algorithm>

#include "components/handler_table.h"
#include "components/sprite_component.h"
#include "components/sprite_data.h"
#include "core/event.h"
#include "core/log.h"
#include "core/numeric.h"
#include "drivers/audio_driver.h"
#include "services/time_manager.h"
#include "world/entity.h"
#include "world/xml_values.h"

namespace {

using Button = ComponentPushButton;

constexpr std::array<Vesk::Handler<Button>, 6> kHandlers{{
    {"onClick", false, &Button::onClick},
    {"onClickUp", false, &Button::onClickUp},
    {"onUpdate", true, &Button::onUpdate},
    {"onSetSoundEvent", false, &Button::onSetSoundEvent},
    {"onPressed", false, &Button::onPressed},
    {"onUnpressed", false, &Button::onUnpressed},
}};

const Vesk::Vector3 kPressedOffset(0.0f, 0.0f, 1.0f);

}  // namespace

void ComponentPushButton::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  if (entity == nullptr) return;
  connectHandlers(*this, connections, kHandlers);
  renderConnection.connect(getGlobalSignal(entity->isHudElement() ? "onOverlayRender" : "onRender"), this,
                           &ComponentPushButton::onRender);
  // Kept apart from shadowColour.a, which onUpdate overwrites with the faded value; fading from
  // that field itself would compound update after update.
  shadowAlpha = static_cast<float>(shadowColour.a) / 255.0f;
}

void ComponentPushButton::load(const TiXmlElement& element) {
  if (const TiXmlElement* colour = element.FirstChildElement("Colour")) Vesk::readColour(shadowColour, colour);
  if (const TiXmlElement* offset = element.FirstChildElement("ShadowOffset")) {
    Vesk::readVectorOrRandom(shadowOffset, offset);
  }
  // Either scale alone switches scaling on; the other end then keeps its default.
  if (const TiXmlElement* up = element.FirstChildElement("ScaleUp")) {
    Vesk::readVectorOrRandom(scaleUp, up);
    noScaling = false;
  }
  if (const TiXmlElement* down = element.FirstChildElement("ScaleDown")) {
    Vesk::readVectorOrRandom(scaleDown, down);
    noScaling = false;
  }
  if (const TiXmlElement* sound = element.FirstChildElement("Sound")) {
    if (const TiXmlElement* event = sound->FirstChildElement("Event")) {
      if (!Vesk::readAttribute(event, "name", soundEvent)) {
        Vesk::log(Vesk::LOG_ERROR, "PushButton: \"Sound\" has an \"Event\" without \"name\"\n");
      }
    }
  }
  if (element.FirstChildElement("Manual") != nullptr) manual = true;
}

// Restarts the timer even in mid-press, so a press sinks from the top again. A release leaves the
// timer alone and rises from wherever the button is.
void ComponentPushButton::press() {
  pressed = true;
  pressTimer = kPressDuration;
  if (Vesk::DriverAudio* audio = Vesk::DriverAudio::getSingleton()) audio->playEvent(soundEvent);
}

void ComponentPushButton::onClick(void* /*data*/) {
  if (!manual) press();
}

void ComponentPushButton::onClickUp(void* /*data*/) {
  if (!manual) pressed = false;
}

void ComponentPushButton::onPressed(void* /*data*/) { press(); }
void ComponentPushButton::onUnpressed(void* /*data*/) { pressed = false; }

void ComponentPushButton::onSetSoundEvent(void* data) {
  if (const std::string* name = eventRecord(data).pointer<const std::string>(Vesk::Event::DATA1)) soundEvent = *name;
}

void ComponentPushButton::onUpdate(void* /*data*/) {
  Vesk::Entity* self = getEntity();
  if (self == nullptr) return;
  if (entitySprite == nullptr) {
    Vesk::Event question;
    self->emit("onGetSprite", &question);
    if (Vesk::ComponentSprite* component = question.answered<Vesk::ComponentSprite>()) {
      entitySprite = &component->getSprite();
    }
  }
  if (entitySprite == nullptr) return;
  // Copied on every update so that the shadow shows the sprite's current animation frame. The copy
  // replaces the shadow's colour too, so setColour() has to follow it.
  shadowSprite = *entitySprite;
  // The default shadow alpha of 128 under a sprite alpha of 0.5 gives about 64.
  shadowColour.a = Vesk::truncateClamped<uint8_t>(entitySprite->getAlpha() * shadowAlpha * 255.0f);
  shadowSprite.setColour(shadowColour);
}

void ComponentPushButton::onRender(void* /*data*/) {
  const Vesk::TimeManager* time = Vesk::TimeManager::getSingleton();
  const float step = time != nullptr ? time->getFrameTimeInSeconds() : 0.0f;
  // Runs before the early return below, so getPressTimer() also moves for buttons without scaling.
  if (pressed) {
    pressTimer = std::max(pressTimer - step, 0.0f);
  } else {
    pressTimer = std::min(pressTimer + step, kPressDuration);
  }
  Vesk::Entity* self = getEntity();
  if (noScaling || entitySprite == nullptr || self == nullptr) return;
  // t is 1 when raised and 0 when sunk. Halfway, at 0.05 s, the default shadow offset (4, 4, 1)
  // becomes (2, 2, 1) before the entity's position is added.
  const float t = pressTimer / kPressDuration;
  const Vesk::Vector3 scale = scaleDown + (scaleUp - scaleDown) * t;
  shadowPosition = kPressedOffset + (shadowOffset - kPressedOffset) * t + self->getPosition();
  shadowSprite.setScale(scale);
  const bool hud = self->isHudElement();
  self->emit("onSetScale", scale);
  const SpriteAnimation* animation = shadowSprite.getAnimation();
  const SpriteFrame* frame = shadowSprite.getData() != nullptr ? shadowSprite.getCurrentFrame() : nullptr;
  if (animation == nullptr || frame == nullptr) return;
  const float k = animation->scale;
  const Vesk::Vector3 size(frame->size.x * scale.x * k, frame->size.y * scale.y * k, 1.0f);
  const Vesk::Vector3 r(frame->offset.x * scale.x * k, frame->offset.y * scale.y * k, 1.0f);
  // With the shadow's y at 100, a scaled height of 64 and a scaled y offset of 10, a HUD shadow is
  // placed at 110 and a world one at 100 - 64 - 10 = 26.
  const Vesk::Vector3 at = hud ? shadowPosition + r
                               : Vesk::Vector3(shadowPosition.x + r.x, shadowPosition.y - size.y - r.y, shadowPosition.z);
  shadowSprite.render(at, size, Vesk::Vector3());
}

int32_t registerComponentPushButton(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentPushButton>(table, "PushButton");
}
