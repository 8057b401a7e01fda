/*
 * Turns entity events into the gate's motion: the setters store speeds and height, and each update
 * moves current and places the entity there with noise added on x. lift() clears its speed when it
 * reports an end, so the next move needs a new speed from the script. The three questions compare
 * current with rest instead of asking the entity for its position, so the jitter has no effect on
 * them.
 */
#include "game/vertical_bar_gate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/noise.h"
#include "core/numeric.h"
#include "services/time_manager.h"
#include "world/entity.h"

namespace {

using Gate = ComponentVerticalBarGate;

constexpr std::array<Vesk::Handler<Gate>, 7> kHandlers{{
    {"onUpdate", true, &Gate::onUpdate},
    {"onIsOpen", false, &Gate::onIsOpen},
    {"onIsClosed", false, &Gate::onIsClosed},
    {"onGetLiftProgress", false, &Gate::onGetLiftProgress},
    {"onSetGateShakeSpeed", false, &Gate::onSetGateShakeSpeed},
    {"onSetGateLiftSpeed", false, &Gate::onSetGateLiftSpeed},
    {"onSetGateLiftHeight", false, &Gate::onSetGateLiftHeight},
}};

// Scaled seconds since the clock's last re-base; 0 without a time manager.
float scaledTime() {
  const Vesk::TimeManager* time = Vesk::TimeManager::getSingleton();
  return time != nullptr ? time->getTimeInSeconds() : 0.0f;
}

}  // namespace

void ComponentVerticalBarGate::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  if (entity != nullptr) current = rest = entity->getPosition();
  connectHandlers(*this, connections, kHandlers);
}

void ComponentVerticalBarGate::onUpdate(void* data) {
  Vesk::Entity* self = getEntity();
  if (self == nullptr) return;
  // Copied before lift() runs, so the y shown below is still last frame's.
  Vesk::Vector3 shown = current;
  lift(eventFloat(data));
  // A whole step number holds one noise value for a while: at shakeSpeed 10 the offset changes
  // about ten times a second.
  const int32_t step = Vesk::toInt32(scaledTime() * shakeSpeed);
  shown.x = current.x + Vesk::noise(step);
  self->setPosition(shown, false);
}

void ComponentVerticalBarGate::lift(float dt) {
  if (std::fabs(liftSpeed) <= std::numeric_limits<float>::epsilon()) return;
  const float top = rest.y + liftHeight;
  // Opening needs y past the top, not just at it. With rest.y 0, height 111, speed 50 and dt 0.1,
  // y goes from 110 to 115, sends "onGateOpened" and stays at 115, which onIsOpen's strict test
  // then accepts. A step of 0 reports neither end.
  const bool moves = (liftSpeed > 0.0f && current.y <= top) || (liftSpeed < 0.0f && current.y > rest.y);
  if (!moves) return;
  current.y += liftSpeed * dt;
  if (current.y > top) {
    if (dt != 0.0f) {
      notifyEntity("onGateOpened");
      liftSpeed = 0.0f;
    }
  } else if (dt != 0.0f && current.y <= rest.y) {
    notifyEntity("onGateClosed");
    liftSpeed = 0.0f;
  }
}

void ComponentVerticalBarGate::onIsOpen(void* data) { answerFloat(data, current.y > rest.y + liftHeight ? 1.0f : 0.0f); }

void ComponentVerticalBarGate::onIsClosed(void* data) { answerFloat(data, current.y <= rest.y ? 1.0f : 0.0f); }

void ComponentVerticalBarGate::onGetLiftProgress(void* data) {
  const float progress = std::min((current.y - rest.y) / liftHeight, 1.0f);
  answerFloat(data, progress < 0.0f ? 0.0f : progress);
}

void ComponentVerticalBarGate::onSetGateShakeSpeed(void* data) { shakeSpeed = eventFloat(data); }
void ComponentVerticalBarGate::onSetGateLiftSpeed(void* data) { liftSpeed = eventFloat(data); }
void ComponentVerticalBarGate::onSetGateLiftHeight(void* data) { liftHeight = eventFloat(data); }

int32_t registerComponentVerticalBarGate(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentVerticalBarGate>(table, "VerticalBarGate");
}
