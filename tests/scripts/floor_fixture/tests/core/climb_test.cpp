// A ground-floor test that names the ground suite's fixture in angle brackets,
// as it may, then the world suite's fixture above it, in angle brackets and by
// climbing from its own folder.
#include <gtest/gtest.h>

#include <core/ground_fixture.h>
#include <world/high_fixture.h>
#include "../world/high_fixture.h"
