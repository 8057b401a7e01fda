// A ground-floor source that reaches the world floor above it by climbing
// with "..", in angle brackets and from an indented line; the system headers
// and the climb back into its own folder pass.
#include <lua.hpp>
#include <vector>

#include "../core/ground.h"
#include "../world/high.h"
#include <world/high.h>

#ifdef FIXTURE
  #include "world/high.h"
#endif
