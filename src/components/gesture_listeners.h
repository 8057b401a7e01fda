// The gesture-listener component types: "RubListener", "TraceListener" and
// "ShakeListener" turn the input driver's global touch events
// ("onButtonPressed", "onButtonHeld", "onButtonReleased") and shake events
// ("onShakeStart", "onShakeStop") into gesture reports for the scripts of
// their entity ("notifyEntity"). They do not hit-test their entity: rubbing
// and tracing are judged against a list of world points that scripts give
// them ("onAddPoint", "onClearPoints", "onSetTraceRange"), the finger being
// on a point when its world position (touch slot 0) lies within the range of
// it; shaking is the whole device. Only points inside the list are read: a
// point index left outside it (points cleared mid-gesture, a path of one
// point) counts as a point the finger is not on. None reads XML.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"

namespace Vesk {

// The points and range that rubbing and tracing share, and their owner
// events.
class PointGestureListener : public Component {
 public:
  void setEntity(Entity* entity) override;

  const std::vector<Vector3>& getPoints() const { return points; }
  float getRange() const { return range; }

  void onAddPoint(void* data);     // data1: Vector3*, copied
  void onClearPoints(void* data);  // the gesture's state stays
  void onSetTraceRange(void* data);  // data1: float

 protected:
  // Whether the finger is on point index (false for an index outside the
  // list), and the first point in list order that it is on (-1 for none).
  bool isFingerOn(int32_t index) const;
  int32_t pointUnderFinger() const;

 private:
  std::vector<Vector3> points;
  float range = 0.0f;
  std::array<TConnection<PointGestureListener>, 3> ownerConnections;
};

// A rub starts with a press on a point ("onRubStart" with its index); while
// the finger stays down it reports each point it moves onto ("onRub", also
// sent to the entity as the event "onRub") and leaving a point other than the
// first for empty space ("onRubLost"); the release reports "onRubEnd" with
// the point under the finger, -1 for none. A press on no point starts no rub.
class ComponentRubListener : public PointGestureListener {
 public:
  void setEntity(Entity* entity) override;

  int32_t getCurrentPoint() const { return currentPoint; }
  bool isRubbing() const { return rubbing; }

  void onButtonPressed(void* data);
  void onButtonHeld(void* data);
  void onButtonReleased(void* data);

 private:
  int32_t currentPoint = -1;
  bool rubbing = false;
  std::array<TConnection<ComponentRubListener>, 3> inputConnections;
};

// A trace starts with a press on the first point ("onStartTrace" 0) and
// follows the points in order: reaching the last reports "onSuccessfulTrace"
// with the index before it; leaving both the point reached and the next one,
// or lifting the finger early, reports "onFailedTrace" with the index reached.
class ComponentTraceListener : public PointGestureListener {
 public:
  void setEntity(Entity* entity) override;

  // The last point reached; -1 while no trace is in progress.
  int32_t getProgress() const { return progress; }

  void onButtonPressed(void* data);
  void onButtonHeld(void* data);
  void onButtonReleased(void* data);

 private:
  void fail();

  int32_t progress = -1;
  std::array<TConnection<ComponentTraceListener>, 3> inputConnections;
};

// Reports the device's "onShakeStart" and "onShakeStop" to the scripts.
class ComponentShakeListener : public Component {
 public:
  void setEntity(Entity* entity) override;
  void load(const TiXmlElement& element) override;

  void onShakeStart(void* data);
  void onShakeStop(void* data);

 private:
  std::array<TConnection<ComponentShakeListener>, 2> connections;
};

// Register the types under "RubListener", "TraceListener" and
// "ShakeListener"; 1 when added, 0 when the name was taken.
int32_t registerComponentRubListener(ComponentFactoryTable& table);
int32_t registerComponentTraceListener(ComponentFactoryTable& table);
int32_t registerComponentShakeListener(ComponentFactoryTable& table);

}  // namespace Vesk
