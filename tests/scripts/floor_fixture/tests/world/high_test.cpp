// A world-floor test that includes its own fixture and, by its path from
// tests/, the fixture of the ground floor's suite below it, as it may.
#include "core/ground_fixture.h"
#include "high_fixture.h"
