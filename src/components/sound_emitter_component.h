// The "SoundEmitter" component: plays one audio event at its entity's
// position through the audio driver, by itself at the first frame unless
// told not to, and moves the sound with the entity when the entity moves with
// notification. Its instance is a handle of the audio kit's pool: once the
// pool reuses the slot the kit refuses calls on it, and the component counts
// it as none. Destroying the component leaves it playing.
//
// XML children: "Path" (the event name, as the audio driver's playEvent takes
// it; no text leaves it), "Stopped" (no start at the first frame), "Volume"
// (decimal text: the volume, times the master volume, given to each new
// instance). Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/component_factory.h"
#include "engine/connection.h"

namespace FMOD::Studio {
class EventInstance;
}

namespace Vesk {

class ComponentSoundEmitter : public Component {
 public:
  ComponentSoundEmitter() = default;
  void setEntity(Entity* entity) override;
  void load(const TiXmlElement& element) override;

  // The held instance, the kit's; null for none. It may have turned stale.
  FMOD::Studio::EventInstance* getInstance() const { return instance; }
  const std::string& getPath() const { return path; }
  bool isAutoStart() const { return autoStart; }
  float getVolume() const { return volume; }

  // Resumes a held instance; else plays the path at the owner's position.
  void start();

  void onStart(void* data);
  void onPause(void* data);
  void onStop(void* data);
  void onSetVolume(void* data);    // data1: float
  void onUpdate(void* data);
  void onSetSound(void* data);     // data1: std::string*
  void onPositionChanged(void* data);

 private:
  // The held instance, forgotten first when the kit no longer knows it (its
  // pool slot was reused, or the kit was shut down).
  FMOD::Studio::EventInstance* heldInstance();

  FMOD::Studio::EventInstance* instance = nullptr;
  std::string path;
  bool autoStart = true;
  float volume = 1.0f;
  std::array<TConnection<ComponentSoundEmitter>, 7> connections;
};

// Registers ComponentSoundEmitter under "SoundEmitter"; 1 when added, 0 when
// the name was taken.
int32_t registerComponentSoundEmitter(ComponentFactoryTable& table);

}  // namespace Vesk
