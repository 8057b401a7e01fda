// A header of a folder that no row places and no listed folder holds: it
// stands on no floor, so what it includes cannot be judged.
#pragma once

#include "engine/engine.h"
