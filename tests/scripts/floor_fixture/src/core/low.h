// A ground-floor header that includes from the world floor above it.
#pragma once

#include "core/ground.h"
#include "world/high.h"
