/*
 * Turns a weakly held target into a row of squares, worked out afresh at each render call. The
 * event handlers just store settings, and render combines them with both world positions, so a
 * change shows at the next draw. Setting the entity is what connects the handlers.
 */
#include "game/sight_line.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "components/handler_table.h"
#include "core/colour.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/numeric.h"
#include "core/vector3.h"
#include "drivers/graphics2d_driver.h"
#include "world/entity.h"

namespace {

constexpr std::array<Vesk::Handler<ComponentSightLine>, 6> kHandlers{{
    {"onRender", true, &ComponentSightLine::render},
    {"onSetAlpha", false, &ComponentSightLine::onSetAlpha},
    {"onGetAlpha", false, &ComponentSightLine::onGetAlpha},
    {"onSetSquareCount", false, &ComponentSightLine::onSetSquareCount},
    {"onSetSquareSize", false, &ComponentSightLine::onSetSquareSize},
    {"onSetInterest", false, &ComponentSightLine::onSetInterest},
}};

// The conversion comes before the cap: a request for 5000 squares becomes 1024, and 2.9 becomes 2.
uint32_t cappedIn(void* data, uint32_t cap) {
  return std::min(Vesk::toUInt32(Vesk::Component::eventFloat(data)), cap);
}

}  // namespace

void ComponentSightLine::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentSightLine::render(void* /*data*/) {
  const Vesk::Entity* self = getEntity();
  const Vesk::Entity* target = interest.get();
  Vesk::DriverGraphics2d* drawing = Vesk::DriverGraphics2d::getSingleton();
  if (self == nullptr || target == nullptr || drawing == nullptr) return;
  const Vesk::Vector3 from = self->getWorldPosition();
  const Vesk::Vector3 d = target->getWorldPosition() - from;
  const float length = d.magnitude();
  // With both entities on one spot there is no direction to normalize, so nothing is drawn.
  if (std::fabs(length) <= std::numeric_limits<float>::epsilon()) return;
  Vesk::Vector3 direction = d;
  direction.normalize();
  // Dividing by one more than the count keeps both ends free: 3 squares over a length of 100 give
  // a step of 25 and land at 25, 50 and 75. A count of 0 divides by 1 and skips the loop.
  const float step = length / static_cast<float>(squareCount + 1);
  // Integer halving rounds odd sizes down: 5 gives a half of 2 and a side of 4, and 1 gives a side
  // of 0.
  const float half = static_cast<float>(squareSize / 2);
  const Vesk::Colour colour(255, 255, 255, Vesk::toByteWrapped(alpha * 255.0f));
  for (uint32_t i = 0; i < squareCount; ++i) {
    const Vesk::Vector3 c = from + direction * (step * static_cast<float>(i + 1));
    drawing->drawRectSolid(Vesk::Vector3(c.x - half, c.y - half, c.z), Vesk::Vector3(c.x + half, c.y + half, c.z),
                           colour);
  }
}

void ComponentSightLine::onSetAlpha(void* data) { alpha = eventFloat(data); }

void ComponentSightLine::onGetAlpha(void* data) { answerFloat(data, alpha); }

void ComponentSightLine::onSetSquareCount(void* data) { squareCount = cappedIn(data, kMaxSquareCount); }

void ComponentSightLine::onSetSquareSize(void* data) { squareSize = cappedIn(data, kMaxSquareSize); }

void ComponentSightLine::onSetInterest(void* data) {
  interest = eventEntity(data);
}

int32_t registerComponentSightLine(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentSightLine>(table, "SightLine");
}
