// The "PointOfInterest" component: enters its owner into the registry of
// points of interest on "onInterestStart" and takes it out on
// "onInterestStop" (repeats are ignored), and keeps the weight and range the
// scene file or the scripts give. It leaves the registry before it dies.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/connection.h"
#include "world/component.h"
#include "world/component_factory.h"

class ComponentPointOfInterest : public Vesk::Component {
 public:
  ComponentPointOfInterest() = default;
  ~ComponentPointOfInterest() override;
  void setEntity(Vesk::Entity* entity) override;
  // "Weight" (default 1) and "Range" (default 0) child elements, their text
  // read as numbers; an element without text leaves the default.
  void load(const TiXmlElement& element) override;

  bool isRegistered() const { return registered; }
  float getWeight() const { return weight; }
  float getRange() const { return range; }

  void onInterestStart(void* data);
  void onInterestStop(void* data);
  // data1: a float.
  void onSetInterestWeight(void* data);
  void onSetInterestRange(void* data);

 private:
  bool registered = false;
  float weight = 1.0f;
  float range = 0.0f;
  std::array<Vesk::TConnection<ComponentPointOfInterest>, 4> connections;
};

// Registers ComponentPointOfInterest under "PointOfInterest"; 1 when added,
// 0 when the name was taken.
int32_t registerComponentPointOfInterest(Vesk::ComponentFactoryTable& table);
