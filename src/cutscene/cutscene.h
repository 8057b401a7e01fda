// The cutscene manager of one scene. The scene loader makes it right after
// the scene's fresh Lua state (its constructor registers the cutscene script
// API into that state), feeds it the cutscene files of each scene folder,
// binds it, and then calls process() and sendActions() once a frame; the next
// scene switch destroys it with everything it owns, before the Lua state is
// replaced.
//
// Cutscene files are XML documents whose top-level "Action" and
// "ActionChain" elements become named actions of timed elements, made by tag
// from the creator table. Scripts create named threads that run copies of
// the actions; the manager publishes itself, its actions, elements and
// threads under the Lua global "cutscenes". Elements reach entities and audio
// only through the one CutsceneEntityAdapter the manager owns.
//
// Scripts run inside process(): a thread destroyed from within a step, by
// any script, is taken out of the map at once and deleted when the walks on
// the stack have ended. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "cutscene/element_factory.h"

class TiXmlDocument;
class TiXmlElement;
struct lua_State;

namespace Vesk {

class CutsceneAction;
class CutsceneElement;
class CutsceneEntityAdapter;
class CutsceneThread;
class Entity;
struct CutsceneChainContext;

class Cutscene {
 public:
  using ElementFactory = Factory1<CutsceneElement, CutsceneAction*>;

  // Makes the adapter, registers the fifteen cutscene script units into the
  // Lua manager's current state (when there is one) and sets up the element
  // creators.
  Cutscene();
  // Deletes the threads with their running instances, the actions, the
  // elements and the creators. Threads and actions that scripts made and
  // still hold are cut loose (no manager, nothing running, no children).
  // Runs no Lua.
  ~Cutscene();
  Cutscene(const Cutscene&) = delete;
  Cutscene& operator=(const Cutscene&) = delete;

  // The fourteen creators, in their fixed order, none replacing.
  void setupFactories();
  // The manager owns the entry from now on. A tag already present keeps its
  // creator (the entry is deleted, false) unless replace is set (the old
  // entry is deleted and the new one takes its place, true). A null entry
  // gives false.
  bool addFactory(std::unique_ptr<ElementFactory> entry, bool replace);

  // Loads the bundle file and reads its actions. On failure the XML error's
  // id and its text go to the outputs that are given, the text as the path,
  // ": ", the error and its row in brackets ("a.xml: Error reading end tag.(3)").
  bool loadFile(const std::string& path, std::string* errorText = nullptr, int32_t* errorId = nullptr);
  // Reads the document's actions. True.
  bool load(const TiXmlDocument& document);
  // Binds every action in load order (links resolved by name, "Kill"
  // elements their action names); may run again after later loads.
  void bind();
  bool isComplete() const { return false; }

  // The thread of that name, restarted on the action when one is given;
  // otherwise a new playing thread, published as cutscenes.threads.<name>.
  // Borrowed: the manager owns its threads.
  CutsceneThread* createThread(const std::string& name);
  CutsceneThread* createThread(const std::string& name, CutsceneAction* action);
  // Null, with nothing made or changed, when no action has that name.
  CutsceneThread* createThread(const std::string& name, const std::string& actionName);
  // A non-null subject becomes the thread's default subject.
  CutsceneThread* createThread(const std::string& name, Entity* subject);
  // False for a name not in the map. Immediate: the thread leaves the map and
  // cutscenes.threads at once and is deleted (after the walks on the stack).
  // Otherwise it is deleted by the first process() that finds it dead.
  bool destroyThread(const std::string& name, bool immediate);
  // The same by the thread's name as it is now (a renamed thread is not found
  // under its old key; any thread of a managed thread's name names that one).
  bool destroyThread(CutsceneThread* thread, bool immediate);
  // Borrowed; null when none.
  CutsceneThread* getThread(const std::string& name) const;
  // The first action in load order with exactly that name; "NULL" gives
  // null. Borrowed; lives as long as the manager.
  CutsceneAction* getAction(const std::string& name) const;
  // The first element of any action, in load order, with that name.
  CutsceneElement* getElement(const std::string& name) const;

  // One step of every thread in name order, then the deferred kills.
  void process(float dt);
  // The sends of every thread in name order, playing or not.
  void sendActions();
  // Publishes "cutscenes", makes sure "cutscenes.threads" is a table, and
  // publishes every action and element.
  void injectLuaVariables(lua_State* state);
  static const char* getLuaName() { return "cutscenes"; }
  // Owned by the manager; lives as long as it.
  CutsceneEntityAdapter* getAdapter() const { return adapter.get(); }

  // Borrowed views, in load order and in name order.
  const std::vector<std::unique_ptr<CutsceneAction>>& getActions() const { return actions; }
  const std::vector<std::unique_ptr<CutsceneElement>>& getElements() const { return elements; }
  const std::vector<std::unique_ptr<ElementFactory>>& getFactories() const { return factories; }
  const std::map<std::string, CutsceneThread*>& getThreads() const { return threads; }
  bool isWalking() const { return walkDepth > 0; }

  // Bookkeeping of the actions and threads made for this manager (by it or
  // by scripts), called by their constructors and destructors.
  void noteAction(CutsceneAction* action) { liveActions.insert(action); }
  void forgetAction(CutsceneAction* action) { liveActions.erase(action); }
  void noteThread(CutsceneThread* thread) { liveThreads.insert(thread); }
  void forgetThread(CutsceneThread* thread) { liveThreads.erase(thread); }
  // Keeps a destroyed thread until the manager's walk ends.
  void buryThread(CutsceneThread* thread) { buried.push_back(thread); }

 private:
  class WalkScope {
   public:
    explicit WalkScope(Cutscene& walked) : cutscene(walked) { ++cutscene.walkDepth; }
    ~WalkScope() { cutscene.endWalk(); }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

   private:
    Cutscene& cutscene;
  };

  void endWalk();
  bool insertFactory(std::unique_ptr<ElementFactory> entry, bool replace);
  void loadAction(const TiXmlElement& element, CutsceneChainContext& context);
  std::unique_ptr<CutsceneElement> createElement(const std::string& tag, CutsceneAction* action) const;
  // Visits the threads in name order, the map as it stands at each step: one
  // added meanwhile under a later name is reached, one removed is not.
  template <typename Visit>
  void walkThreads(Visit&& visit);
  // Takes the thread out of the map and the pending kills, unpublishes it
  // under the key and destroys it.
  void removeThread(std::map<std::string, CutsceneThread*>::iterator entry);

  // Owned; a thread is deleted through CutsceneThread::destroy.
  std::map<std::string, CutsceneThread*> threads;
  std::set<CutsceneThread*> pendingKills;
  std::unique_ptr<CutsceneEntityAdapter> adapter;
  std::vector<std::unique_ptr<CutsceneAction>> actions;
  std::vector<std::unique_ptr<ElementFactory>> factories;
  std::vector<std::unique_ptr<CutsceneElement>> elements;
  std::unordered_set<CutsceneAction*> liveActions;
  std::unordered_set<CutsceneThread*> liveThreads;
  std::vector<CutsceneThread*> buried;
  int32_t walkDepth = 0;
};

}  // namespace Vesk
