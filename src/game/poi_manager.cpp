/*
 * Keeps a plain list of borrowed pointers; add does not look for duplicates, so callers must guard
 * against entering twice.
 */
#include "game/poi_manager.h"

#include <algorithm>

// A repeated call keeps the existing registry and its points.
int POIManager::create() {
  if (getSingleton() == nullptr) Vesk::Singleton<POIManager>::create();
  return 0;
}

int POIManager::destroy() {
  shutdown();
  return 0;
}

void POIManager::add(ComponentPointOfInterest* point) { points.push_back(point); }

void POIManager::remove(ComponentPointOfInterest* point) {
  const auto found = std::find(points.begin(), points.end(), point);
  if (found != points.end()) points.erase(found);
}
