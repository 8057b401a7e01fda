/*
 * Computes alpha and scale afresh each frame from the time since the last touch event, so no fade
 * state is stored beyond changeTime and released. The press and release handlers only stamp those
 * two fields; onUpdate does the rest.
 */
#include "game/finger_shadow.h"

#include <algorithm>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/vector3.h"
#include "services/time_manager.h"
#include "world/entity.h"

namespace {

constexpr std::array<Vesk::Handler<ComponentFingerShadow>, 3> kHandlers{{
    {"onButtonPressed", true, &ComponentFingerShadow::onButtonPressed},
    {"onButtonReleased", true, &ComponentFingerShadow::onButtonReleased},
    {"onUpdate", true, &ComponentFingerShadow::onUpdate},
}};

// Since start-up, unscaled; 0 without a time manager.
float runningTime() {
  const Vesk::TimeManager* time = Vesk::TimeManager::getSingleton();
  return time != nullptr ? time->getRunningTimeInSeconds() : 0.0f;
}

// value limited to the span between the two bounds, whichever is lower; NaN
// gives the lower bound.
float limited(float value, float a, float b) {
  const float low = std::min(a, b);
  const float high = std::max(a, b);
  if (!(value >= low)) return low;
  return std::min(value, high);
}

}  // namespace

void ComponentFingerShadow::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentFingerShadow::onButtonPressed(void* /*data*/) {
  changeTime = runningTime();
  released = false;
}

void ComponentFingerShadow::onButtonReleased(void* /*data*/) {
  // Fingers are not counted: the latest event decides, so lifting one of two fingers starts the
  // fade.
  changeTime = runningTime();
  released = true;
}

void ComponentFingerShadow::onUpdate(void* /*data*/) {
  Vesk::Entity* self = getEntity();
  if (self == nullptr) return;
  // k grows by 0.3 each half second and is not capped here. After a press alpha is 0.15 at 0.25
  // seconds and full at 0.5.
  const float k = (runningTime() - changeTime) / rampDuration * maxAlpha;
  const float a = released ? maxAlpha - k : k;

  Vesk::Event alpha;
  alpha.data1 = Vesk::floatToWord(limited(a, maxAlpha, 0.0f));
  self->emit("onSetAlpha", &alpha);

  // The uncapped ramp also times the swelling: a - 0.3 passes 1 about 2.17 seconds into a press
  // and reaches 1.5 at 3 seconds. After a release it is at most 0, so the scale is 1.
  const float s = limited(a - maxAlpha, maxScale, 1.0f);
  Vesk::Vector3 scale(s, s, s);
  Vesk::Event scaling;
  // The event points at a local vector, valid only during the emit.
  scaling.setPointer(Vesk::Event::DATA1, &scale);
  self->emit("onSetScale", &scaling);
}

int32_t registerComponentFingerShadow(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentFingerShadow>(table, "FingerShadow");
}
