// The owner of the one Lua state. It makes a fresh state at start-up and at
// every scene load (announced with "onLuaLoaded" so that every owner registers
// its script API), runs script files and text, and calls script functions by
// name with a type-letter signature. Every call into the state, global
// lookups included, is a protected call; errors are logged and the Lua stack
// is left as it was. The state's heap has a budget: an allocation beyond it
// fails, so a runaway script meets Lua's "not enough memory" error. Each
// call from the engine has a time budget too: a script past it meets an error
// naming the call, raised again at every later check until the call has
// ended, so no pcall of the script can hold it. Main thread only.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "core/singleton.h"

struct lua_State;
struct lua_Debug;

namespace Vesk {

class LuaManager : public Singleton<LuaManager> {
 public:
  // Makes the manager (replacing an earlier one) with its first state.
  // Returns 0, or 6 when no state could be made.
  static int32_t initialise();

  ~LuaManager();

  // Closes the current state and makes a new one: all standard libraries, the
  // Lua manager's own script API, then "onLuaLoaded", then the collector's
  // pause 120 and step multiplier 1000000. Returns 0, or 6 when no state could
  // be made (there is no state then).
  int32_t resetState();

  // Owned by the manager; replaced at every resetState(), so never keep it
  // across a scene load. Null only after a failed resetState().
  lua_State* getState() const { return state; }

  // Loads a bundle file through the file-system driver's cache and runs it:
  // all of the file's bytes, text or precompiled, when the path contains
  // ".luac", else as text up to the first NUL. The chunk name is the path, or
  // its last 42 characters. A file that cannot be read is logged.
  void loadScriptFile(const std::string& path);

  // Runs a chunk held in memory, text or precompiled (also precompiled with
  // 4-byte numbers, whose constants are widened while loading). A null chunk
  // name gives "line".
  void executeBuffer(const char* bytes, size_t length, const char* chunkName = nullptr);
  void executeString(const char* code, const char* chunkName = nullptr);

  // Calls the global Lua function of that name, skipped silently when it is
  // nil. One variable argument per signature letter before '>':
  //   F float*, I int32_t*, T std::string*, e Vesk::Entity*, f double (pushed
  //   as float), i int32_t, n one slot that is not read (pass nullptr; pushes
  //   nil), s const char*,
  //   v Vesk::Vector3* (pushed as a script object that refers to it, which
  //   a script may keep: the caller detaches it, detachObject, before the
  //   vector dies), V const Vesk::Vector3* (pushed as a copy that Lua owns;
  //   nil while the maths unit is not registered).
  // Letters after '>' read the results into the next arguments:
  //   F, f float*; I, i int32_t*; T std::string*; s const char** (a copy owned
  //   by the manager, valid until the next callFunction or resetState).
  // Numbers go through float both ways. A failing call logs
  // "Lua Funct: <name> msg: <error>\n" at error level and writes no result.
  void callFunction(const char* name, const char* signature, ...);

  // Runs the chunk as executeString does and keeps the function it returns
  // under key, in place of what was kept there (nothing when it fails or
  // returns no function): the engine's way to a function of its own that no
  // script's global reaches. Kept functions go with the state.
  void keepFunction(const char* key, const char* code, const char* chunkName);
  // callFunction of the function kept under key, the key standing for its
  // name: true whatever came of the call, false (and nothing called) when
  // none is kept.
  bool callKeptFunction(const char* key, const char* signature, ...);

  // A script API unit's register function (bindings.h).
  using UnitRegistration = int (*)(lua_State*);

  // Installs the register function of the unit called name into the table
  // the owners register their units from; the binding library installs every
  // unit when the program starts, before any manager is made. A second
  // install of a name replaces the first.
  static void installUnit(const char* name, UnitRegistration registerFunction);

  // Runs a script API unit's register function on the state, protected: a
  // failure is logged as "LuaManager: registering the script API unit
  // "<name>" failed: <error>" and play goes on. Nothing without a state.
  void registerUnit(const char* name, UnitRegistration registerFunction);
  // The same with the installed unit of that name; a name nobody installed
  // is logged as "LuaManager: no script API unit "<name>" is installed".
  void registerUnit(const char* name);

  // Makes the object a global of that script type (nil for null).
  void setGlobalUsertype(void* object, const char* name, const char* type);
  void setGlobalNumber(const char* name, float value);
  // table[key] = object, creating the global table when it is not one.
  void setTableField(const char* table, const char* key, void* object, const char* type);

  // Detaches the script object of an engine object that is being destroyed:
  // its userdata then holds null, so a later script call raises
  // "invalid 'self' ..." instead of touching freed memory, and Lua's collector
  // no longer deletes it. No effect when no script holds the object. Needs
  // no allocation, so it works while the heap is at its budget.
  void detachObject(const void* object);

  // The most bytes the Lua heap may hold (at least kSmallestMemoryBudget);
  // applies from the next allocation on. A call in which an allocation was
  // refused collects the heap when it ends, and that collection alone may
  // take kCollectionRoom more.
  static constexpr size_t kDefaultMemoryBudget = size_t{256} << 20;
  static constexpr size_t kSmallestMemoryBudget = size_t{16} << 20;
  static constexpr size_t kCollectionRoom = size_t{1} << 20;
  void setMemoryBudget(size_t bytes);
  size_t getMemoryBudget() const { return memoryBudget; }
  // The bytes the heap can take beside what it holds: its budget less what
  // it holds, garbage included, or, when that leaves less than wanted, less
  // what it holds alive after a full collection (run protected here, so
  // finalizers may run).
  size_t getMemoryRoom(size_t wanted);

  // The longest a call from the engine into the state (a chunk, a function
  // call, a global lookup, a unit's registration) may run, in seconds of the
  // platform driver's work clock (no budget without a platform driver),
  // counted from its first look at the clock, a thousand instructions in at
  // most; calls made from inside one share the outermost one's budget. A budget that is
  // NaN or not above 0 gives the default.
  static constexpr double kDefaultCallBudget = 10.0;
  void setCallBudget(double seconds);

  // The outermost call has run past its budget (until it ends).
  bool isCallBudgetSpent() const { return budgetSpent; }
  // Seconds on the host's work clock (only differences count). The platform
  // driver installs its own when it is made and removes it (null) when it is
  // destroyed.
  using WorkClock = double (*)();
  static void setWorkClock(WorkClock clock) { workClock = clock; }

  // While it lives, the outermost calls from the engine share one call
  // budget: each may run for its part of what is left of it (all of it
  // unless limitNextCall gave less), counted from its first look at the
  // clock, and uses up the time it ran from there, at most its part. A call
  // that runs past its part ends as one past its own budget does. One made
  // while another lives shares nothing of its own. The manager must outlive
  // it.
  class SharedCallBudget {
   public:
    explicit SharedCallBudget(LuaManager& owner);
    ~SharedCallBudget();
    SharedCallBudget(const SharedCallBudget&) = delete;
    SharedCallBudget& operator=(const SharedCallBudget&) = delete;

    // The next outermost call may run for this part (0 to 1) of what is left.
    void limitNextCall(double part);

   private:
    friend class LuaManager;
    LuaManager& manager;
    bool sharing = false;
    double secondsLeft = 0.0;
    double nextPart = 1.0;
  };

  // tolua keeps one box of userdata by pointer per class tree, so a push of
  // a type of another tree would make a second userdata for the object, of
  // its own type. This moves the object's userdata, wherever it is, into the
  // box that a push of type looks in: the push then finds it and changes its
  // type for every reference to it. The state's tolua.cast does this first
  // (library_guards.h).
  static void shareObjectWithType(lua_State* state, const void* object, const char* type);

  // The Lua heap in kilobytes.
  int32_t getMemoryUsage() const;

 private:
  friend class Singleton<LuaManager>;
  LuaManager() = default;

  void closeState();
  // Loads the chunk and runs it with no arguments and no results.
  void runChunk(const char* bytes, size_t length, const char* chunkName);
  // callFunction of the global name, or, when keptKey is not null, of the
  // function kept under it. False when it found nil there.
  bool callGlobalOrKept(const char* name, const char* keptKey, const char* signature, va_list& args);
  // Reads callFunction's results from index first on into the arguments.
  void readResults(lua_State* inner, int first, std::string_view letters, va_list& args);
  // Runs body(state) protected; an error is logged as
  // "LuaManager: <what> \"<name>\" failed: <error>".
  template <typename Body>
  void runReported(const char* what, const char* name, Body& body);
  // The installed register function of the unit; null when none is.
  static UnitRegistration installedUnit(std::string_view name);
  // The state's allocator: the C heap within the budget.
  static void* allocate(void* manager, void* block, size_t oldSize, size_t newSize);

  // Holds the time budget of a call from the engine while it lives; the
  // outermost one starts the clock and names the call (the name must outlive
  // it).
  class BudgetedCall {
   public:
    BudgetedCall(LuaManager& owner, const char* name);
    ~BudgetedCall();
    BudgetedCall(const BudgetedCall&) = delete;
    BudgetedCall& operator=(const BudgetedCall&) = delete;

   private:
    LuaManager& manager;
  };
  // The count hook of every thread of the state: raises the budget error while
  // the outermost call is past its budget.
  static void checkCallBudget(lua_State* inner, lua_Debug* record);
  // Lua 5.1 starts a collection only on an allocation that reaches the
  // collector's threshold, which may lie past the budget: a heap filled to
  // the budget would then never be collected again, and every later call
  // would fail. So the outermost call in which an allocation was refused
  // collects the whole heap when it ends.
  void collectAfterRefusal();
  // Collects the whole heap, protected, with kCollectionRoom past the budget.
  void collectWholeHeap();

  static inline WorkClock workClock = nullptr;

  lua_State* state = nullptr;
  // A thread of the state kept for detachObject (its stack has room, so a
  // detach never grows it); null without a state.
  lua_State* detachThread = nullptr;
  size_t memoryBudget = kDefaultMemoryBudget;
  size_t memoryUsed = 0;
  bool allocationRefused = false;
  // Bytes the heap may hold past the budget: kCollectionRoom while
  // collectWholeHeap runs, else none.
  size_t collectionRoom = 0;
  double callBudget = kDefaultCallBudget;
  int callDepth = 0;
  double callDeadline = 0.0;
  // The seconds the outermost call may run, and when it first looked at the
  // clock (NaN until then).
  double callAllowance = kDefaultCallBudget;
  double callFirstLook = 0.0;
  // The shared budget that lives; null when none does.
  SharedCallBudget* sharedBudget = nullptr;
  bool budgetSpent = false;
  // The outermost call's name, borrowed from it while it runs.
  const char* budgetedName = "";
  // Texts handed out for 's' results of the last callFunction.
  std::deque<std::string> resultTexts;
};

}  // namespace Vesk
