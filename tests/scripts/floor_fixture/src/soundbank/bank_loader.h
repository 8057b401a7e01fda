// A header of the bank reader, on the kit's core and the ground, as it may.
#pragma once

#include "core/ground.h"
#include "platform/audiokit/system.h"
