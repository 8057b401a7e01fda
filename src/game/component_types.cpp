#include "game/component_types.h"

#include "components/component_types.h"

// Each type is added here, in its place in the fixed order, by the code that
// defines its class.
void registerComponentTypes(Vesk::ComponentFactoryTable& table) {
  Vesk::registerEngineComponentTypes(table);
}
