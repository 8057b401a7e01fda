/*
 * Turns one XML child into a sound action and carries it out through the entity adapter. load
 * picks the type and fills the settings, and the instance then switches on that type at every
 * stage. Events, cues and parameters are sent from sendActions, while volume glides are written
 * from process. Glides blend from start, which the constructor reads for volumes and process reads
 * for an event parameter. finish stops what should stop and puts glided values on their targets.
 */
#include "cutscene/sound_element.h"

#include <tinyxml.h>

#include <cmath>
#include <limits>

#include "cutscene/entity_adapter.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

constexpr float kUnread = std::numeric_limits<float>::infinity();

// Negative infinity and NaN count as read, so only positive infinity makes process() ask again.
bool isUnread(float value) { return std::isinf(value) && value > 0.0f; }

}  // namespace

bool CutsceneSound::load(const TiXmlElement& element, CutsceneChainContext* context) {
  const TiXmlElement* child = nullptr;
  int32_t type = 0;
  // Goes by the order of kSoundTypeNames, not of the document: with MusicVolume written before
  // Event, Event still wins. The index becomes the type, so the names and the enum must stay in
  // step.
  for (; type < Settings::kTypeCount; ++type) {
    child = element.FirstChildElement(kSoundTypeNames[type]);
    if (child != nullptr) break;
  }
  if (child == nullptr) return true;

  Settings& settings = getWritableSettings();
  settings.type = type;
  switch (type) {
    case Settings::kEvent:
    case Settings::kMusicCue:
      settings.soundName = getAttribute(child, "name", "");
      // The tag can only clear the flag; without it the stored value stays.
      if (child->FirstChild("DontStopWhenDone") != nullptr) settings.stopWhenDone = false;
      break;
    case Settings::kSoundParam:
    case Settings::kMusicParam:
      settings.soundName = getAttribute(child, "name", "");
      readAttribute(child, "value", settings.value);
      break;
    case Settings::kCategoryVolume:
      readAttribute(child, "volume", settings.value);
      settings.soundName = getAttribute(child, "category", "");
      break;
    // Music and master volume, which need no name.
    default:
      readAttribute(child, "volume", settings.value);
      break;
  }
  return CutsceneElement::load(element, context);
}

std::unique_ptr<ElementInstance> CutsceneSound::createInstance(ActionInstance* owner) {
  return std::make_unique<Instance>(owner, this);
}

void CutsceneSound::injectLuaVariables(lua_State* /*state*/) { castLuaVariable("Vesk::CutsceneSound"); }

const char* CutsceneSound::getType() const {
  const int32_t type = getSettings().type;
  // type is a plain int32_t used as an index here, hence the range test.
  return type >= 0 && type < Settings::kTypeCount ? kSoundTypeNames[type] : "";
}

CutsceneSound::Instance::Instance(ActionInstance* owningAction, CutsceneSound* ofElement)
    : ElementInstanceOf(owningAction, ofElement, ofElement->getShare()), start(kUnread) {
  const Settings& settings = getSettings();
  const CutsceneEntityAdapter* adapter = getAdapter();
  // Volumes are read at creation, so one changed elsewhere during the delay does not alter where
  // the glide sets out. A parameter is left at kUnread for process() to read.
  switch (settings.type) {
    case Settings::kCategoryVolume:
      start = adapter->getCategoryVolume(settings.soundName);
      break;
    case Settings::kMusicVolume:
      start = adapter->getMusicVolume();
      break;
    case Settings::kMasterVolume:
      start = adapter->getMasterVolume();
      break;
    default:
      break;
  }
}

float CutsceneSound::Instance::blend(float from) const { return interpolate(from, getSettings().value, getProgress()); }

void CutsceneSound::Instance::process(float dt) {
  const Settings& settings = getSettings();
  const CutsceneEntityAdapter* adapter = getAdapter();
  switch (settings.type) {
    // Not tied to isActive(), so the start value can be in hand before the glide begins.
    case Settings::kSoundParam:
      // Asked once a step while it cannot be read.
      if (isUnread(start)) start = adapter->getEventParam(settings.soundEvent, settings.soundName);
      break;
    case Settings::kCategoryVolume:
      if (isActive()) adapter->setCategoryVolume(settings.soundName, blend(start));
      break;
    case Settings::kMusicVolume:
      if (isActive()) adapter->setMusicVolume(blend(start));
      break;
    case Settings::kMasterVolume:
      if (isActive()) adapter->setMasterVolume(blend(start));
      break;
    default:
      break;
  }
  // Comes after the volume writes, so they use the progress from before this step's dt.
  ElementInstance::process(dt);
}

void CutsceneSound::Instance::sendActions() {
  const Settings& settings = getSettings();
  const CutsceneEntityAdapter* adapter = getAdapter();
  switch (settings.type) {
    case Settings::kEvent:
      // The handle doubles as the "played" flag: while playSound gives null, each send tries
      // again.
      if (event == nullptr) event = adapter->playSound(settings.soundName);
      break;
    case Settings::kSoundParam:
      // Nothing is sent until the start value is known.
      if (settings.soundEvent != nullptr && !isUnread(start)) {
        adapter->setEventParam(settings.soundEvent, settings.soundName, blend(start));
      }
      break;
    case Settings::kMusicCue:
      if (!fired) {
        fired = true;
        adapter->beginMusicCue(settings.soundName);
      }
      break;
    // Set outright and once; a music parameter does not glide.
    case Settings::kMusicParam:
      if (!fired) {
        fired = true;
        adapter->setMusicParam(settings.soundName, settings.value);
      }
      break;
    // Volumes are sent from process() instead.
    default:
      break;
  }
}

void CutsceneSound::Instance::finish() {
  const Settings& settings = getSettings();
  const CutsceneEntityAdapter* adapter = getAdapter();
  switch (settings.type) {
    case Settings::kEvent:
      // There is nothing to stop when no send got a handle.
      if (settings.stopWhenDone && event != nullptr) adapter->stopSound(event);
      break;
    case Settings::kSoundParam:
      // Sent even if the start value was never read, so the parameter still ends on its target.
      if (settings.soundEvent != nullptr) adapter->setEventParam(settings.soundEvent, settings.soundName, settings.value);
      break;
    case Settings::kMusicCue:
      // A cue that never began is begun only when it is to play on.
      if (settings.stopWhenDone) {
        adapter->endMusicCue(settings.soundName);
      } else if (!fired) {
        adapter->beginMusicCue(settings.soundName);
      }
      break;
    // The last blend may stop short of the target, so the exact volume is written here.
    case Settings::kCategoryVolume:
      adapter->setCategoryVolume(settings.soundName, settings.value);
      break;
    case Settings::kMusicVolume:
      adapter->setMusicVolume(settings.value);
      break;
    case Settings::kMasterVolume:
      adapter->setMasterVolume(settings.value);
      break;
    default:
      break;
  }
}

}  // namespace Vesk
