// A source of the studio runtime that climbs to the kit's core, as it may, and
// on to the bank reader, which the runtime does not use.
#include "../system.h"
#include "../../../soundbank/bank_loader.h"
