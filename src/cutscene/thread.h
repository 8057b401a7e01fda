// A named runner of action instances. Each step advances its running actions,
// finishes the completed ones, starts the actions that follow them, and
// notifies the scripts ("notifyAction" with "onDone", queued thread calls,
// "notifyThread" with "onDead"); each frame its instances then send their
// values to the entities.
//
// Scripts run inside a step and may call back into this thread, its actions
// and the manager. So every walk over the running list (the step, the sends,
// an instance's own walks) holds a WalkScope: an instance dropped meanwhile
// (a Kill, clear, setCurrent, removeAction) leaves the list at once but is
// deleted when the outermost walk ends, and a thread destroyed meanwhile is
// deleted only then too. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/weak_entity_ref.h"

namespace Vesk {

class ActionInstance;
class Cutscene;
class CutsceneAction;
class Entity;

class CutsceneThread {
 public:
  // Keeps the thread's dropped instances (and the thread itself, when it is
  // destroyed meanwhile) alive while open; scopes nest. A null thread makes
  // an empty scope. Whoever holds one must not touch the thread, or an
  // instance of it, after the scope closes.
  class WalkScope {
   public:
    explicit WalkScope(CutsceneThread* walked);
    ~WalkScope();
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

   private:
    CutsceneThread* thread;
  };

  // Most instances one step, or one round of sends, may start before the
  // rest are refused with an error line: a cycle of actions that complete at
  // once, or that start themselves from their sends, would otherwise never
  // end.
  static constexpr int32_t kMaxStartsPerWalk = 1000;

  // The manager is borrowed (null for none). A non-null action's new
  // instance is the first running one.
  CutsceneThread(const std::string& threadName, Cutscene* owner, CutsceneAction* action);
  // Deletes every running instance.
  ~CutsceneThread();
  CutsceneThread(const CutsceneThread&) = delete;
  CutsceneThread& operator=(const CutsceneThread&) = delete;

  // The thread's own name; the manager's map key stays as it was.
  void setName(const std::string& newName) { name = newName; }
  const std::string& getName() const { return name; }

  // One step (nothing while stopped).
  void process(float dt);
  // The sends of the running instances in list order, the list as it
  // stands: an instance started meanwhile is sent too.
  void sendActions();
  std::size_t getActiveElementCount() const;
  void play() { playing = true; }
  void stop() { playing = false; }
  bool isPlaying() const { return playing; }
  // Empties the running list at the next step or add.
  void clear() { clearPending = true; }
  // Drops every running instance of an action of that name now.
  void removeAction(const std::string& actionName);
  void removeAction(const CutsceneAction* action);
  // Appends "********<name>********\nActive Elements: <count>\n".
  void getDebugStats(std::string& text) const;
  // A null action calls the script function "printStack" and changes
  // nothing; otherwise every running instance is dropped, a pending clear
  // cancelled and a new instance of the action runs.
  void setCurrent(CutsceneAction* action);
  // Hands the instance over (the thread owns it from then on); every running
  // instance is dropped first. A null instance changes nothing; one that a
  // thread holds already is refused with a warning.
  void setCurrent(ActionInstance* instance);
  // A pending clear is applied first; the thread becomes alive and owns the
  // instance. Refused as setCurrent refuses.
  void addInstance(ActionInstance* instance);
  // The first running instance, or null. Borrowed: it lives until it
  // completes or is dropped. It counts as handed out to scripts.
  ActionInstance* getCurrent() const;
  // Starts a new instance of the action beside the running ones; a null
  // action calls "printStack".
  void addCurrent(CutsceneAction* action);
  // As addInstance; a null instance calls "printStack".
  void addCurrent(ActionInstance* instance);
  bool isEmpty() const { return getActiveElementCount() == 0; }
  void setSubjectName(const std::string& subjectName);
  void setDefaultSubject(Entity* entity) { defaultSubject = entity; }
  // Null when none or gone.
  Entity* getDefaultSubject() const { return defaultSubject.get(); }
  bool isAlive() const { return alive; }
  // A Lua call of the thread-table function with the argument text, run at
  // the next step; dropped for a thread without a name.
  void queueLuaCall(const std::string& function, const std::string& arguments);

  // Borrowed; null for none or once the manager has gone.
  Cutscene* getCutscene() const { return cutscene; }
  bool isWalking() const { return walkDepth > 0; }
  // Whether the manager holds the thread in its map (scripts may not delete
  // it then).
  bool isManaged() const { return managed; }
  void setManaged(bool value) { managed = value; }
  // Deletes the thread now, or when its outermost walk ends (or, inside a
  // walk of the manager, when that ends). The caller gives up the thread.
  void destroy();
  bool isDestroyed() const { return destroyRequested; }
  // Called by the manager when it goes while a script still holds this
  // thread: the running instances are deleted and the thread has no manager
  // from now on.
  void detachFromCutscene();
  // Called by a manager that goes: drops the running copies of its actions
  // (this thread belonging to no manager or another).
  void dropInstancesOf(const Cutscene* owner);

 private:
  struct QueuedCall {
    std::string function;
    std::string arguments;
  };

  void beginWalk() { ++walkDepth; }
  // Deletes what was dropped during the walks once the outermost one ends,
  // and the thread itself when it was destroyed meanwhile.
  void endWalk();
  // Drops the instance at that place: it leaves the list (its entry stays
  // empty) and is deleted by the next settle().
  void dropAt(std::size_t index);
  void dropAll();
  // Outside walks: removes the empty entries and deletes what was dropped.
  void settle();
  // Opens the start count of a step or a round of sends; true for the
  // outermost one, which closes it again.
  bool openStartCount();
  void closeStartCount(bool outermost);
  // An instance started: false (with an error line, once) when the step or
  // sends under way have started too many already.
  bool countStart();
  // Refuses an instance that some thread holds already.
  bool acceptable(const ActionInstance* instance) const;
  ActionInstance* firstRunning() const;
  // The step proper; process() holds its walk.
  void step(float dt);
  void startAfterActions(ActionInstance& finished);
  void runQueuedCalls();
  void notifyDead();
  static void printStack();

  std::string name;
  Cutscene* cutscene;
  bool playing = false;
  bool alive = true;
  WeakEntityRef defaultSubject;
  // An entry dropped during a walk is null until the walk ends.
  std::vector<std::unique_ptr<ActionInstance>> running;
  std::vector<QueuedCall> queued;
  bool clearPending = false;
  bool managed = false;
  bool destroyRequested = false;
  int32_t walkDepth = 0;
  // Instances dropped during a walk, deleted when it ends.
  std::vector<std::unique_ptr<ActionInstance>> dropped;
  // Instances started by the step or sends under way; -1 outside them.
  int32_t startsThisWalk = -1;
  bool startCapReported = false;
};

}  // namespace Vesk
