/*
 * Runs the slash as a small state machine: an attack event fixes a second point beside the rub
 * entity and starts the expansion, updates grow and then shrink width and intensity together, and
 * the overlay pass draws the line through both points while the state is not IDLE. The attributes
 * have to be loaded before the entity is set, because the rub entity is looked up by name at that
 * moment and not again later.
 */
#include "game/attack_line.h"

#include <algorithm>
#include <tinyxml.h>

#include "components/handler_table.h"
#include "core/log.h"
#include "drivers/graphics2d_driver.h"
#include "drivers/graphics_driver.h"
#include "services/time_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"

namespace {

constexpr std::array<Vesk::Handler<ComponentAttackLine>, 3> kHandlers{{
    {"onUpdate", true, &ComponentAttackLine::onUpdate},
    {"onOverlayRender", true, &ComponentAttackLine::onOverlayRender},
    {"onAttack", false, &ComponentAttackLine::onAttack},
}};

// Leaves out unchanged unless the attribute is a number.
void readNumber(const TiXmlElement* element, const char* name, float& out) {
  double number = 0.0;
  if (element != nullptr && element->QueryDoubleAttribute(name, &number) == TIXML_SUCCESS) {
    out = static_cast<float>(number);
  }
}

}  // namespace

void ComponentAttackLine::load(const TiXmlElement& element) {
  if (const char* name = element.Attribute("rub")) {
    rubName = name;
  } else {
    Vesk::log(Vesk::LOG_ERROR, "AttackLine: the element has no \"rub\" attribute; no line is drawn\n");
  }
  // A missing child arrives in readNumber as null and changes nothing, so the defaults of 350, 40
  // and 320 stay.
  const TiXmlElement* expand = element.FirstChildElement("Expand");
  readNumber(expand, "velocity", expandVelocity);
  readNumber(expand, "peak", expandPeak);
  readNumber(element.FirstChildElement("Contract"), "velocity", contractVelocity);
}

void ComponentAttackLine::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  if (const Vesk::EntityManager* entities = Vesk::EntityManager::getSingleton(); entities && !rubName.empty()) {
    rubEntity = entities->findEntity(rubName);
  }
  connectHandlers(*this, connections, kHandlers);
}

// Clamps before the cast, since converting a float outside the byte's range is undefined. An
// intensity of 0.3 gives 76.5 and so 76; from about 0.5 upwards the result stays at 128.
uint8_t ComponentAttackLine::alphaOf(float intensity) {
  return static_cast<uint8_t>(std::clamp(intensity * 255.0f, 25.5f, 128.0f));
}

void ComponentAttackLine::onAttack(void* data) {
  const Vesk::Entity* rub = rubEntity.get();
  if (rub == nullptr) return;
  const std::string* text = eventRecord(data).pointer<const std::string>(Vesk::Event::DATA1);
  if (text != nullptr && text->size() == 1) {
    const Vesk::Vector3 origin = rub->getScreenPosition();
    switch ((*text)[0]) {
      case 'L':
      case 'R':
        lineAnchor = origin + Vesk::Vector3{-1.0f, 0.0f, 0.0f};
        break;
      case 'T':
        lineAnchor = origin + Vesk::Vector3{-0.15f, 0.85f, 0.0f};
        break;
      default:
        break;
    }
  }
  // Reached for other texts too: the line then starts with the anchor of the attack before. Width
  // and intensity are not reset, so an attack during a running slash swells on from there.
  attackState = EXPANDING;
}

void ComponentAttackLine::onUpdate(void* /*data*/) {
  const Vesk::TimeManager* time = Vesk::TimeManager::getSingleton();
  if (time == nullptr) return;
  const float step = time->getFrameTimeInSeconds();
  if (attackState == EXPANDING) {
    // With the defaults and frames of 1/60 s the width grows by about 5.8 a frame, passes 40 on
    // the seventh at about 40.8, and starts to shrink on the frame after.
    lineIntensity += expandVelocity * step;
    lineWidth += expandVelocity * step;
    if (lineWidth > expandPeak) attackState = CONTRACTING;
  } else if (attackState == CONTRACTING) {
    lineIntensity -= contractVelocity * step;
    lineWidth -= contractVelocity * step;
    if (lineWidth < 0.0f) {
      lineIntensity = 0.0f;
      attackState = IDLE;
    }
  }
}

void ComponentAttackLine::onOverlayRender(void* /*data*/) {
  const Vesk::Entity* rub = rubEntity.get();
  Vesk::DriverGraphics2d* drawing = Vesk::DriverGraphics2d::getSingleton();
  const Vesk::DriverGraphics* graphics = Vesk::DriverGraphics::getSingleton();
  if (attackState == IDLE || rub == nullptr || drawing == nullptr || graphics == nullptr) return;
  const Vesk::Vector3 r = rub->getScreenPosition();
  const Vesk::Vector3 a = lineAnchor;
  const float reach = 2.0f * graphics->getHeight();
  Vesk::Colour colour = lineColour;
  colour.a = alphaOf(lineIntensity);
  // Both ends are thrown far past the opposite point. With r at x 0, a at x -1 and a height of
  // 500, reach is 1000 and the ends lie at -1000 and 999.
  drawing->drawLine(r + (a - r) * reach, a + (r - a) * reach, colour, lineWidth);
}

int32_t registerComponentAttackLine(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentAttackLine>(table, "AttackLine");
}
