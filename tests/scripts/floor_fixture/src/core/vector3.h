// A ground-floor header that includes a folder no row places.
#pragma once

#include "extra/tunnel.h"
