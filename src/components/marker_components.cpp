// The two marker components: the vanish point and the editable mark.
#include <tinyxml.h>

#include "components/editable.h"
#include "components/vanish_point.h"
#include "core/event.h"

namespace Vesk {

int32_t registerComponentVanishPoint(ComponentFactoryTable& table) {
  return registerType<ComponentVanishPoint>(table, "VanishPoint");
}

// The base call comes first because getEntitySignal looks up the signal on the entity being
// attached.
void ComponentEditable::setEntity(Entity* entity) {
  Component::setEntity(entity);
  isEditable.connect(getEntitySignal("onIsEditable"), this, &ComponentEditable::onIsEditable);
}

// The element carries no data: its presence alone is what gets saved. InsertEndChild copies the
// temporary.
void ComponentEditable::save(TiXmlElement& parent) const { parent.InsertEndChild(TiXmlElement("Editable")); }

// The answer is a constant, since having the component is what makes an entity editable.
void ComponentEditable::onIsEditable(void* data) { static_cast<Event*>(data)->answer(uint64_t{1}); }

int32_t registerComponentEditable(ComponentFactoryTable& table) {
  return registerType<ComponentEditable>(table, "Editable");
}

}  // namespace Vesk
