// One quad for the 2-D drawing driver: two opposite corners and a colour; the
// z of v1 is the draw depth.
#pragma once

#include "core/colour.h"
#include "core/vector3.h"

namespace Vesk {

struct t_Quad {
  Vector3 v1;
  Vector3 v2;
  Colour colour;
};

}  // namespace Vesk
