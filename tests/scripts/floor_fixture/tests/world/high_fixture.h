// A fixture of the world floor's suite.
#pragma once

#include "world/high.h"
