// The "GhoulCamera" component: keeps the settings of the ghoul scenes' camera
// mode as the scripts send them (the ghoul, its base, the character it
// follows, the camera entity, a pair of ranges, on or off). It moves nothing
// and its frame handler does nothing; scenes that attach it load and run.
// The entities are held by weak references. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/connection.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/weak_entity_ref.h"

class ComponentGhoulCamera : public Vesk::Component {
 public:
  ComponentGhoulCamera() = default;
  void setEntity(Vesk::Entity* entity) override;

  // Borrowed; null when unset, set to something other than an entity, or
  // destroyed since.
  Vesk::Entity* getGhoulEntity() const { return ghoulEntity.get(); }
  Vesk::Entity* getGhoulBase() const { return ghoulBase.get(); }
  Vesk::Entity* getUrsulaEntity() const { return ursulaEntity.get(); }
  Vesk::Entity* getCameraEntity() const { return cameraEntity.get(); }
  float getRangeMin() const { return rangeMin; }
  float getRangeMax() const { return rangeMax; }
  bool isStarted() const { return ghoulCameraStarted; }

  void onUpdate(void* data);
  void onSetGhoul(void* data);
  void onSetGhoulBase(void* data);
  void onSetUrsula(void* data);
  void onSetCamera(void* data);
  // data1 and data2: floats; the smaller becomes the minimum.
  void onSetRanges(void* data);
  void onStartGhoulCamera(void* data);
  void onStopGhoulCamera(void* data);

 private:
  Vesk::WeakEntityRef ghoulEntity;
  Vesk::WeakEntityRef ghoulBase;
  Vesk::WeakEntityRef ursulaEntity;
  Vesk::WeakEntityRef cameraEntity;
  float rangeMin = 0.0f;
  float rangeMax = 0.0f;
  bool ghoulCameraStarted = false;
  std::array<Vesk::TConnection<ComponentGhoulCamera>, 8> connections;
};

// Registers ComponentGhoulCamera under "GhoulCamera"; 1 when added, 0 when the
// name was taken.
int32_t registerComponentGhoulCamera(Vesk::ComponentFactoryTable& table);
