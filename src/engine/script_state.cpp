/*
 * Scene changes pass through here in two stages: a global event records the request, and the next
 * update performs the whole load. The load tears the old scene down, then fills points, splines,
 * entities, cutscenes and scripts through one folder walker that is handed a member function for
 * each kind of file. The set of requested names is the shared switch: while it exists, the sprite
 * and sound handlers only record into it, and without it a sound request preloads at once. The
 * teardown, save, Lua reset and loading steps depend on each other's order.
 */
#include "engine/script_state.h"

#include <vector>

#include "components/font_manager.h"
#include "components/particle_manager.h"
#include "components/sprite_manager.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/log.h"
#include "cutscene/cutscene.h"
#include "engine/engine.h"
#include "game/component_types.h"
#include "game/poi_manager.h"
#include "services/event_manager.h"
#include "services/file_system.h"
#include "services/lua_manager.h"
#include "services/persistent_data.h"
#include "services/spreadsheet.h"
#include "services/xml_document.h"
#include "world/entity_manager.h"
#include "world/position_manager.h"

namespace {

// Dereferences without a null test, so the engine must exist whenever a method of this class runs.
Vesk::Engine& engine() { return *Vesk::Engine::getSingleton(); }

// The bank of a sound's event path: the text after the first "ORV/", or the
// whole path.
std::string bankOf(const std::string& path) {
  const std::size_t prefix = path.find("ORV/");
  // The 4 is the length of "ORV/": in "a/ORV/door" the prefix is found at 2, so the bank starts at
  // 6 and is "door".
  return prefix == std::string::npos ? path : path.substr(prefix + 4);
}

void emitZeroed(const char* name) {
  // The record lives on this stack frame, so a listener must not keep its address after the emit
  // returns.
  Vesk::Event record;
  if (Vesk::EventManager* events = Vesk::EventManager::getSingleton()) events->emitGlobalEvent(name, &record);
}

}  // namespace

ScriptState::ScriptState() {
  scriptExtension = configFile.get("luaext", "luac");
  // The value "luac" becomes "luac64", whether configured or defaulted; any other setting, such as
  // "lua", is used as it stands.
  if (scriptExtension == "luac") scriptExtension += "64";
  entityExtension = configFile.get("xmlext", "xmlc");

  const std::string language = engine().getLanguage();
  characterDialog = std::make_unique<CharacterDialog>();
  Vesk::Spreadsheet dialogTable(675, 12);
  dialogTable.load("locales/dialog.tsv");
  characterDialog->load(dialogTable, language);
  localeStrings = std::make_unique<LocaleStrings>();
  Vesk::Spreadsheet stringTable(112, 3);
  stringTable.load("locales/strings.tsv");
  localeStrings->load(stringTable, language);

  if (FontManager* fonts = FontManager::getSingleton()) {
    if (language == "English") {
      for (const char* font : {"conduit_itc", "arial_narrow", "arial_narrow_bold", "arial_narrow_tiny"}) {
        fonts->getFont(font);
      }
    } else if (language == "Japanese") {
      fonts->getFont(configFile.get("font", "MotoyaLMaru"));
    }
  }

  Vesk::EventManager* events = Vesk::EventManager::getSingleton();
  if (events == nullptr) return;
  // Signals drop delegates by target alone, so two handlers of this object on one signal would be
  // removed together. Here each handler has a signal of its own.
  connections[0].connect(events->getSignal("onLoadScene"), this, &ScriptState::onLoadScene);
  connections[1].connect(events->getSignal("onLoadCommonPackage"), this, &ScriptState::onLoadCommonPackage);
  connections[2].connect(events->getSignal("onGetSplineMap"), this, &ScriptState::onGetSplineMap);
  connections[3].connect(events->getSignal("onLoadSprite"), this, &ScriptState::onLoadSprite);
  connections[4].connect(events->getSignal("onLoadSound"), this, &ScriptState::onLoadSound);
}

ScriptState::~ScriptState() {
  // Both steps run in the destructor's body, while all members are still alive, so an event
  // emitted by the teardown can still reach the handlers.
  if (Vesk::EntityManager* entities = Vesk::EntityManager::getSingleton()) entities->clear();
  cutscene.reset();
}

void ScriptState::enter() {
  if (Vesk::EntityManager* entities = Vesk::EntityManager::getSingleton()) {
    registerComponentTypes(entities->getComponentFactory());
  }
}

void ScriptState::update(float dt) {
  // At most one load runs per update. The cutscene manager it makes is stepped below in the same
  // update, with the full dt.
  if (loadPending) {
    loadScene();
    emitZeroed("onSceneLoaded");
  }
  if (cutscene) {
    cutscene->process(dt);
    cutscene->sendActions();
  }
}

void ScriptState::onLoadScene(void* data) {
  const auto* record = static_cast<const Vesk::Event*>(data);
  const std::string* path = record != nullptr ? record->pointer<const std::string>(Vesk::Event::DATA1) : nullptr;
  if (path == nullptr || !Vesk::Engine::hasSceneFolder(*path, "onLoadScene")) return;
  // The string is copied because the load runs after this event is over. A later request made
  // before the load replaces this one; a refused request leaves an earlier one pending.
  pendingScenePath = *path;
  purgeSprites = record->data2 != 0;
  saveOnSwitch = record->data3 != 0;
  loadPending = true;
}

void ScriptState::onLoadCommonPackage(void* data) {
  const auto* record = static_cast<const Vesk::Event*>(data);
  const std::string* folder = record != nullptr ? record->pointer<const std::string>(Vesk::Event::DATA1) : nullptr;
  const std::string* packageName = record != nullptr ? record->pointer<const std::string>(Vesk::Event::DATA2) : nullptr;
  if (folder == nullptr || packageName == nullptr) return;
  if (Vesk::PositionManager* positions = Vesk::PositionManager::getSingleton()) {
    // The package's points are added to the running scene's, since nothing is cleared here.
    positions->loadPointFile((*folder + "/positions.pnt").c_str(), *packageName);
  }
  loadEntityFiles(*folder + "/entities");
  loadScripts(*folder + "/entities");
  loadCutscenesAndScripts(*folder);
  // Binding waits until the package's cutscene files and scripts are in. Before the first scene
  // load there is no manager: cutscene files are then skipped, but entities and scripts still
  // load.
  if (cutscene) cutscene->bind();
}

void ScriptState::onGetSplineMap(void* data) {
  // The map object is made once and then only cleared and refilled, so this address outlives a
  // scene load although the contents do not.
  if (auto* record = static_cast<Vesk::Event*>(data)) record->setPointer(Vesk::Event::DATA1, splineMap.get());
}

void ScriptState::onLoadSprite(void* data) {
  const auto* record = static_cast<const Vesk::Event*>(data);
  const std::string* sprite = record != nullptr ? record->pointer<const std::string>(Vesk::Event::DATA1) : nullptr;
  // Outside a load the request has no effect here.
  if (sprite != nullptr && requestedNames) requestedNames->insert(*sprite);
}

void ScriptState::onLoadSound(void* data) {
  const auto* record = static_cast<const Vesk::Event*>(data);
  const std::string* path = record != nullptr ? record->pointer<const std::string>(Vesk::Event::DATA1) : nullptr;
  if (path == nullptr) return;
  const std::string bank = bankOf(*path);
  // During a load the bank is only noted, and loadScene preloads it at the end, so a bank asked
  // for ten times is preloaded once.
  if (requestedNames) {
    requestedNames->insert(bank);
  } else if (Vesk::DriverAudioInterface* audio = engine().getAudio()) {
    audio->preloadSounds(bank);
  }
}

void ScriptState::loadScene() {
  // A request made by the scripts of this load must survive it: the load
  // works on its own copy and the flag is cleared before anything runs.
  const std::string scenePath = pendingScenePath;
  const bool saveAllowed = saveOnSwitch;
  const bool purge = purgeSprites;
  loadPending = false;

  // Emitted before anything is torn down, so listeners still find the old scene's entities,
  // splines and cutscene manager.
  emitZeroed("onSceneEnd");
  if (Vesk::EntityManager* entities = Vesk::EntityManager::getSingleton()) entities->clear();
  if (Vesk::ParticleManager* particles = Vesk::ParticleManager::getSingleton()) particles->clear();
  SpriteManager* sprites = SpriteManager::getSingleton();
  if (purge && sprites != nullptr) sprites->clear();
  if (Vesk::DriverFileSystem* files = engine().getFileSystem()) files->releaseAll();
  // Before the per-object signals go: the manager's instances are still
  // connected to them.
  cutscene.reset();
  splineMap->clear();
  if (Vesk::EventManager* events = Vesk::EventManager::getSingleton()) events->clearObjectSignals();

  resetMusic();
  saveOnSceneChange(saveAllowed);

  // From here until the reset near the end, the sprite and sound handlers collect names.
  requestedNames = std::make_unique<std::set<std::string>>();
  POIManager::destroy();
  POIManager::create();

  const std::string pointFile = scenePath + "/positions.pnt";
  if (Vesk::PositionManager* positions = Vesk::PositionManager::getSingleton()) {
    positions->clear();
    positions->loadPointFile(pointFile.c_str(), "");
  }
  engine().setPointFilePath(pointFile);

  Vesk::PersistentData* store = engine().getPersistentData();
  // The music and save steps above switch the store to "common" and "engine", so the new scene
  // must be selected before its scripts run.
  if (store != nullptr) store->setScene(engine().getSceneName());
  Vesk::LuaManager* lua = engine().getLuaManager();
  // Must follow saveOnSceneChange, which may still have to copy the old scene's script tables into
  // the store.
  if (lua != nullptr) lua->resetState();
  Vesk::log(Vesk::LOG_DEBUG, "Loading scene: %s\n", scenePath.c_str());
  // Must exist before the folders are read, because loadCutsceneFiles does nothing without a
  // manager.
  cutscene = std::make_unique<Vesk::Cutscene>();

  // Shared content goes in first and the scene's own on top. The splines come before the scene's
  // entities, so an entity that asks for the map while loading finds it filled.
  loadEntityFiles("scenes/common/entities");
  loadCutscenesAndScripts("scenes/common");
  loadSplineMaps(scenePath);
  loadEntityFiles(scenePath + "/entities");
  loadScripts(scenePath + "/entities");
  loadCutscenesAndScripts(scenePath);
  cutscene->bind();

  Vesk::DriverAudioInterface* audio = engine().getAudio();
  if (audio != nullptr) audio->installMusicCallback();
  if (engine().getRestoreSoundOnNextScene()) engine().restoreMusic();
  // Runs while names are still being collected, so sprites and sounds requested by "start" count
  // as the scene's own.
  if (lua != nullptr) lua->callFunction("start", "");

  if (sprites != nullptr) {
    // With the purge flag the sprites were emptied before the load, so those loaded now came in
    // since then and their names join the set. Otherwise the old sprites stayed available during
    // the load and the unused ones go only now.
    if (purge) {
      sprites->getLoadedNames(*requestedNames);
    } else {
      sprites->purgeUnused();
    }
  }
  const std::vector<std::string> kept(requestedNames->begin(), requestedNames->end());
  // The names are copied out first; from here on, a sound request, such as one made by "getStats",
  // preloads at once again.
  requestedNames.reset();
  if (audio != nullptr) {
    audio->unloadSounds(kept);
    for (const std::string& bank : kept) audio->preloadSounds(bank);
  }
  if (lua != nullptr) lua->callFunction("getStats", "");
}

void ScriptState::resetMusic() {
  Vesk::PersistentData* store = engine().getPersistentData();
  Vesk::DriverAudioInterface* audio = engine().getAudio();
  if (store == nullptr || audio == nullptr) return;
  store->setScene("common");
  bool fadeOut = true;
  // A missing flag counts as true and fades the music, hence the test for its presence first.
  if (store->hasBool("resetMusic") && !store->getBool("resetMusic")) {
    std::string cue = "Mushroom";
    fadeOut = audio->isCueActive(cue);
  }
  if (fadeOut) {
    audio->fadeOutMusic();
    // The flag is dropped only together with a fade. A false flag that kept the music playing
    // stays in force for the next switch.
    store->unset("resetMusic");
  }
  audio->stopAllEvents({"ambiances"});
  audio->clearBeatCallback();
}

void ScriptState::saveOnSceneChange(bool saveAllowed) {
  Vesk::PersistentData* store = engine().getPersistentData();
  if (store == nullptr) return;
  store->setScene("engine");
  const bool hasSaveScene = store->hasString("saveScene");
  const std::string& scene = engine().getSceneName();
  const std::string& lastScene = engine().getLastSceneName();
  // The title screen is saved only if "saveScene" is set, while a switch with "quickstart" as the
  // last scene is never saved, whatever the current one is.
  const bool excluded = !saveAllowed || scene.empty() || scene == "quickstart" || scene == "credits" ||
                        (scene == "titlescreen" && !hasSaveScene) || lastScene == "quickstart" ||
                        scene == "common";
  if (excluded) {
    store->syncLuaTables();
    saveOnSwitch = true;
    return;
  }
  if (hasSaveScene) {
    const std::string saveScene = store->getString("saveScene");
    engine().saveGame("savedata.bin", saveScene.c_str());
    // Selects "engine" again so that the unset hits the right entry whatever saveGame left
    // selected. Removing it makes "saveScene" apply to one save only.
    store->setScene("engine");
    store->unset("saveScene");
  } else {
    engine().saveGame("savedata.bin");
  }
}

void ScriptState::loadFilesWithExtension(const std::string& folder, const std::string& extension,
                                         void (ScriptState::*loadFile)(const std::string& path)) {
  Vesk::DriverFileSystem* files = engine().getFileSystem();
  if (files == nullptr) return;
  std::vector<Vesk::FilePath> entries;
  files->listDirectory(Vesk::FilePath(folder), entries);
  for (const Vesk::FilePath& entry : entries) {
    // Subfolders are not entered, which is why callers load a folder's "entities" separately.
    // Extensions carry no dot, as in "xml" or "spl".
    if (entry.getExtension() != extension || entry.isDirectory()) continue;
    (this->*loadFile)(entry.toString());
  }
}

void ScriptState::loadEntityFiles(const std::string& folder) {
  loadFilesWithExtension(folder, entityExtension, &ScriptState::loadEntityFile);
}

void ScriptState::loadScripts(const std::string& folder) {
  loadFilesWithExtension(folder, scriptExtension, &ScriptState::loadScriptFile);
}

void ScriptState::loadCutscenesAndScripts(const std::string& folder) {
  loadCutsceneFiles(folder);
  loadScripts(folder);
}

void ScriptState::loadCutsceneFiles(const std::string& folder) {
  if (!cutscene) return;
  loadFilesWithExtension(folder, "xml", &ScriptState::loadCutsceneFile);
  Vesk::LuaManager* lua = engine().getLuaManager();
  // Runs before the folder's scripts are loaded, so those scripts can already use the published
  // variables.
  if (lua != nullptr && lua->getState() != nullptr) cutscene->injectLuaVariables(lua->getState());
}

void ScriptState::loadCutsceneFile(const std::string& path) {
  std::string errorText;
  int32_t errorId = 0;
  // Uses the manager unchecked; loadCutsceneFiles has already made sure there is one.
  if (cutscene->loadFile(path, &errorText, &errorId)) return;
  if (errorId != TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) {
    Vesk::log(Vesk::LOG_ERROR, "failed to load cutscene\n%s\n", errorText.c_str());
  }
}

void ScriptState::loadSplineMaps(const std::string& folder) {
  loadFilesWithExtension(folder, "spl", &ScriptState::loadSplineMap);
}

void ScriptState::loadSplineMap(const std::string& path) { splineMap->load(path); }

void ScriptState::loadEntityFile(const std::string& path) {
  Vesk::EntityManager* entities = Vesk::EntityManager::getSingleton();
  if (entities == nullptr) return;
  TiXmlDocument document;
  if (!Vesk::loadXmlDocument(document, path, TIXML_ENCODING_UTF8)) {
    // An empty entity file is skipped without a log line, like an empty cutscene file.
    if (document.ErrorId() != TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) {
      Vesk::log(Vesk::LOG_ERROR, "Entity file \"%s\" not loaded: %s (row %d, column %d)\n", path.c_str(),
                document.ErrorDesc(), document.ErrorRow(), document.ErrorCol());
    }
    return;
  }
  // The document is destroyed when this method returns, so nothing built from it may point into it
  // afterwards.
  entities->loadEntities(document, path.c_str());
}

void ScriptState::loadScriptFile(const std::string& path) {
  // During a scene load the script enters the freshly reset Lua state; a common package's script
  // joins the state the running scene already uses.
  if (Vesk::LuaManager* lua = engine().getLuaManager()) lua->loadScriptFile(path);
}
