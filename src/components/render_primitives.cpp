#include "components/render_primitives.h"

#include <tinyxml.h>

#include <iterator>

#include "components/text_layout.h"
#include "core/event.h"
#include "core/event_words.h"
#include "drivers/graphics2d_driver.h"
#include "world/entity.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

struct Handler {
  const char* event;
  void (ComponentRenderPrimitives::*method)(void*);
};

// After the drawing handler, on the entity's own signals.
constexpr Handler kEntityHandlers[] = {
    {"onSetAlpha", &ComponentRenderPrimitives::onSetAlpha},              // data1: float
    {"onSetRenderAlpha", &ComponentRenderPrimitives::onSetRenderAlpha},  // data1: float
    {"onGetAlpha", &ComponentRenderPrimitives::onGetAlpha},              // answers a float
    {"onSetColour", &ComponentRenderPrimitives::onSetColour},            // data1: Colour*
    {"onGetColour", &ComponentRenderPrimitives::onGetColour},            // answers the first quad's Colour*
};
static_assert(std::size(kEntityHandlers) == 5);

Event& eventOf(void* data) { return *static_cast<Event*>(data); }

}  // namespace

void ComponentRenderPrimitives::setEntity(Entity* entity) {
  Component::setEntity(entity);
  const bool hud = entity != nullptr && entity->isHudElement();
  connections[0].connect(getGlobalSignal(hud ? "onOverlayRender" : "onRender"), this,
                         &ComponentRenderPrimitives::onRender);
  for (std::size_t i = 0; i < std::size(kEntityHandlers); ++i) {
    connections[i + 1].connect(getEntitySignal(kEntityHandlers[i].event), this, kEntityHandlers[i].method);
  }
}

void ComponentRenderPrimitives::load(const TiXmlElement& element) {
  t_Quad working;
  for (const TiXmlElement* list = element.FirstChildElement("Quads"); list != nullptr;
       list = list->NextSiblingElement("Quads")) {
    for (const TiXmlElement* quad = list->FirstChildElement("Quad"); quad != nullptr;
         quad = quad->NextSiblingElement("Quad")) {
      readQuad(working, quad);
      quads.push_back(working);
    }
  }
  if (!quads.empty()) alpha = quads.front().colour.a / 255.0f;
}

void ComponentRenderPrimitives::render() const {
  DriverGraphics2d* drawing = DriverGraphics2d::getSingleton();
  const Entity* entity = getEntity();
  if (drawing == nullptr || entity == nullptr) return;
  const uint8_t a = alphaByte(alpha * renderAlpha);
  if (a == 0) return;
  const Vector3& position = entity->getPosition();
  for (const t_Quad& quad : quads) {
    t_Quad drawn = quad;
    drawn.v1 = position + quad.v1;
    drawn.v2 = position + quad.v2;
    drawn.colour.a = a;
    drawing->drawQuad(drawn);
  }
}

void ComponentRenderPrimitives::onRender(void*) { render(); }

void ComponentRenderPrimitives::onSetAlpha(void* data) { alpha = wordToFloat(eventOf(data).data1); }

void ComponentRenderPrimitives::onSetRenderAlpha(void* data) { renderAlpha = wordToFloat(eventOf(data).data1); }

void ComponentRenderPrimitives::onGetAlpha(void* data) { eventOf(data).answer(floatToWord(alpha)); }

void ComponentRenderPrimitives::onSetColour(void* data) {
  const Colour* colour = eventOf(data).pointer<const Colour>(Event::DATA1);
  if (colour == nullptr) return;
  for (t_Quad& quad : quads) quad.colour = *colour;
}

// Without quads there is no colour to point at: the question stays unanswered.
void ComponentRenderPrimitives::onGetColour(void* data) {
  if (!quads.empty()) eventOf(data).answer(&quads.front().colour);
}

int32_t registerComponentRenderPrimitives(ComponentFactoryTable& table) {
  return registerType<ComponentRenderPrimitives>(table, "RenderPrimitives");
}

}  // namespace Vesk
