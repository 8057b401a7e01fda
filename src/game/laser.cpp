#include "game/laser.h"

#include <tinyxml.h>

#include "components/handler_table.h"
#include "core/event.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace {

constexpr std::array<Vesk::Handler<ComponentLaser>, 6> kHandlers{{
    {"onLateUpdate", true, &ComponentLaser::onLateUpdate},
    {"onSetTarget", false, &ComponentLaser::onSetTarget},
    {"onSetTargetOffset", false, &ComponentLaser::onSetTargetOffset},
    {"onGetTargetOffset", false, &ComponentLaser::onGetTargetOffset},
    {"onStartLaser", false, &ComponentLaser::onStartLaser},
    {"onStopLaser", false, &ComponentLaser::onStopLaser},
}};

// The aim point in the owner's space: a world target's position converted to
// the screen for a HUD beam, and the other way round.
Vesk::Vector3 inSpaceOf(const Vesk::Entity& owner, const Vesk::Entity& target, Vesk::Vector3 point) {
  const Vesk::EntityManager* entities = Vesk::EntityManager::getSingleton();
  if (entities == nullptr || owner.isHudElement() == target.isHudElement()) return point;
  const Vesk::EntityManager::Services& services = entities->getServices();
  if (owner.isHudElement() && services.worldToScreen) services.worldToScreen(point);
  if (!owner.isHudElement() && services.screenToWorld) services.screenToWorld(point);
  return point;
}

// The rotation in degrees that turns the owner's beam toward the aim point, d
// being the owner's position minus the aim point in the owner's space. The
// beam sprite hangs down the screen from its entity in either pass, and a
// rotation turns it clockwise on the screen in the overlay (y grows downward)
// but counter-clockwise in the world (y grows upward).
float rotationToward(const Vesk::Vector3& d, bool hud) { return hud ? -d.degrees() : 180.0f - d.degrees(); }

}  // namespace

void ComponentLaser::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentLaser::load(const TiXmlElement& element) {
  Vesk::readAttribute(&element, "entity", targetName);
  started = element.FirstChild("Started") != nullptr;
  for (const TiXmlElement* vector = element.FirstChildElement("Vector"); vector != nullptr;
       vector = vector->NextSiblingElement("Vector")) {
    Vesk::readVector(targetOffset, vector);
  }
}

Vesk::Entity* ComponentLaser::findTarget() {
  if (Vesk::Entity* found = target.get()) return found;
  const Vesk::EntityManager* entities = Vesk::EntityManager::getSingleton();
  if (targetName.empty() || entities == nullptr) return nullptr;
  target = entities->findEntity(targetName);
  return target.get();
}

void ComponentLaser::onLateUpdate(void* /*data*/) {
  Vesk::Entity* self = getEntity();
  if (!started || self == nullptr) return;
  const Vesk::Entity* aimed = findTarget();
  if (aimed == nullptr) return;
  const Vesk::Vector3 aim = inSpaceOf(*self, *aimed, aimed->getPosition() + targetOffset);
  const Vesk::Vector3 d = self->getPosition() - aim;
  self->emit("onSetRotation", rotationToward(d, self->isHudElement()));
  self->emit("onSetScaleY", d.magnitude() * kScalePerUnit);
}

void ComponentLaser::onSetTarget(void* data) {
  const Vesk::Event& event = eventRecord(data);
  if (const std::string* name = event.pointer<const std::string>(Vesk::Event::DATA1)) {
    targetName = *name;
    target.reset();
  }
  if (const Vesk::Vector3* offset = event.pointer<const Vesk::Vector3>(Vesk::Event::DATA2)) targetOffset = *offset;
}

void ComponentLaser::onSetTargetOffset(void* data) {
  if (const Vesk::Vector3* offset = eventRecord(data).pointer<const Vesk::Vector3>(Vesk::Event::DATA1)) {
    targetOffset = *offset;
  }
}

void ComponentLaser::onGetTargetOffset(void* data) { eventRecord(data).answer(&targetOffset); }

void ComponentLaser::onStartLaser(void* /*data*/) { started = true; }
void ComponentLaser::onStopLaser(void* /*data*/) { started = false; }

int32_t registerComponentLaser(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentLaser>(table, "Laser");
}
