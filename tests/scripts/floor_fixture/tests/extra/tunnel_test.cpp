// A test of the folder that no row places stands on no floor either.
#include "extra/tunnel.h"
