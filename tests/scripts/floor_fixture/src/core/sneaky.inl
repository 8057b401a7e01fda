// Inline definitions of the ground floor that include the engine's floor.
#include "engine/engine.h"
