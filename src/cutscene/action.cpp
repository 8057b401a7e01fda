/*
 * Builds the graph of cutscene actions and runs per-thread copies of them. load() records subjects
 * and links, where a link may be only a name; bind() then turns names into actions and makes each
 * link two-sided. createInstance() copies an action into an ActionInstance and fills it with
 * element instances, which the thread drives through process(), sendActions() and finish(). Every
 * stored link to a known action is mirrored in that action's linkers set, so whichever end is
 * destroyed first can clear the other's pointers.
 */
#include "cutscene/action.h"

#include <algorithm>
#include <utility>

#include "core/lua_text.h"
#include "cutscene/cutscene.h"
#include "cutscene/element.h"
#include "cutscene/entity_adapter.h"
#include "cutscene/script_objects.h"
#include "cutscene/thread.h"
#include "services/lua_manager.h"
#include "world/entity.h"
#include "world/xml_values.h"

namespace Vesk {

CutsceneAction::CutsceneAction(Cutscene* owner) : cutscene(owner) {
  if (cutscene != nullptr) cutscene->noteAction(this);
}

// Own links go first, which also takes a self-link out of linkers. The set is then moved out
// before the walk, and dropLinksTo() changes only the linker's two lists, so nothing alters the
// set being iterated.
CutsceneAction::~CutsceneAction() {
  dropAllLinks();
  for (CutsceneAction* linker : std::exchange(linkers, {})) linker->dropLinksTo(this);
  if (cutscene != nullptr) cutscene->forgetAction(this);
  if (scriptVisible) detachScriptObject(this);
}

void CutsceneAction::setSubjectName(const std::string& subjectName) {
  Entity* found = nullptr;
  if (cutscene != nullptr) {
    found = cutscene->getAdapter()->findEntity(subjectName);
  } else {
    found = CutsceneEntityAdapter().findEntity(subjectName);
  }
  subject = found;
  // Only a failed lookup of a non-empty name is kept for later; an empty name that finds nothing
  // leaves neither subject nor kept name.
  if (found == nullptr && !subjectName.empty()) {
    keptSubjectName = subjectName;
  } else {
    keptSubjectName.reset();
  }
}

std::string CutsceneAction::getSubjectName() {
  if (Entity* entity = subject.get()) return entity->getName();
  return keptSubjectName.value_or(std::string());
}

Entity* CutsceneAction::getSubject() { return resolveSubject(); }

// A name kept by setSubjectName() is retried on each read until an entity turns up; from then on
// the entity itself is held and the name is no longer consulted.
Entity* CutsceneAction::resolveSubject() {
  if (Entity* entity = subject.get()) return entity;
  if (!keptSubjectName) return nullptr;
  Entity* found = CutsceneEntityAdapter().findEntity(*keptSubjectName);
  if (found != nullptr) {
    subject = found;
    keptSubjectName.reset();
  }
  return found;
}

void CutsceneAction::setSubject(Entity* entity) {
  subject = entity;
  keptSubjectName.reset();
}

void CutsceneAction::addLink(std::vector<ActionRef>& links, ActionRef link) {
  if (std::find(links.begin(), links.end(), link) != links.end()) return;
  // Must accompany every stored action pointer: without it the target's destructor would not find
  // this action, and the link would dangle.
  noteLinked(link.action);
  links.push_back(std::move(link));
}

void CutsceneAction::addTrigger(CutsceneAction* action) {
  if (action != nullptr) addLink(triggers, {std::string(), action});
}

void CutsceneAction::addAfter(CutsceneAction* action) {
  if (action != nullptr) addLink(after, {std::string(), action});
}

void CutsceneAction::addChild(CutsceneElement* element) {
  if (element != nullptr) children.push_back(element);
}

CutsceneElement* CutsceneAction::getChild(const std::string& childName) const {
  for (CutsceneElement* child : children) {
    if (child->getName() == childName) return child;
  }
  return nullptr;
}

// Takes out the first match only; addChild() accepts duplicates, so an element added twice remains
// once.
void CutsceneAction::removeChild(CutsceneElement* element) {
  const auto found = std::find(children.begin(), children.end(), element);
  if (found != children.end()) children.erase(found);
}

void CutsceneAction::injectLuaVariables(lua_State* /*state*/) {
  LuaManager* lua = LuaManager::getSingleton();
  if (lua == nullptr || name.empty()) return;
  // The action's entry is written before those of its children, because each child's entry is a
  // field of it.
  lua->executeString(LuaText("cutscenes").field(name).code("=cutscenes:getAction(").quoted(name).code(")").c_str());
  for (const CutsceneElement* child : children) {
    const std::string& childName = child->getName();
    if (childName.empty()) continue;
    const LuaText text = LuaText("cutscenes")
                             .field(name)
                             .field(childName)
                             .code("=cutscenes")
                             .field(name)
                             .code(":getChild(")
                             .quoted(childName)
                             .code(")");
    lua->executeString(text.c_str());
  }
}

void CutsceneAction::getAfterActions(std::vector<CutsceneAction*>& out) const {
  for (const ActionRef& link : after) {
    CutsceneAction* action = link.action;
    // The method is const, so the looked-up action is not stored in the link as resolve() would
    // do; names that find nothing are skipped.
    if (action == nullptr && cutscene != nullptr) action = cutscene->getAction(link.name);
    if (action != nullptr) out.push_back(action);
  }
}

bool CutsceneAction::load(const TiXmlElement& element, CutsceneChainContext* context) {
  CutsceneAction* previous = context != nullptr ? context->previousAction : nullptr;
  if (const char* text = attributeText(&element, "name")) name = text;
  if (const char* text = attributeText(&element, "subject")) {
    setSubjectName(text);
  } else if (previous != nullptr) {
    // Inheriting by name also passes on a subject that does not exist yet: the previous action's
    // kept name is looked up here and kept again if still missing.
    setSubjectName(previous->getSubjectName());
  } else {
    setSubject(nullptr);
  }
  if (const char* text = attributeText(&element, "trigger")) {
    // An explicit trigger replaces the chain link. In a chain A, B, C where C names A as trigger,
    // B gets A as trigger, while C gets only the name "A", resolved in bind().
    addLink(triggers, {text, nullptr});
  } else if (previous != nullptr) {
    addTrigger(previous);
    previous->addAfter(this);
  }
  return true;
}

CutsceneAction* CutsceneAction::resolve(ActionRef& link) {
  if (link.action == nullptr && cutscene != nullptr) {
    link.action = cutscene->getAction(link.name);
    noteLinked(link.action);
  }
  return link.action;
}

// Equal links are refused by addLink(), so repeated binding adds no duplicates and a self-link
// cannot keep the loops growing. A name that still finds nothing stays unresolved and is tried
// again on the next call.
void CutsceneAction::bind() {
  // By index: a link to this action itself adds to these lists meanwhile.
  for (std::size_t i = 0; i < triggers.size(); ++i) {
    if (CutsceneAction* action = resolve(triggers[i])) action->addAfter(this);
  }
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (CutsceneAction* action = resolve(after[i])) action->addTrigger(this);
  }
  for (CutsceneElement* child : children) child->bind();
}

std::unique_ptr<ActionInstance> CutsceneAction::createInstance(CutsceneThread* thread) {
  auto instance = std::make_unique<ActionInstance>(*this, thread);
  instance->makeElementInstances();
  return instance;
}

void CutsceneAction::copyFrom(const CutsceneAction& source) {
  dropAllLinks();
  triggers = source.triggers;
  after = source.after;
  // The copied pointers need their own entries in the targets' linkers, under this action rather
  // than the source. The targets get no link back to the copy.
  for (const ActionRef& link : triggers) noteLinked(link.action);
  for (const ActionRef& link : after) noteLinked(link.action);
  name = source.name;
  subject = source.subject;
  children = source.children;
  keptSubjectName = source.keptSubjectName;
}

void CutsceneAction::dropLinksTo(const CutsceneAction* action) {
  const auto linksTo = [action](const ActionRef& link) { return link.action == action; };
  std::erase_if(triggers, linksTo);
  std::erase_if(after, linksTo);
}

void CutsceneAction::dropAllLinks() {
  for (const std::vector<ActionRef>* links : {&triggers, &after}) {
    for (const ActionRef& link : *links) {
      if (link.action != nullptr) link.action->linkers.erase(this);
    }
  }
  triggers.clear();
  after.clear();
}

// Clearing the manager pointer also keeps the destructor from calling forgetAction() on a manager
// that has gone. Children are borrowed from it, so they are let go too.
void CutsceneAction::detachFromCutscene() {
  cutscene = nullptr;
  children.clear();
  dropAllLinks();
}

// The base constructor registers the copy with the source's manager. Script visibility stays off
// until markHandedOut(), which spares most deletions the detach.
ActionInstance::ActionInstance(const CutsceneAction& source, CutsceneThread* runner)
    : CutsceneAction(source.getCutscene()), thread(runner) {
  copyFrom(source);
  setEngineOwned(true);
  scriptVisible = false;
}

ActionInstance::~ActionInstance() {
  for (auto& entry : instances) {
    // The script object is detached while the element instance still exists, and instances are
    // freed one at a time in child order.
    if (entry.second->isHandedOut()) detachScriptObject(entry.second.get());
    entry.second.reset();
  }
}

void ActionInstance::makeElementInstances() {
  for (CutsceneElement* child : getChildren()) instances.emplace_back(child->getName(), child->createInstance(this));
}

Entity* ActionInstance::getSubject() {
  if (Entity* entity = resolveSubject()) return entity;
  return thread != nullptr ? thread->getDefaultSubject() : nullptr;
}

// Unlike the base version, a kept name without an entity is not reported; the name of the thread's
// default subject is returned instead.
std::string ActionInstance::getSubjectName() {
  Entity* entity = getSubject();
  return entity != nullptr ? entity->getName() : std::string();
}

bool ActionInstance::isComplete() {
  for (auto& entry : instances) {
    if (!entry.second->isFinished()) return false;
  }
  return true;
}

ElementInstance* ActionInstance::getInstance(const std::string& elementName) const {
  for (const auto& entry : instances) {
    if (entry.first != elementName) continue;
    // Marking it here makes the destructor detach its script object.
    entry.second->markHandedOut();
    return entry.second.get();
  }
  return nullptr;
}

// An element's call may lead the thread to drop this instance. The walk scope defers its deletion
// until the walk ends, and the dropped test stops the remaining elements from running.
void ActionInstance::process(float dt) {
  CutsceneThread::WalkScope walk(thread);
  for (auto& entry : instances) {
    if (dropped) break;
    entry.second->process(dt);
  }
}

void ActionInstance::sendActions() {
  CutsceneThread::WalkScope walk(thread);
  for (auto& entry : instances) {
    if (dropped) break;
    entry.second->sendActions();
  }
}

void ActionInstance::finish() {
  CutsceneThread::WalkScope walk(thread);
  for (auto& entry : instances) {
    if (dropped) break;
    entry.second->finish();
  }
}

}  // namespace Vesk
