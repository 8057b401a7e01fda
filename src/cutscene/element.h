// The framework of every cutscene element kind. An element is one timed step
// of an action, read from one child of an "Action" element; its values live in
// a settings record that it shares with its running copies (copy-on-write,
// reference_counted.h). An element instance is the running copy of an element
// inside one running action: it keeps the element's clock (seconds since the
// running action started) and decides when it is active, how far it has
// progressed and when it is finished. Elements reach entities and sound only
// through the manager's CutsceneEntityAdapter.
//
// Elements are owned by the cutscene manager and live until it is destroyed;
// instances are owned by their running action. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "core/interpolation.h"
#include "cutscene/reference_counted.h"

class TiXmlElement;
struct lua_State;

namespace Vesk {

class ActionInstance;
class Cutscene;
class CutsceneAction;
class CutsceneElement;
class CutsceneEntityAdapter;
class CutsceneThread;
class ElementInstance;
class Entity;

// What the readers of one cutscene file pass along: the action and element
// read last, whose values are the defaults of the next ones. Both null at the
// start of a document and of every "ActionChain"; the element is cleared
// after each action.
struct CutsceneChainContext {
  CutsceneAction* previousAction = nullptr;
  CutsceneElement* previousElement = nullptr;
};

class CutsceneElement {
 public:
  struct Settings : ReferenceCounted {
    std::string name;
    // Seconds. A duration of 0 makes the element active at every time.
    float duration = 0.0f;
    // Seconds from the start of the running action to the active span.
    float delay = 0.0f;
    InterpolationFunction interpolation = interpolate;
  };

  // The action is borrowed (the manager owns both).
  explicit CutsceneElement(CutsceneAction* owningAction) : action(owningAction) {}
  virtual ~CutsceneElement() = default;
  CutsceneElement(const CutsceneElement&) = delete;
  CutsceneElement& operator=(const CutsceneElement&) = delete;

  // Writes go through getWritableSettings, so running copies keep theirs.
  virtual void setName(const std::string& name);
  // Valid until the next write to the element's settings.
  virtual const std::string& getName() const;
  // Non-finite durations and delays are refused with a warning.
  virtual void setDuration(float duration);
  virtual float getDuration() const;
  virtual void setDelay(float delay);
  virtual float getDelay() const;

  // Reads the common attributes "name", "duration", "delay" and
  // "interpolation"; a missing duration or delay is the previous element's in
  // the chain context. Kinds read their own content around it. True.
  virtual bool load(const TiXmlElement& element, CutsceneChainContext* context);
  // A new running copy for the running action, owned by the caller.
  virtual std::unique_ptr<ElementInstance> createInstance(ActionInstance* owner) = 0;
  // Kinds with a script class of their own cast their published variable.
  virtual void injectLuaVariables(lua_State* state);
  // Resolves names of other actions; only "Kill" has any.
  virtual void bind() {}

  // The element's own record (copied first when running copies share it).
  virtual Settings& getWritableSettings() = 0;
  // The record as shared.
  virtual const Settings& getSettings() const = 0;

  InterpolationFunction getInterpolation() const { return getSettings().interpolation; }
  // Borrowed; the manager owns the action and the manager.
  CutsceneAction* getAction() const { return action; }
  Cutscene* getCutscene() const;
  CutsceneEntityAdapter* getAdapter() const;
  // Both the element and its action have names.
  bool hasLuaName() const;
  // cutscenes.A.E for a named element of a named action, else empty.
  std::string getLuaName() const;

 protected:
  // Runs "N<assignment>N, "className")" when the element has a Lua name N.
  void castLuaVariable(const char* className, const char* assignment = "= tolua.cast(") const;

 private:
  CutsceneAction* action;
};

// An element kind whose record is Record (derived from Settings).
template <typename Record>
class CutsceneElementOf : public CutsceneElement {
 public:
  using CutsceneElement::CutsceneElement;

  Record& getWritableSettings() override { return share.write(); }
  const Record& getSettings() const override { return share.read(); }
  // A new share of the element's record, for an instance being made.
  const SettingsShare<Record>& getShare() const { return share; }

 protected:
  SettingsShare<Record> share;
};

class ElementInstance {
 public:
  // Both are borrowed: the running action owns this instance, the manager
  // the element.
  ElementInstance(ActionInstance* owningAction, CutsceneElement* ofElement)
      : owner(owningAction), element(ofElement) {}
  virtual ~ElementInstance() = default;
  ElementInstance(const ElementInstance&) = delete;
  ElementInstance& operator=(const ElementInstance&) = delete;

  // Kinds without a speed log "setSpeed() unsupported" / "getSpeed()
  // unsupported" at warning level; getSpeed then gives 0.
  virtual void setSpeed(float speed);
  virtual float getSpeed() const;
  // Advances the clock by the step.
  virtual void process(float dt);
  // Applies the element's effect for the current time.
  virtual void sendActions() = 0;
  // Applies the final state; called once when the running action completes.
  virtual void finish() = 0;
  // Read from this instance's own share of the settings.
  virtual float getDuration() const { return getInstanceSettings().duration; }
  virtual float getDelay() const { return getInstanceSettings().delay; }

  // Latches: a timed instance is finished once its time passes its span.
  bool isFinished();
  void setFinished(bool value) { finished = value; }
  void setTimed(bool value) { timed = value; }
  // max(time - delay, 0).
  float getActiveTime() const;
  // Starts the active span again now (time = delay).
  void restart() { time = getDelay(); }
  bool isActive() const;
  bool isPastEnd() const;
  // 0 while inactive, else the eased fraction of the span, at most 1 (1 for
  // a zero duration and for NaN; -infinity, as the "log" curve gives at the
  // start, reads 0).
  float getProgress() const;

  // Borrowed: the manager owns the element and the manager.
  CutsceneElement* getElement() const { return element; }
  ActionInstance* getOwner() const { return owner; }
  Cutscene* getCutscene() const { return element->getCutscene(); }
  CutsceneEntityAdapter* getAdapter() const { return element->getAdapter(); }
  // The running action's subject, else its thread's default subject; null
  // when there is neither or the entity is gone. Read it again after
  // anything that may destroy entities.
  Entity* getSubject() const;
  // The thread that runs the owning action; null for none.
  CutsceneThread* getThread() const;
  bool hasLuaName() const { return element->hasLuaName(); }
  std::string getLuaName() const { return element->getLuaName(); }
  // Only instances handed out (ActionInstance::getInstance) can have a
  // script object to detach when they are deleted.
  void markHandedOut() { handedOut = true; }
  bool isHandedOut() const { return handedOut; }

 protected:
  virtual const CutsceneElement::Settings& getInstanceSettings() const = 0;

  float time = 0.0f;

 private:
  ActionInstance* owner;
  CutsceneElement* element;
  bool timed = true;
  bool finished = false;
  bool handedOut = false;
};

// An instance holding its own share of a Record.
template <typename Record>
class ElementInstanceOf : public ElementInstance {
 public:
  ElementInstanceOf(ActionInstance* owningAction, CutsceneElement* ofElement, const SettingsShare<Record>& record)
      : ElementInstance(owningAction, ofElement), share(record) {}

  const Record& getSettings() const { return share.read(); }

 protected:
  const CutsceneElement::Settings& getInstanceSettings() const override { return share.read(); }

  SettingsShare<Record> share;
};

}  // namespace Vesk
