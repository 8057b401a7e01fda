#include "soundbank/sound_release_pool.h"

#include <new>

namespace Vesk::SoundBank {

namespace {

bool finishedOpening(const FMOD::Sound& sound) {
  FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
  if (sound.getOpenState(&state) != FMOD_OK) return false;
  return state == FMOD_OPENSTATE_READY || state == FMOD_OPENSTATE_ERROR;
}

}  // namespace

void SoundReleasePool::add(FMOD::Sound* sound) {
  if (!sound) return;
  if (!finishedOpening(*sound)) {
    try {
      sounds_.push_back(sound);
      return;
    } catch (const std::bad_alloc&) {
      // The kit's sounds are whole once made, so one still opening may go now.
    }
  }
  sound->release();
}

void SoundReleasePool::releaseFinished(bool force) {
  for (size_t i = sounds_.size(); i-- > 0;) {
    if (!force && !finishedOpening(*sounds_[i])) continue;
    sounds_[i]->release();
    sounds_.erase(sounds_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace Vesk::SoundBank
