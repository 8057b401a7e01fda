/*
 * Stores what the owner's events bring and hands it out through the getters; no value is computed
 * beyond putting the two ranges in order. The setters and the start and stop events are
 * independent, so scripts may send them in whatever order they like.
 */
#include "game/ghoul_camera.h"

#include <algorithm>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/event_words.h"
#include "world/entity.h"

namespace {

// Only the frame event comes from a global signal; the settings come from the owner, so each ghoul
// camera entity is set up on its own.
constexpr std::array<Vesk::Handler<ComponentGhoulCamera>, 8> kHandlers{{
    {"onUpdate", true, &ComponentGhoulCamera::onUpdate},
    {"onSetGhoul", false, &ComponentGhoulCamera::onSetGhoul},
    {"onSetGhoulBase", false, &ComponentGhoulCamera::onSetGhoulBase},
    {"onSetUrsula", false, &ComponentGhoulCamera::onSetUrsula},
    {"onSetCamera", false, &ComponentGhoulCamera::onSetCamera},
    {"onSetRanges", false, &ComponentGhoulCamera::onSetRanges},
    {"onStartGhoulCamera", false, &ComponentGhoulCamera::onStartGhoulCamera},
    {"onStopGhoulCamera", false, &ComponentGhoulCamera::onStopGhoulCamera},
}};

}  // namespace

void ComponentGhoulCamera::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentGhoulCamera::onUpdate(void* /*data*/) {}

// In this setter and the three after it, an event that carries no entity clears the reference
// instead of keeping the old one.
void ComponentGhoulCamera::onSetGhoul(void* data) { ghoulEntity = eventEntity(data); }
void ComponentGhoulCamera::onSetGhoulBase(void* data) { ghoulBase = eventEntity(data); }
void ComponentGhoulCamera::onSetUrsula(void* data) { ursulaEntity = eventEntity(data); }
void ComponentGhoulCamera::onSetCamera(void* data) { cameraEntity = eventEntity(data); }

void ComponentGhoulCamera::onSetRanges(void* data) {
  const Vesk::Event& event = eventRecord(data);
  const float a = Vesk::wordToFloat(event.data1);
  const float b = Vesk::wordToFloat(event.data2);
  // Sorting keeps rangeMin at or below rangeMax whichever way round the script sends them: 8 and 3
  // are stored as 3 and 8.
  rangeMin = std::min(a, b);
  rangeMax = std::max(a, b);
}

// Only the flag changes; the entities and ranges are neither required nor reset.
void ComponentGhoulCamera::onStartGhoulCamera(void* /*data*/) { ghoulCameraStarted = true; }
void ComponentGhoulCamera::onStopGhoulCamera(void* /*data*/) { ghoulCameraStarted = false; }

int32_t registerComponentGhoulCamera(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentGhoulCamera>(table, "GhoulCamera");
}
