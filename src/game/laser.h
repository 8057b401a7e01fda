// The "Laser" component: makes its entity, a beam sprite, a beam from the
// entity to a point on a target entity. Every frame after all movement
// ("onLateUpdate") it turns its owner to face the aim point ("onSetRotation")
// and stretches it to the distance ("onSetScaleY", one unit of scale per 32
// units). The target is named in the XML ("entity") or by a script and held
// by a weak reference; a destroyed target is looked up again by name. A HUD
// beam may aim at a world entity and a world beam at a HUD entity.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/weak_entity_ref.h"

class ComponentLaser : public Vesk::Component {
 public:
  ComponentLaser() = default;
  void setEntity(Vesk::Entity* entity) override;
  // Attribute "entity" names the target; a child "Started" switches the beam
  // on; every child "Vector" sets the aim offset (the last one counts).
  void load(const TiXmlElement& element) override;

  // The component's own, valid while it lives.
  const std::string& getTargetName() const { return targetName; }
  // Borrowed; null until found, and once destroyed.
  Vesk::Entity* getTarget() const { return target.get(); }
  const Vesk::Vector3& getTargetOffset() const { return targetOffset; }
  bool isStarted() const { return started; }

  void onLateUpdate(void* data);
  // data1: the target's name (a std::string) or null; data2: the offset (a
  // Vector3) or null.
  void onSetTarget(void* data);
  // data1: a Vector3.
  void onSetTargetOffset(void* data);
  // Answers the address of the offset, which lives as long as the component.
  void onGetTargetOffset(void* data);
  void onStartLaser(void* data);
  void onStopLaser(void* data);

  // Scale per unit of distance: the beam sprite is 32 units long at scale 1.
  static constexpr float kScalePerUnit = 0.03125f;

 private:
  // The target, found by name when the reference is empty; null when none.
  Vesk::Entity* findTarget();

  std::string targetName;
  Vesk::WeakEntityRef target;
  Vesk::Vector3 targetOffset;
  bool started = false;
  std::array<Vesk::TConnection<ComponentLaser>, 6> connections;
};

// Registers ComponentLaser under "Laser"; 1 when added, 0 when the name was
// taken.
int32_t registerComponentLaser(Vesk::ComponentFactoryTable& table);
