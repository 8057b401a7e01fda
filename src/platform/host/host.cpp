/*
 * Keeps one borrowed pointer to the installed host. ScopedHost objects must end in the reverse
 * order of their creation, since each puts back the pointer it found.
 */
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

ScopedHost::ScopedHost(Host& installed) : previous(installedHost) { installedHost = &installed; }

ScopedHost::~ScopedHost() { installedHost = previous; }

}  // namespace Vesk::Platform
