/*
 * Marks an entity as editable in two ways: it answers a question event with 1 and adds an empty
 * element when saved. It keeps no state beyond its connection, which setEntity makes after the
 * base class has the entity.
 */
#include "components/editable.h"

#include <tinyxml.h>

#include "components/handler_table.h"
#include "core/event.h"

namespace Vesk {

namespace {

constexpr Handler<ComponentEditable> kHandlers[] = {
    {"onIsEditable", false, &ComponentEditable::onIsEditable},
};

}  // namespace

void ComponentEditable::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentEditable::save(TiXmlElement& parent) const { parent.InsertEndChild(TiXmlElement("Editable")); }

void ComponentEditable::onIsEditable(void* data) { eventRecord(data).answer(uint64_t{1}); }

int32_t registerComponentEditable(ComponentFactoryTable& table) {
  return registerType<ComponentEditable>(table, "Editable");
}

}  // namespace Vesk
