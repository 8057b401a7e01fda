/*
 * Works out one point per late update and moves the entity there. The point comes from a touch
 * slot if one is set, otherwise from the named target; the offset is added in the source's own
 * space, and only then is the sum converted between screen and world. The handlers that set
 * something only change fields, so their effect shows at the next late update that runs while
 * started.
 */
#include "components/follow_component.h"

#include <tinyxml.h>

#include "components/handler_table.h"
#include "core/event.h"
#include "drivers/input_driver.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

constexpr Handler<ComponentFollow> kHandlers[] = {
    {"onLateUpdate", true, &ComponentFollow::onLateUpdate},
    {"onSetFollow", false, &ComponentFollow::onSetFollow},
    {"onSetFollowOffset", false, &ComponentFollow::onSetFollowOffset},
    {"onGetFollowOffset", false, &ComponentFollow::onGetFollowOffset},
    {"onStartFollow", false, &ComponentFollow::onStartFollow},
    {"onStopFollow", false, &ComponentFollow::onStopFollow},
    {"onSetFollowFlags", false, &ComponentFollow::onSetFollowFlags},
};

}  // namespace

int32_t ComponentFollow::axesOf(const std::string& letters) {
  // For example, "xz" gives 1 | 4 = 5. Order and repeats don't matter, upper-case letters add
  // nothing, and an empty text gives 0, which stops all movement.
  int32_t mask = 0;
  if (letters.find('x') != std::string::npos) mask |= kAxisX;
  if (letters.find('y') != std::string::npos) mask |= kAxisY;
  if (letters.find('z') != std::string::npos) mask |= kAxisZ;
  return mask;
}

void ComponentFollow::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentFollow::load(const TiXmlElement& element) {
  const char* entityName = element.Attribute("entity");
  if (entityName != nullptr) targetName = entityName;
  // An "only" without letters follows no axis.
  if (const char* only = element.Attribute("only")) axes = axesOf(only);
  if (const TiXmlElement* slot = element.FirstChildElement("Pointer"); slot != nullptr && entityName == nullptr) {
    int index = 0;
    // Without an index the slot is 0; an index that isn't a number leaves the slot as it was,
    // which is -1 (no touch followed) on a new component.
    const int found = slot->QueryIntAttribute("index", &index);
    if (found == TIXML_NO_ATTRIBUTE) {
      pointer = 0;
    } else if (found == TIXML_SUCCESS) {
      pointer = index;
    }
  }
  started = element.FirstChildElement("Started") != nullptr;
  for (const TiXmlElement* vector = element.FirstChildElement("Vector"); vector != nullptr;
       vector = vector->NextSiblingElement("Vector")) {
    readVector(offset, vector);
  }
}

bool ComponentFollow::followedPoint(Entity& own, Vector3& point) {
  const EntityManager* entities = EntityManager::getSingleton();
  if (pointer >= 0) {
    DriverInput* input = DriverInput::getSingleton();
    if (input == nullptr) return false;
    // With a touch at x 100 and an offset of 10, it is screen x 110 that gets converted, so the
    // offset counts in screen units even for a world entity.
    point = input->getControllerPosition(pointer) + offset;
    if (!own.isHudElement() && entities != nullptr) entities->screenToWorld(point);
    return true;
  }
  if (target == WeakEntityRef()) {
    if (targetName.empty() || entities == nullptr) return false;
    target = entities->findEntity(targetName);
    // Cleared on a hit or a miss, so a name is searched for once. The update returns early until
    // started, so the target may be created after this component loads, as long as it exists by
    // the first started step.
    targetName.clear();
  }
  // Not found, or destroyed since: nothing until "onSetFollow" names one.
  const Entity* followed = target.get();
  if (followed == nullptr) return false;
  point = followed->getPosition() + offset;
  if (entities == nullptr) return true;
  if (own.isHudElement() && !followed->isHudElement()) {
    entities->worldToScreen(point);
  } else if (!own.isHudElement() && followed->isHudElement()) {
    entities->screenToWorld(point);
  }
  return true;
}

void ComponentFollow::onLateUpdate(void*) {
  Entity* own = getEntity();
  if (!started || own == nullptr) return;
  Vector3 point;
  if (!followedPoint(*own, point)) return;
  const Vector3 at = own->getPosition();
  if (axes == kAllAxes) {
    if (point.x != at.x || point.y != at.y || point.z != at.z) own->setPosition(point, true);
    return;
  }
  // With axes 3, point (5, 7, 9) and position (5, 2, 0), x is already equal and z is masked out,
  // so only setY(7) is called.
  if ((axes & kAxisX) != 0 && point.x != at.x) own->setX(point.x, true);
  if ((axes & kAxisY) != 0 && point.y != at.y) own->setY(point.y, true);
  if ((axes & kAxisZ) != 0 && point.z != at.z) own->setZ(point.z, true);
}

void ComponentFollow::onSetFollow(void* data) {
  const Event& event = eventRecord(data);
  if (const std::string* name = event.pointer<const std::string>(Event::DATA1)) {
    targetName = *name;
    // Emptying the reference is what lets followedPoint search for the new name. The started
    // switch isn't touched, so a stopped component stays stopped.
    target.reset();
  }
  if (const Vector3* value = event.pointer<const Vector3>(Event::DATA2)) offset = *value;
}

void ComponentFollow::onSetFollowOffset(void* data) {
  if (const Vector3* value = eventRecord(data).pointer<const Vector3>(Event::DATA1)) offset = *value;
}

// The asker gets the field itself, so the address shows later changes and holds only while this
// component lives.
void ComponentFollow::onGetFollowOffset(void* data) { eventRecord(data).answer(&offset); }

void ComponentFollow::onStartFollow(void*) { started = true; }

void ComponentFollow::onStopFollow(void*) { started = false; }

void ComponentFollow::onSetFollowFlags(void* data) {
  if (const std::string* letters = eventRecord(data).pointer<const std::string>(Event::DATA1)) axes = axesOf(*letters);
}

int32_t registerComponentFollow(ComponentFactoryTable& table) { return registerType<ComponentFollow>(table, "Follow"); }

}  // namespace Vesk
