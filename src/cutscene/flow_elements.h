// The four element kinds that steer the flow of a cutscene rather than an
// entity: "Wait" only takes time, "Event" hands a named call with a table of
// arguments to the scripts of its thread, "DoAction" starts another action on
// the same thread, and "Kill" stops the whole thread or some of its running
// actions. "Event", "DoAction" and "Kill" act at most once per running copy:
// at their first send inside their span or, failing that, when their action
// completes. Scripts see all four as the base element class.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cutscene/element.h"

namespace Vesk {

class CutsceneWait : public CutsceneElementOf<CutsceneElement::Settings> {
 public:
  class Instance;

  using CutsceneElementOf::CutsceneElementOf;

  std::unique_ptr<ElementInstance> createInstance(ActionInstance* owner) override;
};

class CutsceneWait::Instance : public ElementInstanceOf<CutsceneElement::Settings> {
 public:
  using ElementInstanceOf::ElementInstanceOf;

  void sendActions() override {}
  void finish() override {}
};

struct EventSettings : CutsceneElement::Settings {
  // The thread-table function to call.
  std::string eventName;
  // The Lua table text of the arguments, built on first use.
  std::string args;
  // Every attribute but the first "eventName", in document order.
  std::vector<std::pair<std::string, std::string>> attributes;
};

class CutsceneEvent : public CutsceneElementOf<EventSettings> {
 public:
  using Settings = EventSettings;
  class Instance;

  using CutsceneElementOf::CutsceneElementOf;

  bool load(const TiXmlElement& element, CutsceneChainContext* context) override;
  std::unique_ptr<ElementInstance> createInstance(ActionInstance* owner) override;

  // The Lua table constructor of the attributes: {name=value,...}. A value
  // that begins with a decimal number is that number ("%g", six digits), the
  // words true and false stand as they are, anything else is a quoted,
  // escaped string; names that are no Lua identifiers become ["name"].
  static std::string buildArguments(const std::vector<std::pair<std::string, std::string>>& attributes);
};

class CutsceneEvent::Instance : public ElementInstanceOf<EventSettings> {
 public:
  using ElementInstanceOf::ElementInstanceOf;

  void sendActions() override;
  void finish() override;

 private:
  // Queues the call on the thread, then finishes.
  void fire();

  bool done = false;
};

struct DoActionSettings : CutsceneElement::Settings {
  std::string actionName;
};

class CutsceneDoAction : public CutsceneElementOf<DoActionSettings> {
 public:
  using Settings = DoActionSettings;
  class Instance;

  using CutsceneElementOf::CutsceneElementOf;

  bool load(const TiXmlElement& element, CutsceneChainContext* context) override;
  std::unique_ptr<ElementInstance> createInstance(ActionInstance* owner) override;
};

class CutsceneDoAction::Instance : public ElementInstanceOf<DoActionSettings> {
 public:
  using ElementInstanceOf::ElementInstanceOf;

  void sendActions() override;
  void finish() override;

 private:
  // Starts the named action beside the running ones; an empty name, or one
  // that no action has, starts nothing (the thread reports it).
  void start();

  bool done = false;
};

struct KillSettings : CutsceneElement::Settings {
  bool killThread = false;
  // Borrowed; the manager owns its actions.
  std::vector<CutsceneAction*> actions;
};

class CutsceneKill : public CutsceneElementOf<KillSettings> {
 public:
  using Settings = KillSettings;
  class Instance;

  using CutsceneElementOf::CutsceneElementOf;

  // A "Thread" child kills the thread; each "Action" child with a text names
  // an action to remove. Then the common attributes.
  bool load(const TiXmlElement& element, CutsceneChainContext* context) override;
  std::unique_ptr<ElementInstance> createInstance(ActionInstance* owner) override;
  // Resolves the names of actions loaded by now; the others wait for a
  // later bind.
  void bind() override;

  bool hasPendingNames() const { return pendingNames.has_value(); }

 private:
  std::optional<std::vector<std::string>> pendingNames;
};

class CutsceneKill::Instance : public ElementInstanceOf<KillSettings> {
 public:
  using ElementInstanceOf::ElementInstanceOf;

  void sendActions() override;
  void finish() override;

 private:
  // A thread kill is a clear (deferred to the thread's next step or add);
  // otherwise every running copy of the named actions is dropped at once.
  void kill();

  bool done = false;
};

}  // namespace Vesk
