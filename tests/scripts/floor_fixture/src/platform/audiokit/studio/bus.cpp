// A source of the studio runtime on the kit's core and the ground, then the
// bank reader: on a floor below its own, but no folder the runtime uses.
#include "core/ground.h"
#include "platform/audiokit/system.h"
#include "soundbank/bank_loader.h"
