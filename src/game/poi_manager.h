// The registry of the points of interest that are active in the running
// scene, with their weight and range kept by the components themselves. The
// scene loader drops it and makes it anew at every switch, after the old
// scene's entities are gone. It owns none of the components: each removes
// itself before it dies. Nothing else reads it. Main thread only.
#pragma once

#include <vector>

#include "core/singleton.h"

class ComponentPointOfInterest;

class POIManager : public Vesk::Singleton<POIManager> {
 public:
  // Makes the registry, empty, when none exists; returns 0.
  static int create();
  // Deletes the registry when it exists; returns 0.
  static int destroy();

  // Appends the point.
  void add(ComponentPointOfInterest* point);
  // Erases the first entry equal to the point, keeping the order of the rest;
  // nothing when it is absent.
  void remove(ComponentPointOfInterest* point);

  // The active points in the order they were added; borrowed.
  const std::vector<ComponentPointOfInterest*>& getPoints() const { return points; }

 private:
  friend class Vesk::Singleton<POIManager>;
  POIManager() = default;

  std::vector<ComponentPointOfInterest*> points;
};
