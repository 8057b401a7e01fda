// The system host with a virtual clock for deterministic runs: time stands
// still until the frame loop calls advanceFrame(), which moves it on by exactly
// 1000/60 ms. Everything else is the system host's.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/host/system_host.h"

namespace Vesk::Platform {

class HeadlessHost final : public SystemHost {
 public:
  explicit HeadlessHost(HostFolders hostFolders) : SystemHost(std::move(hostFolders)) {}

  // Frames advanced so far divided by 60: 0 at the start.
  double now() override;
  // Called once per frame tick, before the tick.
  void advanceFrame() { ++frames; }

 private:
  uint64_t frames = 0;
};

}  // namespace Vesk::Platform
