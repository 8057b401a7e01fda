// A test of the studio runtime hosts the bank reader and uses the host, as it
// may: a test stands on its floor alone.
#include "platform/host/host.h"
#include "soundbank/bank_loader.h"
