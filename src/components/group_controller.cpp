/*
 * Stores one colour for an entity and lets events set or read it, whole or by its alpha alone.
 * Alpha from XML and from "onSetAlpha" goes through the same conversion to a byte.
 */
#include "components/group_controller.h"

#include <tinyxml.h>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/numeric.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

constexpr Handler<ComponentGroupController> kHandlers[] = {
    {"onSetAlpha", false, &ComponentGroupController::onSetAlpha},
    {"onGetAlpha", false, &ComponentGroupController::onGetAlpha},
    {"onSetColour", false, &ComponentGroupController::onSetColour},
    {"onGetColour", false, &ComponentGroupController::onGetColour},
};

// Truncates, then wraps: 0.5 gives 127.5 and is kept as 127, while 1.5 gives 382 and wraps to 126.
uint8_t alphaChannel(float alpha) { return toByteWrapped(alpha * 255.0f); }

}  // namespace

void ComponentGroupController::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentGroupController::load(const TiXmlElement& element) {
  for (const TiXmlElement* alpha = element.FirstChildElement("Alpha"); alpha != nullptr;
       alpha = alpha->NextSiblingElement("Alpha")) {
    colour.a = alphaChannel(readAlpha(alpha));
  }
}

void ComponentGroupController::onSetAlpha(void* data) { colour.a = alphaChannel(eventFloat(data)); }

// Reading back shows the rounding: an alpha set as 0.5 is answered as 127 / 255, about 0.498.
void ComponentGroupController::onGetAlpha(void* data) { answerFloat(data, colour.a / 255.0f); }

void ComponentGroupController::onSetColour(void* data) {
  // Replaces the alpha along with the other channels; a null pointer leaves the colour unchanged.
  if (const Colour* given = eventRecord(data).pointer<const Colour>(Event::DATA1)) colour = *given;
}

// Answers with the address of the member, so a later change shows through a pointer that was kept.
void ComponentGroupController::onGetColour(void* data) { eventRecord(data).answer(&colour); }

int32_t registerComponentGroupController(ComponentFactoryTable& table) {
  return registerType<ComponentGroupController>(table, "GroupController");
}

}  // namespace Vesk
