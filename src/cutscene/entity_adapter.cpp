/*
 * Turns cutscene reads and writes into entity events, position calls and audio driver calls. Each
 * event uses a record on the stack: values or addresses go in through its data slots, and an
 * answer is read from the same record after emit returns, so listeners must not keep pointers to
 * it. The adapter has no state of its own; it fetches the service singletons on each call and
 * falls back to a default, or does nothing, when one is absent.
 */
#include "cutscene/entity_adapter.h"

#include <limits>

#include "core/event.h"
#include "core/event_words.h"
#include "drivers/audio_driver.h"
#include "platform/audiokit/studio/bus.h"
#include "platform/audiokit/studio/event_instance.h"
#include "services/event_manager.h"
#include "services/locale_strings.h"
#include "world/entity.h"
#include "world/entity_manager.h"

namespace Vesk {

namespace {

// Fires the entity's event with the record; nothing for a null entity.
void emitOn(Entity* entity, const char* name, Event& record) {
  if (entity != nullptr) entity->emit(name, &record);
}

// The answer marker is not consulted here: without an answer the fresh record's data1 is read,
// which gives 0, and a caller cannot tell that from a real 0.
float askFloat(Entity* entity, const char* question) {
  Event record;
  emitOn(entity, question, record);
  return wordToFloat(record.data1);
}

void sendFloat(Entity* entity, const char* name, float value) {
  Event record;
  record.data1 = floatToWord(value);
  emitOn(entity, name, record);
}

// The value at the address that the answerer left in data1, or the fallback
// when nobody answered.
template <typename T>
T askAddress(Entity* entity, const char* question, const T& fallback) {
  Event record;
  emitOn(entity, question, record);
  // The address belongs to the answerer, so the value is copied out at once. Without the marker
  // this is null and data1 is not followed.
  const T* answer = record.answered<const T>();
  return answer != nullptr ? *answer : fallback;
}

// Listeners receive the address of the caller's own value, so one that wants to keep the value
// must copy it during the emit.
template <typename T>
void sendAddress(Entity* entity, const char* name, const T& value) {
  Event record;
  record.setPointer(Event::DATA1, &value);
  emitOn(entity, name, record);
}

}  // namespace

Vector3 CutsceneEntityAdapter::getPosition(Entity* entity) const {
  return entity != nullptr ? entity->getPosition() : kZeroVector;
}

void CutsceneEntityAdapter::setPosition(Entity* entity, const Vector3& value) const {
  // Position goes straight to the entity instead of through emit, so the null and destroyed checks
  // have to stand here.
  if (entity != nullptr && !entity->isDestroyed()) entity->setPosition(value, true);
}

Vector3 CutsceneEntityAdapter::getFollowOffset(Entity* entity) const {
  return askAddress(entity, "onGetFollowOffset", kZeroVector);
}

void CutsceneEntityAdapter::setFollowOffset(Entity* entity, const Vector3& value) const {
  sendAddress(entity, "onSetFollowOffset", value);
}

Vector3 CutsceneEntityAdapter::getZoom(Entity* entity) const { return askAddress(entity, "onGetZoom", kUnitScale); }

void CutsceneEntityAdapter::setZoom(Entity* entity, const Vector3& value) const {
  sendAddress(entity, "onSetZoom", value);
}

// Unlike getZoom, the record offers a scratch vector holding the caller's scale, and the listener
// writes into it. The result changes only when the marker is set: from (1, 1, 1), a listener that
// writes x = 2 and answers gives (2, 1, 1); without the marker the caller keeps (1, 1, 1).
void CutsceneEntityAdapter::getScale(Entity* entity, Vector3& result) const {
  Vector3 answer = result;
  Event record;
  record.setPointer(Event::DATA1, &answer);
  emitOn(entity, "onGetScale", record);
  if (record.isAnswered()) result = answer;
}

void CutsceneEntityAdapter::setScale(Entity* entity, const Vector3& value) const {
  // The value may refer to the very scale a listener is about to change; sending a copy keeps it
  // the same for later listeners.
  const Vector3 copy = value;
  sendAddress(entity, "onSetScale", copy);
}

float CutsceneEntityAdapter::getAlpha(Entity* entity) const { return askFloat(entity, "onGetAlpha"); }

void CutsceneEntityAdapter::setAlpha(Entity* entity, float value) const { sendFloat(entity, "onSetAlpha", value); }

float CutsceneEntityAdapter::getBaseAlpha(Entity* entity) const { return askFloat(entity, "onGetBaseAlpha"); }

void CutsceneEntityAdapter::setBaseAlpha(Entity* entity, float value) const {
  sendFloat(entity, "onSetBaseAlpha", value);
}

Colour CutsceneEntityAdapter::getColour(Entity* entity) const { return askAddress(entity, "onGetColour", Colour()); }

void CutsceneEntityAdapter::setColour(Entity* entity, const Colour& value) const {
  sendAddress(entity, "onSetColour", value);
}

float CutsceneEntityAdapter::getRotation(Entity* entity) const { return askFloat(entity, "onGetRotation"); }

void CutsceneEntityAdapter::setRotation(Entity* entity, float degrees) const {
  sendFloat(entity, "onSetRotation", degrees);
}

// Font and text share one event: the font travels in DATA2 with DATA1 left unset, and setText does
// the reverse. A listener must check which slot is filled.
void CutsceneEntityAdapter::setFont(Entity* entity, const std::string& font) const {
  Event record;
  record.setPointer(Event::DATA2, &font);
  emitOn(entity, "onSetText", record);
}

void CutsceneEntityAdapter::setText(Entity* entity, const std::string& text) const {
  Event record;
  record.setPointer(Event::DATA1, &text);
  emitOn(entity, "onSetText", record);
}

bool CutsceneEntityAdapter::setAnimation(Entity* entity, const std::string& sprite, const std::string& animation,
                                         bool keepTime) const {
  Event record;
  record.setPointer(Event::DATA1, &sprite);
  record.setPointer(Event::DATA2, &animation);
  record.data3 = keepTime ? 1 : 0;
  emitOn(entity, "onSetAnimation", record);
  // Success here rests on the recipient count, not on the answer marker that setAnimationSpeed and
  // setAnimationLoop test, so a listener that only sets the marker makes this return false.
  return record.numRecipients != 0;
}

bool CutsceneEntityAdapter::setAnimationSpeed(Entity* entity, float speed) const {
  Event record;
  record.data1 = floatToWord(speed);
  emitOn(entity, "onSetAnimationSpeed", record);
  return record.isAnswered();
}

bool CutsceneEntityAdapter::setAnimationLoop(Entity* entity, int32_t loops) const {
  Event record;
  // The count travels as a float: 3 is sent as floatToWord(3.0f), so a listener must decode it
  // with wordToFloat and not read the word as an integer.
  record.data1 = floatToWord(static_cast<float>(loops));
  emitOn(entity, "onSetAnimationLoop", record);
  return record.isAnswered();
}

Signal* CutsceneEntityAdapter::getAnimationCompleteSignal(Entity* entity) const {
  EventManager* events = EventManager::getSingleton();
  if (entity == nullptr || events == nullptr) return nullptr;
  return events->getObjectSignal(entity, "onAnimationComplete");
}

FMOD::Studio::EventInstance* CutsceneEntityAdapter::playSound(const std::string& path) const {
  DriverAudio* audio = DriverAudio::getSingleton();
  return audio != nullptr ? audio->playEvent(path, nullptr) : nullptr;
}

void CutsceneEntityAdapter::stopSound(FMOD::Studio::EventInstance* instance) const {
  if (instance != nullptr) instance->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT);
}

void CutsceneEntityAdapter::setEventParam(FMOD::Studio::EventInstance* instance, const std::string& name,
                                          float value) const {
  if (DriverAudio* audio = DriverAudio::getSingleton()) audio->setParam(instance, name.c_str(), value);
}

float CutsceneEntityAdapter::getEventParam(FMOD::Studio::EventInstance* instance, const std::string& name) const {
  float value = 0.0f;
  // The null test must come first, since the second half calls through the handle. Infinity marks
  // failure because 0 is an ordinary parameter value; callers should test for it before
  // calculating.
  if (instance == nullptr || instance->getParameterByName(name.c_str(), &value, nullptr) != FMOD_OK) {
    return std::numeric_limits<float>::infinity();
  }
  return value;
}

float CutsceneEntityAdapter::getMasterVolume() const {
  DriverAudio* audio = DriverAudio::getSingleton();
  return audio != nullptr ? audio->getVolume() : 1.0f;
}

void CutsceneEntityAdapter::setMasterVolume(float volume) const {
  if (DriverAudio* audio = DriverAudio::getSingleton()) audio->setVolume(volume);
}

float CutsceneEntityAdapter::getMusicVolume() const {
  DriverAudio* audio = DriverAudio::getSingleton();
  return audio != nullptr ? audio->getMusicVolume() : 1.0f;
}

void CutsceneEntityAdapter::setMusicVolume(float volume) const {
  if (DriverAudio* audio = DriverAudio::getSingleton()) audio->setMusicVolume(volume);
}

float CutsceneEntityAdapter::getCategoryVolume(const std::string& category) const {
  DriverAudio* audio = DriverAudio::getSingleton();
  FMOD::Studio::Bus* bus = audio != nullptr ? audio->getCategory(category) : nullptr;
  float volume = 1.0f;
  // Returns the literal 1 on failure, so nothing the kit may have left in volume gets out.
  if (bus == nullptr || bus->getVolume(&volume, nullptr) != FMOD_OK) return 1.0f;
  return volume;
}

void CutsceneEntityAdapter::setCategoryVolume(const std::string& category, float volume) const {
  DriverAudio* audio = DriverAudio::getSingleton();
  if (FMOD::Studio::Bus* bus = audio != nullptr ? audio->getCategory(category) : nullptr) bus->setVolume(volume);
}

void CutsceneEntityAdapter::beginMusicCue(const std::string& cue) const {
  // The driver gets a local copy, so the caller's string stays unchanged whatever the call does to
  // its argument. endMusicCue and setMusicParam do the same.
  std::string name = cue;
  if (DriverAudio* audio = DriverAudio::getSingleton()) audio->beginMusicCue(name);
}

void CutsceneEntityAdapter::endMusicCue(const std::string& cue) const {
  std::string name = cue;
  if (DriverAudio* audio = DriverAudio::getSingleton()) audio->endMusicCue(name);
}

void CutsceneEntityAdapter::setMusicParam(const std::string& name, float value) const {
  std::string parameter = name;
  if (DriverAudio* audio = DriverAudio::getSingleton()) audio->setMusicParam(parameter, value);
}

Entity* CutsceneEntityAdapter::findEntity(const std::string& name) const {
  EntityManager* entities = EntityManager::getSingleton();
  // The empty name is stopped here, so it cannot match an entity without a name.
  return entities != nullptr && !name.empty() ? entities->findEntity(name) : nullptr;
}

std::string CutsceneEntityAdapter::getLocaleString(const std::string& key) const {
  // A key absent from an existing table is left to getString; only a missing table gives the text
  // below, such as "<<< Missing: menu.start >>>" for "menu.start".
  if (LocaleStrings* strings = LocaleStrings::getSingleton()) return strings->getString(key);
  return "<<< Missing: " + key + " >>>";
}

}  // namespace Vesk
