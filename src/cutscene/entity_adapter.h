// The one gateway through which cutscene elements read and change entities
// and sound. Entity reads and writes are entity events (emitted through the
// entity, so an entity destroyed by a listener is freed only after the emit)
// or the entity's position; sound goes to the audio driver and the kit's
// event instances and buses. Every operation accepts a null entity: writes
// then reach nobody and reads give their default. The cutscene manager owns
// the one adapter. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "core/colour.h"
#include "core/vector3.h"

namespace FMOD::Studio {
class EventInstance;
}

namespace Vesk {

class Entity;
class Signal;

class CutsceneEntityAdapter {
 public:
  // ---- position
  // (0, 0, 0) for a null entity.
  Vector3 getPosition(Entity* entity) const;
  // Writes the entity's position and notifies ("onPositionChanged").
  void setPosition(Entity* entity, const Vector3& value) const;

  // ---- questions and setters, as entity events. The answers with an
  // address are trusted only with the answer marker; unanswered they give
  // (0, 0, 0) as follow offset, (1, 1, 1) as zoom, opaque white as colour and
  // leave the scale unchanged. Alpha, base alpha and rotation read 0 when
  // nobody answers.
  Vector3 getFollowOffset(Entity* entity) const;
  void setFollowOffset(Entity* entity, const Vector3& value) const;
  Vector3 getZoom(Entity* entity) const;
  void setZoom(Entity* entity, const Vector3& value) const;
  void getScale(Entity* entity, Vector3& result) const;
  void setScale(Entity* entity, const Vector3& value) const;
  float getAlpha(Entity* entity) const;
  void setAlpha(Entity* entity, float value) const;
  float getBaseAlpha(Entity* entity) const;
  void setBaseAlpha(Entity* entity, float value) const;
  Colour getColour(Entity* entity) const;
  void setColour(Entity* entity, const Colour& value) const;
  float getRotation(Entity* entity) const;
  void setRotation(Entity* entity, float degrees) const;

  // "onSetText" with only a font name, or only a text.
  void setFont(Entity* entity, const std::string& font) const;
  void setText(Entity* entity, const std::string& text) const;
  // "onSetAnimation"; true when a listener counted itself in the record.
  bool setAnimation(Entity* entity, const std::string& sprite, const std::string& animation, bool keepTime) const;
  // True when a listener answered with the marker.
  bool setAnimationSpeed(Entity* entity, float speed) const;
  bool setAnimationLoop(Entity* entity, int32_t loops) const;
  // The entity's "onAnimationComplete" signal, made when missing; owned by
  // the event manager until its per-object signals are cleared. Null for a
  // null entity or without an event manager.
  Signal* getAnimationCompleteSignal(Entity* entity) const;

  // ---- sound. Without an audio driver nothing plays and volumes read 1.
  // A played instance (the kit's handle) or null when the event is missing.
  FMOD::Studio::EventInstance* playSound(const std::string& path) const;
  // Stops the instance, allowing it to fade out.
  void stopSound(FMOD::Studio::EventInstance* instance) const;
  void setEventParam(FMOD::Studio::EventInstance* instance, const std::string& name, float value) const;
  // +infinity when the parameter cannot be read (no instance, a stale one, no
  // such parameter).
  float getEventParam(FMOD::Studio::EventInstance* instance, const std::string& name) const;
  float getMasterVolume() const;
  void setMasterVolume(float volume) const;
  float getMusicVolume() const;
  void setMusicVolume(float volume) const;
  // A category without a bus reads as volume 1; writes to it reach nothing.
  float getCategoryVolume(const std::string& category) const;
  void setCategoryVolume(const std::string& category, float volume) const;
  void beginMusicCue(const std::string& cue) const;
  void endMusicCue(const std::string& cue) const;
  void setMusicParam(const std::string& name, float value) const;

  // ---- names
  // The named entity, borrowed; null for the empty name or when none.
  Entity* findEntity(const std::string& name) const;
  // The localised text of the key from the published string table; without
  // a table, the missing-string text "<<< Missing: key >>>".
  std::string getLocaleString(const std::string& key) const;
};

}  // namespace Vesk
