/*
 * Finds sprites by name and keeps each one loaded, so a later request for the same name costs only
 * a map lookup. getSpriteData falls through to loadSpriteData on a miss, which tries the sheet
 * variants for the screen's scale, fills a SpriteData and stores it in the cache. Entries in the
 * cache and in the replaced list are judged by the reference count alone when purgeUnused runs.
 * initialise comes first, since it creates the manager.
 */
#include "components/sprite_manager.h"

#include <algorithm>
#include <string_view>

#include "drivers/file_system.h"
#include "drivers/graphics2d_driver.h"
#include "engine/event_manager.h"
#include "engine/log.h"

namespace {

// The suffixes tried at that scale factor, largest first. The thresholds are
// strict: 2.5 takes "_2x", 1 the plain files.
std::vector<std::string_view> variantSuffixes(float scaleFactor) {
  if (scaleFactor > 2.5f) return {"_4x", "_2x", ""};
  if (scaleFactor > 1.0f) return {"_2x", ""};
  return {""};
}

}  // namespace

int32_t SpriteManager::initialise() {
  create();
  Vesk::log(Vesk::LOG_DEBUG, "SpriteManager::initialise() OK!\n");
  return 0;
}

SpriteData* SpriteManager::getSpriteData(const std::string& name) {
  const auto entry = cache.find(SpriteData::toLowerCase(name));
  if (entry != cache.end()) return entry->second.get();
  return loadSpriteData(name);
}

SpriteData* SpriteManager::loadSpriteData(const std::string& name) {
  auto data = std::make_unique<SpriteData>(name);
  // Refers into the SpriteData itself, so it stays good when the owning pointer moves into the
  // cache below.
  const std::string& lower = data->getName();
  Vesk::DriverGraphics2d* drawing = Vesk::DriverGraphics2d::getSingleton();
  Vesk::DriverFileSystem* files = Vesk::DriverFileSystem::getSingleton();

  const Vesk::t_FileEntry* file = nullptr;
  std::string tried;
  for (std::string_view suffix : variantSuffixes(drawing != nullptr ? drawing->getScaleFactor() : 1.0f)) {
    const std::string base = "sprites/" + lower + std::string(suffix);
    const std::string path = base + ".sdat";
    file = files != nullptr ? files->loadResource(path.c_str(), true) : nullptr;
    if (file != nullptr) {
      uint32_t width = 0;
      uint32_t height = 0;
      if (drawing != nullptr) {
        // The sheet is loaded before the records, because read is given its pixel size; without a
        // drawing driver that size is 0 by 0.
        data->setTexture(drawing->loadTexture(base + ".png"));
        width = drawing->getTextureWidth(data->getTexture());
        height = drawing->getTextureHeight(data->getTexture());
      }
      if (!data->read(*file, width, height)) {
        Vesk::log(Vesk::LOG_WARNING, "Sprite file \"%s\" is damaged: it ends before the records it announces\n",
                  path.c_str());
      }
      break;
    }
    tried += (tried.empty() ? "\"" : ", \"") + base + ".sdat\"";
  }
  if (file == nullptr) {
    Vesk::log(Vesk::LOG_WARNING, "Sprite \"%s\" has no sprite file (tried %s)\n", lower.c_str(), tried.c_str());
  }

  // A sprite without a file is cached too, so getSpriteData neither searches nor warns again for
  // it. An old entry that is still referenced moves to the replaced list first; otherwise the
  // assignment below would delete it under its holders.
  std::unique_ptr<SpriteData>& slot = cache[lower];
  if (slot != nullptr && slot->getRefCount() != 0) replaced.push_back(std::move(slot));
  slot = std::move(data);
  SpriteData* stored = slot.get();
  // Sent once the entry is in place, so a handler that asks for this name gets it from the cache.
  if (Vesk::EventManager* events = Vesk::EventManager::getSingleton()) events->emitGlobalEvent("onLoadSprite", stored->getName());
  return stored;
}

void SpriteManager::clear() {
  cache.clear();
  replaced.clear();
}

void SpriteManager::purgeUnused() {
  std::erase_if(cache, [](const auto& entry) { return entry.second->getRefCount() == 0; });
  std::erase_if(replaced, [](const auto& data) { return data->getRefCount() == 0; });
}

void SpriteManager::getLoadedNames(std::set<std::string>& names) const {
  for (const auto& entry : cache) names.insert(entry.first);
}
