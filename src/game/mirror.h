// The "Mirror" component: makes its entity a reflection of another entity.
// Every frame it copies the reflected entity's sprite into its own, flips the
// copy's scale and hands the entity's follow component the offset that puts
// the reflection at the mirror image about a fixed line (horizontal, such as
// a water surface, or vertical). A reflected entity that moves near or under
// a horizontal line asks the scripts for a splash: setupObject(
// "ParticleEmitters", emitter name, position). The reflected entity is looked
// up by name once and held weakly; the reflection idles when it is missing,
// destroyed, or either entity has no sprite answering "onGetSprite". Main
// thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/position_manager.h"
#include "world/weak_entity_ref.h"

namespace Vesk {
class ComponentSprite;
}

class ComponentMirror : public Vesk::Component {
 public:
  ComponentMirror() = default;
  ~ComponentMirror() override = default;
  void setEntity(Vesk::Entity* entity) override;
  // Attribute "entity"; children "Position" (a point on the line), "Vertical",
  // "Relative" and "Splash" (its text names the emitter).
  void load(const TiXmlElement& element) override;

  const std::string& getSplashEmitter() const { return splashEmitter; }
  const Vesk::Vector3& getMirrorLine() const { return mirrorLine.get(); }
  bool isHorizontal() const { return horizontalMirror; }
  bool isRelative() const { return relative; }
  bool splashes() const { return splashOn; }
  bool positions() const { return positioningOn; }
  // The offset last handed to the follow component; the component's own.
  const Vesk::Vector3& getOffset() const { return offset; }
  // Borrowed; null until found, and once destroyed.
  Vesk::Entity* getMirrorTarget() const { return mirrorTarget.get(); }

  void onUpdate(void* data);
  void onDisablePositioning(void* data);
  void onEnablePositioning(void* data);
  void onDisableSplash(void* data);
  void onEnableSplash(void* data);

  static constexpr float kSplashInterval = 0.25f;

 private:
  void bindTarget();
  void splashAt(const Vesk::Vector3& target);

  std::string mirrorTargetName;
  std::string splashEmitter = "Splash";
  Vesk::PositionHandle mirrorLine;
  bool horizontalMirror = true;
  float splashTimer = 0.0f;
  bool relative = false;
  bool splashOn = false;
  bool skipNextSplash = true;
  Vesk::Vector3 lastSplashPosition;
  bool positioningOn = true;
  Vesk::Vector3 offset;
  Vesk::WeakEntityRef mirrorTarget;
  // Sprite components of the owner (lives as long as it) and of the target
  // (read only while the target lives).
  Vesk::ComponentSprite* ownSprite = nullptr;
  Vesk::ComponentSprite* targetSprite = nullptr;
  std::array<Vesk::TConnection<ComponentMirror>, 5> connections;
};

// Registers ComponentMirror under "Mirror"; 1 when added, 0 when the name was
// taken.
int32_t registerComponentMirror(Vesk::ComponentFactoryTable& table);
