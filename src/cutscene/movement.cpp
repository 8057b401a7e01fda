/*
 * Moves a cutscene subject in two ways: by blending a value from a start to a destination over
 * time, or by following a curve through a list of points. The elements hold the settings that XML
 * or scripts fill in, and createInstance makes a running Instance that takes a share of them.
 * During a run, sendActions writes the value for the moment through the entity adapter, and finish
 * writes the end value outright. The spline's process steps current and segment, from which its
 * sendActions works out the position.
 */
#include "cutscene/movement.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/log.h"
#include "core/numeric.h"
#include "cutscene/entity_adapter.h"
#include "cutscene/script_objects.h"
#include "world/position_manager.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

// The engine's fixed-point Hermite kernel (core/hermite.h) with tension and
// bias 0, worked in 64 bits: the same results while no 32-bit step overflows,
// and no wrap-around for paths beyond about 1000 units from the origin.
int64_t hermite64(int64_t p0, int64_t p1, int64_t p2, int64_t p3, int64_t t) {
  // The curve runs from p1 (t 0) to p2 (t 255); p0 and p3 only shape the tangents. At t 255, t2 is
  // 254 and t3 is 253, so the weights come to 0 for p1, 256 for p2, 0 for m0 and -1 for m1: the
  // end is p2 but for a 256th of m1.
  const int64_t t2 = t * t / 256;
  const int64_t t3 = (t * t2) >> 8;
  // Each tangent is half the sum of the neighbouring differences, as the
  // kernel's shifts work it out for tension 0 and bias 0.
  const auto tangent = [](int64_t before, int64_t after) {
    return (((256 * before) >> 8) * 256 >> 9) + (((256 * after) >> 8) * 256 >> 9);
  };
  const int64_t m0 = tangent(p1 - p0, p2 - p1);
  const int64_t m1 = tangent(p2 - p1, p3 - p2);
  return (((2 * t3 - 3 * t2 + 256) * p1) >> 8) + (((t + t3 - 2 * t2) * m0) >> 8) + (((t3 - t2) * m1) >> 8) +
         (((3 * t2 - 2 * t3) * p2) >> 8);
}

// The curve on values scaled by 8192 and t scaled to whole steps of 1/255. t
// is held to 0..1 (NaN gives 0): beyond it the kernel's products overflow.
float hermite(float p0, float p1, float p2, float p3, float t) {
  // Values resolve to 1/8192 of a unit: 1.5 goes in as 12288.
  constexpr float kScale = 8192.0f;
  const float segment = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
  const int64_t value = hermite64(toInt32(p0 * kScale), toInt32(p1 * kScale), toInt32(p2 * kScale),
                                  toInt32(p3 * kScale), toInt32(segment * 255.0f));
  return static_cast<float>(value) * (1.0f / kScale);
}

}  // namespace

// Runs when the last share deletes the record, while the address that scripts may hold is still
// good.
MovementSettings::~MovementSettings() { detachScriptObject(&destination); }

// A speed left in the settings would make a new Instance work out its own duration and override
// this one.
void CutsceneMovement::setDuration(float duration) {
  if (getSettings().speed != 0.0f) getWritableSettings().speed = 0.0f;
  CutsceneElement::setDuration(duration);
}

bool CutsceneMovement::load(const TiXmlElement& element, CutsceneChainContext* context) {
  CutsceneElement::load(element, context);
  PositionHandle position;
  readPosition(position, &element);
  // Without a position child the destination stays as it was.
  if (position.isSet()) setDestination(position);
  const char* type = attributeText(&element, "type");
  Settings& settings = getWritableSettings();
  settings.type = Settings::kPosition;
  // The index found is stored as the type, so kMovementTypeNames must keep the order of the enum:
  // "zoom" at 2 is kZoom. A missing attribute skips the loop, as strcmp must not get null.
  for (uint8_t kind = 0; type != nullptr && kind < Settings::kTypeCount; ++kind) {
    if (std::strcmp(type, kMovementTypeNames[kind]) == 0) settings.type = kind;
  }
  return true;
}

std::unique_ptr<ElementInstance> CutsceneMovement::createInstance(ActionInstance* owner) {
  return std::make_unique<Instance>(owner, this);
}

void CutsceneMovement::injectLuaVariables(lua_State* /*state*/) {
  castLuaVariable("Vesk::CutsceneMovement", "=tolua.cast(");
}

void CutsceneMovement::setDestination(const PositionHandle& handle) { setDestination(handle.get()); }

void CutsceneMovement::setDestination(const Vector3& destination) { getWritableSettings().destination = destination; }

// Overload resolution picks this on a non-const element, so even a plain read through it can copy
// a shared record.
Vector3& CutsceneMovement::getDestination() { return getWritableSettings().destination; }

const Vector3& CutsceneMovement::getDestination() const { return getSettings().destination; }

CutsceneMovement::Instance::Instance(ActionInstance* owningAction, CutsceneMovement* ofElement)
    : ElementInstanceOf(owningAction, ofElement, ofElement->getShare()) {
  // Reads the subject through the adapter, so both must be usable by the time an instance is made.
  if (getSettings().speed != 0.0f) setSpeed(getSettings().speed);
}

Vector3 CutsceneMovement::Instance::read() const {
  const CutsceneEntityAdapter* adapter = getAdapter();
  switch (getSettings().type) {
    case Settings::kOffset:
      return adapter->getFollowOffset(getSubject());
    case Settings::kZoom:
      return adapter->getZoom(getSubject());
    default:
      return adapter->getPosition(getSubject());
  }
}

// Must choose by type just as read() does, or a move would start from one value and drive another.
void CutsceneMovement::Instance::write(const Vector3& value) const {
  const CutsceneEntityAdapter* adapter = getAdapter();
  switch (getSettings().type) {
    case Settings::kOffset:
      adapter->setFollowOffset(getSubject(), value);
      break;
    case Settings::kZoom:
      adapter->setZoom(getSubject(), value);
      break;
    default:
      adapter->setPosition(getSubject(), value);
      break;
  }
}

Vector3 CutsceneMovement::Instance::current() const {
  return interpolate(start, getSettings().destination, getProgress());
}

void CutsceneMovement::Instance::setSpeed(float speed) {
  if (!std::isfinite(speed)) {
    log(LOG_WARNING, "cutscene move \"%s\": speed %g refused\n", getElement()->getName().c_str(),
        static_cast<double>(speed));
    return;
  }
  // started is left alone, so a speed set before the first active send has its start value read
  // again there.
  start = read();
  // A distance of 300 at speed 100 gives a duration of 3; at speed 0 the division gives infinity,
  // which setDuration lets through.
  const float distance = (getSettings().destination - current()).magnitude();
  // At speed 0 the way left takes for ever: the move holds where it is and
  // keeps its action open. With no way left (0 / 0) it completes at once.
  setDuration(distance == 0.0f ? 0.0f : distance / speed);
  restart();
}

float CutsceneMovement::Instance::getSpeed() const {
  const float remainingTime = getDuration() - getActiveTime();
  // Written as a negation so that NaN gives 0 as well. A held move has an infinite duration, so
  // the division below gives 0 for it.
  if (!(remainingTime > 0.0f)) return 0.0f;
  return (getSettings().destination - current()).magnitude() / remainingTime;
}

void CutsceneMovement::Instance::sendActions() {
  // Inactive covers both the delay, when nothing is written, and the time past the end, when the
  // destination is written.
  if (!isActive()) {
    if (isPastEnd()) finish();
    return;
  }
  // Read at the first active send, so the move sets out from wherever the subject is once the
  // delay has passed.
  if (!started) {
    start = read();
    started = true;
  }
  write(current());
}

void CutsceneMovement::Instance::finish() { write(getSettings().destination); }

void CutsceneMovement::Instance::setDestination(const Vector3& destination) { share.write().destination = destination; }

Vector3& CutsceneMovement::Instance::getDestination() { return share.write().destination; }

const Vector3& CutsceneMovement::Instance::getDestination() const { return getSettings().destination; }

void CutsceneMovement::Instance::setDuration(float duration) {
  // Only NaN is refused: infinity must pass, since setSpeed(0) holds a move with it.
  if (std::isnan(duration)) {
    log(LOG_WARNING, "cutscene move \"%s\": duration %g refused\n", getElement()->getName().c_str(),
        static_cast<double>(duration));
    return;
  }
  share.write().duration = duration;
}

bool CutsceneMovementSpline::load(const TiXmlElement& element, CutsceneChainContext* context) {
  Settings& settings = getWritableSettings();
  for (const TiXmlElement* point = element.FirstChildElement("Point"); point != nullptr;
       point = point->NextSiblingElement("Point")) {
    PositionHandle position;
    readPosition(position, point);
    // Stored once, unlike addPoint's first point: from A, B, C the curve sets out at B, and A only
    // shapes the tangent there.
    settings.points.push_back(position.get());
  }
  readAttribute(&element, "speed", settings.speed);
  return CutsceneElement::load(element, context);
}

std::unique_ptr<ElementInstance> CutsceneMovementSpline::createInstance(ActionInstance* owner) {
  return std::make_unique<Instance>(owner, this);
}

void CutsceneMovementSpline::injectLuaVariables(lua_State* /*state*/) {
  castLuaVariable("Vesk::CutsceneMovementSpline");
}

// Counts stored entries, so A and B added by script to an empty path give 3.
int32_t CutsceneMovementSpline::getPointCount() const {
  return static_cast<int32_t>(std::min<std::size_t>(getSettings().points.size(), INT32_MAX));
}

void CutsceneMovementSpline::addPoint(const Vector3& point) {
  std::vector<Vector3>& points = getWritableSettings().points;
  // Each section is drawn from the second of four points to the third, so A, B is kept as A, A, B
  // and sets out at A.
  if (points.empty()) points.push_back(point);
  points.push_back(point);
}

CutsceneMovementSpline::Instance::Instance(ActionInstance* owningAction, CutsceneMovementSpline* ofElement)
    : ElementInstanceOf(owningAction, ofElement, ofElement->getShare()) {
  // The end comes from process() calling setFinished, not from a duration.
  setTimed(false);
  // The size is unsigned, so size - 2 needs the hasPath() guard. Points A, A, B give last 1: one
  // section to travel.
  if (hasPath()) last = getSettings().points.size() - 2;
}

void CutsceneMovementSpline::Instance::process(float dt) {
  if (!hasPath() || current == last) {
    setFinished(true);
    return;
  }
  segment = getSettings().speed * dt + segment;
  // One long step can cross several segments: 0.9 at speed 0.8 with dt 1.5 makes 2.1, so current
  // goes up by 2 and 0.1 is left. The break keeps current from passing last, which sendActions
  // relies on for its indexing.
  while (segment > 1.0f) {
    segment -= 1.0f;
    if (++current == last) break;
  }
}

void CutsceneMovementSpline::Instance::sendActions() {
  if (!hasPath()) return;
  const std::vector<Vector3>& points = getSettings().points;
  const std::size_t end = points.size() - 1;
  // current is at most size - 2; the later indices are held to the last point, which is repeated
  // near the end of the path.
  const Vector3& p0 = points[current];
  const Vector3& p1 = points[std::min(current + 1, end)];
  const Vector3& p2 = points[std::min(current + 2, end)];
  const Vector3& p3 = points[std::min(current + 3, end)];
  // Only x and y follow the curve; z is taken from p0 as it stands and changes in steps with
  // current.
  const Vector3 position(hermite(p0.x, p1.x, p2.x, p3.x, segment), hermite(p0.y, p1.y, p2.y, p3.y, segment), p0.z);
  getAdapter()->setPosition(getSubject(), position);
}

// Lands on the last point, z included, wherever current had got to.
void CutsceneMovementSpline::Instance::finish() {
  if (hasPath()) getAdapter()->setPosition(getSubject(), getSettings().points.back());
}

}  // namespace Vesk
