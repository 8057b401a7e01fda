#include "platform/host/host.h"

#include <cstdio>
#include <cstdlib>

namespace Vesk::Platform {

namespace {
Host* installedHost = nullptr;
}

Host& host() {
  if (installedHost == nullptr) {
    std::fputs("Error: no platform host installed\n", stderr);
    std::abort();
  }
  return *installedHost;
}

void setHost(Host* newHost) { installedHost = newHost; }

}  // namespace Vesk::Platform
