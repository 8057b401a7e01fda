#include "engine/engine.h"

#include <algorithm>
#include <cstring>

#include "bindings/bindings.h"
#include "engine/event.h"
#include "engine/event_words.h"
#include "engine/game_state.h"
#include "engine/log.h"
#include "engine/save_buffer.h"

namespace Vesk {

namespace {

constexpr const char* kSaveFile = "savedata.bin";

// Starts the part when it has a start function and keeps what it made; false
// when the start failed.
template <typename T>
bool startPart(const EnginePart<T>& part, T*& field) {
  if (!part.start) return true;
  if (part.start() != 0) return false;
  field = part.made ? part.made() : nullptr;
  return true;
}

// For the parts whose result is not looked at.
template <typename T>
void startPartIgnoringResult(const EnginePart<T>& part, T*& field) {
  if (!part.start) return;
  part.start();
  field = part.made ? part.made() : nullptr;
}

}  // namespace

Engine::Engine() = default;

Engine::~Engine() {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->detachObject(this);
}

int32_t Engine::initialise(const char* title) { return initialise(title, EngineParts{}); }

int32_t Engine::initialise(const char* title, const EngineParts& parts) {
  Engine* engine = create();
  if (title != nullptr) std::strncpy(engine->title.data(), title, kTitleLength);

  if (!startPart(parts.fileSystem, engine->fileSystem)) return 14;
  if (!startPart(parts.platform, engine->platform)) return 9;
  if (!startPart(parts.eventManager, engine->eventManager)) return 4;
  if (!startPart(parts.timeManager, engine->timeManager)) return 10;
  if (!startPart(parts.input, engine->input)) return 11;
  if (!startPart(parts.audio, engine->audio)) return 15;
  if (!startPart(parts.graphics, engine->graphics)) return 12;
  if (!startPart(parts.graphics2d, engine->graphics2d)) return 13;
  if (!startPart(parts.positionManager, engine->positionManager)) return 1;
  if (!startPart(parts.spriteManager, engine->spriteManager)) return 1;
  if (!startPart(parts.entityManager, engine->entityManager)) return 5;
  if (!startPart(parts.eventListenerManager, engine->eventListenerManager)) return 1;
  startPartIgnoringResult(parts.fontManager, engine->fontManager);
  startPartIgnoringResult(parts.particleManager, engine->particleManager);
  if (!startPart(parts.luaManager, engine->luaManager)) return 6;
  if (!startPart(parts.persistentData, engine->persistentData)) return 7;

  engine->loadGame(kSaveFile);
  engine->configFile.load();
  engine->japanese = engine->getLanguage() == "Japanese";
  log(LOG_DEBUG, "Engine::initialise() ok!\n");
  if (engine->eventManager != nullptr) {
    engine->luaLoadedConnection.connect(engine->eventManager->getSignal("onLuaLoaded"), engine, &Engine::onLuaLoaded);
  }
  return 0;
}

void Engine::onLuaLoaded(void* /*data*/) {
  if (luaManager != nullptr && luaManager->getState() != nullptr) registerEngineUnits(luaManager->getState());
}

std::string Engine::getLanguage() {
  std::string language = configFile.get("language", "");
  if (!language.empty()) return language;
  return platform != nullptr ? platform->getLanguage() : "English";
}

void Engine::pushState(GameState* state) {
  if (state == nullptr) {
    log(LOG_ERROR, "Engine::pushState: no state given\n");
    return;
  }
  if (stateCount >= kMaxStates) {
    log(LOG_ERROR, "Engine::pushState: the stack already holds %d states; \"%s\" refused\n",
        static_cast<int>(kMaxStates), state->getName());
    return;
  }
  state->enter();
  states[static_cast<std::size_t>(stateCount)] = state;
  ++stateCount;
}

Vector3 Engine::askZoom(Entity*& camera, Event& record) {
  record.data1 = 0;
  record.data2 = 0;
  if (camera != nullptr && eventManager != nullptr) eventManager->emitObjectEvent(camera, "onGetZoom", &record);
  const Vector3* zoom = record.isAnswered() ? wordToPointer<const Vector3>(record.data1) : nullptr;
  if (zoom != nullptr) return *zoom;
  camera = nullptr;
  return Vector3(1.0f, 1.0f, 1.0f);
}

int32_t Engine::update() {
  float dt = 0.0f;
  if (timeManager != nullptr) {
    timeManager->update();
    dt = timeManager->getFrameTimeInSeconds();
  }
  if (platform != nullptr) platform->update();
  if (input != nullptr) input->update();

  for (int32_t i = stateCount - 1; i >= 0; --i) {
    GameState* state = states[static_cast<std::size_t>(i)];
    const bool blocking = state->isBlocking();
    state->update(dt);
    if (blocking) break;
  }

  Event record;
  record.data1 = floatToWord(dt);
  const auto emit = [this, &record](const char* name) {
    if (eventManager != nullptr) eventManager->emitGlobalEvent(name, &record);
  };
  emit("onUpdate");
  emit("onLateUpdate");
  emit("onPreRender");

  const Vector3 worldZoom = askZoom(activeCamera, record);
  if (graphics != nullptr) graphics->beginFrame(worldZoom);
  emit("onRender");
  emit("onRenderText");
  if (graphics2d != nullptr) graphics2d->flushRenderQueue();

  const Vector3 overlayZoom = askZoom(hudCamera, record);
  if (graphics2d != nullptr) graphics2d->beginOverlay(overlayZoom);
  emit("onOverlayRender");
  emit("onOverlayRenderText");
  if (graphics2d != nullptr) graphics2d->flushRenderQueue();

  if (graphics != nullptr) graphics->flush();
  if (audio != nullptr) audio->update();

  ++frameCount;
  const float now = timeManager != nullptr ? timeManager->getAbsoluteTimeInSeconds() : 0.0f;
  if (now - lastFpsTime >= 1.0f || now - lastFpsTime <= -1.0f) {
    lastFpsTime = now;
    fps = frameCount;
    frameCount = 0;
  }

  if (graphics2d != nullptr) graphics2d->endOverlay();
  if (graphics != nullptr) graphics->endFrame();
  return 0;
}

void Engine::restoreMusic() {
  restoreSoundOnNextScene = false;
  if (luaManager == nullptr) return;
  luaManager->executeString(
      "local params = persistence.engine.musicParams if params then for name, value in pairs(params) do "
      "audio:setMusicParam(name, value)end end local cues = persistence.engine.musicCues if cues then for _, name "
      "in ipairs(cues) do audio:beginMusicCue(name)end end local volume = persistence.engine.musicVolume if volume "
      "then audio:setMusicVolume(volume) end");
}

void Engine::switchScene(const std::string& name, bool purgeSprites) {
  activeCamera = nullptr;
  hudCamera = nullptr;
  std::string path = "scenes/" + name;
  Event record;
  record.data1 = pointerToWord(&path);
  record.data2 = purgeSprites ? 1 : 0;
  record.data3 = 1;
  if (eventManager != nullptr) eventManager->emitGlobalEvent("onLoadScene", &record);
  lastSceneName = sceneName;
  sceneName = name;
}

void Engine::saveGame(const char* path, const char* scene) {
  if (persistentData == nullptr) return;
  const std::string recorded = scene != nullptr ? scene : sceneName;
  persistentData->setScene("engine");
  if (recorded != "titlescreen" && recorded != "comicszone" && recorded != "credits") {
    persistentData->set("theScene", recorded, true);
  }
  persistentData->syncLuaTables();

  const std::string file = path != nullptr ? path : kSaveFile;
  if (file == kSaveFile && (!autoSaving || !configFile.get("demo", "").empty())) return;
  if (fileSystem == nullptr) return;
  SaveBuffer buffer;
  buffer.beginWrite();
  buffer.writeFrom(*persistentData);
  const std::vector<uint8_t>& bytes = buffer.endWrite();
  if (!fileSystem->writeFile(file, bytes.data(), bytes.size())) {
    log(LOG_ERROR, "The game could not be saved to \"%s\"\n", fileSystem->getDocumentPath(file).c_str());
  }
}

void Engine::loadGame(const char* path) {
  if (fileSystem == nullptr || persistentData == nullptr || path == nullptr) return;
  const t_FileEntry* entry = fileSystem->loadFile(path, true);
  if (entry == nullptr || entry->data == nullptr || entry->size < 2) return;
  SaveBuffer buffer;
  buffer.assign(entry->data, entry->size);
  std::string error;
  if (!buffer.readInto(*persistentData, error)) {
    const bool documents = std::strncmp(path, kSaveFile, std::strlen(kSaveFile)) == 0;
    const std::string where = documents ? fileSystem->getDocumentPath(path) : fileSystem->getResourcePath(path);
    log(LOG_WARNING, "Save file \"%s\" ignored: %s\n", where.c_str(), error.c_str());
  }
}

}  // namespace Vesk
