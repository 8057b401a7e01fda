#include "components/sound_emitter_component.h"

#include <tinyxml.h>

#include <cmath>
#include <iterator>

#include "drivers/audio_driver.h"
#include "engine/entity.h"
#include "engine/event.h"
#include "engine/event_words.h"
#include "engine/log.h"
#include "engine/xml_values.h"
#include "platform/audiokit/event_instance.h"

namespace Vesk {

namespace {

struct Handler {
  const char* event;
  bool global;
  void (ComponentSoundEmitter::*method)(void*);
};

constexpr Handler kHandlers[] = {
    {"onStart", false, &ComponentSoundEmitter::onStart},
    {"onPause", false, &ComponentSoundEmitter::onPause},
    {"onStop", false, &ComponentSoundEmitter::onStop},
    {"onSetVolume", false, &ComponentSoundEmitter::onSetVolume},
    {"onUpdate", true, &ComponentSoundEmitter::onUpdate},
    {"onSetSound", false, &ComponentSoundEmitter::onSetSound},
    {"onPositionChanged", false, &ComponentSoundEmitter::onPositionChanged},
};
static_assert(std::size(kHandlers) == 7);

// 2^-23: volumes this close to 1 leave the volume the driver gave.
constexpr float kTiny = 1.1920929e-07f;

const Event* eventOf(void* data) { return static_cast<const Event*>(data); }

}  // namespace

FMOD::Studio::EventInstance* ComponentSoundEmitter::heldInstance() {
  if (instance != nullptr && !instance->isValid()) instance = nullptr;
  return instance;
}

void ComponentSoundEmitter::setEntity(Entity* entity) {
  Component::setEntity(entity);
  for (std::size_t i = 0; i < connections.size(); ++i) {
    const Handler& handler = kHandlers[i];
    connections[i].connect(handler.global ? getGlobalSignal(handler.event) : getEntitySignal(handler.event), this,
                           handler.method);
  }
}

void ComponentSoundEmitter::load(const TiXmlElement& element) {
  readText(element.FirstChildElement("Path"), path);
  if (element.FirstChildElement("Stopped") != nullptr) autoStart = false;
  readText(element.FirstChildElement("Volume"), volume);
}

void ComponentSoundEmitter::start() {
  if (FMOD::Studio::EventInstance* held = heldInstance()) {
    held->setPaused(false);
    return;
  }
  DriverAudio* audio = DriverAudio::getSingleton();
  const Entity* entity = getEntity();
  if (path.empty() || audio == nullptr || entity == nullptr) return;
  const Vector3 position = entity->getPosition();
  instance = audio->playEvent(path, &position);
  if (instance == nullptr) {
    log(LOG_WARNING, "SoundEmitter: \"%s\" not found\n", path.c_str());
  } else if (std::abs(volume - 1.0f) > kTiny) {
    instance->setVolume(volume * audio->getVolume());
  }
}

void ComponentSoundEmitter::onStart(void*) { start(); }

void ComponentSoundEmitter::onPause(void*) {
  if (FMOD::Studio::EventInstance* held = heldInstance()) held->setPaused(true);
}

void ComponentSoundEmitter::onStop(void*) {
  if (FMOD::Studio::EventInstance* held = heldInstance()) held->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT);
  instance = nullptr;
}

void ComponentSoundEmitter::onSetVolume(void* data) {
  if (const Event* event = eventOf(data)) volume = wordToFloat(event->data1);
}

void ComponentSoundEmitter::onUpdate(void*) {
  if (!autoStart || heldInstance() != nullptr) return;
  start();
  autoStart = false;
}

void ComponentSoundEmitter::onSetSound(void* data) {
  const Event* event = eventOf(data);
  if (const std::string* sound = event != nullptr ? event->pointer<const std::string>(Event::DATA1) : nullptr) {
    path = *sound;
  }
}

void ComponentSoundEmitter::onPositionChanged(void*) {
  const Entity* entity = getEntity();
  FMOD::Studio::EventInstance* held = heldInstance();
  if (held == nullptr || entity == nullptr) return;
  const Vector3& position = entity->getPosition();
  const FMOD_3D_ATTRIBUTES attributes = DriverAudio::attributesAt(position.x, position.y, position.z);
  held->set3DAttributes(&attributes);
}

int32_t registerComponentSoundEmitter(ComponentFactoryTable& table) {
  return registerType<ComponentSoundEmitter>(table, "SoundEmitter");
}

}  // namespace Vesk
