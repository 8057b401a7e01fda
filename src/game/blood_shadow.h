// The "BloodShadow" component: wobbles a shadow entity about its follow
// position with smooth noise whose speed and range, with the shadow's alpha,
// follow a health level the scripts set; optionally it repeats another
// entity's animation changes after a delay ("Mimic"). The shadow carries the
// engine's follow component, which takes the wobble as its offset; without
// one answering "onGetFollowOffset" the wobble idles. The mimicked entity is
// held weakly: its signal is dropped once it dies. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "core/connection.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/weak_entity_ref.h"

class ComponentBloodShadow;

struct BloodShadowMimic {
  struct Change {
    float time = 0.0f;  // running seconds when recorded
    std::string sprite;
    std::string animation;
  };
  // Emptied once the entity is bound.
  std::string entityName;
  float delay = 0.0f;
  std::deque<Change> changes;
  Vesk::WeakEntityRef entity;
  Vesk::TConnection<ComponentBloodShadow> connection;
};

class ComponentBloodShadow : public Vesk::Component {
 public:
  ComponentBloodShadow() = default;
  ~ComponentBloodShadow() override = default;
  void setEntity(Vesk::Entity* entity) override;
  // A child "Mimic" (attribute "entity", child "Delay") makes the mimic.
  void load(const TiXmlElement& element) override;

  float getNoiseSpeed() const { return noiseSpeed; }
  float getNoiseRange() const { return noiseRange; }
  float getTimeOffset() const { return timeOffset; }
  // The component's own; null without "Mimic".
  const BloodShadowMimic* getMimic() const { return mimic.get(); }

  void onUpdate(void* data);
  // data1: the health as a float, truncated.
  void onSetHealth(void* data);
  // data1 speed, data2 range, data3 time offset.
  void onSetBloodSettings(void* data);
  // The mimicked entity's "onSetAnimation": data1 the sprite's name, data2
  // the animation's (std::string each, or null).
  void onMimicAnimation(void* data);

 private:
  void wobble();
  void updateMimic();

  float noiseSpeed = 1.0f;
  float noiseRange = 1.0f;
  float timeOffset = 0.0f;
  std::unique_ptr<BloodShadowMimic> mimic;
  std::array<Vesk::TConnection<ComponentBloodShadow>, 3> connections;
};

// Registers ComponentBloodShadow under "BloodShadow"; 1 when added, 0 when
// the name was taken.
int32_t registerComponentBloodShadow(Vesk::ComponentFactoryTable& table);
