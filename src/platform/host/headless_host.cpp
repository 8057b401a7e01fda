#include "platform/host/headless_host.h"

namespace Vesk::Platform {

// Dividing the frame count (rather than summing 1/60) keeps every reading
// exact to the last bit, however long the run.
double HeadlessHost::now() { return static_cast<double>(frames) / 60.0; }

}  // namespace Vesk::Platform
