// A header of the bank reader that includes its own folder, then the host: on
// a floor below its own, but no folder the reader uses.
#pragma once

#include "soundbank/bank_loader.h"
#include "platform/host/host.h"
