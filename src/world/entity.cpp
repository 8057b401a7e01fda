/*
 * Builds an entity from its XML element, writes it back, moves its shared point and takes it apart
 * on destruction. Loading publishes the script object of a named entity and settles the position
 * before the components are created, so both are there when a component loads. The position
 * setters end in one notification step, and conversions between screen and world go through hooks
 * held by the entity manager. Teardown has two stages: retirement cuts the links to the entity
 * while its memory stays valid, and the destructor later deletes the components and drops the
 * per-object signals.
 */
#include "world/entity.h"

#include <tinyxml.h>

#include <cstring>

#include "core/event.h"
#include "core/signal.h"
#include "drivers/input_driver.h"
#include "services/event_manager.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

// Without a manager this gives a default-constructed set, so callers test a hook directly; the set
// is static, which keeps the returned reference valid.
const EntityManager::Services& services() {
  static const EntityManager::Services kNone;
  const EntityManager* manager = EntityManager::getSingleton();
  return manager != nullptr ? manager->getServices() : kNone;
}

}  // namespace

Entity::Entity(const char* entityName) : name(entityName != nullptr ? entityName : ""), slot(this) {
  if (EventManager* events = EventManager::getSingleton()) {
    moveToCursor.connect(events->getObjectSignal(this, "onMoveToCursor2d"), this, &Entity::onMoveToCursor2d);
  }
}

Entity::~Entity() {
  retire();
  deleteComponents();
  moveToCursor.disconnect();
  // Signals go last because components being deleted may still hold a pointer to one, kept through
  // emit's found argument.
  if (EventManager* events = EventManager::getSingleton()) events->dropObjectSignals(this);
}

void Entity::addComponent(std::unique_ptr<Component> component) {
  if (!component) return;
  // Taken before the move, which leaves the unique_ptr empty; setEntity then runs with the
  // component already in the container.
  Component* added = component.get();
  ComponentContainer::addComponent(std::move(component));
  added->setEntity(this);
}

bool Entity::load(const TiXmlElement& element) {
  if (std::strcmp(element.Value(), "HudElement") == 0) hudElement = true;
  if (attributeText(&element, "name") != nullptr) publishScriptObject();
  if (const TiXmlElement* positionElement = element.FirstChildElement("Position")) {
    readPosition(position, positionElement);
  }
  // Covers an element without "Position" too, so components load with a point at the origin rather
  // than none.
  ensurePosition();
  const TiXmlElement* componentsElement = element.FirstChildElement("Components");
  EntityManager* manager = EntityManager::getSingleton();
  if (componentsElement != nullptr && manager != nullptr) manager->loadComponents(*this, *componentsElement);
  return true;
}

void Entity::saveToXml(TiXmlNode& parent) const {
  TiXmlElement entity("Entity");
  entity.SetAttribute("name", name);
  TiXmlElement positionElement("Position");
  TiXmlElement reference("VectorRef");
  reference.SetAttribute("name", position.getName());
  positionElement.InsertEndChild(reference);
  entity.InsertEndChild(positionElement);
  // InsertEndChild stores a copy and returns it, so the position must be complete before this call
  // and the components must be saved into the returned node.
  TiXmlNode* added = parent.InsertEndChild(entity);
  TiXmlNode* componentsNode = added != nullptr ? added->InsertEndChild(TiXmlElement("Components")) : nullptr;
  TiXmlElement* componentsElement = componentsNode != nullptr ? componentsNode->ToElement() : nullptr;
  if (componentsElement == nullptr) return;
  for (const auto& component : components) component->save(*componentsElement);
}

Vector3* Entity::getPositionPoint() { return ensurePosition() ? position.point() : nullptr; }

bool Entity::ensurePosition() {
  if (position.isSet()) return true;
  PositionManager* positions = PositionManager::getSingleton();
  if (positions == nullptr) return false;
  position = positions->getAnonymousPosition(kZeroVector);
  return true;
}

void Entity::notifyPositionChanged(bool notify) {
  if (!notify) return;
  static EventName positionChanged("onPositionChanged");
  // The static name is shared by all entities but the signal belongs to this one, so found starts
  // as null on each call and is looked up again.
  Event record;
  Signal* found = nullptr;
  dispatch(positionChanged, record, found);
}

void Entity::setPosition(const Vector3& value, bool notify) {
  if (position.isSet()) {
    position.set(value);
  } else if (PositionManager* positions = PositionManager::getSingleton()) {
    position = positions->getAnonymousPosition(value);
  }
  notifyPositionChanged(notify);
}

void Entity::setPosition(float x, float y, float z) {
  if (ensurePosition()) position.set(Vector3(x, y, z));
  notifyPositionChanged(true);
}

// Writes through the point itself, so the other two coordinates stay and other holders of the
// point see the change.
void Entity::setX(float value, bool notify) {
  if (ensurePosition()) position.point()->x = value;
  notifyPositionChanged(notify);
}

void Entity::setY(float value, bool notify) {
  if (ensurePosition()) position.point()->y = value;
  notifyPositionChanged(notify);
}

void Entity::setZ(float value, bool notify) {
  if (ensurePosition()) position.point()->z = value;
  notifyPositionChanged(notify);
}

void Entity::setPositionHandle(const PositionHandle& handle, bool notify) {
  position = handle;
  notifyPositionChanged(notify);
}

Vector3 Entity::getWorldPosition() const {
  Vector3 value = position.get();
  if (hudElement && services().screenToWorld) services().screenToWorld(value);
  return value;
}

Vector3 Entity::getScreenPosition() const {
  Vector3 value = position.get();
  if (!hudElement && services().worldToScreen) services().worldToScreen(value);
  return value;
}

float Entity::getDistanceBetween(const Entity* other) const {
  return other != nullptr ? position.get().getDistanceBetween(other->position.get()) : 0.0f;
}

bool Entity::hasSignal(std::string_view signalName) const {
  EventManager* events = EventManager::getSingleton();
  return events != nullptr && events->findComponentSignal(this, signalName) != nullptr;
}

void Entity::deleteThis() {
  if (EntityManager* manager = EntityManager::getSingleton()) manager->destroyEntity(this);
}

void Entity::onMoveToCursor2d(void*) {
  DriverInput* input = DriverInput::getSingleton();
  // Without an input driver the target is the screen origin, which a world entity still converts
  // before moving.
  Vector3 target = input != nullptr ? input->getControllerPosition(0) : kZeroVector;
  if (!hudElement && services().screenToWorld) services().screenToWorld(target);
  setPosition(target, true);
}

void Entity::retire(bool runScripts) {
  if (retired) return;
  // Set before the script runs, so a script that destroys this entity again returns at the check
  // above.
  retired = true;
  if (runScripts) runDeleteScript();
  // Its handlers go now, the memory only when the dispatch returns: the rest
  // of an event being fired reaches none of them.
  for (const auto& component : components) {
    // The cast to void gives the address of the complete object, which can differ from the
    // Component pointer under multiple inheritance.
    if (component) Signal::disconnectEverywhere(dynamic_cast<const void*>(component.get()));
  }
  moveToCursor.disconnect();
  // Must follow the delete script: once the slot is released isDestroyed() is true and dispatch
  // fires nothing.
  slot.release();
  detachScriptObject();
}

}  // namespace Vesk
