// The base of every component, and the container that owns an entity's
// components. A component is made by type name (component_factory.h), loads
// its settings from its own XML element while it has no owner yet, and is then
// attached: setEntity runs with its settings known, and derived components
// connect their handlers there (through components/handler_table.h).
// Components talk to the engine only through the entity's signals, global
// signals and the script notifications below. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/event.h"
#include "core/event_words.h"
#include "world/weak_entity_ref.h"

class TiXmlElement;

namespace Vesk {

class Entity;
class Signal;
struct Rect;
struct Vector3;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // Sets the owner. Overrides call the base first, then connect.
  virtual void setEntity(Entity* entity);
  virtual ~Component();
  // Reads the component's settings from its own element; the base reads
  // nothing. Runs before setEntity.
  virtual void load(const TiXmlElement& element);
  // Appends the component's element to parent (the editor file); the base
  // writes nothing.
  virtual void save(TiXmlElement& parent) const;

  // The owner, borrowed (it owns this component); null until attached.
  Entity* getEntity() const { return owner; }
  // The owner's name; empty while unattached. Valid while the owner lives.
  const std::string& getEntityName() const;
  // "scene." followed by the owner's name.
  std::string getEntityScriptName() const;
  // The owner's signal of that name, made when missing; owned by the event
  // manager until its per-object signals are cleared. Null while unattached
  // or without an event manager.
  Signal* getEntitySignal(std::string_view name) const;
  // The global signal of that name, made when missing; lives as long as the
  // event manager. Null without one.
  Signal* getGlobalSignal(std::string_view name) const;

  // Whether box can serve as one (Rect::isValid: its left below its right and
  // its top above its bottom, y taken as growing upward for HUD entities
  // too). One that cannot is told in a warning naming type (the component's
  // type name), the owner, the box and from, where it came from (an entity
  // file's row, an event); a box with both corners at (0, 0, 0) stands for
  // no box and is told nothing. For an attached component.
  bool checkBox(const char* type, const Rect& box, const std::string& from) const;

  // A handler is given the event's record as data: every emit hands one (an
  // entity's emit makes a zeroed record when its caller has none); a handler
  // that also takes a bare call checks data for null before reading. Static,
  // so that the handlers of components in any namespace read them unqualified.
  // The record, borrowed from the emitter for the handler's call.
  static Event& eventRecord(void* data) { return *static_cast<Event*>(data); }
  // data1 as a float.
  static float eventFloat(void* data) { return wordToFloat(eventRecord(data).data1); }
  // The entity data1 points at, borrowed; null for anything else.
  static Entity* eventEntity(void* data) { return eventRecord(data).pointer<Entity>(Event::DATA1); }
  // Answers the question with a float.
  static void answerFloat(void* data, float value) { eventRecord(data).answer(floatToWord(value)); }

  // Script notifications: the Lua function "notifyEntity" gets the owner's
  // name, the event name and then four argument positions, each a value or
  // nil (a null pointer gives nil). Nothing is read back; a missing function
  // or a script error is the Lua manager's to log. No effect while unattached.
  // A notice runs scripts, which may destroy the owner and this component with
  // it: freed as the notice returns when no dispatch is open further out, else
  // unlinked at once and freed when the outermost one closes. After a notice
  // only what the caller keeps on its own stack (values, weak references)
  // stays valid: run it through ownerSurvives (below) and touch the component
  // again only when that gives true. The script assignments further down run
  // scripts too, and the same holds after them.
  void notifyEntity(const char* event) const;                                  // "ss"
  void notifyEntity(const char* event, const float* value) const;              // "ssFnnn"
  void notifyEntity(const char* event, const float* a, const float* b) const;  // "ssFFnn"
  void notifyEntity(const char* event, const int32_t* value) const;            // "ssInnn"
  void notifyEntity(const char* event, const int32_t* a, const int32_t* b) const;  // "ssIInn"
  void notifyEntity(const char* event, const char* text) const;                // "sssnnn"
  void notifyEntity(const char* event, const std::string* text) const;         // "ssTnnn"
  // The vector goes as a script object that refers to it, so it must be
  // this component's own storage: a script may keep the object, which is
  // detached when the component is destroyed (handToScripts).
  void notifyEntity(const char* event, const Vector3* value) const;                           // "ssvnnn"
  void notifyEntity(const char* event, const std::string* text, const Vector3* value) const;  // "ssTvnn"
  // The vector goes as a copy that Lua owns, which the script may keep.
  void notifyEntityWithCopy(const char* event, const Vector3& value) const;  // "ssVnnn"

  // Runs scene.<owner>.<name>=<value>, the value as an output stream writes a
  // float (six significant digits, C locale, "nan" for NaN). A null value or
  // an unattached component does nothing.
  void setScriptVariable(const char* name, const float* value) const;
  // The same with a Lua expression as it stands (a global's name, true).
  void setScriptExpression(const char* name, std::string_view expression) const;

 protected:
  // Storage of this component that a script object now refers to (a vector
  // handed to a script call as a view): the component's destructor detaches
  // it, so a script that kept the object gets "invalid 'self' ..." instead
  // of freed memory.
  void handToScripts(const void* storage) const;

 private:
  // Calls "notifyEntity" with the owner's name, the event, the two values
  // under their letters (nil for a null one) and two nils.
  template <typename First, typename Second>
  void callNotify(const char* event, char firstLetter, First first, char secondLetter, Second second) const;

  Entity* owner = nullptr;
  mutable std::vector<const void*> storageScriptsSee;
};

// Runs notify (a script notice or an emit that may destroy the owner, and
// this component with it); false when the owner is gone afterwards, and the
// caller must then return without touching the component.
template <typename Notify>
bool ownerSurvives(const Component& component, Notify&& notify) {
  const WeakEntityRef owner = component.getEntity();
  notify();
  return owner.get() != nullptr;
}

// Owns components in the order they were added and deletes them in that order.
class ComponentContainer {
 public:
  ComponentContainer() = default;
  ComponentContainer(const ComponentContainer&) = delete;
  ComponentContainer& operator=(const ComponentContainer&) = delete;
  virtual ~ComponentContainer();

  // Appends the component; the container owns it from now on. Null is ignored.
  virtual void addComponent(std::unique_ptr<Component> component);

  // Borrowed, in the order added.
  const std::vector<std::unique_ptr<Component>>& getComponents() const { return components; }

 protected:
  // Deletes every component, in the order they were added.
  void deleteComponents();

  std::vector<std::unique_ptr<Component>> components;
};

}  // namespace Vesk
