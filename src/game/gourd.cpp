/*
 * Floats the gourd along a figure of eight lying on its side, drawn around a centre that has a
 * motion of its own. Kicks from onGetScared and onAppear give the centre a velocity; drift wears
 * it down and then glides the centre back to the base entity. The phase of the figure and the
 * easing of the return share one clock, floatTime, which advances only while the gourd runs and
 * has a base.
 */
#include "game/gourd.h"

#include <tinyxml.h>

#include <cmath>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/log.h"
#include "services/time_manager.h"
#include "world/entity.h"
#include "world/xml_values.h"

namespace {

constexpr std::array<Vesk::Handler<ComponentGourd>, 7> kHandlers{{
    {"onUpdate", true, &ComponentGourd::onUpdate},
    {"onStart", false, &ComponentGourd::onStart},
    {"onStop", false, &ComponentGourd::onStop},
    {"onSetBase", false, &ComponentGourd::onSetBase},
    {"onGetScared", false, &ComponentGourd::onGetScared},
    {"onAppear", false, &ComponentGourd::onAppear},
    {"onResetGourdFloat", false, &ComponentGourd::onResetGourdFloat},
}};

// Share of the velocity lost per second: in a frame of 0.016 seconds 110 falls to about 107.7.
constexpr float kDamping = 1.3f;
constexpr float kGlideSpeed = 12.0f;
// Below this squared speed (10 units per second) the centre glides back.
constexpr float kGlideBelow = 100.0f;

// A number attribute; one that is absent or does not read as a number
// leaves out unchanged.
void readNumber(const TiXmlElement& element, const char* name, float& out) {
  double number = 0.0;
  if (element.QueryDoubleAttribute(name, &number) == TIXML_SUCCESS) Vesk::readAttribute(&element, name, out);
}

}  // namespace

void ComponentGourd::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentGourd::load(const TiXmlElement& element) {
  readNumber(element, "HorizontalScale", horizontalScale);
  readNumber(element, "VerticalScale", verticalScale);
  readNumber(element, "Range", range);
  // Read into a local, so a refused value never reaches speedScale, by which the clock is divided
  // here and in onResetGourdFloat.
  float scale = speedScale;
  readNumber(element, "SpeedScale", scale);
  // The phase clock starts at a quarter turn over the speed; a speed that
  // gives no finite clock (0, NaN, infinite) would stall the float for good.
  if (scale != 0.0f && std::isfinite(scale) && std::isfinite(kQuarterTurn / scale)) {
    speedScale = scale;
  } else {
    Vesk::log(Vesk::LOG_ERROR, "Gourd: SpeedScale %g refused (it must be a finite number other than 0); keeping %g\n",
              static_cast<double>(scale), static_cast<double>(speedScale));
  }
  floatTime = kQuarterTurn / speedScale;
}

void ComponentGourd::onUpdate(void* /*data*/) {
  Vesk::Entity* self = getEntity();
  const Vesk::Entity* baseEntity = base.get();
  const Vesk::TimeManager* time = Vesk::TimeManager::getSingleton();
  if (!running || baseEntity == nullptr || self == nullptr || time == nullptr) return;
  const float dt = time->getFrameTimeInSeconds();
  // The centre moves first so that this frame's offset is laid on its new place; the clock
  // advances last, so the first frame shows the starting phase.
  drift(dt, baseEntity->getPosition());
  const float a = floatTime * speedScale;
  // At a quarter turn the cosine and the sine of the doubled angle are both 0, so the float sets
  // out from the centre itself.
  const Vesk::Vector3 offset =
      Vesk::Vector3(std::cos(a) * horizontalScale, std::sin(2.0f * a) * verticalScale, 0.0f) * range;
  self->setPosition(centre + offset, false);
  floatTime += dt;
}

void ComponentGourd::drift(float dt, const Vesk::Vector3& basePosition) {
  centre = centre + velocity * dt;
  velocity = velocity - velocity * (dt * kDamping);
  // A fast centre is left to coast, so a kick plays out before the pull home begins.
  if (velocity.squaredMagnitude() >= kGlideBelow) return;
  const float step = kGlideSpeed * dt;
  Vesk::Vector3 d = basePosition - centre;
  // Within one step the centre lands on the base, which prevents overshooting and keeps a zero
  // distance away from normalize.
  if (d.magnitude() > step) {
    centre = centre + d.normalize() * returnRamp(step);
  } else {
    centre = basePosition;
  }
}

float ComponentGourd::returnRamp(float step) {
  // The first gliding frame after a kick marks the start, so the pull grows evenly from 0; halfway
  // through the ramp it is 6 units per second.
  if (returnStart == kNoReturn) returnStart = floatTime;
  const float elapsed = floatTime - returnStart;
  return elapsed < returnRampDuration ? step * elapsed / returnRampDuration : step;
}

void ComponentGourd::onStart(void* data) {
  running = true;
  // data1 shifts the phase in seconds and adds up over repeated starts; a stop keeps the clock
  // where it was.
  floatTime += eventFloat(data);
}

void ComponentGourd::onStop(void* /*data*/) { running = false; }

void ComponentGourd::onSetBase(void* data) {
  Vesk::Entity* entity = eventEntity(data);
  base = entity;
  // The centre jumps to a new base without gliding. Without an entity it stays put and updates
  // pause.
  if (entity != nullptr) centre = entity->getPosition();
}

void ComponentGourd::onGetScared(void* /*data*/) {
  // Replaces the vertical speed instead of adding to it. Alone, 50 carries the centre about 31
  // units before the glide starts, and the 110 of onAppear about 77.
  velocity.y = 50.0f;
  returnStart = kNoReturn;
}

void ComponentGourd::onAppear(void* /*data*/) {
  velocity.y = 110.0f;
  returnStart = kNoReturn;
}

// Rewinds the phase only; centre and velocity carry on.
void ComponentGourd::onResetGourdFloat(void* /*data*/) { floatTime = kQuarterTurn / speedScale; }

int32_t registerComponentGourd(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentGourd>(table, "Gourd");
}
