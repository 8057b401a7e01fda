/*
 * Plays one audio event for an entity and steers it by the events in the handler table. Loading
 * fills the path, the volume and the auto-start flag; the update handler or a start event then
 * calls start, which gets an instance from the audio driver and keeps its handle. The other
 * handlers that touch the sound reach the handle through heldInstance, so a stale one is dropped
 * before use. Path and volume are read only when a new instance is made.
 */
#include "components/sound_emitter_component.h"

#include <tinyxml.h>

#include <cmath>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/log.h"
#include "drivers/audio_driver.h"
#include "platform/audiokit/studio/event_instance.h"
#include "world/entity.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

// Seven rows for the seven slots of the connections array in the class; a further handler needs a
// larger array too.
constexpr Handler<ComponentSoundEmitter> kHandlers[] = {
    {"onStart", false, &ComponentSoundEmitter::onStart},
    {"onPause", false, &ComponentSoundEmitter::onPause},
    {"onStop", false, &ComponentSoundEmitter::onStop},
    {"onSetVolume", false, &ComponentSoundEmitter::onSetVolume},
    {"onUpdate", true, &ComponentSoundEmitter::onUpdate},
    {"onSetSound", false, &ComponentSoundEmitter::onSetSound},
    {"onPositionChanged", false, &ComponentSoundEmitter::onPositionChanged},
};

// 2^-23: volumes this close to 1 leave the volume the driver gave.
constexpr float kTiny = 1.1920929e-07f;

}  // namespace

FMOD::Studio::EventInstance* ComponentSoundEmitter::heldInstance() {
  if (instance != nullptr && !instance->isValid()) instance = nullptr;
  return instance;
}

void ComponentSoundEmitter::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentSoundEmitter::load(const TiXmlElement& element) {
  readText(element.FirstChildElement("Path"), path);
  // The element's presence alone counts: its text is not read, so even a "0" inside it turns the
  // automatic start off.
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
    // With volume 0.5 and a driver volume of 0.8 the instance gets 0.4. A later onSetVolume does
    // not reach this instance, only the next new one.
    instance->setVolume(volume * audio->getVolume());
  }
}

void ComponentSoundEmitter::onStart(void*) { start(); }

void ComponentSoundEmitter::onPause(void*) {
  if (FMOD::Studio::EventInstance* held = heldInstance()) held->setPaused(true);
}

void ComponentSoundEmitter::onStop(void*) {
  if (FMOD::Studio::EventInstance* held = heldInstance()) held->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT);
  // Forgotten while it may still be fading out, so that the next start plays a fresh instance
  // instead of unpausing this one.
  instance = nullptr;
}

void ComponentSoundEmitter::onSetVolume(void* data) {
  if (data != nullptr) volume = eventFloat(data);
}

void ComponentSoundEmitter::onUpdate(void*) {
  if (!autoStart || heldInstance() != nullptr) return;
  start();
  // One attempt only: the flag is cleared even when start found no path, driver or sound, which
  // keeps a missing event from being looked up and logged every frame.
  autoStart = false;
}

void ComponentSoundEmitter::onSetSound(void* data) {
  if (data == nullptr) return;
  // A held instance keeps its old sound, since start merely resumes it. The new path is heard when
  // start runs after that instance was stopped or went stale.
  if (const auto* sound = eventRecord(data).pointer<const std::string>(Event::DATA1)) path = *sound;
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
