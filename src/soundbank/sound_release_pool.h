// Sounds whose release waits until the kit no longer reports them opening:
// the kit's streams, which are created non-blocking. The kit adds a stream it
// is done with; each update releases those that have finished opening, and a
// bank unload releases every one. Kit update only.
#pragma once

#include "platform/audiokit/sound.h"

#include <vector>

namespace Vesk::SoundBank {

class SoundReleasePool {
 public:
  SoundReleasePool() = default;
  SoundReleasePool(const SoundReleasePool&) = delete;
  SoundReleasePool& operator=(const SoundReleasePool&) = delete;
  ~SoundReleasePool() { releaseAll(); }

  // Takes the sound over: one that is ready or failed is released at once,
  // any other is kept (or released at once when there is no room to keep it).
  void add(FMOD::Sound* sound);
  // From the last kept sound to the first, releases each one that is ready
  // or failed, or every one with force.
  void releaseFinished(bool force);
  void releaseAll() { releaseFinished(true); }
  size_t size() const { return sounds_.size(); }

 private:
  std::vector<FMOD::Sound*> sounds_;
};

}  // namespace Vesk::SoundBank
