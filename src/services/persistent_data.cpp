#include "services/persistent_data.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "core/log.h"
#include "core/lua_text.h"
#include "core/numeric.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"
#include "services/table_text.h"

namespace Vesk {

namespace {

constexpr uint8_t kSceneByte = 0x01;
constexpr uint8_t kStringByte = 0x02;
constexpr uint8_t kFloatByte = 0x03;
constexpr uint8_t kBoolByte = 0x04;
constexpr uint8_t kTableByte = 0x05;

// Makes "persistence" a table of scenes: persistence.S is the proxy of scene S
// (made on first read when the store has S), persistence.K for any other name
// is K of the engine's current scene. Reading K from a proxy returns the
// stored float, text or boolean, or the table made from the stored Lua text
// (nil with a warning when table.unserialize cannot make it); writing stores
// a float, text or boolean (volatile through the "volatile" proxy), removes
// the key for nil, and holds a table until the next sync.
// The proxies, their own fields (sceneName, isVolatile and volatile) and the
// tables they hold live outside the tables scripts reach, so every read and
// write of a key goes through the metamethods: no write changes where a proxy
// routes or whether it keeps its writes. A read gives the proxy's own field
// first, so a key of that name is written with a warning that it cannot be
// read back so; so is a key of persistence named like a scene or like a
// class member (persistence:getString(k) is the method, never a stored key).
// The peer of "persistence" stays empty, so each of its writes reaches the
// metamethods too.
// The text's three arguments are the store's warning about a key,
// warn(scene, key, what); tableNotReadBack(scene, key, problem), which
// tells the store that a stored text did not read back as a table; and
// tablesQueued(count), which tells the store how many held tables the sync
// has to store. What it calls it takes once, when the state is made and
// before any scene script runs, so no script's globals reach the proxy or
// the sync; table.serialize and table.unserialize, which the scene scripts
// define later, are looked up in the table library taken then. The proxy is
// made by build, from what was taken; the first peer's metatable carries the
// proxy's steps, steps(name), until the store takes them (kTakeProxySteps):
// "build", which makes a new proxy (a reset), and the sync's "queue", "order"
// and "store", each acting on the proxy made last.
constexpr const char* kProxyText = R"lua(
local store, warnAboutTable, tableNotReadBack, tablesQueued = persistence, ...
local Vesk = Vesk
local PD = Vesk.PersistentData
local setScene, hasScene = PD.setScene, PD.hasScene
local getString, hasString = PD.getString, PD.hasString
local getFloat, hasFloat = PD.getFloat, PD.hasFloat
local getBool, hasBool = PD.getBool, PD.hasBool
local getTable, hasTable, isTableVolatile = PD.getTable, PD.hasTable, PD.isTableVolatile
local setTable, set, unset = PD.setTable, PD.set, PD.unset
local rawget, type, pairs, ipairs, tostring, pcall = rawget, type, pairs, ipairs, tostring, pcall
local next, setmetatable, tableLibrary, sort, concat = next, setmetatable, table, table.sort, table.concat
local sub, gsub, setpeer = string.sub, string.gsub, tolua.setpeer

-- The steps of the proxy made last.
local steps

-- Makes a new proxy and gives it to the store; returns its peer's metatable.
local function build()
  local held, persistentOf, volatileOf, sceneOf, ownFields = {}, {}, {}, {}, {}
  local sceneMeta = {}

  local function warn(proxy, key, what)
    warnAboutTable(tostring(sceneOf[proxy]), tostring(key), what)
  end

  -- The text of a value, cut to its start and its end when long (a path of
  -- long keys, an error that names one) between the bytes of UTF-8 sequences,
  -- so that every warning about a table is a line of readable length and
  -- still begins with what it says.
  local function shortened(value)
    local text = tostring(value)
    if #text <= 120 then return text end
    return gsub(sub(text, 1, 60), "[\192-\255][\128-\191]*$", "") .. " ... "
      .. gsub(sub(text, -56), "^[\128-\191]+", "")
  end

  local function newScene(name)
    local volatileProxy, persistentProxy = {}, {}
    ownFields[volatileProxy] = {sceneName = name, isVolatile = true}
    ownFields[persistentProxy] = {sceneName = name, isVolatile = false, volatile = volatileProxy}
    for _, proxy in ipairs({persistentProxy, volatileProxy}) do
      held[proxy], persistentOf[proxy], volatileOf[proxy], sceneOf[proxy] = {}, persistentProxy, volatileProxy, name
      setmetatable(proxy, sceneMeta)
    end
    return persistentProxy
  end

  sceneMeta.__index = function(proxy, key)
    local own = ownFields[proxy][key]
    if own ~= nil then return own end
    setScene(store, sceneOf[proxy])
    local value = held[persistentOf[proxy]][key]
    if value == nil then value = held[volatileOf[proxy]][key] end
    if value ~= nil then return value end
    if (hasFloat(store, key)) then return (getFloat(store, key)) end
    if (hasString(store, key)) then return (getString(store, key)) end
    if (hasBool(store, key)) then return (getBool(store, key)) end
    if (hasTable(store, key)) then
      local holder = (isTableVolatile(store, key)) and volatileOf[proxy] or persistentOf[proxy]
      local problem
      value, problem = tableLibrary.unserialize((getTable(store, key)))
      if value == nil then
        local why = type(problem) == "string" and shortened(problem) or ""
        tableNotReadBack(tostring(sceneOf[proxy]), tostring(key), why)
        return nil
      end
      held[holder][key] = value
      return value
    end
    return nil
  end

  -- Writes the value under key into the proxy's scene; hider, when given,
  -- is what a read of the key through "persistence" gives instead of it.
  local function write(proxy, key, value, hider)
    setScene(store, sceneOf[proxy])
    held[persistentOf[proxy]][key] = nil
    held[volatileOf[proxy]][key] = nil
    if type(value) == "table" then
      held[proxy][key] = value
    elseif value == nil then
      unset(store, key)
    else
      set(store, key, value, volatileOf[proxy] ~= proxy)
    end
    if hider == nil and ownFields[proxy][key] ~= nil then hider = "the proxy's own field of that name" end
    if hider ~= nil and value ~= nil then
      warn(proxy, key, "is written, but reading it back through persistence gives " .. hider .. " instead")
    end
  end

  sceneMeta.__newindex = function(proxy, key, value) write(proxy, key, value) end

  -- The scene proxies by scene name; the peer itself stays empty.
  local peer, proxies = {}, {}

  local function sceneProxy(name)
    local proxy = proxies[name]
    if proxy == nil then
      proxy = newScene(name)
      proxies[name] = proxy
    end
    return proxy
  end

  local function currentScene()
    local engineClass = Vesk.Engine
    local engine = engineClass and engineClass:getSingleton()
    local name = engine and engine.sceneName
    if name == nil then return nil end
    return sceneProxy(name)
  end

  -- The first three of a list of what was left out, each shortened, and how
  -- many more: the list's count of all that were left out when it has one
  -- (table.serialize names only the first few), else its length.
  local function firstOf(items)
    local shown = {}
    for i = 1, 3 do
      if items[i] == nil then break end
      shown[i] = shortened(items[i])
    end
    local count = rawget(items, "count")
    if type(count) ~= "number" or count < #shown then count = #items end
    local text = concat(shown, "; ")
    if count > #shown then text = text .. "; and " .. (count - #shown) .. " more" end
    return text
  end

  -- Stores a held table through table.serialize; one that cannot be stored is
  -- refused with a warning and costs no other.
  local function storeHeld(proxy, key, value, persistent)
    local keyKind = type(key)
    if keyKind ~= "string" and keyKind ~= "number" then
      return warn(proxy, key, "not stored: its key is a " .. keyKind .. ", not a text")
    end
    local serialized, text, leftOut = pcall(tableLibrary.serialize, value)
    if not serialized then return warn(proxy, key, "not stored: " .. shortened(text)) end
    if type(text) ~= "string" then
      local why = type(leftOut) == "string" and shortened(leftOut) or "table.serialize gave no text"
      return warn(proxy, key, "not stored: " .. why)
    end
    if type(leftOut) == "table" and leftOut[1] ~= nil then
      warn(proxy, key, "left out what its text cannot hold: " .. firstOf(leftOut))
    end
    setScene(store, sceneOf[proxy])
    local stored, problem = pcall(setTable, store, key, text, persistent)
    if not stored then warn(proxy, key, "not stored: " .. shortened(problem)) end
  end

  -- The held tables of the sync under way, each {holder, key, table, whether
  -- an error ended its storing, the error}, in the order they are stored, the
  -- next to store, and the one being stored.
  local queue, nextInQueue, storing = {}, 1, nil

  -- Queues every held table (scenes by name, each one's persistent tables,
  -- then its volatile ones) and tells the store how many there are.
  local function queueHeld()
    local names = {}
    for name in pairs(proxies) do names[#names + 1] = name end
    sort(names, function(a, b) return tostring(a) < tostring(b) end)
    queue, nextInQueue, storing = {}, 1, nil
    for _, name in ipairs(names) do
      local proxy = proxies[name]
      for _, holder in ipairs({proxy, volatileOf[proxy]}) do
        for key, value in pairs(held[holder]) do
          if type(value) == "table" then queue[#queue + 1] = {holder, key, value, false, false} end
        end
      end
    end
    tablesQueued(#queue)
  end

  -- A measure of the work of writing a table, cheap and bounded: a step for
  -- each entry of it and of the tables in it (one held twice counts twice, as
  -- its text holds it twice) and one for each 64 bytes of their strings. Each
  -- table is walked a few thousand entries at a time, in turn, until every
  -- walk has ended or a million entries are walked; a walk that has not ended
  -- measures more than any that has. A table met inside itself ends its walk,
  -- as it ends its writing.
  local entriesInAll, entriesAtATurn, bytesPerStep = 2 ^ 20, 2 ^ 12, 64

  -- Walks on for at most count entries. A walk is the stack of the tables it
  -- is in, each followed by the key it has reached there, with the set of
  -- them (open) and the stack's depth; 0 once it has ended.
  local function walkOn(walk, count, size)
    local depth, open = walk.depth, walk.open
    for _ = 1, count do
      if depth == 0 then break end
      local top = 2 * depth
      local current = walk[top - 1]
      local key, value = next(current, walk[top])
      if key == nil then
        open[current], walk[top - 1], walk[top] = nil, nil, nil
        depth = depth - 1
      else
        walk[top], size = key, size + 1
        if type(key) == "string" then size = size + #key / bytesPerStep end
        local kind = type(value)
        if kind == "string" then
          size = size + #value / bytesPerStep
        elseif kind == "table" then
          if open[value] then
            depth = 0
            break
          end
          open[value], depth = true, depth + 1
          walk[top + 1], walk[top + 2] = value, nil
        end
      end
    end
    walk.depth = depth
    return size
  end

  -- Puts the queue in the order it is stored: smallest first by the measure,
  -- so that a small table is never refused for the sake of large ones; equal
  -- measures keep their order. The queue changes only once the order is made.
  local function orderQueue()
    local count = #queue
    local walks, sizes, order = {}, {}, {}
    for i = 1, count do
      local value = queue[i][3]
      walks[i], sizes[i], order[i] = {value, nil, depth = 1, open = {[value] = true}}, 0, i
    end
    local entriesLeft, walking = entriesInAll, count
    while walking > 0 and entriesLeft > 0 do
      walking = 0
      for i = 1, count do
        local walk = walks[i]
        if walk.depth > 0 and entriesLeft > 0 then
          local turn = entriesLeft < entriesAtATurn and entriesLeft or entriesAtATurn
          sizes[i], entriesLeft = walkOn(walk, turn, sizes[i]), entriesLeft - turn
          if walk.depth > 0 then walking = walking + 1 end
        end
      end
    end
    sort(order, function(a, b)
      local aOn, bOn = walks[a].depth > 0, walks[b].depth > 0
      if aOn ~= bOn then return bOn end
      if sizes[a] ~= sizes[b] then return sizes[a] < sizes[b] end
      return a < b
    end)
    local ordered = {}
    for i = 1, count do ordered[i] = queue[order[i]] end
    queue = ordered
  end

  -- Stores the next queued table. The store runs each as a call of its own
  -- with its part of the sync's time budget, so a table that runs past it,
  -- which ends the call, costs no other: the next call finds it still being
  -- stored and refuses it. Another error that ends its storing is kept with
  -- it, with no call and no allocation, so the warning names it even when the
  -- heap has no room left to warn at once (the next call warns then).
  local function storeNext()
    if storing ~= nil then
      warn(storing[1], storing[2], storing[4] and "not stored: " .. shortened(storing[5])
                                   or "not stored: its text could not be written within the time budget of a call")
      storing = nil
    end
    local entry = queue[nextInQueue]
    if entry == nil then return end
    queue[nextInQueue], nextInQueue, storing = nil, nextInQueue + 1, entry
    local holder = entry[1]
    local stored, problem = pcall(storeHeld, holder, entry[2], entry[3], volatileOf[holder] ~= holder)
    if not stored then
      entry[4], entry[5] = true, problem
      warn(entry[1], entry[2], "not stored: " .. shortened(problem))
    end
    storing = nil
  end

  steps = {build = build, queue = queueHeld, order = orderQueue, store = storeNext}

  local peerMeta = {
    __index = function(_, name)
      if rawget(PD, name) ~= nil then return nil end
      if (hasScene(store, name)) then return sceneProxy(name) end
      local scene = currentScene()
      if scene == nil then return nil end
      return scene[name]
    end,
    __newindex = function(_, name, value)
      local scene = currentScene()
      if scene == nil then return end
      local hider
      if rawget(PD, name) ~= nil then
        hider = "the store's method of that name"
      elseif (type(name) == "string" or type(name) == "number") and (hasScene(store, name)) then
        hider = "the scene of that name"
      end
      write(scene, name, value, hider)
    end,
  }
  setmetatable(peer, peerMeta)
  setpeer(store, peer)
  return peerMeta
end

build().steps = function(name) return steps[name]() end
)lua";

// Takes the proxy's steps from its peer's metatable, right after the proxy
// text has run in a new state, for the store to keep (so no table scripts
// reach holds them); nothing where no proxy was made.
constexpr const char* kTakeProxyStepsText = R"lua(
if type(tolua) ~= "table" or type(persistence) ~= "userdata" then return nil end
local peer = tolua.getpeer(persistence)
local meta = peer and getmetatable(peer)
if type(meta) ~= "table" then return nil end
local steps = rawget(meta, "steps")
rawset(meta, "steps", nil)
return steps
)lua";

// The key the proxy's steps are kept under, and the name of their calls.
constexpr const char* kProxySteps = "persistence proxy";

// "%f" of the value, in the C locale whatever the process locale is.
std::string formatFloat(float value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  return std::string(text, result.ptr);
}

// A key as a Lua string literal, so that every byte of it shows in a log line.
std::string quotedKey(std::string_view key) { return LuaText().quoted(key).str(); }

// The file has no lengths: on reading, a key ends at its first "=", a value
// at the next byte equal to its kind byte, and a scene name at the next 0x01.
// So a persistent entry holding one of those where it would end early could
// not be read back whole; it is refused with a warning instead of being cut.
bool refusedAsUnwritable(uint8_t kind, std::string_view scene, const std::string& key, std::string_view value) {
  const char* reason = nullptr;
  if (scene.find(static_cast<char>(kSceneByte)) != std::string_view::npos) {
    reason = "the scene's name holds byte 1";
  } else if (key.find('=') != std::string::npos) {
    reason = "the key holds \"=\"";
  } else if (value.find(static_cast<char>(kind)) != std::string_view::npos) {
    reason = kind == kTableByte ? "the table's text holds byte 5" : "the text holds byte 2";
  }
  if (reason == nullptr) return false;
  log(LOG_WARNING, "PersistentData: %s not stored, the save file could not keep it whole: %s\n",
      quotedKey(key).c_str(), reason);
  return true;
}

// The error of a Lua heap with no room (Lua's own text for it).
constexpr std::string_view kLuaMemoryError = "not enough memory";

// Lua's parser takes 200 levels of syntax, counted from the C calls already
// under it, and a value in the innermost table takes up to three of its own
// ("(-1/0)"); tables nested up to this deep leave room for both.
constexpr std::size_t kDeepestTable = 150;

void appendEntry(std::vector<uint8_t>& out, uint8_t kind, const std::string& key, std::string_view value) {
  out.push_back(kind);
  out.insert(out.end(), key.begin(), key.end());
  out.push_back('=');
  out.insert(out.end(), value.begin(), value.end());
  out.push_back(kind);
}

template <typename Map>
bool hasKey(const Map& map, const std::string& key) {
  return map.find(key) != map.end();
}

}  // namespace

PersistentData::PersistentData() {
  scenes["engine"];
  setScene("common");
  if (EventManager* events = EventManager::getSingleton()) {
    luaLoadedConnection.connect(events->getSignal("onLuaLoaded"), this, &PersistentData::onLuaLoaded);
  }
}

PersistentData::~PersistentData() {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->detachObject(this);
}

int32_t PersistentData::initialise() {
  create();
  log(LOG_DEBUG, "PersistentData::initialise() OK!\n");
  return 0;
}

void PersistentData::onLuaLoaded(void* /*data*/) { publish(); }

void PersistentData::publish() {
  LuaManager* lua = LuaManager::getSingleton();
  if (lua == nullptr || lua->getState() == nullptr) return;
  lua->registerUnit("persistent_data");
  lua->setGlobalUsertype(this, "persistence", "Vesk::PersistentData");
  // Once the state has a proxy, a new one is made from what the first took
  // from the fresh state, whatever the scripts' globals hold since.
  if (lua->callKeptFunction(kProxySteps, "s", "build")) return;
  lua->registerUnit("persistent_data_proxy");
  lua->keepFunction(kProxySteps, kTakeProxyStepsText, kProxySteps);
}

std::string_view PersistentData::proxyText() { return kProxyText; }

void PersistentData::setScene(const std::string& name) {
  if (current != nullptr && name == currentName) return;
  current = &scenes[name];
  currentName = name;
}

bool PersistentData::hasScene(const std::string& name) const { return hasKey(scenes, name); }

void PersistentData::removeKey(const std::string& key) {
  current->tables.erase(key);
  current->strings.erase(key);
  current->floats.erase(key);
  current->booleans.erase(key);
}

void PersistentData::set(const std::string& key, const std::string& value, bool persistent) {
  if (persistent && refusedAsUnwritable(kStringByte, currentName, key, value)) return;
  removeKey(key);
  current->strings[key] = {value, persistent};
}

void PersistentData::set(const std::string& key, float value, bool persistent) {
  if (persistent && refusedAsUnwritable(kFloatByte, currentName, key, {})) return;
  removeKey(key);
  current->floats[key] = {value, persistent};
}

void PersistentData::set(const std::string& key, bool value, bool persistent) {
  if (persistent && refusedAsUnwritable(kBoolByte, currentName, key, {})) return;
  removeKey(key);
  current->booleans[key] = {value, persistent};
}

void PersistentData::setTable(const std::string& key, const std::string& luaText, bool persistent) {
  storeTable(key, luaText, persistent, TableSource::Scripts);
}

void PersistentData::storeTable(const std::string& key, const std::string& luaText, bool persistent,
                                TableSource source) {
  if (persistent && refusedAsUnwritable(kTableByte, currentName, key, luaText)) return;
  const TableTextCost cost = tableTextCost(luaText);
  if (cost.deepestNesting > kDeepestTable) {
    log(LOG_WARNING, "PersistentData: %s not stored, it could not be read back: its tables nest more than %zu deep\n",
        quotedKey(key).c_str(), kDeepestTable);
    return;
  }
  // It must read back within the heap's whole budget. One that may not read
  // back beside what the scripts hold now is stored all the same, since it
  // reads back once they hold less (a later scene), and refusing it would
  // lose it for good.
  LuaManager* lua = LuaManager::getSingleton();
  std::string crowded;
  if (source == TableSource::Scripts && lua != nullptr) {
    constexpr std::size_t kMegabyte = std::size_t{1} << 20;
    const auto megabytes = [](std::size_t bytes) { return std::to_string(bytes / kMegabyte); };
    const std::size_t budget = lua->getMemoryBudget();
    const std::string reading = "reading it back would take some " + megabytes(cost.readingBytes + kMegabyte - 1) +
                                " MB, more than the ";
    if (cost.readingBytes > budget) {
      warnAboutTable(currentName, key,
                     "not stored: " + reading + "Lua heap's budget of " + megabytes(budget) + " MB");
      return;
    }
    if (const std::size_t room = lua->getMemoryRoom(cost.readingBytes); cost.readingBytes > room) {
      crowded = "stored, but may not read back in this scene: " + reading + megabytes(room) +
                " MB left of the Lua heap's budget of " + megabytes(budget) + " MB beside what the scripts hold now";
    }
  }
  removeKey(key);
  current->tables[key] = {luaText, persistent};
  if (!crowded.empty()) warnAboutTable(currentName, key, crowded);
}

void PersistentData::setTableExpression(const std::string& key, const std::string& expression, bool persistent) {
  setTable(key, "return " + expression, persistent);
}

std::string PersistentData::getString(const std::string& key) const {
  const auto found = current->strings.find(key);
  return found != current->strings.end() ? found->second.value : std::string();
}

float PersistentData::getFloat(const std::string& key) const {
  const auto found = current->floats.find(key);
  return found != current->floats.end() ? found->second.value : 0.0f;
}

bool PersistentData::getBool(const std::string& key) const {
  const auto found = current->booleans.find(key);
  return found != current->booleans.end() && found->second.value;
}

std::string PersistentData::getTable(const std::string& key) const {
  const auto found = current->tables.find(key);
  return found != current->tables.end() ? found->second.value : std::string();
}

bool PersistentData::hasString(const std::string& key) const { return hasKey(current->strings, key); }
bool PersistentData::hasFloat(const std::string& key) const { return hasKey(current->floats, key); }
bool PersistentData::hasBool(const std::string& key) const { return hasKey(current->booleans, key); }
bool PersistentData::hasTable(const std::string& key) const { return hasKey(current->tables, key); }

void PersistentData::tablesQueued(std::size_t count) { tablesToStore = count; }

void PersistentData::warnAboutTable(std::string_view scene, std::string_view key, std::string_view what) const {
  log(LOG_WARNING, "PersistentData: %s of scene %s %.*s\n", quotedKey(key).c_str(), quotedKey(scene).c_str(),
      static_cast<int>(what.size()), what.data());
}

void PersistentData::tableNotReadBack(std::string_view scene, std::string_view key, std::string_view problem) {
  std::string what = "could not be read back as a table";
  if (!problem.empty()) what.append(": ").append(problem);
  // A full heap or a spent budget says nothing about the text.
  const LuaManager* lua = LuaManager::getSingleton();
  const bool damaged = problem != kLuaMemoryError && (lua == nullptr || !lua->isCallBudgetSpent());
  if (damaged && keepDamagedText) {
    const auto inScene = scenes.find(std::string(scene));
    if (inScene != scenes.end()) {
      const auto entry = inScene->second.tables.find(std::string(key));
      if (entry != inScene->second.tables.end() && entry->second.persistent) {
        what += keepDamagedText(key, entry->second.value);
      }
    }
  }
  warnAboutTable(scene, key, what);
}

bool PersistentData::isTableVolatile(const std::string& key) const {
  const auto found = current->tables.find(key);
  return found != current->tables.end() && !found->second.persistent;
}

void PersistentData::unset(const std::string& key) { removeKey(key); }

void PersistentData::unsetAll() { *current = Scene{}; }

void PersistentData::unsetVolatile() {
  const auto dropVolatile = [](auto& map) { std::erase_if(map, [](const auto& item) { return !item.second.persistent; }); };
  dropVolatile(current->tables);
  dropVolatile(current->strings);
  dropVolatile(current->floats);
  dropVolatile(current->booleans);
}

void PersistentData::reset() {
  for (auto& [name, scene] : scenes) {
    setScene(name);
    unsetAll();
  }
  publish();
}

void PersistentData::syncLuaTables() {
  if (!hasEngineScene || !hasEngineScene()) return;
  LuaManager* lua = LuaManager::getSingleton();
  if (lua == nullptr || lua->getState() == nullptr) return;
  tablesToStore = 0;
  {
    // The sync holds one call budget in all, a call a step: ordering the
    // tables may take half of it, and each table what is left but for a
    // quarter of an equal share of it for each table after it (the last one
    // all of it), so that one that runs on past its part costs no other.
    LuaManager::SharedCallBudget budget(*lua);
    lua->callKeptFunction(kProxySteps, "s", "queue");
    const std::size_t tables = tablesToStore;
    budget.limitNextCall(0.5);
    lua->callKeptFunction(kProxySteps, "s", "order");
    for (std::size_t left = tables; left > 0; --left) {
      budget.limitNextCall(static_cast<double>(3 * left + 1) / static_cast<double>(4 * left));
      lua->callKeptFunction(kProxySteps, "s", "store");
    }
  }
  // With a budget of its own: reports the last table when it ran out of time.
  lua->callKeptFunction(kProxySteps, "s", "store");
}

void PersistentData::serialize(std::vector<uint8_t>& out) const {
  for (const auto& [name, scene] : scenes) {
    // Such a scene holds volatile entries only (set refuses the others).
    if (name.find(static_cast<char>(kSceneByte)) != std::string::npos) continue;
    out.push_back(kSceneByte);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(kSceneByte);
    for (const auto& [key, entry] : scene.strings) {
      if (entry.persistent) appendEntry(out, kStringByte, key, entry.value);
    }
    for (const auto& [key, entry] : scene.floats) {
      if (entry.persistent) appendEntry(out, kFloatByte, key, formatFloat(entry.value));
    }
    for (const auto& [key, entry] : scene.booleans) {
      if (entry.persistent) appendEntry(out, kBoolByte, key, entry.value ? "true" : "false");
    }
    for (const auto& [key, entry] : scene.tables) {
      if (entry.persistent) appendEntry(out, kTableByte, key, entry.value);
    }
  }
}

bool PersistentData::deserialize(const uint8_t* first, const uint8_t* end, std::string& error) {
  // Parsed whole before anything is stored, so a faulty payload changes nothing.
  struct Parsed {
    uint8_t kind;
    std::string key;  // the scene name for kSceneByte
    std::string value;
  };
  std::vector<Parsed> entries;
  const uint8_t* at = first;
  while (at < end) {
    const uint8_t kind = *at;
    const size_t offset = static_cast<size_t>(at - first);
    ++at;
    if (kind == kSceneByte) {
      const uint8_t* close = std::find(at, end, kSceneByte);
      if (close == end) {
        error = "scene name at byte " + std::to_string(offset) + " has no end";
        return false;
      }
      entries.push_back({kind, std::string(at, close), {}});
      at = close + 1;
    } else if (kind >= kStringByte && kind <= kTableByte) {
      const uint8_t* equals = std::find(at, end, '=');
      const uint8_t* close = equals == end ? end : std::find(equals + 1, end, kind);
      if (close == end) {
        error = "entry at byte " + std::to_string(offset) + (equals == end ? " has no \"=\"" : " has no end");
        return false;
      }
      entries.push_back({kind, std::string(at, equals), std::string(equals + 1, close)});
      at = close + 1;
    } else {
      error = "unknown entry kind " + std::to_string(kind) + " at byte " + std::to_string(offset);
      return false;
    }
  }
  for (const Parsed& entry : entries) {
    switch (entry.kind) {
      case kSceneByte: setScene(entry.key); break;
      case kStringByte: set(entry.key, entry.value, true); break;
      case kFloatByte: set(entry.key, atofFloat(entry.value.c_str()), true); break;
      case kBoolByte: set(entry.key, entry.value == "true", true); break;
      default: storeTable(entry.key, entry.value, true, TableSource::SaveFile); break;
    }
  }
  return true;
}

}  // namespace Vesk
