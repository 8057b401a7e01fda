#include "components/component_types.h"

#include "components/sprite_component.h"

namespace Vesk {

void registerEngineComponentTypes(ComponentFactoryTable& table) {
  registerComponentSprite(table);
}

}  // namespace Vesk
