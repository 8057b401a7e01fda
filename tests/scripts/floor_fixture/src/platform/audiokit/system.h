// A header of the kit's core, which may use the host on its own floor.
#pragma once

#include "platform/host/host.h"
