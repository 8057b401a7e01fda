// A test of the bank reader uses the host, as it may.
#include "platform/host/host.h"
#include "soundbank/guid.h"
