// The "Camera" component: makes its entity a camera with a zoom, a rotation
// and an alpha. It answers the engine's per-frame questions about them, and on
// request makes its entity the engine's world ("onSetCurrentCamera") or
// overlay ("onSetHudCamera") camera; its position is the entity's. Other
// components ask it for its viewport, the rectangle of the world it shows.
// It draws nothing and does nothing per frame. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "core/connection.h"
#include "core/rect.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"

namespace Vesk {

// The engine's two camera seats, filled in by the engine when it starts (and
// emptied when it stops); unset members mean no engine: nothing is set and no
// camera is held. The engine keeps weak references, so a destroyed camera
// entity reads as none.
struct CameraSeats {
  std::function<Entity*()> activeCamera;
  std::function<void(Entity*)> setActiveCamera;
  std::function<Entity*()> hudCamera;
  std::function<void(Entity*)> setHudCamera;
};
// Borrowed; valid until the next setCameraSeats.
const CameraSeats& cameraSeats();
void setCameraSeats(CameraSeats seats);

// The rectangle, centred on the origin in world units (y up), that a camera of
// this zoom (x, y) and rotation shows, given the 2-D driver's whole-pixel
// margins (widthAdjustInt, heightAdjustInt). A rotation of exactly 90 swaps
// the screen's axes; at zoom 1 without margins the rectangle is 640 by 960
// units (480 by 320 turned). A zoom of 0 on an axis counts as 1 there.
Rect cameraLocalViewport(const Vector3& zoom, float rotation, float marginX, float marginY);

class ComponentCamera : public Component {
 public:
  ComponentCamera() = default;
  void setEntity(Entity* entity) override;
  // Leaves the engine's seat that holds this component's entity empty.
  ~ComponentCamera() override;
  // "Zoom" (a "Vector" or "Random" child) and "Rotation" (degrees; an element
  // without text leaves it).
  void load(const TiXmlElement& element) override;

  const Vector3& getZoom() const { return zoom; }
  float getRotation() const { return rotation; }
  float getAlpha() const { return alpha; }
  // The viewport with the 2-D driver's margins (none without a driver).
  Rect getLocalViewport() const;

  void onUpdate(void* data);
  void onSetCurrentCamera(void* data);
  void onSetZoom(void* data);
  void onGetZoom(void* data);
  void onGetZoomX(void* data);
  void onGetZoomY(void* data);
  void onSetRotation(void* data);
  void onGetRotation(void* data);
  void onGetLocalViewport(void* data);
  void onGetWorldViewport(void* data);
  void onSetHudCamera(void* data);
  void onSetAlpha(void* data);
  void onGetAlpha(void* data);

 private:
  Vector3 zoom{1.0f, 1.0f, 1.0f};
  float rotation = 0.0f;
  float alpha = 1.0f;
  std::array<TConnection<ComponentCamera>, 13> connections;
};

// Registers ComponentCamera under "Camera"; 1 when added, 0 when the name was
// taken.
int32_t registerComponentCamera(ComponentFactoryTable& table);

}  // namespace Vesk
