#include "game/component_types.h"

#include "components/component_types.h"

// The game's own types follow the engine's, each added in its place by the
// code that defines its class.
void registerComponentTypes(Vesk::ComponentFactoryTable& table) { Vesk::registerEngineComponentTypes(table); }
