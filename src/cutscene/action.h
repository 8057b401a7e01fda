// Actions and their running copies. An action is a named, ordered list of
// elements with a subject entity and links to the actions that start when it
// completes; the cutscene manager loads actions from "Action" and
// "ActionChain" elements and owns them (scripts can make their own). An
// action never runs by itself: a thread runs action instances, each a copy of
// an action with one element instance per element.
//
// Every action knows the actions that link to it, so that the links to an
// action deleted by a script are dropped, whichever manager (or none) either
// belongs to. Every action of a manager is known to it while it lives, so
// that actions a script still holds when the manager goes are cut loose.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "world/weak_entity_ref.h"

class TiXmlElement;
struct lua_State;

namespace Vesk {

class ActionInstance;
class Cutscene;
class CutsceneAction;
class CutsceneElement;
class CutsceneThread;
class ElementInstance;
class Entity;
struct CutsceneChainContext;

// A link to another action: by the action itself, or by a name that bind()
// resolves later. Two links are equal when both actions are known and are the
// same action, or otherwise when their names are equal.
struct ActionRef {
  std::string name;
  CutsceneAction* action = nullptr;

  bool operator==(const ActionRef& other) const {
    if (action != nullptr && other.action != nullptr) return action == other.action;
    return name == other.name;
  }
};

class CutsceneAction {
 public:
  // The manager is borrowed and may be null (a script's action of none).
  explicit CutsceneAction(Cutscene* owner);
  virtual ~CutsceneAction();
  CutsceneAction(const CutsceneAction&) = delete;
  CutsceneAction& operator=(const CutsceneAction&) = delete;

  virtual void setName(const std::string& newName) { name = newName; }
  virtual const std::string& getName() const { return name; }
  // The script property "after" reads null; writing it adds an after link.
  virtual CutsceneAction* getAfter() const { return nullptr; }
  virtual void setAfter(CutsceneAction* action) { addAfter(action); }
  // The entity of that name becomes the subject; when there is none, a
  // non-empty name is kept and looked up again when the subject is read.
  virtual void setSubjectName(const std::string& subjectName);
  // The subject's name, else the kept name, else empty.
  virtual std::string getSubjectName();
  // The subject, resolving a kept name first; null when none or gone.
  virtual Entity* getSubject();
  // Links that are equal to one already there, and null actions, are
  // ignored.
  virtual void addTrigger(CutsceneAction* action);
  virtual void addAfter(CutsceneAction* action);
  // Children are borrowed: the manager owns every element.
  virtual void addChild(CutsceneElement* element);
  virtual CutsceneElement* getChild(const std::string& childName) const;
  virtual void removeChild(CutsceneElement* element);
  // Publishes cutscenes.A and cutscenes.A.E for a named action.
  virtual void injectLuaVariables(lua_State* state);
  // Appends the actions of the after links in load order; a link without an
  // action is looked up by name. Borrowed pointers.
  virtual void getAfterActions(std::vector<CutsceneAction*>& out) const;
  // Reads "name", "subject" and "trigger" with the chain context. True.
  virtual bool load(const TiXmlElement& element, CutsceneChainContext* context);
  // Resolves the links by name and binds the children.
  virtual void bind();
  // A new running copy for the thread, owned by the caller.
  virtual std::unique_ptr<ActionInstance> createInstance(CutsceneThread* thread);
  // Takes the source's links, name, subject, kept name and children.
  virtual void copyFrom(const CutsceneAction& source);

  // Borrowed; null for none (also once the manager has gone).
  Cutscene* getCutscene() const { return cutscene; }
  // The subject property's setter: the entity (null allowed) and no kept name.
  void setSubject(Entity* entity);
  const std::vector<CutsceneElement*>& getChildren() const { return children; }
  const std::vector<ActionRef>& getTriggers() const { return triggers; }
  const std::vector<ActionRef>& getAfterLinks() const { return after; }

  // Whether scripts must not delete this action: it belongs to the manager
  // (loaded from a file) or to a thread (a running copy).
  bool isEngineOwned() const { return engineOwned; }
  void setEngineOwned(bool value) { engineOwned = value; }

  // Called by the manager when it goes while a script still holds this
  // action: no manager, no children and no links from now on.
  void detachFromCutscene();

 protected:
  // The entity of the kept name; caches it and drops the name when found.
  Entity* resolveSubject();

  // Whether scripts may hold this action, so that its script object must be
  // detached when it is deleted.
  bool scriptVisible = true;

 private:
  // Adds the link unless an equal one is there.
  void addLink(std::vector<ActionRef>& links, ActionRef link);
  // The link's action, looked up by name (and stored) when not known yet.
  CutsceneAction* resolve(ActionRef& link);
  // Records this action among the linkers of the target (null: nothing).
  void noteLinked(CutsceneAction* target) {
    if (target != nullptr) target->linkers.insert(this);
  }
  // Leaves the linkers of every action this one links to and drops the links.
  void dropAllLinks();
  // Drops every link to the action, which is going.
  void dropLinksTo(const CutsceneAction* action);

  std::string name;
  WeakEntityRef subject;
  std::optional<std::string> keptSubjectName;
  std::vector<ActionRef> triggers;
  std::vector<ActionRef> after;
  Cutscene* cutscene;
  std::vector<CutsceneElement*> children;
  bool engineOwned = false;
  // The actions whose links point here.
  std::unordered_set<CutsceneAction*> linkers;
};

// A running copy of an action, made for one thread, with one element
// instance per child. It belongs to its thread from the moment it is added.
class ActionInstance : public CutsceneAction {
 public:
  // Copies the source; makeElementInstances() then makes the element copies.
  ActionInstance(const CutsceneAction& source, CutsceneThread* runner);
  ~ActionInstance() override;

  // The action's subject, else the thread's default subject.
  Entity* getSubject() override;
  std::string getSubjectName() override;

  void makeElementInstances();
  // Borrowed; the thread owns this instance. Null for none.
  CutsceneThread* getThread() const { return thread; }
  // Set by the thread that takes the instance over.
  void setThread(CutsceneThread* runner) { thread = runner; }
  // Every element instance finished (asked in child order, stopping at the
  // first unfinished one); true without children.
  bool isComplete();
  // The instance made for the first child of that name, or null. Borrowed;
  // lives as long as this instance. It counts as handed out to scripts.
  ElementInstance* getInstance(const std::string& elementName) const;
  // The same call on every element instance in child order. A walk stops
  // early when the thread drops this instance meanwhile.
  void process(float dt);
  void sendActions();
  void finish();

  // Set by the thread: whether it holds this instance, and whether it has
  // dropped it (the instance then waits for the walk on the stack to end).
  bool isHeld() const { return held; }
  void setHeld(bool value) { held = value; }
  bool isDropped() const { return dropped; }
  void setDropped() { dropped = true; }

  std::size_t getElementCount() const { return instances.size(); }
  // Only instances handed out (CutsceneThread::getCurrent) can have a script
  // object; the others are deleted without the search for one.
  void markHandedOut() { scriptVisible = true; }

 private:
  CutsceneThread* thread;
  std::vector<std::pair<std::string, std::unique_ptr<ElementInstance>>> instances;
  bool held = false;
  bool dropped = false;
};

}  // namespace Vesk
