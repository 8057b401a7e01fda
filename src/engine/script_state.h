// The game's one game state. It performs the scene switches that the engine
// requests: at the start of its next update it tears the running scene down,
// resets the music, saves unless the scenes involved are excluded, and loads
// the scene folder into named points, a fresh Lua state, entities and
// scripts, in a fixed order, then calls the scripts' "start" and "getStats"
// and emits "onSceneLoaded". It loads common packages on request, and while a
// load runs it collects the sprite and sound-bank names the scene asks for,
// to settle the sound banks afterwards. It owns the scene's spline map and
// the dialogue and string tables. Entering it registers the component types.
// Each load makes a new cutscene manager on the fresh Lua state; every update
// after the load runs its frame step.
// Main thread only.
//
// The "scenes/" layout: "scenes/<name>/" holds "positions.pnt", its entity
// files and scripts under "entities/", its spline maps, cutscene files and
// scripts; "scenes/common/entities" holds the entities every scene shares,
// "scenes/common" the shared cutscenes and scripts, "scenes/common/<package>"
// a package loaded on request.
#pragma once

#include <array>
#include <memory>
#include <set>
#include <string>

#include "core/connection.h"
#include "services/config_file.h"
#include "services/locale_strings.h"
#include "world/character_dialog.h"
#include "world/game_state.h"
#include "world/spline_map.h"

namespace Vesk {
class Cutscene;
}

class ScriptState : public Vesk::GameState {
 public:
  // Reads its own copy of "config.txt" for the script and entity file
  // extensions, reads the dialogue and string tables in the engine's language,
  // preloads that language's fonts and listens for the load requests. Needs the engine and its event
  // manager, which must outlive it.
  ScriptState();
  // Drops every entity, then the cutscene manager.
  ~ScriptState() override;

  // Performs a pending scene load, then emits "onSceneLoaded"; then steps
  // the cutscene manager and sends its actions.
  void update(float dt) override;
  // Registers the component types into the entity manager's table.
  void enter() override;
  void exit() override {}

  // The pending load. A load requested while one runs (by a script it runs)
  // stays pending for the next update.
  void loadScene();

  // Handlers of the global load requests.
  // "onLoadScene": data1 the scene folder (std::string*), data2 the purge
  // flag, data3 the save flag; only recorded. A folder the bundle lacks is
  // refused with a warning, and the running scene plays on.
  void onLoadScene(void* data);
  // "onLoadCommonPackage": data1 the package folder, data2 its name (both
  // std::string*); loaded at once.
  void onLoadCommonPackage(void* data);
  // "onGetSplineMap": writes the spline map's address into data1 (no answer
  // marker).
  void onGetSplineMap(void* data);
  // "onLoadSprite": data1 the sprite name (std::string*).
  void onLoadSprite(void* data);
  // "onLoadSound": data1 the sound's event path (std::string*); its bank is
  // the text after the first "ORV/", or the whole path.
  void onLoadSound(void* data);

  // Valid as long as the state (the pending path until the next request).
  const std::string& getScriptExtension() const { return scriptExtension; }
  const std::string& getEntityExtension() const { return entityExtension; }
  bool isLoadPending() const { return loadPending; }
  const std::string& getPendingScenePath() const { return pendingScenePath; }
  // Owned by the state; emptied and refilled by every load.
  Vesk::SplineMap& getSplineMap() { return *splineMap; }
  // The current scene's cutscene manager; null before the first load.
  // Borrowed: made anew by every load.
  Vesk::Cutscene* getCutscene() const { return cutscene.get(); }

 private:
  // Music fades out unless "resetMusic" of "common" is false (then only while
  // the "Mushroom" cue plays); every pooled sound but the ambiances stops.
  void resetMusic();
  // Saves unless saving is off for this switch or the scenes involved are
  // excluded; else only synchronises the scripts' tables into the store.
  void saveOnSceneChange(bool saveAllowed);

  // Folder loaders. Each lists the bundle folder in name order, skips
  // folders and takes files by their extension (compared exactly). An entity
  // file that does not parse is logged with its name and skipped.
  void loadEntityFiles(const std::string& folder);
  void loadScripts(const std::string& folder);
  // Cutscene files, then the scripts.
  void loadCutscenesAndScripts(const std::string& folder);
  // A cutscene file that does not parse is logged and skipped, an empty one
  // skipped in silence; then the manager publishes its script variables.
  void loadCutsceneFiles(const std::string& folder);
  void loadCutsceneFile(const std::string& path);
  void loadSplineMaps(const std::string& folder);
  void loadFilesWithExtension(const std::string& folder, const std::string& extension,
                              void (ScriptState::*loadFile)(const std::string& path));
  void loadEntityFile(const std::string& path);
  void loadScriptFile(const std::string& path);
  void loadSplineMap(const std::string& path);

  Vesk::ConfigFile configFile{"config.txt", true};
  std::unique_ptr<Vesk::Cutscene> cutscene;
  std::unique_ptr<Vesk::SplineMap> splineMap = std::make_unique<Vesk::SplineMap>();
  std::unique_ptr<CharacterDialog> characterDialog;
  std::unique_ptr<LocaleStrings> localeStrings;
  std::string pendingScenePath;
  std::string scriptExtension;
  std::string entityExtension;
  bool loadPending = false;
  bool purgeSprites = false;
  bool saveOnSwitch = true;
  std::array<Vesk::TConnection<ScriptState>, 5> connections;
  // The names asked for while a load runs; null at all other times.
  std::unique_ptr<std::set<std::string>> requestedNames;
};
