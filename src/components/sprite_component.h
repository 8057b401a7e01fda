// The component type "Sprite": shows its entity as an animated sprite. It owns
// one Sprite, advances it on the global "onUpdate", works out where and how
// large the current frame is drawn on "onPreRender" (with parallax against
// the world camera and an origin offset), and draws it on "onRender", or on
// "onOverlayRender" for an entity that is a HUD element when attached. It
// answers the entity's animation, scale, rotation, colour and alpha events;
// the four animation events ("onSetAnimation", "onGetAnimation",
// "onSetAnimationSpeed", "onSetAnimationLoop") come from the entity named by
// "Mimic" when one is given. A change of animation plays the sound event
// "ORV/<sprite><suffix>/<animation>" through the audio driver; the end of a
// play-once animation is told to the entity once as "onAnimationComplete".
// Handlers check the words they read: a null pointer changes nothing. Main
// thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "components/sprite.h"
#include "core/connection.h"
#include "core/rect.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/sprite_box.h"

namespace FMOD::Studio {
class EventInstance;
}

namespace Vesk {

class Entity;

// Aligned to a cache line, so that what every frame reads (the first 128
// bytes) takes two lines.
class alignas(64) ComponentSprite : public Component, public SpriteBox {
 public:
  // Installs the reader of its "onGetSprite" answers for touch routing.
  ComponentSprite();
  // Disconnects every handler and releases the sprite's data; a playing
  // animation sound plays on.
  ~ComponentSprite() override;

  // The base attaches, then the handlers connect (see the file comment).
  void setEntity(Entity* entity) override;
  // The sprite's own keys, then "Mimic", "Parallax", "AddOffset", "NoZoom",
  // "StartWithSound", "StopSoundAtAnimationSwitch", "Mute", "State" and
  // "NotifyChange"; the sound path of the "State" is made here.
  void load(const TiXmlElement& element) override;
  // Appends "Sprite" holding "Type" (the sprite's name) and "State".
  void save(TiXmlElement& parent) const override;

  // Where the component finds the world camera entity for parallax; the
  // engine sets it. Unset, or a source answering null: no camera.
  static void setActiveCameraSource(std::function<Entity*()> source);

  // The frame steps, also called by the handlers below.
  void update(float seconds);
  void preRender();
  void render();
  // Plays the sound event of that path unless muted, stopping the last one
  // first when "StopSoundAtAnimationSwitch" is set.
  void playSound(const std::string& path);

  // Strictly inside the drawn frame (either order of the corners).
  bool containsPoint(const Vector3& point) const override;
  // A HUD entity's box in screen order (per-axis minimum and maximum); a world
  // entity's with top-left (x, y + h, z) and bottom-right (x + w, y, z + d).
  Rect getBounds() const;
  bool intersectsSegment(const Vector3& a, const Vector3& b) const override;

  // References returned here are the component's own, valid as long as it.
  void setScale(const Vector3& scale) { sprite.setScale(scale); }
  const Vector3& getScale() const { return sprite.getScale(); }
  // This sprite becomes a copy of the other's (Sprite::operator=).
  void copySprite(const ComponentSprite& other) { sprite = other.sprite; }
  float getAlpha() const { return sprite.getAlpha(); }
  void setRenderAlpha(float alpha) { renderAlpha = alpha; }
  float getRenderAlpha() const { return renderAlpha; }

  Sprite& getSprite() override { return sprite; }
  const Sprite& getSprite() const { return sprite; }
  const std::string& getState() const { return state; }
  const std::string& getSoundPath() const { return soundPath; }
  const Vector3& getRenderPosition() const { return renderPosition; }
  const Vector3& getRenderSize() const { return renderSize; }

  // Handlers; data is the Event of the emit.
  void onUpdate(void* data);
  void onPreRender(void* data);
  void onRender(void* data);
  void onSetScale(void* data);
  void onSetScaleX(void* data);
  void onSetScaleY(void* data);
  void onGetScale(void* data);
  void onGetScaleX(void* data);
  void onGetScaleY(void* data);
  void onGetScaleZ(void* data);
  void onSetAnimation(void* data);
  void onGetAnimation(void* data);
  void onSetAnimationSpeed(void* data);
  void onSetAnimationLoop(void* data);
  void onSetRotation(void* data);
  void onGetRotation(void* data);
  void onGetSprite(void* data);
  void onGetBottomY(void* data);
  void onSetRenderAlpha(void* data);
  void onSetColour(void* data);
  void onGetColour(void* data);
  void onGetRenderPos(void* data);
  void onMute(void* data);
  void onUnMute(void* data);
  void onSetFilter(void* data);
  void onEnableSprite(void* data);
  void onDisableSprite(void* data);
  void onSetSoundFolderSuffix(void* data);
  void onSetAlpha(void* data);
  void onGetAlpha(void* data);

 private:
  using Connection = TConnection<ComponentSprite>;

  // What every frame reads comes first, next to the sprite.
  Sprite sprite;
  bool completionSent = false;
  bool parallax = false;
  bool noZoom = false;
  bool startWithSound = false;
  bool mute = false;
  bool disabled = false;
  bool stopSoundAtAnimationSwitch = false;
  bool notifyChange = false;
  float renderAlpha = 1.0f;
  Vector3 addOffset;
  Vector3 renderPosition;
  Vector3 renderSize;
  // The kit's handle of the last animation sound; only ever stopped (a stale
  // one is refused by the kit).
  FMOD::Studio::EventInstance* soundInstance = nullptr;
  Vector3 parallaxScale;
  std::string mimicEntityName;
  std::string state;
  std::string soundPath;
  std::string soundFolderSuffix;

  std::array<Connection, 25> connections;
  Connection renderConnection;
  std::array<Connection, 4> animationConnections;
};

// Registers ComponentSprite under "Sprite"; 1 when added, 0 when the name was
// taken.
int32_t registerComponentSprite(ComponentFactoryTable& table);

}  // namespace Vesk
