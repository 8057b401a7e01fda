/*
 * Carries a note round its centre by integrating two angles each frame, one for the place on the
 * circle and one for the spin. The constructor draws the random start, setEntity connects the
 * handlers, and from then on owner events only write fields that the next onUpdate reads. That
 * update eases speed and distance first, then places the entity, then sends it the new rotation.
 */
#include "game/corner_note.h"

#include "components/handler_table.h"
#include "core/event.h"
#include "core/maths.h"
#include "world/entity.h"

namespace {

using Note = ComponentCornerNote;

// The flag is true for a global signal and false for the owner's own. Row i uses connection i, so
// the row count and the size of the connections array must change together.
constexpr std::array<Vesk::Handler<Note>, 9> kHandlers{{
    {"onUpdate", true, &Note::onUpdate},
    {"onSetCenter", false, &Note::onSetCenter},
    {"onSetOrbitSpeedTarget", false, &Note::onSetOrbitSpeedTarget},
    {"onGetOrbitSpeedTarget", false, &Note::onGetOrbitSpeedTarget},
    {"onSetOrbitDistanceTarget", false, &Note::onSetOrbitDistanceTarget},
    {"onGetOrbitDistanceTarget", false, &Note::onGetOrbitDistanceTarget},
    {"onSetOrbitDistance", false, &Note::onSetOrbitDistance},
    {"onGetOrbitDistance", false, &Note::onGetOrbitDistance},
    {"onStopRotating", false, &Note::onStopRotating},
}};

// A random speed of at least gap away from 0: r in [-spread, spread) moved
// outward by gap.
float awayFromZero(float spread, float gap) {
  // With spread 40 and gap 60, r = 10 gives 70 and r = -10 gives -70, so the size stays between 60
  // and 100; r = 0 counts as negative and gives -60.
  const float r = Vesk::randFloat(-spread, spread);
  return r > 0.0f ? r + gap : r - gap;
}

// The value moved toward the target by step, never past it.
float approach(float value, float target, float step) {
  if (value < target) return value + step >= target ? target : value + step;
  if (value > target) return value - step <= target ? target : value - step;
  return value;
}

}  // namespace

ComponentCornerNote::ComponentCornerNote() {
  rotationSpeed = awayFromZero(40.0f, 60.0f);
  orbitAngle = Vesk::randFloat(0.0f, 360.0f);
  rotation = Vesk::randFloat(0.0f, 360.0f);
  orbitSpeed = awayFromZero(30.0f, 20.0f);
  // Starting the target at the drawn speed keeps that speed until a script sends another; a target
  // left at 0 would slow the orbit to a halt.
  orbitSpeedTarget = orbitSpeed;
}

void ComponentCornerNote::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  if (entity != nullptr) connectHandlers(*this, connections, kHandlers);
}

void ComponentCornerNote::load(const TiXmlElement& /*element*/) {}

void ComponentCornerNote::onUpdate(void* data) {
  Vesk::Entity* self = getEntity();
  if (self == nullptr) return;
  const float dt = eventFloat(data);
  orbitSpeed = approach(orbitSpeed, orbitSpeedTarget, kOrbitSpeedRate * dt);
  // Distance and its target both start at 0, so the note sits on the centre until a script sets
  // one of them; a target of 60 is reached in 2 seconds.
  orbitDistance = approach(orbitDistance, orbitDistanceTarget, kOrbitDistanceRate * dt);
  orbitAngle = Vesk::wrapAngle(orbitAngle + orbitSpeed * dt);
  Vesk::Vector3 direction;
  direction.fromDegrees(orbitAngle);
  self->setPosition(center + direction * orbitDistance, true);
  rotation += rotationSpeed * dt;
  // While stopping, the angle is left unwrapped so that the end of the turn can be seen: 359
  // degrees at 80 per second becomes about 360.3 after 0.016 seconds, and spin and angle both drop
  // to 0. A negative spin ends on passing below 0.
  if (!stopRotating) {
    rotation = Vesk::wrapAngle(rotation);
  } else if ((rotationSpeed > 0.0f && rotation > 360.0f) || (rotationSpeed < 0.0f && rotation < 0.0f)) {
    rotationSpeed = 0.0f;
    rotation = 0.0f;
  }
  if (Vesk::Entity* still = getEntity()) still->emit("onSetRotation", rotation);
}

void ComponentCornerNote::onSetCenter(void* data) {
  // An event without a vector leaves the centre as it was.
  if (const Vesk::Vector3* at = eventRecord(data).pointer<const Vesk::Vector3>(Vesk::Event::DATA1)) center = *at;
}

void ComponentCornerNote::onSetOrbitSpeedTarget(void* data) { orbitSpeedTarget = eventFloat(data); }
void ComponentCornerNote::onGetOrbitSpeedTarget(void* data) { answerFloat(data, orbitSpeedTarget); }
void ComponentCornerNote::onSetOrbitDistanceTarget(void* data) { orbitDistanceTarget = eventFloat(data); }
void ComponentCornerNote::onGetOrbitDistanceTarget(void* data) { answerFloat(data, orbitDistanceTarget); }
// Sets the distance at once but not its target, so the next updates ease it back at 30 units per
// second unless the target is set too.
void ComponentCornerNote::onSetOrbitDistance(void* data) { orbitDistance = eventFloat(data); }
void ComponentCornerNote::onGetOrbitDistance(void* data) { answerFloat(data, orbitDistance); }
// Nothing clears this flag again.
void ComponentCornerNote::onStopRotating(void* /*data*/) { stopRotating = true; }

int32_t registerComponentCornerNote(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentCornerNote>(table, "CornerNote");
}
