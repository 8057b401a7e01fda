// A world-floor header that includes from the floor below it, as it may.
#pragma once

#include "core/ground.h"
