/*
 * Maps the squared distance between an entity and a point to a scale or an alpha and sends it to
 * that entity at each late update while enabled. Below the near threshold the near value applies,
 * above the far threshold the far value, and between them a blend. Thresholds are stored squared,
 * so no square root is needed. The scale component measures to a fixed point; the fade component
 * can also measure to a named entity, and it tells the scripts when the range changes.
 */
#include "components/scale_and_fade_near.h"

#include <tinyxml.h>

#include <cmath>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/interpolation.h"
#include "services/event_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/weak_entity_ref.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

constexpr Handler<ComponentScaleNear> kScaleNearHandlers[] = {
    {"onLateUpdate", true, &ComponentScaleNear::onLateUpdate},
    {"onEnableScaleNear", false, &ComponentScaleNear::onEnable},
    {"onDisableScaleNear", false, &ComponentScaleNear::onDisable},
};

constexpr Handler<ComponentFadeNear> kFadeNearHandlers[] = {
    {"onLateUpdate", true, &ComponentFadeNear::onLateUpdate},
    {"onEnableFadeNear", false, &ComponentFadeNear::onEnable},
    {"onDisableFadeNear", false, &ComponentFadeNear::onDisable},
    {"onSetFollowEntityName", false, &ComponentFadeNear::onSetFollowEntityName},
    {"onGetFadeNearAlpha", false, &ComponentFadeNear::onGetFadeNearAlpha},
    {"onSetNearAlpha", false, &ComponentFadeNear::onSetNearAlpha},
    {"onSetFarAlpha", false, &ComponentFadeNear::onSetFarAlpha},
    {"onSetNearDistance", false, &ComponentFadeNear::onSetNearDistance},
    {"onSetFarDistance", false, &ComponentFadeNear::onSetFarDistance},
};

// Looked up by name at each call, so no pointer to the followed entity is held from one frame to
// the next.
const Entity* findEntityNamed(const std::string& name) {
  const EntityManager* manager = EntityManager::getSingleton();
  return manager != nullptr ? manager->findEntity(name) : nullptr;
}

// The axes named by the letters of "only"; the given axes when it is absent.
int32_t readAxes(const TiXmlElement& element, int32_t axes) {
  const char* only = attributeText(&element, "only");
  if (only == nullptr) return axes;
  int32_t named = 0;
  // Letters add up in any order, so "xy" and "yx" both give the x and y axes, and other characters
  // are skipped.
  for (const char* c = only; *c != '\0'; ++c) {
    if (*c == 'x') named |= kAxisX;
    if (*c == 'y') named |= kAxisY;
    if (*c == 'z') named |= kAxisZ;
  }
  return named;
}

// Both ends of a distance go through the same mask, so a dropped axis adds 0 to it: (3, 4, 5) with
// only x becomes (3, 0, 0).
Vector3 masked(Vector3 v, int32_t axes) {
  if (axes == kAllAxes) return v;
  if ((axes & kAxisX) == 0) v.x = 0.0f;
  if ((axes & kAxisY) == 0) v.y = 0.0f;
  if ((axes & kAxisZ) == 0) v.z = 0.0f;
  return v;
}

// The "Distance" child squared; unchanged without text.
void readDistanceSquared(const TiXmlElement* threshold, float& squared) {
  float distance = 0.0f;
  // A missing threshold and a missing "Distance" take the same path, so callers need not check for
  // null. A distance of 10 is stored as 100.
  if (readText(threshold != nullptr ? threshold->FirstChildElement("Distance") : nullptr, distance)) {
    squared = distance * distance;
  }
}

// Where d lies from the near to the far threshold, linear in the squared
// distance; 0 (the near value) where that is no finite number: equal
// thresholds, or a distance that is no number.
float blendParameter(float d, float nearSquared, float farSquared) {
  // With thresholds 10 and 20, stored as 100 and 400, a distance of 15 gives (225 - 100) / 300,
  // about 0.42 and not 0.5, so the blend stays nearer to the near value.
  const float t = (d - nearSquared) / (farSquared - nearSquared);
  return std::isfinite(t) ? t : 0.0f;
}

}  // namespace

void ComponentScaleNear::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kScaleNearHandlers);
}

void ComponentScaleNear::load(const TiXmlElement& element) {
  // The current axes are passed in as the fallback, so a missing "only" changes nothing.
  axes = readAxes(element, axes);
  if (const TiXmlElement* vector = element.FirstChildElement("Vector")) readVector(point, vector);
  const TiXmlElement* nearElement = element.FirstChildElement("Near");
  const TiXmlElement* farElement = element.FirstChildElement("Far");
  readDistanceSquared(nearElement, nearDistanceSquared);
  readDistanceSquared(farElement, farDistanceSquared);
  if (nearElement != nullptr) {
    if (const TiXmlElement* scale = nearElement->FirstChildElement("Vector")) readVector(nearScale, scale);
  }
  if (farElement != nullptr) {
    if (const TiXmlElement* scale = farElement->FirstChildElement("Vector")) readVector(farScale, scale);
  }
  // Presence alone disables the component, and onEnable is then needed before any scale is sent.
  if (element.FirstChildElement("Disabled") != nullptr) enabled = false;
}

void ComponentScaleNear::onLateUpdate(void*) {
  Entity* entity = getEntity();
  if (!enabled || entity == nullptr) return;
  Vector3 p = entity->getPosition();
  // Taking the entity's own z makes the z difference 0, so depth does not count, whatever axes are
  // named.
  point.z = p.z;
  // The masked point is stored back; masking it again next frame gives the same result.
  point = masked(point, axes);
  p = masked(p, axes);
  const float d = point.getSquaredDistanceBetween(p);
  Vector3 scale;
  // Both tests are strict, so a distance exactly on a threshold goes to the blend, where t is 0 at
  // the near one and 1 at the far one. A distance that is no number fails both tests and ends at
  // the near scale.
  if (d < nearDistanceSquared) {
    scale = nearScale;
  } else if (d > farDistanceSquared) {
    scale = farScale;
  } else {
    const float t = blendParameter(d, nearDistanceSquared, farDistanceSquared);
    scale = Vector3(SinInterpolate(nearScale.x, farScale.x, t), SinInterpolate(nearScale.y, farScale.y, t), 0.0f);
  }
  Event record;
  // The event points at a local variable, so a receiver that wants the scale after the call has to
  // copy it.
  record.setPointer(Event::DATA1, &scale);
  entity->emit("onSetScale", &record);
}

void ComponentScaleNear::onEnable(void*) { enabled = true; }

void ComponentScaleNear::onDisable(void*) { enabled = false; }

void ComponentFadeNear::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kFadeNearHandlers);
}

void ComponentFadeNear::load(const TiXmlElement& element) {
  // The order matters: a "Vector" read below switches following off again, so a fixed point wins
  // over the "entity" attribute when both are given.
  if (readAttribute(&element, "entity", entityName)) followEntity = true;
  axes = readAxes(element, axes);
  if (const TiXmlElement* vector = element.FirstChildElement("Vector")) {
    readVector(point, vector);
    followEntity = false;
  }
  const TiXmlElement* nearElement = element.FirstChildElement("Near");
  const TiXmlElement* farElement = element.FirstChildElement("Far");
  readDistanceSquared(nearElement, nearDistanceSquared);
  readDistanceSquared(farElement, farDistanceSquared);
  if (nearElement != nullptr) readText(nearElement->FirstChildElement("Alpha"), nearAlpha);
  if (farElement != nullptr) readText(farElement->FirstChildElement("Alpha"), farAlpha);
  if (element.FirstChildElement("Disabled") != nullptr) enabled = false;
}

void ComponentFadeNear::onLateUpdate(void*) {
  Entity* entity = getEntity();
  if (!enabled || entity == nullptr) return;
  Vector3 p = entity->getPosition();
  if (followEntity) {
    const Entity* followed = findEntityNamed(entityName);
    // With no such entity nothing is sent: the alpha last sent stands and the stored range does
    // not change.
    if (followed == nullptr) return;
    point = followed->getPosition();
  }
  // As in the scale component, this leaves depth out of the distance.
  point.z = p.z;
  point = masked(point, axes);
  p = masked(p, axes);
  const float d = point.getSquaredDistanceBetween(p);
  float alpha = 0.0f;
  int32_t now = kNoRange;
  const char* notice = nullptr;
  if (d < nearDistanceSquared) {
    now = kNear;
    alpha = nearAlpha;
    notice = "onNear";
  } else if (d > farDistanceSquared) {
    now = kFar;
    alpha = farAlpha;
    notice = "onFar";
  } else {
    now = kMiddle;
    alpha = SinInterpolate(nearAlpha, farAlpha, blendParameter(d, nearDistanceSquared, farDistanceSquared));
    notice = "onMidRange";
  }
  // The notice goes out only when the range changes, but the alpha below is sent at each update.
  if (now != range) {
    // Stored before the notice, since members must not be touched after it until the entity is
    // known to be alive.
    range = now;
    // The script may destroy the entity, and this component with it.
    const WeakEntityRef self(entity);
    notifyEntity(notice);
    // The weak reference is a local, so it can still be read if the component is gone. Everything
    // below, alphaSignal included, relies on this check.
    entity = self.get();
    if (entity == nullptr) return;
  }
  // Built at the first send and then shared by all fade components.
  static EventName setAlpha("onSetAlpha");
  entity->emit(setAlpha, alpha, alphaSignal);
}

void ComponentFadeNear::onEnable(void*) { enabled = true; }

void ComponentFadeNear::onDisable(void*) { enabled = false; }

// The name is copied, and following takes over from a fixed point; the point member is overwritten
// once the entity is found.
void ComponentFadeNear::onSetFollowEntityName(void* data) {
  const std::string* name = eventRecord(data).pointer<const std::string>(Event::DATA1);
  if (name == nullptr) return;
  entityName = *name;
  followEntity = true;
}

// Works the alpha out afresh from the present positions instead of giving the one last sent, so it
// also answers while disabled. If the followed entity is not found, the question stays unanswered.
void ComponentFadeNear::onGetFadeNearAlpha(void* data) {
  const Entity* entity = getEntity();
  if (entity == nullptr) return;
  if (followEntity) {
    const Entity* followed = findEntityNamed(entityName);
    if (followed == nullptr) return;
    point = followed->getPosition();
  }
  const float d = point.getSquaredDistanceBetween(entity->getPosition());
  const float t = blendParameter(d, nearDistanceSquared, farDistanceSquared);
  answerFloat(data, SinInterpolate(nearAlpha, farAlpha, t));
}

void ComponentFadeNear::onSetNearAlpha(void* data) { nearAlpha = eventFloat(data); }

void ComponentFadeNear::onSetFarAlpha(void* data) { farAlpha = eventFloat(data); }

// Takes a plain distance and squares it to match what load stores: 8 becomes 64. The next update
// uses it and may then send a range notice.
void ComponentFadeNear::onSetNearDistance(void* data) {
  const float d = eventFloat(data);
  nearDistanceSquared = d * d;
}

void ComponentFadeNear::onSetFarDistance(void* data) {
  const float d = eventFloat(data);
  // If this equals the near threshold, the middle range shrinks to that one distance, where the
  // blend falls back to the near alpha.
  farDistanceSquared = d * d;
}

int32_t registerComponentScaleNear(ComponentFactoryTable& table) {
  return registerType<ComponentScaleNear>(table, "ScaleNear");
}

int32_t registerComponentFadeNear(ComponentFactoryTable& table) {
  return registerType<ComponentFadeNear>(table, "FadeNear");
}

}  // namespace Vesk
