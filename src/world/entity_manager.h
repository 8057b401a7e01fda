// The owner of every entity of the running scene: named entities unique by
// name (found by findEntity), unnamed ones only owned, in creation order. It
// reads entity files into entities whose components are made by type name
// from its component factory table, and in editor mode writes the editable
// entities to the scene's "entities/editor_created.xml".
//
// Destruction during dispatch: whoever fires events or script calls that can
// reach entities holds a DispatchScope. An entity destroyed while any scope is
// open is unlinked at once (gone from the lookups, its script object removed,
// weak references null, emits ignored, its components' handlers disconnected)
// and freed when the outermost scope closes. Entity emits, component script
// notifications and the manager's own loading and clearing hold one; the
// engine holds one around each frame event and input dispatch, and never
// across a scene switch (clear() and the dropping of per-object signals must
// run with no scope open, so that nothing waits to be freed after the signals
// are gone). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/connection.h"
#include "core/singleton.h"
#include "core/vector3.h"
#include "world/component_factory.h"

class TiXmlElement;
class TiXmlNode;

namespace Vesk {

class Component;
class Entity;

class EntityManager : public Singleton<EntityManager> {
 public:
  // Keeps entity destruction deferred while open; scopes nest.
  class DispatchScope {
   public:
    DispatchScope() { ++depth; }
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
  };

  // What entities and their components need of the engine object, which is
  // made after the entity manager; the engine fills it in. Unset ones mean: no
  // coordinate conversion, no scene name (the editor file is not written), and
  // cursors at rest at (0, 0, 0).
  struct Services {
    std::function<void(Vector3&)> screenToWorld;
    std::function<void(Vector3&)> worldToScreen;
    std::function<std::string()> sceneName;
    // A touch slot's position on the logical screen and its last move, both
    // turned with a world camera at 90 degrees; the slot must be 0 or 1.
    std::function<Vector3(int32_t)> cursorScreenPosition;
    std::function<Vector3(int32_t)> cursorVelocity;
    // A touch slot's controller position in world space.
    std::function<Vector3(int32_t)> cursorWorldPosition;
  };

  // Most "MultipleEntities" copies one element makes; larger, infinite or NaN
  // counts are cut to this.
  static constexpr int32_t kMaxCopies = 10000;
  // Rounds of a clear that run the "onDelete" scripts; what scripts still make
  // after them is destroyed without any script (its scene.<name> is left to
  // the detached object), so the clear ends.
  static constexpr int32_t kClearRoundsWithScripts = 8;

  // Makes the manager (replacing an earlier one), logs
  // "EntityManager::initialise() OK!" and returns 0.
  static int32_t initialise();
  // Destroys every entity as clear() does.
  ~EntityManager();

  // A new entity, owned by the manager until destroyed. A null name or
  // "NoName" makes an unnamed entity; a name in use gives null.
  Entity* createEntity(const char* name);
  // The named entity, borrowed; null when none (unnamed ones are never found).
  Entity* findEntity(std::string_view name) const;
  // Unlinks and destroys the entity (freed now, or when the outermost
  // DispatchScope closes). One the manager does not hold (already destroyed,
  // or never its own) is not touched: the error line is logged. Returns 0.
  int32_t destroyEntity(Entity* entity);
  // Destroys every named entity in name order, then every unnamed one in
  // creation order. Entities made meanwhile (by "onDelete" scripts) go in the
  // next round of the same clear; see kClearRoundsWithScripts.
  void clear();

  // Reads one entity file of the bundle, keeping the audio driver updated
  // after every top-level node; the entity made by the last entity element
  // (null when that one made none, or the file did not load).
  Entity* loadEntityFile(const char* path);
  // The same over a parsed document; fileName names it in warnings.
  Entity* loadEntities(const TiXmlNode& document, const char* fileName);
  // createEntity with the element's "name", then Entity::load; null for a
  // name in use.
  Entity* createEntityFromXml(const TiXmlElement& element);
  // Every child element becomes a component by its element name, loads its
  // settings and is added to the entity; unknown names are skipped.
  void loadComponents(Entity& entity, const TiXmlElement& components);
  // A new component of the first type registered under exactly that name;
  // null when none.
  std::unique_ptr<Component> createComponent(std::string_view typeName) const;
  // A named entity with a "Sprite" component (when that type is registered),
  // told "onSetAnimation" with the sprite and animation names. A name in use
  // gives null and a warning.
  Entity* createSpriteEntity(const std::string& name, const std::string& sprite, const std::string& animation);

  // Writes the editable entities (those answering "onIsEditable" with 1) to
  // path through TinyXML. Nothing is written when none is editable (returns
  // -1); otherwise 0 on success and 1 on failure.
  int32_t saveEditorFile(const std::string& path);
  // Handler of the global "onSavePointFile": saveEditorFile at
  // "scenes/<scene>/entities/editor_created.xml"; data3 of the event becomes 1
  // on a failed save and 0 on success, and is left alone when nothing was
  // written.
  void onSavePointFile(void* data);
  // Handler of the global "onLuaLoaded": registers the entity script API.
  void onLuaLoaded(void* data);

  // Owned by the manager; lives as long as it.
  ComponentFactoryTable& getComponentFactory() { return componentFactory; }
  const Services& getServices() const { return services; }
  void setServices(Services newServices) { services = std::move(newServices); }
  // Convert in place between the logical screen and world space through the
  // services; the point is left unchanged without them.
  void screenToWorld(Vector3& point) const {
    if (services.screenToWorld) services.screenToWorld(point);
  }
  void worldToScreen(Vector3& point) const {
    if (services.worldToScreen) services.worldToScreen(point);
  }

  // The entities, borrowed (named in name order; unnamed in creation order).
  std::vector<Entity*> getEntities() const;
  std::size_t getEntityCount() const { return namedEntities.size() + unnamedEntities.size(); }
  // Entities destroyed but not yet freed (waiting for a scope to close).
  std::size_t getPendingCount() const { return pendingFree.size(); }
  static bool isDispatching() { return depth > 0; }

 private:
  friend class Singleton<EntityManager>;
  EntityManager();

  // Retires an entity already unlinked from the containers and frees it now
  // or when the outermost scope closes.
  void destroyUnlinked(std::unique_ptr<Entity> entity, bool runScripts = true);
  void freePending();
  // One round of clear(): destroys every entity not made during the round.
  void clearRound(bool runScripts);

  static inline int depth = 0;

  std::list<std::unique_ptr<Entity>> unnamedEntities;
  std::map<std::string, std::unique_ptr<Entity>, std::less<>> namedEntities;
  std::vector<std::unique_ptr<Entity>> pendingFree;
  // While a clear runs: the entities made during its current round.
  bool clearing = false;
  std::unordered_set<const Entity*> madeThisRound;
  ComponentFactoryTable componentFactory;
  Services services;
  TConnection<EntityManager> luaLoaded;
  TConnection<EntityManager> savePointFile;
};

// Converts a logical screen point to world space in place through the
// engine's service; unchanged without an entity manager or that service.
void screenToWorld(Vector3& point);
// The engine's cursor services for touch slot 0 or 1; (0, 0, 0) without them.
Vector3 cursorScreenPosition(int32_t slot);
Vector3 cursorVelocity(int32_t slot);
Vector3 cursorWorldPosition(int32_t slot);

}  // namespace Vesk
