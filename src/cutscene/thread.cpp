/*
 * Runs a list of action instances that scripts may change from inside the loops over it. A drop
 * moves the instance to a second list and leaves a null entry, so indexes held by open loops stay
 * right; settle() erases the nulls and deletes the dropped instances once no walk is open. A step
 * first processes and finishes instances, then starts their followers and notifies Lua, then runs
 * queued calls, and last reports an empty thread. After construction, starts go through
 * addInstance(), which applies a pending clear and counts against a cap shared by nested steps and
 * sends.
 */
#include "cutscene/thread.h"

#include <algorithm>
#include <utility>

#include "cutscene/action.h"
#include "cutscene/cutscene.h"
#include "cutscene/script_objects.h"
#include "engine/log.h"
#include "engine/lua_manager.h"
#include "engine/lua_text.h"

namespace Vesk {

CutsceneThread::WalkScope::WalkScope(CutsceneThread* walked) : thread(walked) {
  if (thread != nullptr) thread->beginWalk();
}

CutsceneThread::WalkScope::~WalkScope() {
  if (thread != nullptr) thread->endWalk();
}

CutsceneThread::CutsceneThread(const std::string& threadName, Cutscene* owner, CutsceneAction* action)
    : name(threadName), cutscene(owner) {
  if (cutscene != nullptr) cutscene->noteThread(this);
  if (action != nullptr) {
    std::unique_ptr<ActionInstance> first = action->createInstance(this);
    first->setHeld(true);
    running.push_back(std::move(first));
  }
}

CutsceneThread::~CutsceneThread() {
  queued.clear();
  running.clear();
  dropped.clear();
  if (cutscene != nullptr) cutscene->forgetThread(this);
  detachScriptObject(this);
}

void CutsceneThread::endWalk() {
  // Nested scopes just count down: a step run from within a send takes the depth from 2 to 1 and
  // deletes nothing. At 0 the thread may delete itself, so no member may be read after this call.
  if (--walkDepth > 0) return;
  settle();
  if (!destroyRequested) return;
  if (cutscene != nullptr && cutscene->isWalking()) {
    cutscene->buryThread(this);
  } else {
    delete this;
  }
}

void CutsceneThread::destroy() {
  // Set before the depth test: inside a walk, the loops of step() and sendActions() stop on this
  // flag and endWalk() does the deletion.
  destroyRequested = true;
  managed = false;
  detachScriptObject(this);
  if (walkDepth > 0) return;
  if (cutscene != nullptr && cutscene->isWalking()) {
    cutscene->buryThread(this);
  } else {
    delete this;
  }
}

void CutsceneThread::detachFromCutscene() {
  dropAll();
  settle();
  cutscene = nullptr;
  managed = false;
}

void CutsceneThread::dropInstancesOf(const Cutscene* owner) {
  for (std::size_t i = 0; i < running.size(); ++i) {
    if (running[i] && running[i]->getCutscene() == owner) dropAt(i);
  }
  settle();
}

void CutsceneThread::dropAt(std::size_t index) {
  std::unique_ptr<ActionInstance> instance = std::move(running[index]);
  if (!instance) return;
  instance->setDropped();
  dropped.push_back(std::move(instance));
}

void CutsceneThread::dropAll() {
  for (std::size_t i = 0; i < running.size(); ++i) dropAt(i);
}

void CutsceneThread::settle() {
  if (walkDepth > 0) return;
  std::erase(running, nullptr);
  dropped.clear();
}

void CutsceneThread::process(float dt) {
  if (!playing) return;
  WalkScope walk(this);
  step(dt);
}

void CutsceneThread::step(float dt) {
  const bool outermost = openStartCount();

  if (clearPending) {
    clearPending = false;
    dropAll();
  }

  // Instances appended meanwhile (a "DoAction" finishing) are reached by the
  // same walk.
  std::vector<std::unique_ptr<ActionInstance>> finished;
  for (std::size_t i = 0; i < running.size() && !destroyRequested; ++i) {
    // An append during process() may reallocate the list, but the instance itself does not move,
    // so a plain pointer to it stays good.
    ActionInstance* instance = running[i].get();
    if (instance == nullptr) continue;
    instance->process(dt);
    // During the call a script may have dropped this instance, or a nested step finished it; the
    // entry is then null. The open walk keeps the object alive and every index in place.
    if (running[i].get() != instance || !instance->isComplete()) continue;
    // It leaves the list before finish(), so scripts run from there can neither find nor drop it
    // as a running instance.
    std::unique_ptr<ActionInstance> done = std::move(running[i]);
    done->finish();
    finished.push_back(std::move(done));
  }

  for (const std::unique_ptr<ActionInstance>& done : finished) {
    if (destroyRequested) break;
    // Followers go to the end, so on their own they do not change a non-null first instance. With
    // A running, a script's setCurrent(C) makes C the first, and the finished instances still to
    // come get neither followers nor a notice. With nothing running before, the test is skipped,
    // as a follower would itself become the first.
    const ActionInstance* first = firstRunning();
    startAfterActions(*done);
    if (!done->getName().empty()) {
      if (LuaManager* lua = LuaManager::getSingleton()) {
        lua->callFunction("notifyAction", "ss", done->getName().c_str(), "onDone");
      }
    }
    // A script replaced the running actions from within the notice.
    const ActionInstance* now = firstRunning();
    if (first != nullptr && now != nullptr && now != first) break;
  }
  // A send of a finished instance may be on the stack (a script stepped this
  // thread from it): they go when the outermost walk ends, as dropped ones do.
  for (std::unique_ptr<ActionInstance>& done : finished) {
    done->setDropped();
    dropped.push_back(std::move(done));
  }

  if (!destroyRequested) runQueuedCalls();
  // Tested after the queued calls, since one of them may have started an action.
  if (!destroyRequested && isEmpty()) notifyDead();
  closeStartCount(outermost);
}

void CutsceneThread::startAfterActions(ActionInstance& finished) {
  std::vector<CutsceneAction*> next;
  finished.getAfterActions(next);
  for (CutsceneAction* action : next) addInstance(action->createInstance(this).release());
}

void CutsceneThread::runQueuedCalls() {
  LuaManager* lua = LuaManager::getSingleton();
  if (queued.empty() || lua == nullptr) return;
  // Calls queued by these calls wait for the next step.
  const std::vector<QueuedCall> calls = std::move(queued);
  queued.clear();
  for (const QueuedCall& call : calls) {
    if (destroyRequested) return;
    LuaText text("safeCall(cutscenes.threads");
    text.field(name);
    // Without a function name the text names none, and the Lua manager
    // reports it as the error it is.
    if (call.function.empty()) {
      text.code(".");
    } else {
      text.field(call.function);
    }
    if (!call.arguments.empty()) text.code(",").code(call.arguments);
    text.code(")");
    lua->executeString(text.c_str());
  }
}

void CutsceneThread::notifyDead() {
  if (!alive) return;
  // Set before the call, so a step run from the notice does not report again; addInstance() sets
  // it back. As it starts out true, a thread made without an action also reports, on its first
  // step.
  alive = false;
  if (LuaManager* lua = LuaManager::getSingleton()) lua->callFunction("notifyThread", "ss", name.c_str(), "onDead");
}

void CutsceneThread::sendActions() {
  // Neither stop() nor a pending clear holds back the sends; the clear waits for a step or an add.
  WalkScope walk(this);
  const bool outermost = openStartCount();
  for (std::size_t i = 0; i < running.size() && !destroyRequested; ++i) {
    if (ActionInstance* instance = running[i].get()) instance->sendActions();
  }
  closeStartCount(outermost);
}

std::size_t CutsceneThread::getActiveElementCount() const {
  return static_cast<std::size_t>(std::count_if(running.begin(), running.end(),
                                                [](const auto& entry) { return entry != nullptr; }));
}

void CutsceneThread::removeAction(const std::string& actionName) {
  WalkScope walk(this);
  for (std::size_t i = 0; i < running.size(); ++i) {
    if (running[i] && running[i]->getName() == actionName) dropAt(i);
  }
}

void CutsceneThread::removeAction(const CutsceneAction* action) {
  // The match is by name, so instances of another action with the same name go too.
  if (action != nullptr) removeAction(action->getName());
}

void CutsceneThread::getDebugStats(std::string& text) const {
  text += "********";
  text += name;
  text += "********\n";
  text += "Active Elements: ";
  text += std::to_string(getActiveElementCount());
  text += "\n";
}

void CutsceneThread::setCurrent(CutsceneAction* action) {
  if (action == nullptr) {
    printStack();
    return;
  }
  WalkScope walk(this);
  std::unique_ptr<ActionInstance> instance = action->createInstance(this);
  dropAll();
  clearPending = false;
  addInstance(instance.release());
}

void CutsceneThread::setCurrent(ActionInstance* instance) {
  // Tested before anything is dropped: passing the running instance back in leaves the list as it
  // was.
  if (instance == nullptr || !acceptable(instance)) return;
  WalkScope walk(this);
  dropAll();
  clearPending = false;
  addInstance(instance);
}

void CutsceneThread::addInstance(ActionInstance* raw) {
  // A held instance is refused before it is wrapped, since its holder still owns it. From the next
  // line on the thread owns it, and a refusal by the start cap deletes it.
  if (raw == nullptr || !acceptable(raw)) return;
  std::unique_ptr<ActionInstance> instance(raw);
  if (!countStart()) return;
  WalkScope walk(this);
  // Applied before the append; left for the next step, the clear would take the new instance too.
  if (clearPending) {
    clearPending = false;
    dropAll();
  }
  alive = true;
  instance->setThread(this);
  instance->setHeld(true);
  running.push_back(std::move(instance));
}

ActionInstance* CutsceneThread::firstRunning() const {
  for (const auto& entry : running) {
    if (entry) return entry.get();
  }
  return nullptr;
}

ActionInstance* CutsceneThread::getCurrent() const {
  ActionInstance* first = firstRunning();
  if (first != nullptr) first->markHandedOut();
  return first;
}

void CutsceneThread::addCurrent(CutsceneAction* action) {
  if (action == nullptr) {
    printStack();
    return;
  }
  addCurrent(action->createInstance(this).release());
}

void CutsceneThread::addCurrent(ActionInstance* instance) {
  if (instance == nullptr) {
    printStack();
    return;
  }
  addInstance(instance);
}

void CutsceneThread::setSubjectName(const std::string& subjectName) {
  for (const auto& entry : running) {
    if (entry) entry->setSubjectName(subjectName);
  }
}

void CutsceneThread::queueLuaCall(const std::string& function, const std::string& arguments) {
  if (name.empty()) return;
  queued.push_back({function, arguments});
}

bool CutsceneThread::openStartCount() {
  // An open count belongs to an outer step or send on the stack; sharing it keeps a nested step
  // from getting a fresh allowance.
  if (startsThisWalk >= 0) return false;
  startsThisWalk = 0;
  return true;
}

void CutsceneThread::closeStartCount(bool outermost) {
  if (!outermost) return;
  startsThisWalk = -1;
  startCapReported = false;
}

bool CutsceneThread::countStart() {
  // Starts outside a step or send are not limited. Inside one, the 1000th start passes and the
  // 1001st is refused.
  if (startsThisWalk < 0) return true;
  if (++startsThisWalk <= kMaxStartsPerWalk) return true;
  if (!startCapReported) {
    startCapReported = true;
    log(LOG_ERROR, "CutsceneThread %s: more than %d actions started in one step or send; the rest are not started\n",
        name.c_str(), kMaxStartsPerWalk);
  }
  return false;
}

bool CutsceneThread::acceptable(const ActionInstance* instance) const {
  if (!instance->isHeld()) return true;
  log(LOG_WARNING, "CutsceneThread %s: refused an action instance that a thread runs already\n", name.c_str());
  return false;
}

void CutsceneThread::printStack() {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->callFunction("printStack", "");
}

}  // namespace Vesk
