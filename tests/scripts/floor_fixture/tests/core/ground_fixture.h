// A fixture of the ground floor's suite, which suites above it may include.
#pragma once

#include "core/ground.h"
