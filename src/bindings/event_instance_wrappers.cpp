/*
 * Adapts FMOD Studio event instances to plain script values; each getter seeds a local with the
 * script's value and returns whatever it holds after the kit's call.
 */
#include "bindings/event_instance_wrappers.h"

namespace Vesk::ScriptApi {

void stopInstance(FMOD::Studio::EventInstance* self, int mode) {
  self->stop(static_cast<FMOD_STUDIO_STOP_MODE>(mode));
}

float getInstanceVolume(FMOD::Studio::EventInstance* self, float start) {
  float volume = start;
  // The null skips FMOD's second output, the final volume after automation and modulation.
  self->getVolume(&volume, nullptr);
  return volume;
}

float getInstancePitch(FMOD::Studio::EventInstance* self, float start) {
  float pitch = start;
  self->getPitch(&pitch, nullptr);
  return pitch;
}

bool getInstancePaused(FMOD::Studio::EventInstance* self, bool start) {
  bool paused = start;
  self->getPaused(&paused);
  return paused;
}

}  // namespace Vesk::ScriptApi
