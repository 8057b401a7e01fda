/*
 * Keeps a camera's zoom, rotation and alpha, and handles the events that set or ask for them,
 * connected through the handler table in setEntity. Which entity is the active or the HUD camera
 * is held elsewhere and reached through the installed seats, whose callbacks may be empty.
 * Viewports are not stored: each request computes one around the origin from the zoom, the
 * rotation and the driver's margins, and the world form then moves it to the entity's position.
 */
#include "components/camera_component.h"

#include <tinyxml.h>

#include <utility>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/event_words.h"
#include "drivers/graphics2d_driver.h"
#include "world/entity.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

// Questions answer in data1 (a float in its low half) with PARAM_GIVEN in
// data2; the viewport questions fill the Rect that data1 points to instead.
constexpr Handler<ComponentCamera> kHandlers[] = {
    {"onUpdate", true, &ComponentCamera::onUpdate},
    {"onSetCurrentCamera", false, &ComponentCamera::onSetCurrentCamera},
    {"onSetZoom", false, &ComponentCamera::onSetZoom},  // data1: Vector3*
    {"onGetZoom", false, &ComponentCamera::onGetZoom},  // answers the zoom's own address
    {"onGetZoomX", false, &ComponentCamera::onGetZoomX},
    {"onGetZoomY", false, &ComponentCamera::onGetZoomY},
    {"onSetRotation", false, &ComponentCamera::onSetRotation},  // degrees
    {"onGetRotation", false, &ComponentCamera::onGetRotation},
    {"onGetLocalViewport", false, &ComponentCamera::onGetLocalViewport},  // data1: Rect*
    {"onGetWorldViewport", false, &ComponentCamera::onGetWorldViewport},  // data1: Rect*
    {"onSetHudCamera", false, &ComponentCamera::onSetHudCamera},
    {"onSetAlpha", false, &ComponentCamera::onSetAlpha},
    {"onGetAlpha", false, &ComponentCamera::onGetAlpha},
};

constexpr float kScreenWidth = 320.0f;
constexpr float kScreenHeight = 480.0f;

// A function-local static is built on first use, so the seats can be reached at any point of
// start-up. References from cameraSeats() stay valid when setCameraSeats replaces the contents.
CameraSeats& installedSeats() {
  static CameraSeats seats;
  return seats;
}

// Keeps a zoom of 0 from dividing by zero in the viewport sums.
float zoomOrOne(float zoom) { return zoom != 0.0f ? zoom : 1.0f; }

}  // namespace

const CameraSeats& cameraSeats() { return installedSeats(); }

void setCameraSeats(CameraSeats seats) { installedSeats() = std::move(seats); }

Rect cameraLocalViewport(const Vector3& zoom, float rotation, float marginX, float marginY) {
  const float zx = zoomOrOne(zoom.x);
  const float zy = zoomOrOne(zoom.y);
  float halfWidth = 0.0f;
  float halfHeight = 0.0f;
  // The comparison is exact: at 90 degrees the screen's height spans the horizontal axis, and any
  // other angle takes the branch below.
  if (rotation == 90.0f) {
    // The margin counts fully at zoom 1, not at all at zoom 2 and negatively beyond that. With a
    // margin of 40, zoom 1 gives (480 + 40) * 0.5 = 260 and zoom 2 gives (240 + 0) * 0.5 = 120.
    halfWidth = (kScreenHeight / zx + marginY * (2.0f - zx)) * 0.5f;
    halfHeight = (kScreenWidth / zy + marginX * (2.0f - zy)) * 0.5f;
  } else {
    halfWidth = kScreenWidth / zx + 0.5f * marginX * (2.0f - zx);
    halfHeight = kScreenHeight / zy + 0.5f * marginY * (2.0f - zy);
  }
  // The top is the positive y, matching a height taken as top minus bottom.
  return Rect(-halfWidth, halfHeight, 0.0f, halfWidth, -halfHeight, 0.0f);
}

void ComponentCamera::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

ComponentCamera::~ComponentCamera() {
  Entity* entity = getEntity();
  if (entity == nullptr) return;
  const CameraSeats& seats = cameraSeats();
  // A seat is cleared only while this entity still holds it, so a camera that has since taken over
  // keeps its place. Without this the seat would go on naming an entity whose camera is gone.
  if (seats.activeCamera && seats.setActiveCamera && seats.activeCamera() == entity) seats.setActiveCamera(nullptr);
  if (seats.hudCamera && seats.setHudCamera && seats.hudCamera() == entity) seats.setHudCamera(nullptr);
}

void ComponentCamera::load(const TiXmlElement& element) {
  // Without a "Zoom" element the current zoom is kept.
  if (const TiXmlElement* zoomElement = element.FirstChildElement("Zoom")) readVectorOrRandom(zoom, zoomElement);
  readText(element.FirstChildElement("Rotation"), rotation);
}

// The margins are read anew on each call, so a change in the driver shows in the next answer.
// Without a driver both are 0.
Rect ComponentCamera::getLocalViewport() const {
  const DriverGraphics2d* drawing = DriverGraphics2d::getSingleton();
  const float marginX = drawing != nullptr ? drawing->getWidthAdjustInt() : 0.0f;
  const float marginY = drawing != nullptr ? drawing->getHeightAdjustInt() : 0.0f;
  return cameraLocalViewport(zoom, rotation, marginX, marginY);
}

void ComponentCamera::onUpdate(void*) {}

void ComponentCamera::onSetCurrentCamera(void*) {
  if (cameraSeats().setActiveCamera) cameraSeats().setActiveCamera(getEntity());
}

void ComponentCamera::onSetHudCamera(void*) {
  if (cameraSeats().setHudCamera) cameraSeats().setHudCamera(getEntity());
}

void ComponentCamera::onSetZoom(void* data) {
  // The vector is copied, so the sender's need not outlive the event. A null pointer leaves the
  // zoom unchanged.
  if (const auto* value = eventRecord(data).pointer<const Vector3>(Event::DATA1)) zoom = *value;
}

// The asker gets a live pointer, not a snapshot: it follows later zoom changes and dangles once
// this component is destroyed.
void ComponentCamera::onGetZoom(void* data) { eventRecord(data).answer(&zoom); }

void ComponentCamera::onGetZoomX(void* data) { answerFloat(data, zoom.x); }

void ComponentCamera::onGetZoomY(void* data) { answerFloat(data, zoom.y); }

void ComponentCamera::onSetRotation(void* data) { rotation = eventFloat(data); }

void ComponentCamera::onGetRotation(void* data) { answerFloat(data, rotation); }

void ComponentCamera::onGetLocalViewport(void* data) {
  if (auto* out = eventRecord(data).pointer<Rect>(Event::DATA1)) *out = getLocalViewport();
}

void ComponentCamera::onGetWorldViewport(void* data) {
  auto* out = eventRecord(data).pointer<Rect>(Event::DATA1);
  if (out == nullptr) return;
  *out = getLocalViewport();
  // Without an entity the answer stays the local viewport, centred on the origin.
  if (const Entity* entity = getEntity()) out->move(entity->getPosition());
}

// The value is stored without a range check here.
void ComponentCamera::onSetAlpha(void* data) { alpha = eventFloat(data); }

void ComponentCamera::onGetAlpha(void* data) { answerFloat(data, alpha); }

int32_t registerComponentCamera(ComponentFactoryTable& table) { return registerType<ComponentCamera>(table, "Camera"); }

}  // namespace Vesk
