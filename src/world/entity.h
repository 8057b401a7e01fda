// A named game object: a shared position, an alive flag, a HUD flag (its
// position is on the 320 by 480 logical screen instead of in the world), its
// components, and a family of emit operations that fire the entity's own
// signals (per-object signals keyed by its address). Everything an entity does
// comes from its components. An entity loaded with a name is also the script
// object scene.<name>, whose unknown keys turn into entity events.
//
// Entities are made and destroyed by the entity manager. Destroying one
// unlinks it at once (weak references read null, emits reach nothing, its
// script object is gone, its components' handlers and its own are
// disconnected) and frees it when the outermost dispatch returns
// (EntityManager::DispatchScope), so a handler running on the stack never
// touches freed memory. Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "core/colour.h"
#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/position_manager.h"
#include "world/weak_entity_ref.h"

class TiXmlElement;
class TiXmlNode;

namespace Vesk {

struct Event;
class EventName;
class Signal;
struct Rect;
class Sprite;

// Aligned to a cache line: the position and the flags every frame reads
// share one.
class alignas(64) Entity : public ComponentContainer {
 public:
  // A null name gives the empty name. Connects the entity's own
  // "onMoveToCursor2d".
  explicit Entity(const char* name);
  // Deletes the components in the order they were added, then disconnects.
  // Runs retire() first when the entity manager has not.
  ~Entity() override;

  // Appends the component and attaches it (setEntity with this entity).
  void addComponent(std::unique_ptr<Component> component) override;
  // Does nothing; scripts can call it.
  virtual void initialize() {}

  // Reads an "Entity", "HudElement" or "MultipleEntities" element: the HUD
  // flag, the script object when the element has a "name", the "Position" and
  // the "Components". Always true.
  bool load(const TiXmlElement& element);
  // Appends this entity's editor-file element to parent: "Entity" with its
  // name, a "Position" holding a "VectorRef" of its named point, then the
  // "Components" that each component saves.
  void saveToXml(TiXmlNode& parent) const;

  const std::string& getName() const { return name; }
  bool isAlive() const { return alive; }
  void setAlive(bool value) { alive = value; }
  bool isHudElement() const { return hudElement; }
  void setHudElement(bool value) { hudElement = value; }
  // True once the entity manager has destroyed it (its memory may still be
  // waiting for the dispatch on the stack to return).
  bool isDestroyed() const { return slot.isReleased(); }
  // A weak reference to this entity; null once destroyed.
  WeakEntityRef getWeakRef() const { return slot.reference(); }

  // Position. Writing an entity that has no point yet gives it a new
  // anonymous point first. notify emits "onPositionChanged" with a zeroed
  // event.
  const PositionHandle& getPositionHandle() const { return position; }
  // The point's value; (0, 0, 0) while the entity has none.
  const Vector3& getPosition() const { return position.get(); }
  // The point itself, for live views; owned by the position manager. Gives
  // the entity an anonymous point at (0, 0, 0) first when it has none; null
  // only without a position manager.
  Vector3* getPositionPoint();
  void setPosition(const Vector3& value, bool notify = true);
  // Always notifies.
  void setPosition(float x, float y, float z);
  void setX(float value, bool notify = true);
  void setY(float value, bool notify = true);
  void setZ(float value, bool notify = true);
  void setPositionHandle(const PositionHandle& handle, bool notify = true);
  // The position in world space (a HUD entity's converted from the screen).
  Vector3 getWorldPosition() const;
  void getWorldPosition(Vector3& out) const { out = getWorldPosition(); }
  // The position on the logical screen (a world entity's converted).
  Vector3 getScreenPosition() const;
  void getScreenPosition(Vector3& out) const { out = getScreenPosition(); }
  // 3-D distance between the two raw positions; 0 for a null other.
  float getDistanceBetween(const Entity* other) const;

  bool hasSignal(std::string_view signalName) const;

  // Hit tests on logical screen points (touch routing). Each hands its test
  // to the listening component that answers "onGetEventListener" (the one
  // attached last). Without one, containsPoint and intersectsSegment test the
  // box of the sprite component that answers "onGetSprite" (the point in
  // world space unless a HUD element; the segment as given), and are false
  // without that too; isPointInRange measures from the screen position (z
  // ignored, range itself counting as a hit).
  bool containsPoint(const Vector3& point);
  bool isPointInRange(const Vector3& point, float range);
  bool intersectsSegment(const Vector3& a, const Vector3& b);
  // The entity manager destroys this entity.
  void deleteThis();

  // Emit operations: each fires the entity's own signal of that name with an
  // event whose words are zero except those filled from the arguments, in
  // argument order (floats as their bit pattern, flags as 0 or 1, entities,
  // texts, vectors, rectangles and colours as addresses valid during the
  // call). Nothing happens without such a signal, or once the entity is
  // destroyed. The forms with an answer store the answered float into it when
  // it is not null and the event comes back with PARAM_GIVEN in data2;
  // otherwise it is left unchanged. A listener may change a text argument.
  // The entity may be destroyed by the time an emit returns: read it again
  // (through a weak reference) before touching it.
  void emit(const char* event, Event* record = nullptr);  // the record as it is (a zeroed one for null)
  void emit(const char* event, float* answer);
  void emit(const char* event, float value, float* answer = nullptr);
  // found keeps the entity's signal once it exists, so later emits skip the
  // lookup. Only a component of this entity may keep it (the entity's signals
  // outlive its components).
  void emit(EventName& event, float value, Signal*& found);
  void emit(const char* event, float a, float b, float* answer = nullptr);
  void emit(const char* event, float a, float b, float c, float* answer = nullptr);
  void emit(const char* event, float value, bool flag, float* answer = nullptr);
  void emit(const char* event, bool flag, float* answer = nullptr);
  void emit(const char* event, Entity* other, float* answer = nullptr);
  void emit(const char* event, Entity* other, float value, float* answer = nullptr);
  // For "onSetAnimation" the text goes into data2 and data1 stays 0.
  void emit(const char* event, std::string& text);
  void emit(const char* event, std::string& text, float value);
  void emit(const char* event, std::string& text, float a, float b);
  void emit(const char* event, std::string& a, std::string& b);
  // Object forms: a null address goes into its word as 0.
  void emit(const char* event, const Vector3* value, float* answer = nullptr);
  void emit(const char* event, std::string& text, const Vector3* value);
  void emit(const char* event, std::string& text, const Vector3* a, const Vector3* b);
  void emit(const char* event, Entity* other, const Vector3* a, const Vector3* b);
  void emit(const char* event, const Vector3* a, const Vector3* b);
  void emit(const char* event, const Rect* rect);
  void emit(const char* event, const Colour* colour, bool flag);
  void emit(const char* event, Colour* colour);
  void emit(const char* event, const Vector3& value, float* answer = nullptr) { emit(event, &value, answer); }
  void emit(const char* event, std::string& text, const Vector3& value) { emit(event, text, &value); }
  void emit(const char* event, std::string& text, const Vector3& a, const Vector3& b) { emit(event, text, &a, &b); }
  void emit(const char* event, Entity* other, const Vector3& a, const Vector3& b) { emit(event, other, &a, &b); }
  void emit(const char* event, const Vector3& a, const Vector3& b) { emit(event, &a, &b); }
  void emit(const char* event, const Rect& rect) { emit(event, &rect); }
  void emit(const char* event, const Colour& colour, bool flag) { emit(event, &colour, flag); }
  void emit(const char* event, const Colour& colour) { emit(event, const_cast<Colour*>(&colour)); }

  // Questions to the components; each returns its default when nobody
  // answers.
  std::string getAnimationName();     // "onGetAnimation", result text in data1
  std::string getAnimationType();     // "onGetAnimation", result text in data2
  std::string getText();              // "onGetText", result text in data1
  Vector3 getScale();                 // "onGetScale", result vector in data1
  Colour getColour();                 // "onGetColour"; opaque white unanswered
  Vector3 getVelocity();              // "onGetVelocity"
  Vector3 getCornerNoteOffset();      // "onGetCornerNoteOffset"
  bool isPositionIcon();              // "onGetPositionIconComponent" answered
  // "onGetSprite": the sprite of the answering sprite component, borrowed
  // from it; null unanswered.
  Sprite* getSprite();

  // Handler of the entity's own "onMoveToCursor2d": moves to touch 0 (in
  // world space unless a HUD element) and notifies.
  void onMoveToCursor2d(void* data);

  // Called by the entity manager when it destroys the entity, after unlinking
  // it: runs the script's "onDelete" (through safeCall, while the entity and
  // its components still work) and removes scene.<name>; then disconnects
  // every handler of its components and its own, releases the weak-reference
  // slot and detaches the script object, so scripts that kept it get
  // "invalid 'self'". Runs once. Without runScripts no Lua runs at all
  // (scene.<name> is left to the detached object).
  void retire(bool runScripts = true);

 private:
  // Fires the entity's signal; the entity may be freed on return.
  void dispatch(const char* event, Event& record);
  // found: as for emit.
  void dispatch(EventName& event, Event& record, Signal*& found);
  // Gives the entity an anonymous point at (0, 0, 0) when it has none; false
  // without a position manager.
  bool ensurePosition();
  void notifyPositionChanged(bool notify);
  // Publishes scene.<name> and its peer table of entity events.
  void publishScriptObject();
  // Runs the script's "onDelete" through safeCall and sets scene.<name> to
  // nil (for every entity whose name is not empty).
  void runDeleteScript();
  // Detaches the script object, so scripts that kept it get "invalid 'self'".
  void detachScriptObject();
  // Asks a question whose answer is a vector's address in data1.
  Vector3 askVector(const char* question);

  std::string name;
  PositionHandle position;
  bool alive = true;
  bool hudElement = false;
  bool retired = false;
  TConnection<Entity> moveToCursor;
  EntitySlot slot;
};

}  // namespace Vesk
