/*
 * Converts touch events into script notifications. Press and held events go through reportTouch,
 * which publishes distance and angle and returns a sector code, and setQuadrant then tells the
 * scripts when that code changes. A release merely stamps a time, which onUpdate later turns into
 * the LIFT code unless a new press clears it first.
 */
#include "game/the_rub.h"

#include <cmath>
#include <string>

#include "components/handler_table.h"
#include "drivers/input_driver.h"
#include "services/time_manager.h"
#include "world/entity.h"

namespace {

constexpr std::array<Vesk::Handler<ComponentTheRub>, 4> kHandlers{{
    {"onButtonPressed", true, &ComponentTheRub::onButtonPressed},
    {"onButtonHeld", true, &ComponentTheRub::onButtonHeld},
    {"onButtonReleased", true, &ComponentTheRub::onButtonReleased},
    {"onUpdate", true, &ComponentTheRub::onUpdate},
}};

constexpr float kTwoPi = 6.2831855f;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kAttackSpeed = 10.0f;
constexpr float kLiftDelay = 0.1f;

// One slice of the circle in radians; the first row of the table below, for example, runs from 15
// to 60 degrees.
struct Sector {
  float above;
  float atMost;
  int32_t code;
};

// Open below, closed above, tested in this order; RR wraps round zero.
constexpr std::array<Sector, 11> kSectors{{
    {0.2617994f, 1.0471976f, ComponentTheRub::RT},
    {1.0471976f, 1.3962634f, ComponentTheRub::TR},
    {1.3962634f, 1.7453293f, ComponentTheRub::TT},
    {1.7453293f, 2.0943952f, ComponentTheRub::TL},
    {2.0943952f, 2.8797932f, ComponentTheRub::LT},
    {2.8797932f, 3.403392f, ComponentTheRub::LL},
    {3.403392f, 3.9269907f, ComponentTheRub::LB},
    {3.9269907f, 4.4505897f, ComponentTheRub::BL},
    {4.4505897f, 4.9741883f, ComponentTheRub::BB},
    {4.9741883f, 5.497787f, ComponentTheRub::BR},
    {5.497787f, 6.0213857f, ComponentTheRub::RB},
}};

// Indexed by the Quadrant value, so the order must follow that enum. NONE comes after the last
// entry and therefore has no name.
constexpr std::array<const char*, 14> kNames{"LB", "LL", "LT", "TL", "TT", "TR", "RT",
                                             "RR", "RB", "BL", "BB", "BR", "C",  "LIFT"};

float runningTime() {
  const Vesk::TimeManager* time = Vesk::TimeManager::getSingleton();
  return time == nullptr ? 0.0f : time->getRunningTimeInSeconds();
}

}  // namespace

// The code starts as NONE, so setting LIFT here counts as a change and gives the scripts an
// initial "onLIFT" and "quadrant" value.
void ComponentTheRub::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
  setQuadrant(LIFT);
  setDistance(0.0f);
}

int32_t ComponentTheRub::sectorOf(float angle, int32_t fallback) {
  // RR is tested first because its range crosses zero: 6.1 and 0.1 both belong to it. These two
  // limits must equal the outer ends of the table, or a gap would open that returns the fallback.
  if (angle > 6.0213857f || angle <= 0.2617994f) return RR;
  for (const Sector& sector : kSectors) {
    if (angle > sector.above && angle <= sector.atMost) return sector.code;
  }
  return fallback;
}

const char* ComponentTheRub::nameOf(int32_t code) {
  return code >= 0 && code < static_cast<int32_t>(kNames.size()) ? kNames[code] : nullptr;
}

int32_t ComponentTheRub::getQuadrant(const Vesk::Vector3& touch, float* angle, float* distance) const {
  Vesk::Vector3 d = touch - getEntity()->getScreenPosition();
  // Depth is dropped so that the distance lies in the screen plane.
  d.z = 0.0f;
  *distance = d.magnitude();
  *angle = 0.0f;
  // A touch exactly on the entity would divide zero by zero, so it keeps the angle 0.
  if (*distance != 0.0f) {
    // acos covers just half a turn, so the sign of y picks the side. Screen y grows downwards: an
    // offset of (0, 50) gives 1.571, turned into 4.712, which is BB, while (0, -50) stays 1.571,
    // which is TT.
    const float a = std::acos(d.x / *distance);
    *angle = d.y > 0.0f ? kTwoPi - a : a;
  }
  if (*distance < centreRadius) return C;
  return sectorOf(*angle, quadrant);
}

int32_t ComponentTheRub::reportTouch() {
  float angle = 0.0f;
  float distance = 0.0f;
  Vesk::DriverInput* input = Vesk::DriverInput::getSingleton();
  const Vesk::Vector3 touch = input == nullptr ? Vesk::Vector3{} : input->getControllerPosition(0);
  const int32_t code = getQuadrant(touch, &angle, &distance);
  setDistance(distance);
  setAngle(angle * kDegreesPerRadian);
  return code;
}

// Infinity cancels a pending lift. The "startedOnRub" field is written before onButtonHeld runs,
// so scripts notified of the new sector can already read it.
void ComponentTheRub::onButtonPressed(void* data) {
  const int32_t code = reportTouch();
  pendingLiftTime = std::numeric_limits<float>::infinity();
  startedOnRub = code == C;
  setScriptExpression("startedOnRub", startedOnRub ? "true" : "false");
  onButtonHeld(data);
}

void ComponentTheRub::onButtonHeld(void* /*data*/) {
  const int32_t code = reportTouch();
  const Vesk::DriverInput* input = Vesk::DriverInput::getSingleton();
  // Tested at each held event, so one long fast move can notify several times. It comes before
  // setQuadrant, so the attack is sent while the previous sector still stands.
  if (input != nullptr && input->getSpeed(0) > kAttackSpeed) notifyEntity("onAttack");
  setQuadrant(code);
}

// Measured against the running time, which no long frame re-bases.
void ComponentTheRub::onButtonReleased(void* /*data*/) { pendingLiftTime = runningTime(); }

void ComponentTheRub::onUpdate(void* /*data*/) {
  // Subtracting infinity gives minus infinity, so nothing fires without a release. A release at
  // 5.0 s lifts at the first update after 5.1 s.
  if (runningTime() - pendingLiftTime > kLiftDelay) {
    setQuadrant(LIFT);
    pendingLiftTime = std::numeric_limits<float>::infinity();
  }
}

void ComponentTheRub::setQuadrant(int32_t code) {
  if (code == quadrant) return;
  quadrant = code;
  const char* name = nameOf(code);
  if (name == nullptr) return;
  // The notification goes out before the script's "quadrant" field is written, so a handler that
  // reads the field still finds the former name.
  notifyEntity((std::string("on") + name).c_str());
  setScriptExpression("quadrant", name);
}

void ComponentTheRub::setDistance(float distance) const { setScriptVariable("distance", &distance); }

void ComponentTheRub::setAngle(float angle) const {
  notifyEntity("onAngleChanged", &angle);
  setScriptVariable("angle", &angle);
}

int32_t registerComponentTheRub(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentTheRub>(table, "TheRub");
}
