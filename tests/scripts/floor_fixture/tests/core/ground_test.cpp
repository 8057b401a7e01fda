// A ground-floor test that includes its own fixture and the ground, then from
// the world floor above it: a header of src/world and the world suite's fixture.
#include "core/ground.h"
#include "ground_fixture.h"
#include "world/high.h"
#include "world/high_fixture.h"
