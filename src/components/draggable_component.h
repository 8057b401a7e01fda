// The "Draggable" component: its entity follows the finger along chosen axes
// (x, y and z; all three by default) between notch limits; let go, it glides
// to the nearest notch and reports it to the scripts ("onNotch"), and while
// dragged it reports each notch it passes ("onNotchPassed"). Presses reach it
// only as the entity's "onClick" and "onClickUp" (from its event-listener
// component). An optional scroll-bar entity, held by a weak reference and
// looked up by name every frame until found, mirrors the entity's place
// between its Min and Max, fading in while dragged and out afterwards.
//
// Notch k lies at the notch origin o + k * NotchSize on the notch axis (y when
// y follows the finger, else x). The integer arithmetic is 64-bit, so no
// product of NotchSize and a limit and no remainder overflows; a NotchSize of
// 0 divides to 0 and leaves the dividend as remainder.
//
// XML: attribute "only" (the letters x, y, z it holds), children "NotchSize",
// "MinNotch", "MaxNotch" (integer texts; no text leaves the value),
// "NotchOffset" (a "Vector" child) and "ScrollBar" (attribute "entity", "Min"
// and "Max" children holding a "Vector"; ignored without "entity").
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/component_factory.h"
#include "engine/connection.h"
#include "engine/vector3.h"
#include "engine/weak_entity_ref.h"

namespace Vesk {

class ComponentDraggable : public Component {
 public:
  static constexpr int32_t kAxisX = 1;
  static constexpr int32_t kAxisY = 2;
  static constexpr int32_t kAxisZ = 4;
  static constexpr int32_t kAllAxes = 7;

  ComponentDraggable() = default;
  // Connects, then puts the owner on notch 0 (its notch-axis coordinate set
  // to the origin, with notification).
  void setEntity(Entity* entity) override;
  void load(const TiXmlElement& element) override;

  int32_t getAxes() const { return axes; }
  bool isDragging() const { return dragging; }
  float getRest() const { return rest; }
  int32_t getNotch() const { return notch; }
  int32_t getNotchSize() const { return notchSize; }
  int32_t getMinNotch() const { return minNotch; }
  int32_t getMaxNotch() const { return maxNotch; }
  const Vector3& getNotchOffset() const { return notchOffset; }
  // The scroll bar found by name; null before it is found or once destroyed.
  Entity* getScrollBar() const { return scrollBar.get(); }
  // lo(axis) and hi(axis) for 'x' or 'y': the notch offset's coordinate plus
  // NotchSize times MinNotch, resp. MaxNotch.
  float lowLimit(char axis) const;
  float highLimit(char axis) const;
  // The notch index of a notch-axis coordinate: (v - o) / NotchSize truncated
  // toward zero; 0 for a NotchSize of 0.
  int32_t notchIndex(float value) const;

  void onLateUpdate(void* data);
  void onClick(void* data);
  void onClickUp(void* data);
  void onSetNotch(void* data);
  void onSnapToNotch(void* data);
  void onSetMinNotch(void* data);
  void onSetMaxNotch(void* data);
  void onSetScrollBarMinPos(void* data);
  void onSetScrollBarMaxPos(void* data);

 private:
  char notchAxis() const { return (axes & kAxisY) != 0 ? 'y' : 'x'; }
  float notchOrigin() const { return notchOffset.getAxis(notchAxis()); }
  // Where the finger puts the owner: in world space unless it is a HUD
  // element.
  Vector3 fingerPlace() const;
  // The scroll bar's position for a coordinate on the axis: Min to Max as the
  // coordinate goes from lo to hi (Min when lo equals hi).
  Vector3 scrollBarPlace(float value, char axis) const;
  void moveScrollBar(float value, char axis);
  // Fades the scroll bar in (rising) or out by twice the step a second.
  void fadeScrollBar(bool rising, float step);
  // Reports "onNotchPassed" when the two coordinates lie at other notches.
  void checkNotchPassed(float from, float to);
  void setNotch(float value);
  void drag(float step);
  void glide(float step);
  // Moves the owner's coordinate on the axis toward rest by the distance
  // (its size), with notification; a move that passes rest sets the value it
  // reached and then rest, each with notification.
  void glideAxis(char axis, float distance);
  bool ownerGone() const;

  // Owner position minus the finger's place, taken at the press.
  Vector3 grabOffset;
  int32_t axes = kAllAxes;
  bool dragging = false;
  float rest = 0.0f;
  int32_t notchSize = 0;
  int32_t notch = 0;
  bool notchReported = false;
  int32_t minNotch = -640000;
  int32_t maxNotch = 640000;
  Vector3 notchOffset;
  std::string scrollBarName;
  WeakEntityRef scrollBar;
  Vector3 scrollBarMax;
  Vector3 scrollBarMin;
  std::array<TConnection<ComponentDraggable>, 9> connections;
};

// Registers ComponentDraggable under "Draggable"; 1 when added, 0 when the
// name was taken.
int32_t registerComponentDraggable(ComponentFactoryTable& table);

}  // namespace Vesk
