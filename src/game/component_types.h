// The component types that entity files can name, registered into the entity
// manager's table in their fixed order when the game state is entered: the
// engine's types first, then the game's own.
#pragma once

#include "world/component_factory.h"

void registerComponentTypes(Vesk::ComponentFactoryTable& table);
