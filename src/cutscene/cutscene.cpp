/*
 * Turns XML documents into actions and elements, and steps the named threads that run them.
 * Loading fills the two lists through the creator table, bind() then resolves links, and
 * injectLuaVariables() publishes the result to Lua. createThread() enters threads in a map that
 * process() and sendActions() walk each frame. Because scripts can change that map in the middle
 * of a walk, both hold a WalkScope, and destroyed threads wait in the buried list until the
 * outermost scope ends.
 */
#include "cutscene/cutscene.h"

#include <tinyxml.h>

#include <utility>

#include "core/lua_text.h"
#include "cutscene/action.h"
#include "cutscene/animation_element.h"
#include "cutscene/element.h"
#include "cutscene/entity_adapter.h"
#include "cutscene/flow_elements.h"
#include "cutscene/movement.h"
#include "cutscene/script_objects.h"
#include "cutscene/sound_element.h"
#include "cutscene/text_element.h"
#include "cutscene/thread.h"
#include "cutscene/tween_elements.h"
#include "services/lua_manager.h"
#include "services/xml_document.h"

namespace Vesk {

namespace {

// Pairs an XML tag with a creator for Kind; createElement() later finds the entry by that tag.
template <typename Kind>
std::unique_ptr<Cutscene::ElementFactory> creatorOf(const char* tag) {
  using Entry = Cutscene::ElementFactory;
  return std::make_unique<Entry>(tag, std::make_unique<Entry::Creator<Kind>>());
}

// Does nothing when there is no Lua manager, so threads can be made and removed without one.
void runLua(const LuaText& text) {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->executeString(text.c_str());
}

// Gives only the variable, such as cutscenes.threads.intro; callers append the assignment to it.
LuaText publishedThread(const std::string& name) { return LuaText("cutscenes.threads").field(name); }

}  // namespace

Cutscene::Cutscene() : adapter(std::make_unique<CutsceneEntityAdapter>()) {
  if (LuaManager* lua = LuaManager::getSingleton()) {
    // The cutscene units, in their registration order.
    static constexpr const char* kUnits[] = {
        "cutscene",
        "cutscene_thread",
        "action_instance",
        "cutscene_action",
        "cutscene_alpha",
        "cutscene_animation",
        "cutscene_element",
        "element_instance",
        "cutscene_movement",
        "cutscene_movement_spline",
        "cutscene_rotate",
        "cutscene_scale",
        "cutscene_sound",
        "cutscene_colour",
        "cutscene_text",
    };
    for (const char* unit : kUnits) lua->registerUnit(unit);
  }
  setupFactories();
}

Cutscene::~Cutscene() {
  // Threads and actions that scripts made outlive the manager: cut them loose
  // while the elements and signals their instances use still exist. A thread
  // of no manager may run copies of this one's actions too.
  std::set<CutsceneThread*> strangers;
  // liveActions holds plain actions as well as running copies, and only a copy leads to a thread.
  // The set keeps a thread that runs several copies from being handled more than once.
  for (CutsceneAction* action : liveActions) {
    const auto* instance = dynamic_cast<const ActionInstance*>(action);
    CutsceneThread* thread = instance != nullptr ? instance->getThread() : nullptr;
    if (thread != nullptr && thread->getCutscene() != this) strangers.insert(thread);
  }
  for (CutsceneThread* thread : strangers) thread->dropInstancesOf(this);
  // Loops over a copy, since forgetThread() would erase from liveThreads under the iterator.
  // Managed threads are passed over because they are deleted just below.
  for (CutsceneThread* thread : std::vector<CutsceneThread*>(liveThreads.begin(), liveThreads.end())) {
    if (!thread->isManaged() && !thread->isDestroyed()) thread->detachFromCutscene();
  }
  // Deleted directly rather than through removeThread(), which would run Lua.
  for (auto& entry : threads) delete entry.second;
  threads.clear();
  pendingKills.clear();
  for (CutsceneThread* thread : buried) delete thread;
  buried.clear();
  // The manager's own actions go next; any other (a script's, or a copy whose
  // thread is walking) no longer names this manager.
  for (CutsceneAction* action : std::vector<CutsceneAction*>(liveActions.begin(), liveActions.end())) {
    action->detachFromCutscene();
  }
  // Actions go before elements because they hold bare pointers to their children, which the
  // elements list owns.
  actions.clear();
  for (auto& element : elements) detachScriptObject(element.get());
  elements.clear();
  factories.clear();
  detachScriptObject(this);
}

// Because nothing here replaces, a second call leaves the table as it is, including creators that
// addFactory() put in place of these.
void Cutscene::setupFactories() {
  insertFactory(creatorOf<CutsceneMovement>("Move"), false);
  insertFactory(creatorOf<CutsceneMovementSpline>("MoveSpline"), false);
  insertFactory(creatorOf<CutsceneScale>("Scale"), false);
  insertFactory(creatorOf<CutsceneAnimation>("Animation"), false);
  insertFactory(creatorOf<CutsceneWait>("Wait"), false);
  insertFactory(creatorOf<CutsceneRotate>("Rotate"), false);
  insertFactory(creatorOf<CutsceneAlpha>("Alpha"), false);
  insertFactory(creatorOf<CutsceneBaseAlpha>("BaseAlpha"), false);
  insertFactory(creatorOf<CutsceneSound>("Sound"), false);
  insertFactory(creatorOf<CutsceneEvent>("Event"), false);
  insertFactory(creatorOf<CutsceneText>("Text"), false);
  insertFactory(creatorOf<CutsceneColour>("Colour"), false);
  insertFactory(creatorOf<CutsceneKill>("Kill"), false);
  insertFactory(creatorOf<CutsceneDoAction>("DoAction"), false);
}

bool Cutscene::addFactory(std::unique_ptr<ElementFactory> entry, bool replace) {
  return insertFactory(std::move(entry), replace);
}

// Tags stay unique in the table. A replacement takes over the old entry's slot, so the order is
// kept, and a refused entry is deleted when the parameter goes out of scope.
bool Cutscene::insertFactory(std::unique_ptr<ElementFactory> entry, bool replace) {
  if (!entry) return false;
  for (auto& existing : factories) {
    if (existing->getName() != entry->getName()) continue;
    if (!replace) return false;
    existing = std::move(entry);
    return true;
  }
  factories.push_back(std::move(entry));
  return true;
}

// An unknown tag gives null, which loadAction() takes as a reason to skip that XML element.
std::unique_ptr<CutsceneElement> Cutscene::createElement(const std::string& tag, CutsceneAction* action) const {
  for (const auto& entry : factories) {
    if (entry->getName() == tag) return entry->create(action);
  }
  return nullptr;
}

// The error outputs are written only when the document cannot be loaded; on success they keep
// their old values.
bool Cutscene::loadFile(const std::string& path, std::string* errorText, int32_t* errorId) {
  TiXmlDocument document;
  if (loadXmlDocument(document, path)) return load(document);
  if (errorText != nullptr) {
    *errorText = path + ": " + document.ErrorDesc() + "(" + std::to_string(document.ErrorRow()) + ")";
  }
  if (errorId != nullptr) *errorId = document.ErrorId();
  return false;
}

// The context starts empty for each document, so nothing is inherited across files. An
// "ActionChain" clears it, while an "Action" carries on: in the order ActionChain a, Action b,
// ActionChain c, action b is loaded with a as its previous action, and c with none.
bool Cutscene::load(const TiXmlDocument& document) {
  CutsceneChainContext context;
  for (const TiXmlNode* node = document.FirstChild(); node != nullptr; node = node->NextSibling()) {
    const TiXmlElement* element = node->ToElement();
    if (element == nullptr) continue;
    if (element->ValueStr() == "Action") {
      loadAction(*element, context);
    } else if (element->ValueStr() == "ActionChain") {
      context = CutsceneChainContext();
      loadAction(*element, context);
    }
  }
  return true;
}

void Cutscene::loadAction(const TiXmlElement& element, CutsceneChainContext& context) {
  auto action = std::make_unique<CutsceneAction>(this);
  action->setEngineOwned(true);
  action->load(element, &context);
  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    std::unique_ptr<CutsceneElement> made = createElement(child->ValueStr(), action.get());
    if (!made) continue;
    // Loaded before the context moves on, so previousElement is still the sibling before it. If
    // the first child has duration 2 and the second gives none, the second gets 2 as well.
    made->load(*child, &context);
    action->addChild(made.get());
    context.previousElement = made.get();
    // Moving the pointer does not move the element, so the addresses given to the action and the
    // context stay valid.
    elements.push_back(std::move(made));
  }
  // Must come before the move below, which leaves action empty.
  context.previousAction = action.get();
  actions.push_back(std::move(action));
  // The first element of the next action therefore inherits no duration or delay from this one.
  context.previousElement = nullptr;
}

void Cutscene::bind() {
  for (std::size_t i = 0; i < actions.size(); ++i) actions[i]->bind();
}

CutsceneThread* Cutscene::createThread(const std::string& name) {
  // The cast selects the action overload; a bare nullptr would fit the Entity overload equally
  // well and not compile.
  return createThread(name, static_cast<CutsceneAction*>(nullptr));
}

// An existing thread is reused: it is not played or published again, and a null action leaves its
// current one alone.
CutsceneThread* Cutscene::createThread(const std::string& name, CutsceneAction* action) {
  if (const auto found = threads.find(name); found != threads.end()) {
    CutsceneThread* thread = found->second;
    if (action != nullptr) thread->setCurrent(action);
    return thread;
  }
  auto* thread = new CutsceneThread(name, this, action);
  thread->setManaged(true);
  // Has to precede the Lua text, which fetches the thread back from this map. For the name intro
  // it assigns cutscenes:getThread("intro") to cutscenes.threads.intro.
  threads.emplace(name, thread);
  thread->play();
  runLua(publishedThread(name).code("=cutscenes:getThread(").quoted(name).code(")"));
  return thread;
}

CutsceneThread* Cutscene::createThread(const std::string& name, const std::string& actionName) {
  CutsceneAction* action = getAction(actionName);
  return action != nullptr ? createThread(name, action) : nullptr;
}

// The subject is set after createThread() has already started a new thread. A null subject leaves
// the present default unchanged.
CutsceneThread* Cutscene::createThread(const std::string& name, Entity* subject) {
  CutsceneThread* thread = createThread(name);
  if (thread != nullptr && subject != nullptr) thread->setDefaultSubject(subject);
  return thread;
}

// The key is copied first because erasing invalidates the iterator. The thread is out of the map
// before any Lua runs, so a lookup by name can no longer return it, and destroy() comes last
// because the thread may not outlive it.
void Cutscene::removeThread(std::map<std::string, CutsceneThread*>::iterator entry) {
  const std::string key = entry->first;
  CutsceneThread* thread = entry->second;
  threads.erase(entry);
  pendingKills.erase(thread);
  runLua(publishedThread(key).code("=nil"));
  thread->destroy();
}

bool Cutscene::destroyThread(const std::string& name, bool immediate) {
  const auto found = threads.find(name);
  if (found == threads.end()) return false;
  if (immediate) {
    removeThread(found);
  } else {
    // The thread stays in the map and keeps being stepped until process() finds it no longer
    // alive; asking again changes nothing.
    pendingKills.insert(found->second);
  }
  return true;
}

bool Cutscene::destroyThread(CutsceneThread* thread, bool immediate) {
  if (thread == nullptr) return false;
  // The thread's name as it is now: a renamed thread is not found under its
  // old key, and a script-made thread names the managed thread of its name.
  const std::string name = thread->getName();
  return destroyThread(name, immediate);
}

CutsceneThread* Cutscene::getThread(const std::string& name) const {
  const auto found = threads.find(name);
  return found != threads.end() ? found->second : nullptr;
}

CutsceneAction* Cutscene::getAction(const std::string& name) const {
  if (name == "NULL") return nullptr;
  for (const auto& action : actions) {
    if (action->getName() == name) return action.get();
  }
  return nullptr;
}

CutsceneElement* Cutscene::getElement(const std::string& name) const {
  for (const auto& element : elements) {
    if (element->getName() == name) return element.get();
  }
  return nullptr;
}

// With threads a, b and d, a visit to b that removes b and adds c goes on to c and then d. A
// thread added as aa during that visit sorts before b and waits for the next walk.
template <typename Visit>
void Cutscene::walkThreads(Visit&& visit) {
  // Scripts may add and remove threads from inside a visit, so the next one
  // is looked up by name each time.
  for (auto entry = threads.begin(); entry != threads.end();) {
    // A copy, because the visit may erase this entry and its key with it.
    const std::string key = entry->first;
    if (!entry->second->isDestroyed()) visit(*entry->second);
    entry = threads.upper_bound(key);
  }
}

void Cutscene::process(float dt) {
  // Also covers the deferred removals below, so threads destroyed there are kept until this
  // function ends.
  WalkScope walk(*this);
  walkThreads([dt](CutsceneThread& thread) { thread.process(dt); });
  if (pendingKills.empty()) return;
  // Collected first, since removing a thread while looping over the map would invalidate the
  // loop's iterator.
  std::vector<std::pair<std::string, CutsceneThread*>> dead;
  for (const auto& [key, thread] : threads) {
    if (pendingKills.count(thread) != 0 && !thread->isAlive()) dead.emplace_back(key, thread);
  }
  // The removal texts run Lua; each entry is looked up again.
  for (const auto& [key, thread] : dead) {
    const auto found = threads.find(key);
    // The pointer is compared too, because a script may have put a new thread under the same name
    // in the meantime.
    if (found != threads.end() && found->second == thread) removeThread(found);
  }
}

void Cutscene::sendActions() {
  WalkScope walk(*this);
  walkThreads([](CutsceneThread& thread) { thread.sendActions(); });
}

// Only the outermost walk deletes: when a nested walk ends, the depth goes from 2 to 1 and the
// buried threads stay.
void Cutscene::endWalk() {
  if (--walkDepth > 0) return;
  // Taken into a local list so that a thread buried during these deletions cannot disturb the
  // loop.
  std::vector<CutsceneThread*> graves = std::move(buried);
  buried.clear();
  // One still walking deletes itself when its own walk ends.
  for (CutsceneThread* thread : graves) {
    if (!thread->isWalking()) delete thread;
  }
}

void Cutscene::injectLuaVariables(lua_State* state) {
  LuaManager* lua = LuaManager::getSingleton();
  if (lua == nullptr) return;
  // The global comes first, then its threads table, then actions before elements, because an
  // element's name is a field of its action, as in cutscenes.A.E.
  lua->setGlobalUsertype(this, "cutscenes", "Vesk::Cutscene");
  lua->executeString("if cutscenes.threads == nil then cutscenes.threads = {} end");
  for (std::size_t i = 0; i < actions.size(); ++i) actions[i]->injectLuaVariables(state);
  for (std::size_t i = 0; i < elements.size(); ++i) elements[i]->injectLuaVariables(state);
}


}  // namespace Vesk
