#include "game/component_types.h"

#include "components/component_types.h"

// The engine's types first, then the game's own; each type is added in its
// place in the fixed order by the code that defines its class.
void registerComponentTypes(Vesk::ComponentFactoryTable& table) {
  Vesk::registerEngineComponentTypes(table);
}
