#include "services/lua_manager.h"

#include <lua.hpp>
#include <tolua++.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>

#include "core/event.h"
#include "core/log.h"
#include "core/numeric.h"
#include "core/vector3.h"
#include "services/event_manager.h"
#include "services/file_system.h"
#include "services/script_objects.h"
#include "services/script_values.h"

namespace Vesk {

class Entity;

namespace {

// The manager whose state this is (the allocator's user datum).
const LuaManager& managerOf(lua_State* state) {
  void* owner = nullptr;
  lua_getallocf(state, &owner);
  return *static_cast<const LuaManager*>(owner);
}

// Error handler of every protected call: the message with a traceback when
// the debug library is there, else the message unchanged. Lua runs handlers
// of the budget error from inside the count hook, where no hook stops a
// script's loop: a traceback written in Lua is then passed over.
int traceback(lua_State* state) {
  lua_getglobal(state, "debug");
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    return 1;
  }
  lua_getfield(state, -1, "traceback");
  if (!lua_isfunction(state, -1) || (managerOf(state).isCallBudgetSpent() && !lua_iscfunction(state, -1))) {
    lua_pop(state, 2);
    return 1;
  }
  lua_pushvalue(state, 1);
  lua_pushinteger(state, 2);
  lua_call(state, 2, 1);
  return 1;
}

const char* errorText(lua_State* state) {
  const char* text = lua_tostring(state, -1);
  return text != nullptr ? text : "(error object is not a string)";
}

// Runs body(state) inside a protected call, so that an error Lua raises on
// the way (a metamethod of a global, a full memory budget) comes back as a
// status with the error text on the stack instead of a panic. The body holds
// nothing with a destructor across its Lua calls.
template <typename Body>
int runProtected(lua_State* state, Body& body) {
  return lua_cpcall(
      state,
      [](lua_State* inner) -> int {
        (*static_cast<Body*>(lua_touserdata(inner, 1)))(inner);
        return 0;
      },
      &body);
}

// The handler of a script's xpcall, with the script's handler as its upvalue:
// passed over for the budget error (see traceback).
int guardedHandler(lua_State* state) {
  if (managerOf(state).isCallBudgetSpent()) return 1;
  lua_pushvalue(state, lua_upvalueindex(1));
  lua_insert(state, 1);
  lua_call(state, lua_gettop(state) - 1, 1);
  return 1;
}

// xpcall(f, handler) as the base library's, with the handler guarded.
int guardedXpcall(lua_State* state) {
  luaL_checkany(state, 2);
  lua_settop(state, 2);
  lua_pushcclosure(state, guardedHandler, 1);
  lua_insert(state, 1);
  const int status = lua_pcall(state, 0, LUA_MULTRET, 1);
  lua_pushboolean(state, status == 0);
  lua_replace(state, 1);
  return lua_gettop(state);
}

// Lua's last resort when an error escapes every protected call: log it; Lua
// then ends the process.
int panic(lua_State* state) {
  log(LOG_ERROR, "Lua panic: %s\n", errorText(state));
  return 0;
}

// Lua 5.1 precompiled chunks start with a 12-byte header: signature, version,
// format, endianness, then the sizes of int, size_t, instruction and number,
// and whether numbers are integers.
constexpr size_t kHeaderSize = 12;
constexpr size_t kNumberSizeAt = 10;

std::string nativeHeader() {
  const uint16_t one = 1;
  unsigned char little = 0;
  std::memcpy(&little, &one, 1);
  const char header[kHeaderSize] = {
      '\x1b', 'L', 'u', 'a', '\x51', 0, static_cast<char>(little), sizeof(int), sizeof(size_t),
      sizeof(uint32_t), sizeof(lua_Number), 0};
  return std::string(header, kHeaderSize);
}

// Rewrites a chunk precompiled with 4-byte float numbers (and otherwise this
// build's header) into this build's form: every number constant becomes a
// double. Every count and length is checked against the bytes left.
class ChunkWidener {
 public:
  ChunkWidener(const char* chunk, size_t size) : bytes(chunk), length(size) {}

  static bool isNarrowChunk(const char* bytes, size_t length) {
    if (length < kHeaderSize) return false;
    std::string narrow = nativeHeader();
    narrow[kNumberSizeAt] = sizeof(float);
    return std::memcmp(bytes, narrow.data(), kHeaderSize) == 0;
  }

  // False with the reason in error when the chunk is malformed.
  bool widen(std::string& out, std::string& error) {
    out = nativeHeader();
    at = kHeaderSize;
    result = &out;
    if (!function(0)) {
      error = problem;
      return false;
    }
    return true;
  }

 private:
  static constexpr int kMaxNesting = 200;

  size_t left() const { return length - at; }

  bool fail(const char* why) {
    problem = why;
    return false;
  }

  bool copy(size_t count) {
    if (count > left()) return fail("unexpected end");
    result->append(bytes + at, count);
    at += count;
    return true;
  }

  bool copyInt(int32_t& value) {
    if (sizeof value > left()) return fail("unexpected end");
    std::memcpy(&value, bytes + at, sizeof value);
    return copy(sizeof value);
  }

  // A count of items of at least itemSize bytes each.
  bool copyCount(int32_t& count, size_t itemSize) {
    if (!copyInt(count)) return false;
    if (count < 0 || static_cast<size_t>(count) > left() / itemSize) return fail("bad count");
    return true;
  }

  bool copyString() {
    size_t size = 0;
    if (sizeof size > left()) return fail("unexpected end");
    std::memcpy(&size, bytes + at, sizeof size);
    return copy(sizeof size) && copy(size);
  }

  bool copyNumber() {
    float narrow = 0;
    if (sizeof narrow > left()) return fail("unexpected end");
    std::memcpy(&narrow, bytes + at, sizeof narrow);
    at += sizeof narrow;
    const lua_Number wide = narrow;
    result->append(reinterpret_cast<const char*>(&wide), sizeof wide);
    return true;
  }

  bool constants(int depth) {
    int32_t count = 0;
    if (!copyCount(count, 1)) return false;
    for (int32_t i = 0; i < count; ++i) {
      if (left() < 1) return fail("unexpected end");
      const char type = bytes[at];
      if (!copy(1)) return false;
      switch (type) {
        case LUA_TNIL: break;
        case LUA_TBOOLEAN:
          if (!copy(1)) return false;
          break;
        case LUA_TNUMBER:
          if (!copyNumber()) return false;
          break;
        case LUA_TSTRING:
          if (!copyString()) return false;
          break;
        default: return fail("bad constant");
      }
    }
    if (!copyCount(count, 1)) return false;
    for (int32_t i = 0; i < count; ++i) {
      if (!function(depth + 1)) return false;
    }
    return true;
  }

  bool debugInfo() {
    int32_t count = 0;
    if (!copyCount(count, sizeof(int32_t)) || !copy(count * sizeof(int32_t))) return false;
    if (!copyCount(count, 1)) return false;
    for (int32_t i = 0; i < count; ++i) {
      if (!copyString() || !copy(2 * sizeof(int32_t))) return false;
    }
    if (!copyCount(count, 1)) return false;
    for (int32_t i = 0; i < count; ++i) {
      if (!copyString()) return false;
    }
    return true;
  }

  bool function(int depth) {
    if (depth > kMaxNesting) return fail("functions nested too deep");
    int32_t code = 0;
    // Source name, first and last line, then upvalue count, parameter count,
    // vararg flag and stack size (one byte each), then the instructions.
    return copyString() && copy(2 * sizeof(int32_t) + 4) && copyCount(code, sizeof(uint32_t)) &&
           copy(code * sizeof(uint32_t)) && constants(depth) && debugInfo();
  }

  const char* bytes;
  size_t length;
  size_t at = 0;
  std::string* result = nullptr;
  const char* problem = "";
};

}  // namespace

int32_t LuaManager::initialise() {
  LuaManager* manager = create();
  if (manager->resetState() != 0) return 6;
  log(LOG_DEBUG, "LuaManager::initialise() OK!\n");
  return 0;
}

LuaManager::~LuaManager() { closeState(); }

void LuaManager::closeState() {
  if (state != nullptr) lua_close(state);
  state = nullptr;
  detachThread = nullptr;
  allocationRefused = false;
  resultTexts.clear();
}

void* LuaManager::allocate(void* manager, void* block, size_t oldSize, size_t newSize) {
  auto* self = static_cast<LuaManager*>(manager);
  if (newSize == 0) {
    std::free(block);
    self->memoryUsed -= oldSize;
    return nullptr;
  }
  const size_t limit = self->memoryBudget + self->collectionRoom;
  if (newSize > oldSize && newSize - oldSize > limit - std::min(self->memoryUsed, limit)) {
    self->allocationRefused = true;
    return nullptr;
  }
  void* moved = std::realloc(block, newSize);
  if (moved != nullptr) self->memoryUsed = self->memoryUsed - oldSize + newSize;
  return moved;
}

void LuaManager::setMemoryBudget(size_t bytes) { memoryBudget = std::max(bytes, kSmallestMemoryBudget); }

size_t LuaManager::getMemoryRoom(size_t wanted) {
  const auto room = [this] { return memoryBudget - std::min(memoryUsed, memoryBudget); };
  if (room() < wanted) collectWholeHeap();
  return room();
}

namespace {

// Instructions between two looks at the clock; once a budget is spent, every
// instruction looks.
constexpr int kInstructionsPerCheck = 1000;

}  // namespace

void LuaManager::setCallBudget(double seconds) {
  callBudget = std::isnan(seconds) || seconds <= 0.0 ? kDefaultCallBudget : seconds;
}

LuaManager::SharedCallBudget::SharedCallBudget(LuaManager& owner) : manager(owner) {
  if (manager.sharedBudget != nullptr) return;
  sharing = true;
  secondsLeft = manager.callBudget;
  manager.sharedBudget = this;
}

LuaManager::SharedCallBudget::~SharedCallBudget() {
  if (sharing) manager.sharedBudget = nullptr;
}

void LuaManager::SharedCallBudget::limitNextCall(double part) {
  nextPart = std::isnan(part) ? 1.0 : std::clamp(part, 0.0, 1.0);
}

LuaManager::BudgetedCall::BudgetedCall(LuaManager& owner, const char* name) : manager(owner) {
  if (manager.callDepth++ > 0) return;
  // Set at the call's first look at the clock, so a short call reads none.
  manager.callDeadline = std::numeric_limits<double>::quiet_NaN();
  manager.callFirstLook = std::numeric_limits<double>::quiet_NaN();
  manager.callAllowance = manager.callBudget;
  if (SharedCallBudget* shared = manager.sharedBudget) {
    manager.callAllowance = shared->nextPart * shared->secondsLeft;
    shared->nextPart = 1.0;
  }
  manager.budgetSpent = false;
  manager.budgetedName = name != nullptr ? name : "";
}

LuaManager::BudgetedCall::~BudgetedCall() {
  if (--manager.callDepth > 0) return;
  SharedCallBudget* shared = manager.sharedBudget;
  if (shared != nullptr && !std::isnan(manager.callFirstLook) && workClock != nullptr) {
    const double ran = workClock() - manager.callFirstLook;
    // NaN and a clock that ran backwards use up nothing.
    if (ran > 0.0) shared->secondsLeft -= std::min(ran, manager.callAllowance);
  }
  // Threads other than the main one look every instruction until they next run.
  if (manager.budgetSpent && manager.state != nullptr) {
    lua_sethook(manager.state, checkCallBudget, LUA_MASKCOUNT, kInstructionsPerCheck);
  }
  manager.budgetSpent = false;
  if (manager.allocationRefused) manager.collectAfterRefusal();
}

void LuaManager::collectAfterRefusal() {
  allocationRefused = false;
  collectWholeHeap();
}

void LuaManager::collectWholeHeap() {
  if (state == nullptr) return;
  // Protected, as finalizers run. The protected call needs a little memory
  // before anything is freed, and finalizers may allocate: the collection
  // has a room of its own past the budget.
  auto collect = [](lua_State* inner) { lua_gc(inner, LUA_GCCOLLECT, 0); };
  const int base = lua_gettop(state);
  collectionRoom = kCollectionRoom;
  if (runProtected(state, collect) != 0) {
    log(LOG_ERROR, "LuaManager: collecting the heap failed: %s\n", errorText(state));
  }
  collectionRoom = 0;
  lua_settop(state, base);
}

void LuaManager::checkCallBudget(lua_State* inner, lua_Debug* /*record*/) {
  void* owner = nullptr;
  lua_getallocf(inner, &owner);
  auto* self = static_cast<LuaManager*>(owner);
  if (!self->budgetSpent) {
    bool withinBudget = self->callDepth == 0 || workClock == nullptr;
    if (!withinBudget) {
      const double now = workClock();
      if (std::isnan(self->callDeadline)) {
        self->callFirstLook = now;
        self->callDeadline = now + self->callAllowance;
      }
      withinBudget = !(now > self->callDeadline);
    }
    if (withinBudget) {
      if (lua_gethookcount(inner) != kInstructionsPerCheck) {
        lua_sethook(inner, checkCallBudget, LUA_MASKCOUNT, kInstructionsPerCheck);
      }
      return;
    }
    self->budgetSpent = true;
  }
  // From here on every instruction of this thread raises it again, so a
  // pcall that catches it cannot go on looping.
  lua_sethook(inner, checkCallBudget, LUA_MASKCOUNT, 1);
  // Lua's %f writes the number as tostring does.
  luaL_error(inner, "the call of \"%s\" ran past its time budget of %f s", self->budgetedName,
             self->callAllowance);
}

int32_t LuaManager::resetState() {
  closeState();
  state = lua_newstate(&LuaManager::allocate, this);
  if (state == nullptr) return 6;
  lua_atpanic(state, panic);
  // Threads the scripts make take the hook with them.
  lua_sethook(state, checkCallBudget, LUA_MASKCOUNT, kInstructionsPerCheck);
  auto open = [this](lua_State* fresh) {
    detachThread = ScriptApi::newDetachThread(fresh);
    luaL_openlibs(fresh);
    if (UnitRegistration own = installedUnit("lua_manager")) own(fresh);
    lua_register(fresh, "xpcall", guardedXpcall);
  };
  if (runProtected(state, open) != 0) {
    log(LOG_ERROR, "LuaManager: a new state could not be set up: %s\n", errorText(state));
    closeState();
    return 6;
  }
  if (EventManager* events = EventManager::getSingleton()) {
    Event loaded;
    events->emitGlobalEvent("onLuaLoaded", &loaded);
  }
  lua_gc(state, LUA_GCSETPAUSE, 120);
  lua_gc(state, LUA_GCSETSTEPMUL, 1000000);
  return 0;
}

void LuaManager::runChunk(const char* bytes, size_t length, const char* chunkName) {
  if (state == nullptr || bytes == nullptr) return;
  const std::string name = chunkName != nullptr ? chunkName : "line";
  std::string wide;
  std::string problem;
  if (ChunkWidener::isNarrowChunk(bytes, length)) {
    if (ChunkWidener(bytes, length).widen(wide, problem)) {
      bytes = wide.data();
      length = wide.size();
    } else {
      problem = name + ": " + problem + " in precompiled chunk";
    }
  }
  const BudgetedCall budgeted(*this, name.c_str());
  const int base = lua_gettop(state);
  auto run = [&](lua_State* inner) {
    lua_pushcfunction(inner, traceback);
    int status = LUA_ERRSYNTAX;
    if (problem.empty()) {
      status = luaL_loadbuffer(inner, bytes, length, name.c_str());
    } else {
      lua_pushlstring(inner, problem.data(), problem.size());
    }
    if (status == 0) status = lua_pcall(inner, 0, 0, 2);
    if (status != 0) lua_error(inner);
  };
  if (runProtected(state, run) != 0) log(LOG_ERROR, "%s\n", errorText(state));
  lua_settop(state, base);
}

void LuaManager::loadScriptFile(const std::string& path) {
  constexpr size_t kLongestChunkName = 42;
  DriverFileSystem* files = DriverFileSystem::getSingleton();
  const t_FileEntry* file = files != nullptr ? files->loadResource(path.c_str(), false) : nullptr;
  if (file == nullptr || file->data == nullptr) {
    log(LOG_ERROR, "%s", ("LuaManager: cannot read script \"" + path + "\"\n").c_str());
    return;
  }
  const std::string chunkName =
      path.size() <= kLongestChunkName ? path : path.substr(path.size() - kLongestChunkName);
  const char* bytes = reinterpret_cast<const char*>(file->data);
  if (path.find(".luac") != std::string::npos) {
    // The entry of a text load counts the NUL it added after the file's bytes.
    const size_t length = file->size > 0 ? file->size - 1 : 0;
    executeBuffer(bytes, length, chunkName.c_str());
  } else {
    executeString(bytes, chunkName.c_str());
  }
}

void LuaManager::executeBuffer(const char* bytes, size_t length, const char* chunkName) {
  runChunk(bytes, length, chunkName);
}

void LuaManager::executeString(const char* code, const char* chunkName) {
  if (code == nullptr) return;
  runChunk(code, std::strlen(code), chunkName);
}

namespace {

// Pushes the object as a script object of that type; nil for null or for a
// type that no unit of the state has declared (tolua needs its metatable).
void pushObject(lua_State* state, void* object, const char* type) {
  luaL_getmetatable(state, type);
  const bool known = lua_istable(state, -1);
  lua_pop(state, 1);
  if (object != nullptr && known) {
    tolua_pushusertype(state, object, type);
  } else {
    lua_pushnil(state);
  }
}

// A copy of the vector that Lua owns and collects, so a script may keep it;
// nil for a null vector or while the maths unit (whose collector deletes the
// copy) is not registered.
void pushCopy(lua_State* state, const Vector3* value) {
  luaL_getmetatable(state, "Vesk::Vector3");
  bool collected = false;
  if (lua_istable(state, -1)) {
    lua_pushstring(state, ".collector");
    lua_rawget(state, -2);
    collected = lua_isfunction(state, -1);
    lua_pop(state, 1);
  }
  lua_pop(state, 1);
  if (value == nullptr || !collected) {
    lua_pushnil(state);
    return;
  }
  tolua_pushusertype(state, new Vector3(*value), "Vesk::Vector3");
  tolua_register_gc(state, lua_gettop(state));
}

// Pushes one argument per letter; false with the reason for a bad signature
// or a full stack.
bool pushArguments(lua_State* state, std::string_view letters, va_list& args, const char*& problem) {
  for (const char letter : letters) {
    switch (letter) {
      case 'F': {
        const float* value = va_arg(args, const float*);
        if (value != nullptr) {
          lua_pushnumber(state, *value);
        } else {
          lua_pushnil(state);
        }
        break;
      }
      case 'I': {
        const int32_t* value = va_arg(args, const int32_t*);
        if (value != nullptr) {
          lua_pushnumber(state, static_cast<float>(*value));
        } else {
          lua_pushnil(state);
        }
        break;
      }
      case 'T': {
        const std::string* value = va_arg(args, const std::string*);
        if (value != nullptr) {
          lua_pushlstring(state, value->data(), value->size());
        } else {
          lua_pushnil(state);
        }
        break;
      }
      case 'e': pushObject(state, va_arg(args, Entity*), "Vesk::Entity"); break;
      case 'f': ScriptApi::pushNumber(state, va_arg(args, double)); break;
      case 'i': lua_pushnumber(state, static_cast<float>(va_arg(args, int32_t))); break;
      case 'n':
        static_cast<void>(va_arg(args, void*));
        lua_pushnil(state);
        break;
      case 's': {
        const char* value = va_arg(args, const char*);
        if (value != nullptr) {
          lua_pushstring(state, value);
        } else {
          lua_pushnil(state);
        }
        break;
      }
      case 'v': pushObject(state, va_arg(args, Vector3*), "Vesk::Vector3"); break;
      case 'V': pushCopy(state, va_arg(args, const Vector3*)); break;
      default: problem = "bad signature letter"; return false;
    }
    if (!lua_checkstack(state, 1)) {
      problem = "too many arguments";
      return false;
    }
  }
  return true;
}

float resultNumber(lua_State* state, int index) {
  return lua_isnumber(state, index) ? ScriptApi::narrowToFloat(lua_tonumber(state, index)) : 0.0f;
}

}  // namespace

void LuaManager::callFunction(const char* name, const char* signature, ...) {
  va_list args;
  va_start(args, signature);
  callGlobalOrKept(name, nullptr, signature, args);
  va_end(args);
}

namespace {

// Where kept functions live: the registry's field of this name before the key.
std::string keptField(const char* key) { return std::string("LuaManager kept ") + key; }

}  // namespace

void LuaManager::keepFunction(const char* key, const char* code, const char* chunkName) {
  if (state == nullptr || key == nullptr || code == nullptr) return;
  const std::string field = keptField(key);
  const char* name = chunkName != nullptr ? chunkName : "line";
  const BudgetedCall budgeted(*this, name);
  const int base = lua_gettop(state);
  auto keep = [&](lua_State* inner) {
    lua_pushnil(inner);
    lua_setfield(inner, LUA_REGISTRYINDEX, field.c_str());
    lua_pushcfunction(inner, traceback);
    int status = luaL_loadbuffer(inner, code, std::strlen(code), name);
    if (status == 0) status = lua_pcall(inner, 0, 1, -2);
    if (status != 0) lua_error(inner);
    if (lua_isfunction(inner, -1)) lua_setfield(inner, LUA_REGISTRYINDEX, field.c_str());
  };
  if (runProtected(state, keep) != 0) log(LOG_ERROR, "%s\n", errorText(state));
  lua_settop(state, base);
}

bool LuaManager::callKeptFunction(const char* key, const char* signature, ...) {
  if (key == nullptr) return false;
  const std::string field = keptField(key);
  va_list args;
  va_start(args, signature);
  const bool kept = callGlobalOrKept(key, field.c_str(), signature, args);
  va_end(args);
  return kept;
}

bool LuaManager::callGlobalOrKept(const char* name, const char* keptKey, const char* signature, va_list& args) {
  if (state == nullptr || name == nullptr) return false;
  resultTexts.clear();
  const std::string_view letters = signature != nullptr ? signature : "";
  const size_t split = letters.find('>');
  const std::string_view argumentLetters = letters.substr(0, split);
  const std::string_view resultLetters =
      split == std::string_view::npos ? std::string_view() : letters.substr(split + 1);

  // Inside the protected call the stack holds the call's own record at 1, the
  // traceback handler at 2 and the function at 3.
  bool found = true;
  auto call = [&](lua_State* inner) {
    if (keptKey != nullptr) {
      lua_getfield(inner, LUA_REGISTRYINDEX, keptKey);
    } else {
      lua_getglobal(inner, name);
    }
    if (lua_isnil(inner, -1)) {
      found = false;
      return;
    }
    const char* problem = nullptr;
    if (!lua_checkstack(inner, 2) || !pushArguments(inner, argumentLetters, args, problem)) {
      lua_pushstring(inner, problem != nullptr ? problem : "too many arguments");
      lua_error(inner);
    }
    lua_pushcfunction(inner, traceback);
    lua_insert(inner, 2);
    const int resultCount = static_cast<int>(resultLetters.size());
    if (lua_pcall(inner, static_cast<int>(argumentLetters.size()), resultCount, 2) != 0) lua_error(inner);
    readResults(inner, 3, resultLetters, args);
  };
  const BudgetedCall budgeted(*this, name);
  const int base = lua_gettop(state);
  if (runProtected(state, call) != 0) {
    log(LOG_ERROR, "%s", (std::string("Lua Funct: ") + name + " msg: " + errorText(state) + "\n").c_str());
  }
  lua_settop(state, base);
  return found;
}

void LuaManager::readResults(lua_State* inner, int first, std::string_view letters, va_list& args) {
  for (size_t i = 0; i < letters.size(); ++i) {
    const int index = first + static_cast<int>(i);
    switch (letters[i]) {
      case 'F':
      case 'f':
        if (float* out = va_arg(args, float*)) *out = resultNumber(inner, index);
        break;
      case 'I':
      case 'i':
        if (int32_t* out = va_arg(args, int32_t*)) *out = toInt32(resultNumber(inner, index));
        break;
      case 'T':
        if (std::string* out = va_arg(args, std::string*)) {
          const char* text = ScriptApi::toText(inner, index);
          *out = text != nullptr ? text : "";
        }
        break;
      case 's':
        if (const char** out = va_arg(args, const char**)) {
          const char* text = ScriptApi::toText(inner, index);
          if (text != nullptr) {
            resultTexts.emplace_back(text);
            *out = resultTexts.back().c_str();
          } else {
            *out = nullptr;
          }
        }
        break;
      default: static_cast<void>(va_arg(args, void*)); break;
    }
  }
}

template <typename Body>
void LuaManager::runReported(const char* what, const char* name, Body& body) {
  const BudgetedCall budgeted(*this, name);
  if (runProtected(state, body) == 0) return;
  log(LOG_ERROR, "%s", (std::string("LuaManager: ") + what + " \"" + name + "\" failed: " + errorText(state) + "\n").c_str());
  lua_pop(state, 1);
}

namespace {

// The installed units by name. Filled before main runs, read on the main
// thread only.
std::map<std::string, LuaManager::UnitRegistration, std::less<>>& installedUnits() {
  static std::map<std::string, LuaManager::UnitRegistration, std::less<>> units;
  return units;
}

}  // namespace

void LuaManager::installUnit(const char* name, UnitRegistration registerFunction) {
  if (name != nullptr && registerFunction != nullptr) installedUnits()[name] = registerFunction;
}

LuaManager::UnitRegistration LuaManager::installedUnit(std::string_view name) {
  const auto found = installedUnits().find(name);
  return found != installedUnits().end() ? found->second : nullptr;
}

void LuaManager::registerUnit(const char* name) {
  if (state == nullptr || name == nullptr) return;
  if (UnitRegistration registerFunction = installedUnit(name)) {
    registerUnit(name, registerFunction);
  } else {
    log(LOG_ERROR, "%s", (std::string("LuaManager: no script API unit \"") + name + "\" is installed\n").c_str());
  }
}

void LuaManager::registerUnit(const char* name, UnitRegistration registerFunction) {
  if (state == nullptr || name == nullptr || registerFunction == nullptr) return;
  auto run = [registerFunction](lua_State* inner) {
    const int base = lua_gettop(inner);
    registerFunction(inner);
    lua_settop(inner, base);
  };
  runReported("registering the script API unit", name, run);
}

void LuaManager::setGlobalUsertype(void* object, const char* name, const char* type) {
  if (state == nullptr || name == nullptr || type == nullptr) return;
  auto set = [&](lua_State* inner) {
    pushObject(inner, object, type);
    lua_setglobal(inner, name);
  };
  runReported("setting the global", name, set);
}

void LuaManager::setGlobalNumber(const char* name, float value) {
  if (state == nullptr || name == nullptr) return;
  auto set = [&](lua_State* inner) {
    lua_pushnumber(inner, value);
    lua_setglobal(inner, name);
  };
  runReported("setting the global", name, set);
}

void LuaManager::setTableField(const char* table, const char* key, void* object, const char* type) {
  if (state == nullptr || table == nullptr || key == nullptr || type == nullptr) return;
  auto set = [&](lua_State* inner) {
    lua_getglobal(inner, table);
    if (!lua_istable(inner, -1)) {
      lua_pop(inner, 1);
      lua_newtable(inner);
      lua_pushvalue(inner, -1);
      lua_setglobal(inner, table);
    }
    pushObject(inner, object, type);
    lua_setfield(inner, -2, key);
  };
  runReported("setting a field of the table", table, set);
}

void LuaManager::detachObject(const void* object) {
  if (detachThread == nullptr || object == nullptr) return;
  ScriptApi::detachObject(detachThread, object);
}

void LuaManager::shareObjectWithType(lua_State* state, const void* object, const char* type) {
  if (state == nullptr || object == nullptr || type == nullptr) return;
  const int base = lua_gettop(state);
  void* key = const_cast<void*>(object);
  // The box a push of type looks in: its metatable's, else the common one.
  luaL_getmetatable(state, type);
  if (!lua_istable(state, -1)) return lua_settop(state, base);
  lua_pushstring(state, "tolua_ubox");
  lua_rawget(state, -2);
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    lua_pushstring(state, "tolua_ubox");
    lua_rawget(state, LUA_REGISTRYINDEX);
  }
  const int target = lua_gettop(state);
  if (!lua_istable(state, target)) return lua_settop(state, base);
  lua_pushlightuserdata(state, key);
  lua_rawget(state, target);
  const bool present = !lua_isnil(state, -1);
  lua_pop(state, 1);
  if (present) return lua_settop(state, base);
  // Take it from the first other box that holds it: the common box, then
  // those of the class metatables in the registry.
  auto takeFrom = [&](int box) {
    if (!lua_istable(state, box) || lua_rawequal(state, box, target)) return false;
    lua_pushlightuserdata(state, key);
    lua_rawget(state, box);
    if (lua_isnil(state, -1)) {
      lua_pop(state, 1);
      return false;
    }
    lua_pushlightuserdata(state, key);
    lua_insert(state, -2);
    lua_rawset(state, target);
    lua_pushlightuserdata(state, key);
    lua_pushnil(state);
    lua_rawset(state, box);
    return true;
  };
  lua_pushstring(state, "tolua_ubox");
  lua_rawget(state, LUA_REGISTRYINDEX);
  const bool moved = takeFrom(lua_gettop(state));
  lua_settop(state, target);
  if (moved) return lua_settop(state, base);
  lua_pushnil(state);
  while (lua_next(state, LUA_REGISTRYINDEX) != 0) {
    bool done = false;
    if (lua_istable(state, -1)) {
      lua_pushstring(state, "tolua_ubox");
      lua_rawget(state, -2);
      done = takeFrom(lua_gettop(state));
      lua_pop(state, 1);
    }
    lua_pop(state, 1);
    if (done) break;
  }
  lua_settop(state, base);
}

int32_t LuaManager::getMemoryUsage() const { return state != nullptr ? lua_gc(state, LUA_GCCOUNT, 0) : 0; }

}  // namespace Vesk
