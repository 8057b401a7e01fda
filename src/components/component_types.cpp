#include "components/component_types.h"

#include "components/event_listener.h"
#include "components/sprite_component.h"

namespace Vesk {

void registerEngineComponentTypes(ComponentFactoryTable& table) {
  registerComponentSprite(table);
  registerComponentEventListener(table);
}

}  // namespace Vesk
