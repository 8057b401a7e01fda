// The progress store: per scene name, keyed texts, floats, booleans and script
// tables (kept as Lua text), each persistent (saved) or volatile (kept only
// while the game runs). Every keyed operation acts on the current scene; a key
// lives in one kind at a time, since every set first removes it from all four.
// Scripts reach the store as the global "persistence", made to behave like a
// table of scenes by a Lua text of the store's own. The byte payload of the
// save file is written and read here; its framing is save_buffer.h.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/connection.h"
#include "core/singleton.h"

namespace Vesk {

class PersistentData : public Singleton<PersistentData> {
 public:
  // Makes the store (replacing an earlier one) with the empty scenes "engine"
  // and "common", "common" current, and returns 0.
  static int32_t initialise();
  // Detaches the scripts' handle on the store.
  ~PersistentData();

  // Makes the scene current, creating it empty when missing.
  void setScene(const std::string& name);
  bool hasScene(const std::string& name) const;
  // The current scene's name; valid until the next setScene.
  const std::string& getSceneName() const { return currentName; }

  // A persistent entry that the save file could not read back whole (a key
  // holding "=", a text holding byte 2, a table's text holding byte 5, a
  // scene name holding byte 1) is refused with a warning naming the key; the
  // store is then unchanged.
  void set(const std::string& key, const std::string& value, bool persistent);
  // Keeps a C text from choosing the boolean form.
  void set(const std::string& key, const char* value, bool persistent) {
    set(key, std::string(value != nullptr ? value : ""), persistent);
  }
  void set(const std::string& key, float value, bool persistent);
  void set(const std::string& key, bool value, bool persistent);
  // A table's text whose tables nest more than 150 deep, which Lua's parser
  // (and so table.unserialize) could not take, is refused with a warning
  // naming the key, persistent or not; so is one that the bundle's reader
  // would need more than the Lua heap's whole budget to read back (the
  // warning names the scene too). The store is then unchanged. One that
  // would need more than the budget leaves beside what the scripts hold now
  // is stored, with a warning that it may not read back in this scene.
  void setTable(const std::string& key, const std::string& luaText, bool persistent);
  // setTable with "return " put before the expression.
  void setTableExpression(const std::string& key, const std::string& expression, bool persistent);

  // A missing key gives the empty text, 0 or false.
  std::string getString(const std::string& key) const;
  float getFloat(const std::string& key) const;
  bool getBool(const std::string& key) const;
  std::string getTable(const std::string& key) const;
  bool hasString(const std::string& key) const;
  bool hasFloat(const std::string& key) const;
  bool hasBool(const std::string& key) const;
  bool hasTable(const std::string& key) const;
  // False for a missing key.
  bool isTableVolatile(const std::string& key) const;
  // Logs a warning about the table, or the key, that the scripts hold, read
  // or write under key in scene; what says what became of it ("not stored:
  // ..."). The proxy text reports through it.
  void warnAboutTable(std::string_view scene, std::string_view key, std::string_view what) const;
  // The proxy text tells the store through it that the stored text of key in
  // scene did not read back as a table, and why (problem, empty when the
  // reader gave no reason). A persistent text that failed for any reason but
  // a full heap or a spent call budget is damaged: the damaged-text keeper
  // keeps the save that holds it before anything can replace it, and the
  // warning says what became of it.
  void tableNotReadBack(std::string_view scene, std::string_view key, std::string_view problem);
  // Keeps the save that holds the damaged text of a table under key and
  // says, for the warning, what became of it ("; ..."). The engine installs
  // it and removes it (empty) when it stops.
  using DamagedTextKeeper = std::function<std::string(std::string_view key, const std::string& text)>;
  void setDamagedTextKeeper(DamagedTextKeeper keeper) { keepDamagedText = std::move(keeper); }
  // The proxy text tells the store through it how many held tables a sync
  // has queued.
  void tablesQueued(std::size_t count);
  // The Lua text that makes "persistence" a table of scenes, run with three
  // arguments, functions that call warnAboutTable(scene, key, what),
  // tableNotReadBack(scene, key, problem) and tablesQueued(count). The
  // binding library runs it (the script API unit "persistent_data_proxy"),
  // so that no table scripts reach holds them.
  static std::string_view proxyText();

  void unset(const std::string& key);
  void unsetAll();
  void unsetVolatile();
  // Empties every scene (they stay; the last in name order is current), then
  // publishes the store to the scripts again with a fresh proxy, so every
  // table the scripts held is dropped. The proxy is made from what the
  // state's first one took, whatever the scripts' globals hold now.
  void reset();

  // Stores the tables that scripts assigned through "persistence" (persistent
  // ones and those under "volatile"), serialised by the scripts' own
  // table.serialize, smallest first, each in a call of its own into Lua; the
  // calls share one call budget, each table its part of what is left. A
  // table that cannot be stored (a key that is no text, a table that holds
  // itself, a serializer that raises or runs past its part of the budget, a
  // heap with no room) is refused with a warning naming its scene, its key
  // and why, keeps what the store held, and the others are stored all the
  // same. Does nothing before the engine has a scene (no scene's scripts
  // hold the proxy then; the first scene of a run syncs as any other) or
  // without a Lua state.
  void syncLuaTables();
  // Whether the engine has a scene; the engine installs it and removes it
  // (empty) when it stops. Unset, there is none.
  void setSceneSource(std::function<bool()> source) { hasEngineScene = std::move(source); }

  // Appends the payload: every scene in name order with its persistent entries.
  void serialize(std::vector<uint8_t>& out) const;
  // Reads a payload from [first, end). Either every entry is stored (replacing
  // equal keys, the last scene of the payload current afterwards) and the
  // result is true, or the payload does not follow the format and nothing
  // changes: false, with the reason in error.
  bool deserialize(const uint8_t* first, const uint8_t* end, std::string& error);

 private:
  template <typename T>
  struct Entry {
    T value{};
    bool persistent = false;
  };

  // The entries of one scene, by key in byte order.
  struct Scene {
    std::map<std::string, Entry<std::string>> tables;
    std::map<std::string, Entry<std::string>> strings;
    std::map<std::string, Entry<float>> floats;
    std::map<std::string, Entry<bool>> booleans;
  };

  friend class Singleton<PersistentData>;
  // Listens for "onLuaLoaded" when an event manager exists; the event manager
  // must then outlive the store.
  PersistentData();

  // Registers the script API, publishes "persistence" and makes a fresh
  // proxy: the first time in a state by running the proxy text, which takes
  // what the proxy calls from the state, fresh then, and gives the store the
  // proxy's steps; after that by the steps' build.
  void onLuaLoaded(void* data);
  void publish();
  // Removes the key from the current scene's four maps.
  void removeKey(const std::string& key);
  // Where a table's text comes from. One read from the save file is kept
  // whatever reading it back would take, so files written before read the
  // same; setTable's other refusals hold for both.
  enum class TableSource { Scripts, SaveFile };
  void storeTable(const std::string& key, const std::string& luaText, bool persistent, TableSource source);

  std::map<std::string, Scene> scenes;
  std::string currentName;
  Scene* current = nullptr;
  std::function<bool()> hasEngineScene;
  DamagedTextKeeper keepDamagedText;
  // Held tables the sync under way has queued.
  std::size_t tablesToStore = 0;
  TConnection<PersistentData> luaLoadedConnection;
};

}  // namespace Vesk
