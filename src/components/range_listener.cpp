/*
 * Runs a two-state machine over a watch list: an update either looks for the first watched entity
 * in the band or checks that the current one is still there, and sends a notice when the state
 * changes. Names become weak references in onUpdate, not in load. The handlers for the name and
 * the range only change fields, so their effect shows at the next update, while onRenotify sends
 * the present state at once.
 */
#include "components/range_listener.h"

#include <tinyxml.h>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/event_words.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

constexpr Handler<ComponentRangeListener> kHandlers[] = {
    {"onUpdate", true, &ComponentRangeListener::onUpdate},
    {"onSetRangeListenerEntityName", false, &ComponentRangeListener::onSetEntityName},
    {"onSetRangeListenerRange", false, &ComponentRangeListener::onSetRange},
    {"onRenotify", false, &ComponentRangeListener::onRenotify},
};

Vector3 flat(Vector3 v) {
  v.z = 0.0f;
  return v;
}

}  // namespace

void ComponentRangeListener::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentRangeListener::load(const TiXmlElement& element) {
  readAttribute(&element, "name", noticeName);
  for (const TiXmlElement* child = element.FirstChildElement("Entity"); child != nullptr;
       child = child->NextSiblingElement("Entity")) {
    std::string name;
    if (readText(child, name)) entityNames.push_back(name);
  }
  const TiXmlElement* range = element.FirstChildElement("Range");
  if (range == nullptr) return;
  // Text wins over children: a "Range" with the text 50 gives the band 0 to 50, and any "High" or
  // "Low" inside it is not read.
  if (readText(range, high)) {
    low = 0.0f;
    return;
  }
  // Both bounds are reset before the children are read, so a lone "Low" of 20 gives 20 and up.
  high = std::numeric_limits<float>::infinity();
  low = 0.0f;
  readText(range->FirstChildElement("High"), high);
  readText(range->FirstChildElement("Low"), low);
}

bool ComponentRangeListener::inRange(const Entity& watchedEntity, Vector3& difference) const {
  // The own entity is used without a check, so callers must make sure one is attached, as onUpdate
  // does first.
  difference = flat(watchedEntity.getPosition()) - flat(getEntity()->getPosition());
  const float distance = difference.magnitude();
  return low <= distance && distance <= high;
}

// List order decides, not nearness. On null, difference may hold the offset of an entity that
// failed the test, so use it only with a result.
Entity* ComponentRangeListener::firstInRange(Vector3& difference) const {
  for (const WeakEntityRef& reference : watched) {
    Entity* candidate = reference.get();
    if (candidate != nullptr && inRange(*candidate, difference)) return candidate;
  }
  return nullptr;
}

void ComponentRangeListener::onUpdate(void*) {
  if (getEntity() == nullptr) return;
  if (watched.empty()) {
    if (EntityManager* manager = EntityManager::getSingleton()) {
      for (const std::string& name : entityNames) {
        if (Entity* found = manager->findEntity(name)) watched.emplace_back(found);
      }
    }
    // Cleared whether or not the lookups succeeded: a name that was not found is not tried again
    // until onSetEntityName gives one.
    entityNames.clear();
    if (watched.empty()) return;
  }
  Vector3 difference;
  if (!hasCurrent) {
    Entity* found = firstInRange(difference);
    if (found == nullptr) return;
    current = found;
    hasCurrent = true;
    // Set before the notice, which passes the address of this member.
    offset = difference;
    sendNotice();
    return;
  }
  Entity* old = current.get();
  // While the current entity stays in the band it is kept, even if an earlier one in the list has
  // come into range.
  if (old != nullptr && inRange(*old, difference)) return;
  if (Entity* next = firstInRange(difference)) {
    // A handover is silent: hasCurrent stays true and the offset remains the one last sent.
    current = next;
    return;
  }
  // A destroyed entity has no position left: the offset stays the last one.
  if (old != nullptr) offset = old->getPosition() - getEntity()->getPosition();
  // Must come before sendNotice, which picks the event by asking whether current still refers to
  // an entity.
  current.reset();
  hasCurrent = false;
  sendNotice();
}

void ComponentRangeListener::onSetEntityName(void* data) {
  const std::string* name = eventRecord(data).pointer<const std::string>(Event::DATA1);
  if (name == nullptr) return;
  // An empty list makes the next update look up the new name. The current entity is not dropped
  // here.
  watched.clear();
  entityNames.assign(1, *name);
}

void ComponentRangeListener::onSetRange(void* data) {
  high = eventFloat(data);
  low = 0.0f;
}

void ComponentRangeListener::onRenotify(void*) { sendNotice(); }

void ComponentRangeListener::sendNotice() const {
  const char* event = current.get() != nullptr ? "onInRange" : "onOutOfRange";
  notifyEntity(event, noticeName.empty() ? nullptr : &noticeName, &offset);
}

int32_t registerComponentRangeListener(ComponentFactoryTable& table) {
  return registerType<ComponentRangeListener>(table, "RangeListener");
}

}  // namespace Vesk
