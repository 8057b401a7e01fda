// The engine's component types, for the game state to register when it is
// entered; the game's own types follow them. The list is the body of
// registerEngineComponentTypes (component_types.cpp): one call a type, each
// defined beside the type's class. The order is the factory's fixed one, the
// engine's types first: the first registration of a name wins, so an engine
// type keeps its name whatever the game registers.
#pragma once

#include "world/component_factory.h"

namespace Vesk {

// Registers every engine type in the table's order.
void registerEngineComponentTypes(ComponentFactoryTable& table);

}  // namespace Vesk
