// Touch slot 0, "the" finger, as the touch-driven components read it.
#pragma once

#include "core/vector3.h"

namespace Vesk {

// Its position on the logical screen; the origin without an input driver.
Vector3 fingerOnScreen();
// That position converted to world space by the engine's active camera.
Vector3 fingerInWorld();

}  // namespace Vesk
