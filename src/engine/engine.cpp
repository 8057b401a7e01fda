/*
 * Brings the engine's parts up and down and runs the frame tick that joins them. Starting fills
 * one pointer per part and records its stop function; the engine then hands out callbacks, reads
 * the save and the configuration, and sets the Lua limits. Each tick advances time and input, then
 * the game states, then sends one event record through the frame events while the graphics drivers
 * open and close the world and overlay passes. The cameras are weak references questioned by
 * events, so a camera may vanish between two steps and is looked up again. Teardown destroys the
 * engine first and its parts afterwards, in reverse start order.
 */
#include "engine/engine.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "components/camera_component.h"
#include "components/moon_component.h"
#include "components/sprite_component.h"
#include "components/text_services.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/log.h"
#include "core/numeric.h"
#include "services/lua_manager.h"
#include "world/entity.h"
#include "world/game_state.h"

namespace Vesk {

// A part without a start function counts as started: the result is 0 and the field stays null,
// which is why the tick tests its part pointers before using them.
template <typename T>
int32_t Engine::startPart(const EnginePart<T>& part, T*& field) {
  if (!part.start) return 0;
  const int32_t result = part.start();
  // Recorded before the result is looked at, so a part whose start failed is still stopped by
  // stopAll.
  if (part.stop) partStops.push_back(part.stop);
  if (result == 0) field = part.made ? part.made() : nullptr;
  return result;
}

Engine::Engine() = default;

// Passing empty values withdraws the callbacks that serveParts installed. The entity manager and
// the save store are looked up as singletons and may be absent, as after a start that failed
// early.
Engine::~Engine() {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->detachObject(this);
  setCameraSeats({});
  setTextServices({});
  ComponentSprite::setActiveCameraSource(nullptr);
  ComponentMoon::setMoonSegmentSource(nullptr);
  if (EntityManager* entities = EntityManager::getSingleton()) entities->setServices({});
  if (PersistentData* store = PersistentData::getSingleton()) {
    store->setSceneSource({});
    store->setDamagedTextKeeper({});
  }
}

void Engine::serveParts() {
  // Every service reads the engine again, so none outlives it.
  if (entityManager != nullptr) {
    // Starts from the services already set and replaces six of them, so that setServices does not
    // lose the others.
    EntityManager::Services services = entityManager->getServices();
    services.sceneName = [] {
      const Engine* engine = getSingleton();
      return engine != nullptr ? engine->getSceneName() : std::string();
    };
    services.screenToWorld = [](Vector3& point) {
      if (const Engine* engine = getSingleton()) engine->screenToWorld(point);
    };
    services.worldToScreen = [](Vector3& point) {
      if (const Engine* engine = getSingleton()) engine->worldToScreen(point);
    };
    services.cursorScreenPosition = [](int32_t slot) {
      const Engine* engine = getSingleton();
      return engine != nullptr ? engine->getCursorScreenPosition(slot) : Vector3();
    };
    services.cursorVelocity = [](int32_t slot) {
      const Engine* engine = getSingleton();
      return engine != nullptr ? engine->getCursorVelocity(slot) : Vector3();
    };
    services.cursorWorldPosition = [](int32_t slot) {
      const Engine* engine = getSingleton();
      return engine != nullptr ? engine->getCursorInWorldSpace(slot) : Vector3();
    };
    entityManager->setServices(std::move(services));
  }
  if (persistentData != nullptr) {
    // True once either scene name is set, that is, after a scene has been entered or left; false
    // during the load in initialise, when both names are still empty.
    persistentData->setSceneSource([] {
      const Engine* engine = getSingleton();
      return engine != nullptr && (!engine->getSceneName().empty() || !engine->getLastSceneName().empty());
    });
    persistentData->setDamagedTextKeeper([](std::string_view key, const std::string& text) {
      Engine* engine = getSingleton();
      return engine != nullptr ? engine->keepSaveHoldingDamagedText(key, text) : std::string();
    });
  }
  // Shared by the camera seats and the sprites, so both see the same active camera at the moment
  // they ask.
  const auto activeCameraNow = []() -> Entity* {
    const Engine* engine = getSingleton();
    return engine != nullptr ? engine->getActiveCamera() : nullptr;
  };
  setCameraSeats({activeCameraNow,
                  [](Entity* camera) {
                    if (Engine* engine = getSingleton()) engine->setActiveCamera(camera);
                  },
                  [] {
                    const Engine* engine = getSingleton();
                    return engine != nullptr ? engine->getHudCamera() : nullptr;
                  },
                  [](Entity* camera) {
                    if (Engine* engine = getSingleton()) engine->setHudCamera(camera);
                  }});
  ComponentSprite::setActiveCameraSource(activeCameraNow);
  ComponentMoon::setMoonSegmentSource([] {
    const Engine* engine = getSingleton();
    return engine != nullptr ? engine->getMoonSegment() : 0;
  });
  setTextServices({[] {
                     const Engine* engine = getSingleton();
                     return engine != nullptr && engine->isJapanese();
                   },
                   [] {
                     const Engine* engine = getSingleton();
                     return engine != nullptr ? engine->getActiveCameraRotation() : 0.0f;
                   },
                   [] {
                     const Engine* engine = getSingleton();
                     return engine != nullptr && engine->isKeyboardPortrait();
                   },
                   [](bool portrait) {
                     if (Engine* engine = getSingleton()) engine->setKeyboardPortrait(portrait);
                   }});
}

void Engine::stopAll() {
  std::vector<std::function<void()>> stops;
  // The list is a member of the engine, so it is moved out before shutdown destroys its owner.
  // With no engine the list is empty and no part is stopped a second time.
  if (Engine* engine = getSingleton()) stops = std::move(engine->partStops);
  shutdown();
  for (auto stop = stops.rbegin(); stop != stops.rend(); ++stop) (*stop)();
}

int32_t Engine::initialise(const char* title) { return initialise(title, EngineParts{}); }

int32_t Engine::initialise(const char* title, const EngineParts& parts) {
  Engine* engine = create();
  // The array has 33 zeroed characters and at most 32 are copied, so the last one stays zero: a
  // title of 40 characters is cut to 32 and is still terminated.
  if (title != nullptr) std::strncpy(engine->title.data(), title, kTitleLength);
  engine->makeSocialDriver = parts.socialDriver;

  if (engine->startPart(parts.fileSystem, engine->fileSystem) != 0) return 14;
  if (engine->startPart(parts.platform, engine->platform) != 0) return 9;
  if (engine->startPart(parts.eventManager, engine->eventManager) != 0) return 4;
  if (engine->startPart(parts.timeManager, engine->timeManager) != 0) return 10;
  if (engine->startPart(parts.input, engine->input) != 0) return 11;
  if (engine->startPart(parts.audio, engine->audio) != 0) return 15;
  if (engine->startPart(parts.graphics, engine->graphics) != 0) return 12;
  if (engine->startPart(parts.graphics2d, engine->graphics2d) != 0) return 13;
  if (engine->startPart(parts.positionManager, engine->positionManager) != 0) return 1;
  if (engine->startPart(parts.spriteManager, engine->spriteManager) != 0) return 1;
  if (engine->startPart(parts.entityManager, engine->entityManager) != 0) return 5;
  if (engine->startPart(parts.eventListenerManager, engine->eventListenerManager) != 0) return 1;
  // A font or particle manager that fails to start leaves its field null and the launch goes on.
  engine->startPart(parts.fontManager, engine->fontManager);
  engine->startPart(parts.particleManager, engine->particleManager);
  if (engine->startPart(parts.luaManager, engine->luaManager) != 0) return 6;
  if (engine->startPart(parts.persistentData, engine->persistentData) != 0) return 7;

  // Must come before loadGame, so that the save store already has its scene source and its keeper
  // for damaged text when the file is read.
  engine->serveParts();
  engine->loadGame(kSaveFile);
  engine->configFile.load();
  if (engine->luaManager != nullptr) {
    const float defaultMegabytes = static_cast<float>(LuaManager::kDefaultMemoryBudget >> 20);
    const uint32_t megabytes = toUInt32(engine->configFile.get("luaMemoryBudget", defaultMegabytes));
    // Widened to size_t before the shift: 64 megabytes become 67108864 bytes, and with a 64-bit
    // size_t 4096 megabytes do not wrap to 0 as they would in 32 bits.
    engine->luaManager->setMemoryBudget(size_t{megabytes} << 20);
    const float defaultSeconds = static_cast<float>(LuaManager::kDefaultCallBudget);
    engine->luaManager->setCallBudget(engine->configFile.get("luaCallBudget", defaultSeconds));
  }
  // Settled once, after the configuration is loaded, since its "language" key goes before the
  // device's language. The comparison is exact, capitals included.
  engine->japanese = engine->getLanguage() == "Japanese";
  log(LOG_DEBUG, "Engine::initialise() ok!\n");
  if (engine->eventManager != nullptr) {
    engine->luaLoadedConnection.connect(engine->eventManager->getSignal("onLuaLoaded"), engine, &Engine::onLuaLoaded);
  }
  return 0;
}

void Engine::onLuaLoaded(void* /*data*/) {
  // A new Lua state holds none of the packages loaded into the previous one, so the record of them
  // is dropped and each may be loaded again.
  loadedPackages.clear();
  if (luaManager != nullptr) luaManager->registerUnit("engine");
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
  // The state is not on the stack while enter runs, so getStateCount does not include it yet.
  state->enter();
  states[static_cast<std::size_t>(stateCount)] = state;
  ++stateCount;
}

namespace {

// The camera's answer to the question, as a float in data1; none when it
// does not answer.
std::optional<float> askFloat(Entity& camera, const char* question) {
  // A fresh record for each question keeps an earlier answer from being taken for this one. The
  // float travels as a word in data1.
  Event record;
  camera.emit(question, &record);
  if (!record.isAnswered()) return std::nullopt;
  return wordToFloat(record.data1);
}

float cameraRotation(const WeakEntityRef& camera) {
  Entity* entity = camera.get();
  return entity != nullptr ? askFloat(*entity, "onGetRotation").value_or(0.0f) : 90.0f;
}

float cameraAlpha(const WeakEntityRef& camera) {
  Entity* entity = camera.get();
  return entity != nullptr ? askFloat(*entity, "onGetAlpha").value_or(0.0f) : 1.0f;
}

}  // namespace

float Engine::getActiveCameraRotation() const { return cameraRotation(activeCamera); }
float Engine::getHudCameraRotation() const { return cameraRotation(hudCamera); }
float Engine::getActiveCameraAlpha() const { return cameraAlpha(activeCamera); }
float Engine::getHudCameraAlpha() const { return cameraAlpha(hudCamera); }

// The answer is a pointer, so the zoom is copied only if the camera still exists after its
// listeners have run. A camera that was destroyed or gave no answer is dropped, and later
// questions in the same tick see no camera.
Vector3 Engine::askZoom(WeakEntityRef& camera, Event& record) {
  record.data1 = 0;
  record.data2 = 0;
  if (Entity* entity = camera.get()) entity->emit("onGetZoom", &record);
  const Vector3* zoom = record.answered<const Vector3>();
  if (zoom != nullptr && camera.get() != nullptr) return *zoom;
  camera.reset();
  return Vector3(1.0f, 1.0f, 1.0f);
}

t_FrameCamera Engine::describeWorldCamera() const {
  t_FrameCamera camera;
  Entity* entity = activeCamera.get();
  if (entity == nullptr) return camera;
  // Kept as an optional so the driver can tell a camera that gave no answer from one that answered
  // 0; the plain rotation beside it is 0 in both cases.
  camera.entityRotation = askFloat(*entity, "onGetRotation");
  camera.rotation = camera.entityRotation.value_or(0.0f);
  camera.alpha = cameraAlpha(activeCamera);
  // The camera is looked up again because the rotation and alpha questions run listeners that may
  // have destroyed it. The position then keeps its default.
  if (activeCamera.get() != nullptr && entity->getPositionHandle().isSet()) camera.position = entity->getPosition();
  return camera;
}

void Engine::emitFrameEvent(const char* name, Event& record) {
  if (eventManager == nullptr) return;
  EntityManager::DispatchScope scope;
  eventManager->emitGlobalEvent(name, &record);
}

int32_t Engine::update() {
  float dt = 0.0f;
  if (timeManager != nullptr) {
    timeManager->update();
    dt = timeManager->getFrameTimeInSeconds();
  }
  if (platform != nullptr) platform->update();
  if (input != nullptr) input->update();

  // With three states and the middle one blocking, the top and the middle update and the bottom
  // one does not. The start index is taken once, so a state pushed during the loop waits for the
  // next tick.
  for (int32_t i = stateCount - 1; i >= 0; --i) {
    GameState* state = states[static_cast<std::size_t>(i)];
    // Read before the update, so a state that changes its blocking while updating affects the
    // states below it only from the next tick.
    const bool blocking = state->isBlocking();
    state->update(dt);
    if (blocking) break;
  }

  Event record;
  // The three events share this record, so what a listener writes into it is seen by the following
  // ones. askZoom then clears data1, so the render events no longer carry the frame time.
  record.data1 = floatToWord(dt);
  emitFrameEvent("onUpdate", record);
  emitFrameEvent("onLateUpdate", record);
  emitFrameEvent("onPreRender", record);

  const Vector3 worldZoom = askZoom(activeCamera, record);
  if (graphics != nullptr) graphics->beginFrame(worldZoom, describeWorldCamera());
  emitFrameEvent("onRender", record);
  emitFrameEvent("onRenderText", record);
  // Empties the queue of the world pass before the overlay camera's zoom and alpha take effect.
  if (graphics2d != nullptr) graphics2d->flushRenderQueue();

  const Vector3 overlayZoom = askZoom(hudCamera, record);
  if (graphics2d != nullptr) graphics2d->beginOverlay(overlayZoom, getHudCameraAlpha());
  emitFrameEvent("onOverlayRender", record);
  emitFrameEvent("onOverlayRenderText", record);
  if (graphics2d != nullptr) graphics2d->flushRenderQueue();

  // Drawn after the overlay's queue is flushed but before endOverlay, so it still belongs to the
  // overlay.
  if (fpsDisplay && (graphics == nullptr || !graphics->isTakingScreenshot())) drawDebugReadout();
  if (graphics != nullptr) graphics->flush();
  if (audio != nullptr) {
    // Looked up again, since askZoom or a listener may have dropped the camera during this tick.
    Entity* camera = activeCamera.get();
    if (camera != nullptr && camera->getPositionHandle().isSet()) {
      audio->update(camera->getPosition());
    } else {
      audio->update();
    }
  }

  ++frameCount;
  const float now = timeManager != nullptr ? timeManager->getAbsoluteTimeInSeconds() : 0.0f;
  // Testing both directions lets sampling go on when the clock steps back: from 10.0 to 3.0 the
  // difference is -7, and a new sample starts at once. Without a time manager the time stays 0 and
  // fps is never updated.
  if (now - lastFpsTime >= 1.0f || now - lastFpsTime <= -1.0f) {
    lastFpsTime = now;
    fps = frameCount;
    frameCount = 0;
  }

  if (graphics2d != nullptr) graphics2d->endOverlay();
  if (graphics != nullptr) graphics->endFrame();
  return 0;
}

void Engine::drawDebugReadout() {
  FontManager* fonts = FontManager::getSingleton();
  if (fonts == nullptr) return;
  int32_t counters[3] = {0, 0, 0};
  if (audio != nullptr) audio->getMemoryUsage(&counters[0], &counters[1], &counters[2]);
  const int32_t luaKilobytes = luaManager != nullptr ? luaManager->getMemoryUsage() : 0;
  // The longest Lua line is 9 characters of label, 11 of number and 2 of unit, 22 in all, so 32
  // leaves room for the terminator.
  char lines[3][32];
  std::snprintf(lines[0], sizeof lines[0], "FMOD MEM: %d", static_cast<int>(counters[1]));
  std::snprintf(lines[1], sizeof lines[1], "Lua Mem: %dKB", static_cast<int>(luaKilobytes));
  std::snprintf(lines[2], sizeof lines[2], "FPS: %d", static_cast<int>(fps));
  // The text is turned by 90 degrees, so successive lines step along x by 20 points, each starting
  // at y = 478, near the end of the 480-point side.
  const float across[3] = {2.0f, 22.0f, 42.0f};
  const Vector3 scale(1.0f, 1.0f, 1.0f);
  const Vector3 pivot(0.0f, 0.0f, 0.0f);
  const Colour red{255, 0, 0, 192};
  for (int line = 0; line < 3; ++line) {
    fonts->drawText("conduit_itc", std::string(lines[line]), Vector3(across[line], 478.0f, -99.0f), scale, red,
                    pivot, 90.0f);
  }
}

}  // namespace Vesk
