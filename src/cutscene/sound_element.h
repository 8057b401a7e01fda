// The element kind that acts on audio: one "Sound" element plays an event,
// glides a parameter of an event instance, begins (and ends) a music cue,
// sets a music parameter, or glides the volume of a category, of the music
// or of everything. Its first recognised child decides which.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cutscene/element.h"

namespace FMOD::Studio {
class EventInstance;
}

namespace Vesk {

struct SoundSettings : CutsceneElement::Settings {
  enum Type : int32_t {
    kEvent = 0,
    kSoundParam = 1,
    kMusicCue = 2,
    kMusicParam = 3,
    kCategoryVolume = 4,
    kMusicVolume = 5,
    kMasterVolume = 6,
    kTypeCount = 7,
  };

  int32_t type = kEvent;
  // Events and cues: stopped (ended) when the action completes.
  bool stopWhenDone = true;
  // The target parameter value or volume.
  float value = 0.0f;
  // Event path, parameter name, cue name or category name.
  std::string soundName;
  // The instance whose parameter glides (a kit handle; scripts set it).
  FMOD::Studio::EventInstance* soundEvent = nullptr;
};

// The child tags in order of precedence, which are also the type names.
inline constexpr std::array<const char*, SoundSettings::kTypeCount> kSoundTypeNames{
    "Event", "SoundParam", "MusicCue", "MusicParam", "CategoryVolume", "MusicVolume", "MasterVolume"};

class CutsceneSound : public CutsceneElementOf<SoundSettings> {
 public:
  using Settings = SoundSettings;
  class Instance;

  using CutsceneElementOf::CutsceneElementOf;

  // The first of the recognised children by precedence, then the common
  // attributes; without any of them nothing is read (an event sound with an
  // empty path).
  bool load(const TiXmlElement& element, CutsceneChainContext* context) override;
  std::unique_ptr<ElementInstance> createInstance(ActionInstance* owner) override;
  void injectLuaVariables(lua_State* state) override;

  virtual const std::string& getSoundName() const { return getSettings().soundName; }
  virtual void setSoundName(const std::string& name) { getWritableSettings().soundName = name; }

  // The type's name; empty for a number that names no type.
  const char* getType() const;
  void setSoundEvent(FMOD::Studio::EventInstance* event) { getWritableSettings().soundEvent = event; }
  FMOD::Studio::EventInstance* getSoundEvent() const { return getSettings().soundEvent; }
  // Both pairs are the one stored value.
  void setParamValue(float value) { getWritableSettings().value = value; }
  float getParamValue() const { return getSettings().value; }
  void setVolume(float value) { getWritableSettings().value = value; }
  float getVolume() const { return getSettings().value; }
  void setStopWhenDone(bool stop) { getWritableSettings().stopWhenDone = stop; }
  bool getStopWhenDone() const { return getSettings().stopWhenDone; }
};

class CutsceneSound::Instance : public ElementInstanceOf<SoundSettings> {
 public:
  // Volume kinds read the volume they glide from now.
  Instance(ActionInstance* owningAction, CutsceneSound* ofElement);

  void process(float dt) override;
  void sendActions() override;
  void finish() override;

 private:
  float blend(float from) const;

  bool fired = false;
  // What the parameter and volume kinds glide from; +infinity until read.
  float start;
  FMOD::Studio::EventInstance* event = nullptr;
};

}  // namespace Vesk
