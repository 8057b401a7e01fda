/*
 * Ties the owner's entry in the registry to the registered flag, which start sets, stop clears and
 * the destructor checks. Weight and range are only stored here, and changing them does not touch
 * the registry.
 */
#include "game/point_of_interest.h"

#include <tinyxml.h>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/event_words.h"
#include "game/poi_manager.h"
#include "world/xml_values.h"

namespace {

constexpr std::array<Vesk::Handler<ComponentPointOfInterest>, 4> kHandlers{{
    {"onInterestStart", false, &ComponentPointOfInterest::onInterestStart},
    {"onInterestStop", false, &ComponentPointOfInterest::onInterestStop},
    {"onSetInterestWeight", false, &ComponentPointOfInterest::onSetInterestWeight},
    {"onSetInterestRange", false, &ComponentPointOfInterest::onSetInterestRange},
}};

}  // namespace

// The registry holds a plain pointer, which would dangle if a registered component died without
// this. The registry may already be gone, or be a new one without this point; remove then finds
// nothing.
ComponentPointOfInterest::~ComponentPointOfInterest() {
  if (!registered) return;
  if (POIManager* registry = POIManager::getSingleton()) registry->remove(this);
}

void ComponentPointOfInterest::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentPointOfInterest::load(const TiXmlElement& element) {
  Vesk::readText(element.FirstChildElement("Weight"), weight);
  Vesk::readText(element.FirstChildElement("Range"), range);
}

void ComponentPointOfInterest::onInterestStart(void* /*data*/) {
  POIManager* registry = POIManager::getSingleton();
  // The flag keeps repeated starts from adding a second entry, which a single remove would leave
  // behind.
  if (registered || registry == nullptr) return;
  registry->add(this);
  registered = true;
}

void ComponentPointOfInterest::onInterestStop(void* /*data*/) {
  POIManager* registry = POIManager::getSingleton();
  if (!registered || registry == nullptr) return;
  registry->remove(this);
  registered = false;
}

void ComponentPointOfInterest::onSetInterestWeight(void* data) { weight = eventFloat(data); }
void ComponentPointOfInterest::onSetInterestRange(void* data) { range = eventFloat(data); }

int32_t registerComponentPointOfInterest(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentPointOfInterest>(table, "PointOfInterest");
}
