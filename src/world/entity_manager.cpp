/*
 * Carries entities from creation to freeing, with unique names in a map and all others in a list.
 * Loading turns top-level XML elements into entities, each made first and then left to load its
 * own settings. Destruction has two steps: the entity is moved out of its container and retired,
 * then waits in pendingFree until the scope depth falls to 0. Scripts and event handlers can make
 * or destroy entities in the middle of this work, so loops that run them hold a scope, weak
 * references or a fresh lookup in place of an old iterator.
 */
#include "world/entity_manager.h"

#include <tinyxml.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "core/event.h"
#include "core/log.h"
#include "core/numeric.h"
#include "drivers/audio_driver.h"
#include "services/bundle_names.h"
#include "services/event_manager.h"
#include "services/file_system.h"
#include "services/xml_document.h"
#include "world/component.h"
#include "world/entity.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

// A null name and this exact text lead to the same place, the unnamed list, so it never becomes a
// key of namedEntities and many entities can share it.
constexpr const char* kUnnamed = "NoName";

// The editor file of the scene, in the bundle folder on disk.
std::string editorFilePath(const std::string& scene) {
  // Scene "level1" gives "scenes/level1/entities/editor_created.xml"; without a file system that
  // relative path is used as it stands.
  const std::string name = "scenes/" + scene + "/entities/editor_created.xml";
  const DriverFileSystem* files = DriverFileSystem::getSingleton();
  return files != nullptr ? files->getResourcePath(name) : name;
}

}  // namespace

EntityManager::DispatchScope::~DispatchScope() {
  // With two scopes open, closing the inner one takes depth from 2 to 1 and frees nothing; closing
  // the outer one takes it to 0 and frees everything that waited.
  if (--depth == 0) {
    if (EntityManager* manager = getSingleton()) manager->freePending();
  }
}

int32_t EntityManager::initialise() {
  create();
  log(LOG_DEBUG, "EntityManager::initialise() OK!\n");
  return 0;
}

EntityManager::EntityManager() {
  // The connections are tried once, here, so the event manager has to exist before this object is
  // made.
  if (EventManager* events = EventManager::getSingleton()) {
    luaLoaded.connect(events->getSignal("onLuaLoaded"), this, &EntityManager::onLuaLoaded);
    savePointFile.connect(events->getSignal("onSavePointFile"), this, &EntityManager::onSavePointFile);
  }
}

EntityManager::~EntityManager() {
  clear();
  // When an outer scope is open, clear() leaves its entities waiting; they are freed here, while
  // the other members still exist for their destructors.
  pendingFree.clear();
}

Entity* EntityManager::createEntity(const char* name) {
  // "NoName" passes this test however often it is used, as it is never a key. An empty name is not
  // null and counts as an ordinary name, so one entity at a time can hold it.
  if (name != nullptr && namedEntities.find(std::string_view(name)) != namedEntities.end()) return nullptr;
  const char* entityName = name != nullptr ? name : kUnnamed;
  auto entity = std::make_unique<Entity>(entityName);
  Entity* made = entity.get();
  if (std::strcmp(entityName, kUnnamed) == 0) {
    unnamedEntities.push_back(std::move(entity));
  } else {
    namedEntities.emplace(entityName, std::move(entity));
  }
  // The mark makes the current clearing round pass over the newcomer. Without it, a script that
  // makes an entity at each deletion could keep that round from ending.
  if (clearing) madeThisRound.insert(made);
  return made;
}

Entity* EntityManager::findEntity(std::string_view name) const {
  const auto found = namedEntities.find(name);
  return found != namedEntities.end() ? found->second.get() : nullptr;
}

int32_t EntityManager::destroyEntity(Entity* entity) {
  // Compared by address only: a stale pointer is never read.
  for (auto it = namedEntities.begin(); it != namedEntities.end(); ++it) {
    if (it->second.get() == entity) {
      // Ownership leaves the map before any script runs. Retiring may run scripts that change the
      // map, so the iterator is not used again and the method returns straight away.
      std::unique_ptr<Entity> unlinked = std::move(it->second);
      namedEntities.erase(it);
      destroyUnlinked(std::move(unlinked));
      return 0;
    }
  }
  for (auto it = unnamedEntities.begin(); it != unnamedEntities.end(); ++it) {
    if (it->get() == entity) {
      std::unique_ptr<Entity> unlinked = std::move(*it);
      unnamedEntities.erase(it);
      destroyUnlinked(std::move(unlinked));
      return 0;
    }
  }
  log(LOG_ERROR, "EntityManager::destroyEntity couldn't find the Entity to destory!\n");
  return 0;
}

void EntityManager::destroyUnlinked(std::unique_ptr<Entity> entity, bool runScripts) {
  // Declared first, so it closes after push_back: with no outer scope, depth goes from 1 to 0 at
  // the end of this method and the entity is freed before the caller goes on.
  DispatchScope scope;
  entity->retire(runScripts);
  pendingFree.push_back(std::move(entity));
}

void EntityManager::freePending() {
  while (!pendingFree.empty()) {
    // Destructors that destroy further entities add to the next batch.
    ++depth;
    // Taken into a local vector because destructors may push to pendingFree while the batch is
    // emptied. The raised depth keeps scopes opened in those destructors from reaching 0 and
    // entering this method again; the loop then picks up what they added.
    std::vector<std::unique_ptr<Entity>> batch = std::move(pendingFree);
    pendingFree.clear();
    batch.clear();
    --depth;
  }
}

void EntityManager::clear() {
  DispatchScope scope;
  // A script run by this clear may call clear() again. The inner call finds clearing already set
  // and leaves it set, so entities made later are still marked for the outer one.
  const bool outerClear = !clearing;
  clearing = true;
  for (int32_t round = 0; getEntityCount() > 0; ++round) {
    // With the limit at 8, rounds 0 to 7 run scripts and later ones do not. The equality test
    // below logs the warning once, however many rounds follow.
    const bool runScripts = round < kClearRoundsWithScripts;
    if (round == kClearRoundsWithScripts) {
      log(LOG_WARNING,
          "EntityManager::clear: \"onDelete\" scripts keep making entities; those made after %d rounds are "
          "destroyed without their \"onDelete\"\n",
          kClearRoundsWithScripts);
    }
    clearRound(runScripts);
  }
  if (outerClear) {
    clearing = false;
    madeThisRound.clear();
  }
}

void EntityManager::clearRound(bool runScripts) {
  madeThisRound.clear();
  // Scripts run by each destruction may make and destroy entities: the walk
  // goes on after the last name it took, skipping the ones made meanwhile.
  for (auto it = namedEntities.begin(); it != namedEntities.end();) {
    if (madeThisRound.contains(it->second.get())) {
      ++it;
      continue;
    }
    // Copied because erase destroys the key, which upper_bound still needs afterwards.
    const std::string name = it->first;
    std::unique_ptr<Entity> unlinked = std::move(it->second);
    namedEntities.erase(it);
    destroyUnlinked(std::move(unlinked), runScripts);
    // A fresh lookup stays valid whatever the scripts did. With "b" just taken, if its script
    // removes "d" and adds "c", this finds "c", which is marked and skipped; a new "b" is not met
    // again in this round.
    it = namedEntities.upper_bound(name);
  }
  // Entities made meanwhile are appended, behind every older one.
  while (!unnamedEntities.empty() && !madeThisRound.contains(unnamedEntities.front().get())) {
    std::unique_ptr<Entity> unlinked = std::move(unnamedEntities.front());
    unnamedEntities.pop_front();
    destroyUnlinked(std::move(unlinked), runScripts);
  }
}

Entity* EntityManager::loadEntityFile(const char* path) {
  if (path == nullptr) return nullptr;
  TiXmlDocument document;
  if (!loadXmlDocument(document, path, TIXML_ENCODING_UTF8)) return nullptr;
  return loadEntities(document, path);
}

Entity* EntityManager::loadEntities(const TiXmlNode& document, const char* fileName) {
  DispatchScope scope;
  // Weak: a script run meanwhile (an audio callback, say) may destroy it.
  WeakEntityRef last;
  for (const TiXmlNode* node = document.FirstChild(); node != nullptr; node = node->NextSibling()) {
    if (const TiXmlElement* element = node->ToElement()) {
      const std::string_view kind = element->Value();
      // Other element kinds leave copies at 0, so last keeps what an earlier element made.
      int32_t copies = 0;
      if (kind == "Entity" || kind == "HudElement") {
        copies = 1;
      } else if (kind == "MultipleEntities") {
        float number = 0.0f;
        readAttribute(element, "number", number);
        copies = truncateClamped<int32_t>(number);
        // A count of 25000 is cut to 10000 and NaN to 0, both with a warning. A negative count
        // passes this test and makes nothing, since the copy loop does not start.
        if (copies > kMaxCopies || std::isnan(number)) {
          log(LOG_WARNING, "EntityManager: \"%s\": \"MultipleEntities\" number \"%s\" cut to %d\n", fileName,
              attributeText(element, "number"), std::isnan(number) ? 0 : kMaxCopies);
          copies = std::isnan(number) ? 0 : kMaxCopies;
        }
      }
      for (int32_t copy = 0; copy < copies; ++copy) {
        last = createEntityFromXml(*element);
        // Later copies of a named "MultipleEntities" are duplicates by design.
        const char* name = attributeText(element, "name");
        if (!last && copy == 0 && name != nullptr) {
          log(LOG_WARNING, "EntityManager: \"%s\": an entity named \"%s\" exists already; element skipped\n",
              fileName, name);
        }
      }
    }
    // Long loads keep the sound running.
    if (DriverAudio* audio = DriverAudio::getSingleton()) audio->update();
  }
  return last.get();
}

Entity* EntityManager::createEntityFromXml(const TiXmlElement& element) {
  Entity* entity = createEntity(attributeText(&element, "name"));
  // The entity is already in its container here, so findEntity can return it and its name is taken
  // while it loads.
  if (entity != nullptr) entity->load(element);
  return entity;
}

void EntityManager::loadComponents(Entity& entity, const TiXmlElement& components) {
  for (const TiXmlElement* element = components.FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    std::unique_ptr<Component> component = createComponent(element->Value());
    if (!component) continue;
    // Settings are read before the component is handed to the entity, which takes ownership in the
    // next step.
    component->load(*element);
    entity.addComponent(std::move(component));
  }
}

std::unique_ptr<Component> EntityManager::createComponent(std::string_view typeName) const {
  return createFromTable(componentFactory, typeName);
}

Entity* EntityManager::createSpriteEntity(const std::string& name, const std::string& sprite,
                                          const std::string& animation) {
  Entity* entity = createEntity(name.c_str());
  if (entity == nullptr) {
    log(LOG_WARNING, "EntityManager::createSpriteEntity: an entity named \"%s\" exists already\n", name.c_str());
    return nullptr;
  }
  if (std::unique_ptr<Component> component = createComponent("Sprite")) entity->addComponent(std::move(component));
  // Taken before the emit, whose handlers may destroy the entity; the result is then null instead
  // of a dangling pointer.
  const WeakEntityRef made(entity);
  std::string spriteName = sprite;
  std::string animationName = animation;
  entity->emit("onSetAnimation", spriteName, animationName);
  return made.get();
}

std::vector<Entity*> EntityManager::getEntities() const {
  std::vector<Entity*> entities;
  entities.reserve(getEntityCount());
  // These pointers hold only until an entity is destroyed, so a caller that runs handlers while
  // walking them needs weak references, as saveEditorFile uses.
  for (const auto& entry : namedEntities) entities.push_back(entry.second.get());
  for (const auto& entity : unnamedEntities) entities.push_back(entity.get());
  return entities;
}

int32_t EntityManager::saveEditorFile(const std::string& path) {
  TiXmlDocument document;
  std::vector<WeakEntityRef> entities;
  for (Entity* entity : getEntities()) entities.emplace_back(entity);
  for (const WeakEntityRef& reference : entities) {
    Entity* entity = reference.get();
    if (entity == nullptr) continue;
    Event question;
    entity->emit("onIsEditable", &question);
    if (question.isAnswered() && question.data1 == 1) {
      // Looked up again because the "onIsEditable" handler may have destroyed the entity after
      // answering.
      if (Entity* editable = reference.get()) editable->saveToXml(document);
    }
  }
  if (document.FirstChildElement() == nullptr) return -1;
  return document.SaveFile(path.c_str()) ? 0 : 1;
}

void EntityManager::onSavePointFile(void* data) {
  const std::string scene = services.sceneName ? services.sceneName() : std::string();
  if (scene.empty()) {
    log(LOG_WARNING, "EntityManager: no scene is loaded; the editor file is not written\n");
    return;
  }
  // The scene name becomes a folder in the path, so it is checked before the path is built.
  if (!isValidSceneName(scene, "the editor file")) return;
  const int32_t result = saveEditorFile(editorFilePath(scene));
  auto* event = static_cast<Event*>(data);
  // A result of -1 must not reach the unsigned field, where the cast would turn it into a huge
  // number.
  if (result >= 0 && event != nullptr) event->data3 = static_cast<uint64_t>(result);
}

void screenToWorld(Vector3& point) {
  const EntityManager* manager = EntityManager::getSingleton();
  if (manager != nullptr && manager->getServices().screenToWorld) manager->getServices().screenToWorld(point);
}

Vector3 cursorScreenPosition(int32_t slot) {
  const EntityManager* manager = EntityManager::getSingleton();
  // Calling an empty std::function throws, so the service is tested before the call.
  if (manager == nullptr || !manager->getServices().cursorScreenPosition) return Vector3();
  return manager->getServices().cursorScreenPosition(slot);
}

Vector3 cursorVelocity(int32_t slot) {
  const EntityManager* manager = EntityManager::getSingleton();
  if (manager == nullptr || !manager->getServices().cursorVelocity) return Vector3();
  return manager->getServices().cursorVelocity(slot);
}

Vector3 cursorWorldPosition(int32_t slot) {
  const EntityManager* manager = EntityManager::getSingleton();
  // The slot is passed on unchecked; keeping it to 0 or 1 is up to the caller.
  if (manager == nullptr || !manager->getServices().cursorWorldPosition) return Vector3();
  return manager->getServices().cursorWorldPosition(slot);
}

}  // namespace Vesk
