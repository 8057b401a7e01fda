/*
 * Keeps quads in coordinates relative to the entity and draws a moved copy of each, so drawing
 * leaves the stored ones unchanged. The signal chosen in setEntity drives render, and the event
 * handlers change the alphas and colours that the next draw reads. Opacity belongs to the
 * component: load takes it from the first quad, and render writes it over the alpha byte of each
 * copy.
 */
#include "components/render_primitives.h"

#include <tinyxml.h>


#include "components/handler_table.h"
#include "components/text_layout.h"
#include "core/event.h"
#include "core/event_words.h"
#include "drivers/graphics2d_driver.h"
#include "world/entity.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

// After the drawing handler.
constexpr Handler<ComponentRenderPrimitives> kHandlers[] = {
    {"onSetAlpha", false, &ComponentRenderPrimitives::onSetAlpha},              // data1: float
    {"onSetRenderAlpha", false, &ComponentRenderPrimitives::onSetRenderAlpha},  // data1: float
    {"onGetAlpha", false, &ComponentRenderPrimitives::onGetAlpha},              // answers a float
    {"onSetColour", false, &ComponentRenderPrimitives::onSetColour},            // data1: Colour*
    {"onGetColour", false, &ComponentRenderPrimitives::onGetColour},            // answers the first quad's Colour*
};


}  // namespace

void ComponentRenderPrimitives::setEntity(Entity* entity) {
  Component::setEntity(entity);
  // The pass is chosen once, here; an entity that becomes a HUD element later keeps its pass until
  // setEntity runs again.
  const bool hud = entity != nullptr && entity->isHudElement();
  renderConnection.connect(getGlobalSignal(hud ? "onOverlayRender" : "onRender"), this,
                           &ComponentRenderPrimitives::onRender);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentRenderPrimitives::load(const TiXmlElement& element) {
  // Declared outside both loops, so values carry over from one "Quads" list to the next as well.
  t_Quad working;
  for (const TiXmlElement* list = element.FirstChildElement("Quads"); list != nullptr;
       list = list->NextSiblingElement("Quads")) {
    for (const TiXmlElement* quad = list->FirstChildElement("Quad"); quad != nullptr;
         quad = quad->NextSiblingElement("Quad")) {
      readQuad(working, quad);
      quads.push_back(working);
    }
  }
  // A first quad with alpha 128 gives about 0.5; without quads the alpha keeps its value.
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
    // Adding the position to the stored quad instead would move it further at each draw.
    t_Quad drawn = quad;
    drawn.v1 = position + quad.v1;
    drawn.v2 = position + quad.v2;
    drawn.colour.a = a;
    drawing->drawQuad(drawn);
  }
}

void ComponentRenderPrimitives::onRender(void*) { render(); }

void ComponentRenderPrimitives::onSetAlpha(void* data) { alpha = eventFloat(data); }

void ComponentRenderPrimitives::onSetRenderAlpha(void* data) { renderAlpha = eventFloat(data); }

// Answers the component's own alpha, without the render alpha factor.
void ComponentRenderPrimitives::onGetAlpha(void* data) { answerFloat(data, alpha); }

void ComponentRenderPrimitives::onSetColour(void* data) {
  const Colour* colour = eventRecord(data).pointer<const Colour>(Event::DATA1);
  if (colour == nullptr) return;
  // The colour's alpha byte is stored too, but render replaces it, so fading needs onSetAlpha or
  // onSetRenderAlpha.
  for (t_Quad& quad : quads) quad.colour = *colour;
}

// Without quads there is no colour to point at: the question stays unanswered.
void ComponentRenderPrimitives::onGetColour(void* data) {
  // The pointer leads into the quads vector, so a later load that adds quads can make it invalid.
  if (!quads.empty()) eventRecord(data).answer(&quads.front().colour);
}

int32_t registerComponentRenderPrimitives(ComponentFactoryTable& table) {
  return registerType<ComponentRenderPrimitives>(table, "RenderPrimitives");
}

}  // namespace Vesk
