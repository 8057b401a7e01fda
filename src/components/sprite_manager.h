// The sprite cache: every sprite loaded once, by lower-case name, from
// "sprites/<name><suffix>.sdat" with its sheet "sprites/<name><suffix>.png",
// the suffix chosen by the 2-D drawing driver's scale factor (above 2.5 "_4x",
// above 1 "_2x", else none), falling back to the next smaller variant when a
// sprite file is missing. Sprite instances hold the data by reference count;
// the scene loader deletes what nobody holds (purgeUnused) or everything
// (clear) at a scene switch. Needs the file-system driver; the 2-D drawing
// driver for textures (without it the scale factor is 1 and no texture
// loads). Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "components/sprite_data.h"
#include "engine/singleton.h"

class SpriteManager : public Vesk::Singleton<SpriteManager> {
 public:
  // Makes the manager with an empty cache (replacing an earlier one), logs
  // "SpriteManager::initialise() OK!" and returns 0.
  static int32_t initialise();

  // The cached data of that name (compared in lower case), loaded when
  // missing; adds no reference. Never null. Owned by the manager until
  // purgeUnused finds it unreferenced or clear runs.
  SpriteData* getSpriteData(const std::string& name);
  // Reads the sprite file and its sheet, caches the data under the lower-case
  // name and emits the global "onLoadSprite" with data1 pointing to that
  // lower-case name (a std::string). A sprite with no sprite file of any variant
  // becomes data without animations or texture, with a warning naming the
  // file. Data it replaces in the cache stays alive while referenced, until
  // purgeUnused or clear. Never null; owned as above.
  SpriteData* loadSpriteData(const std::string& name);

  // Deletes every cached sprite, whatever its count. Only while no instance
  // holds one.
  void clear();
  // Deletes every sprite whose count is 0.
  void purgeUnused();
  // Adds the lower-case name of every cached sprite.
  void getLoadedNames(std::set<std::string>& names) const;

 private:
  friend class Vesk::Singleton<SpriteManager>;
  SpriteManager() = default;

  std::map<std::string, std::unique_ptr<SpriteData>> cache;
  // Replaced by a reload while still referenced.
  std::vector<std::unique_ptr<SpriteData>> replaced;
};
