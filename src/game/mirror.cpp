/*
 * Drives the reflection from onUpdate, which calls bindTarget while no live target is held, then
 * copies the sprite, flips its scale and sends the follow offset. splashAt is reached from there
 * too, so splashes stop whenever positioning is off. The weak reference guards targetSprite, which
 * is read only after the reference has yielded an entity. The other handlers just set flags that
 * the next update reads.
 */
#include "game/mirror.h"

#include <tinyxml.h>

#include "components/handler_table.h"
#include "components/sprite_component.h"
#include "core/event.h"
#include "services/lua_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace {

constexpr std::array<Vesk::Handler<ComponentMirror>, 5> kHandlers{{
    {"onUpdate", true, &ComponentMirror::onUpdate},
    {"onDisableMirrorPositioning", false, &ComponentMirror::onDisablePositioning},
    {"onEnableMirrorPositioning", false, &ComponentMirror::onEnablePositioning},
    {"onDisableSplash", false, &ComponentMirror::onDisableSplash},
    {"onEnableSplash", false, &ComponentMirror::onEnableSplash},
}};

// Splashes come while the target is less than 2.5 units above the line.
constexpr float kSplashOffsetLimit = -5.0f;
// Compared with a squared distance: the target must have moved more than about 1.41 units since
// the last recorded position.
constexpr float kSplashMoveSquared = 2.0f;

// Asks by event: the answer is read from the local record as soon as emit returns. Callers must
// expect null.
Vesk::ComponentSprite* spriteOf(Vesk::Entity& entity) {
  Vesk::Event question;
  entity.emit("onGetSprite", &question);
  return question.answered<Vesk::ComponentSprite>();
}

}  // namespace

void ComponentMirror::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  if (entity != nullptr) connectHandlers(*this, connections, kHandlers);
}

void ComponentMirror::load(const TiXmlElement& element) {
  Vesk::readAttribute(&element, "entity", mirrorTargetName);
  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const std::string name = child->Value();
    if (name == "Position") {
      Vesk::readPosition(mirrorLine, child);
    } else if (name == "Vertical") {
      horizontalMirror = false;
    } else if (name == "Relative") {
      relative = true;
    } else if (name == "Splash") {
      splashOn = true;
      Vesk::readText(child, splashEmitter);
    }
  }
}

// The name is cleared before the result is checked, so a failed search is not repeated every frame
// and a destroyed target is not looked up again. Without an entity manager the name stays for a
// later try.
void ComponentMirror::bindTarget() {
  const Vesk::EntityManager* entities = Vesk::EntityManager::getSingleton();
  if (mirrorTargetName.empty() || entities == nullptr) return;
  Vesk::Entity* found = entities->findEntity(mirrorTargetName);
  mirrorTargetName.clear();
  if (found == nullptr) return;
  mirrorTarget = found;
  targetSprite = spriteOf(*found);
  if (Vesk::Entity* self = getEntity()) ownSprite = spriteOf(*self);
}

void ComponentMirror::onUpdate(void* data) {
  if (mirrorTarget.get() == nullptr) bindTarget();
  Vesk::Entity* target = mirrorTarget.get();
  Vesk::Entity* self = getEntity();
  if (target == nullptr || self == nullptr || ownSprite == nullptr || targetSprite == nullptr) return;
  splashTimer += eventFloat(data);
  ownSprite->copySprite(*targetSprite);
  if (!positioningOn) return;
  Vesk::Vector3 scale = targetSprite->getScale();
  offset = Vesk::Vector3();
  const Vesk::Vector3& line = mirrorLine.get();
  const Vesk::Vector3 at = target->getPosition();
  if (horizontalMirror) {
    scale.y = -scale.y;
    // A target at y 130 over a line at y 100 gives 30 * -2 = -60, and 130 - 60 = 70 lies 30 below
    // the line. A relative mirror's 0 passes the splash limit at any height.
    offset.y = relative ? 0.0f : (at.y - line.y) * -2.0f;
    if (splashOn && splashTimer > kSplashInterval && offset.y > kSplashOffsetLimit) splashAt(at);
  } else {
    if (self->isHudElement()) {
      scale.y = -scale.y;
    } else {
      scale.x = -scale.x;
    }
    offset.x = (at.x - line.x) * -2.0f;
  }
  ownSprite->setScale(scale);
  Vesk::Event follow;
  follow.setPointer(Vesk::Event::DATA2, &offset);
  self->emit("onSetFollow", &follow);
}

void ComponentMirror::splashAt(const Vesk::Vector3& target) {
  if ((target - lastSplashPosition).squaredMagnitude() <= kSplashMoveSquared) return;
  lastSplashPosition = target;
  // The first splash after loading or enabling only records the position. The timer keeps its
  // value, so the next sufficient move can splash at once.
  if (skipNextSplash) {
    skipNextSplash = false;
    return;
  }
  if (Vesk::LuaManager* lua = Vesk::LuaManager::getSingleton()) {
    handToScripts(&lastSplashPosition);
    lua->callFunction("setupObject", "ssv", "ParticleEmitters", splashEmitter.c_str(), &lastSplashPosition);
  }
  splashTimer = 0.0f;
}

void ComponentMirror::onDisablePositioning(void* /*data*/) { positioningOn = false; }
void ComponentMirror::onEnablePositioning(void* /*data*/) { positioningOn = true; }
void ComponentMirror::onDisableSplash(void* /*data*/) { splashOn = false; }

void ComponentMirror::onEnableSplash(void* /*data*/) {
  splashOn = true;
  skipNextSplash = true;
}

int32_t registerComponentMirror(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentMirror>(table, "Mirror");
}
