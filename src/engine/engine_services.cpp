// The engine's services for scripts and components: scene switching and
// common packages, saving and restoring with the music, camera transforms
// and the cursor, the moon, the social facade, debug and platform questions,
// and the ambiance.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/moon_phase.h"
#include "components/particle_system_component.h"
#include "components/sprite_manager.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/log.h"
#include "core/lua_text.h"
#include "engine/engine.h"
#include "platform/host/host.h"
#include "services/bundle_names.h"
#include "services/file_system.h"
#include "services/save_buffer.h"
#include "world/entity.h"

namespace Vesk {

namespace {

// Each pass of the minimum-load wait holds the host for at most a frame and
// at least a millisecond, so a virtual clock always moves on.
constexpr double kLongestWaitStep = 1.0 / 60.0;
constexpr double kShortestWaitStep = 0.001;
// The longest minimum load time a scene switch holds the frame for, in seconds.
constexpr float kLongestMinLoadTime = 60.0f;
constexpr std::time_t kSecondsPerDay = 86400;
constexpr float kScreenWidth = 320.0f;
constexpr float kScreenHeight = 480.0f;

bool isTurned(float rotation) { return rotation == 90.0f; }

// Makes the copy that the Documents file at path owes, where it can be made
// now, with a warning naming it. The copy that could not be made while the
// file holds the only copy of a damaged save's bytes; else nothing, and the
// file may be replaced.
std::optional<DriverFileSystem::DamagedCopy> owedCopyNotMade(DriverFileSystem& files, const std::string& path) {
  const std::optional<DriverFileSystem::DamagedCopy> owed = files.keepOwedCopy(path);
  if (!owed) return std::nullopt;
  const std::string where = files.getDocumentPath(path);
  const std::string kept = files.getDocumentPath(owed->name);
  switch (owed->kept) {
    case DriverFileSystem::DamagedCopy::Kept::Written:
      log(LOG_WARNING, "Damaged save file \"%s\" is now kept as \"%s\"\n", where.c_str(), kept.c_str());
      return std::nullopt;
    case DriverFileSystem::DamagedCopy::Kept::AlreadyThere:
      log(LOG_WARNING, "Damaged save file \"%s\" is already kept as \"%s\"\n", where.c_str(), kept.c_str());
      return std::nullopt;
    case DriverFileSystem::DamagedCopy::Kept::Failed:
      break;
  }
  return owed;
}

// What became of a damaged save's copy, as the warnings say it after the
// save ("is kept as ...").
std::string whereKept(const DriverFileSystem& files, const DriverFileSystem::DamagedCopy& copy) {
  const std::string kept = files.getDocumentPath(copy.name);
  switch (copy.kept) {
    case DriverFileSystem::DamagedCopy::Kept::Written:
      return "is kept as \"" + kept + "\"";
    case DriverFileSystem::DamagedCopy::Kept::AlreadyThere:
      return "is already kept as \"" + kept + "\"";
    case DriverFileSystem::DamagedCopy::Kept::Failed:
      break;
  }
  return "could not be kept as \"" + kept + "\": " + std::strerror(copy.error) +
         ", so progress is not being saved while it is the only copy of that save";
}

// Appends name=value, or ["name"]=value for a name that is no identifier.
void appendField(LuaText& text, const std::string& name, float value) {
  if (LuaText::isIdentifier(name)) {
    text.code(name);
  } else {
    text.code("[").quoted(name).code("]");
  }
  text.code("=").number(value).code(",");
}

std::string sceneFolder(const std::string& name) { return "scenes/" + name; }

// "scenes/" is the empty name's: the common folders only.
bool sceneFolderExists(const std::string& folder) { return folder == "scenes/" || FilePath(folder).isDirectory(); }

// "onLoadScene" for "scenes/" + name; the game state loads it at its next
// update, saving first when save is set.
void requestSceneLoad(EventManager* events, const std::string& name, bool purgeSprites, bool save) {
  if (events == nullptr) return;
  std::string path = sceneFolder(name);
  Event record;
  record.setPointer(Event::DATA1, &path);
  record.data2 = purgeSprites ? 1 : 0;
  record.data3 = save ? 1 : 0;
  events->emitGlobalEvent("onLoadScene", &record);
}

}  // namespace

// ---- scenes

bool Engine::hasSceneFolder(const std::string& folder, const char* operation) {
  if (sceneFolderExists(folder)) return true;
  log(LOG_WARNING, "Scene folder \"%s\" does not exist: the switch is refused (%s)\n", folder.c_str(), operation);
  return false;
}

std::string Engine::firstScene(ConfigFile& config) { return config.get("scene", "titlescreen"); }

void Engine::switchScene(const std::string& name, bool purgeSprites, float minLoadTime) {
  if (!isValidSceneName(name, "switchScene") || !hasSceneFolder(sceneFolder(name), "switchScene")) return;
  const uint32_t start = platform != nullptr ? platform->getMilliseconds() : 0;
  activeCamera.reset();
  hudCamera.reset();
  requestSceneLoad(eventManager, name, purgeSprites, true);

  // The frame is held on purpose: a loading screen stays up at least this
  // long. The audio kit is kept updated meanwhile.
  // A NaN or negative time waits for nothing; a longer one than the bound
  // (an infinite one included) is held to it.
  if (minLoadTime > kLongestMinLoadTime) {
    log(LOG_WARNING, "switchScene \"%s\": minimum load time %g clamped to %g seconds\n", name.c_str(),
        static_cast<double>(minLoadTime), static_cast<double>(kLongestMinLoadTime));
    minLoadTime = kLongestMinLoadTime;
  }
  bool waited = false;
  const double wanted = static_cast<double>(minLoadTime) * 1000.0;
  while (platform != nullptr) {
    const double elapsed = static_cast<double>(platform->getMilliseconds() - start);
    if (!(wanted > elapsed)) break;
    if (audio != nullptr) audio->update();
    if (!waited) {
      std::printf("waiting for minLoadTime %f\n", static_cast<double>(minLoadTime));
      waited = true;
    }
    Platform::host().waitMoment(std::clamp((wanted - elapsed) / 1000.0, kShortestWaitStep, kLongestWaitStep));
  }
  if (waited) std::printf("waiting done!\n");

  lastSceneName = sceneName;
  sceneName = name;
}

void Engine::restartScene(bool purgeSprites) {
  activeCamera.reset();
  hudCamera.reset();
  requestSceneLoad(eventManager, sceneName, purgeSprites, false);
}

void Engine::reloadGameAndGoToScene(const std::string& name) {
  const char* operation = "reloadGameAndGoToScene";
  if (!isValidSceneName(name, operation) || !hasSceneFolder(sceneFolder(name), operation)) return;
  if (persistentData != nullptr) persistentData->reset();
  loadGame(kSaveFile);
  switchScene(name, false, 0.0f);
}

void Engine::loadCommonPackage(const std::string& name) {
  if (!isValidSceneName(name, "loadCommonPackage")) return;
  if (std::find(loadedPackages.begin(), loadedPackages.end(), name) != loadedPackages.end()) return;
  // Recorded before it loads: a request its own scripts make (for itself, or
  // through a package that asks for it back) then does nothing.
  loadedPackages.push_back(name);
  std::string path = "scenes/common/" + name;
  std::string packageName = name;
  Event record;
  record.setPointer(Event::DATA1, &path);
  record.setPointer(Event::DATA2, &packageName);
  if (eventManager != nullptr) eventManager->emitGlobalEvent("onLoadCommonPackage", &record);
}

// ---- saving

bool Engine::isSafeSavePath(const std::string& path, const char* operation) {
  const std::string reason = path.empty() ? "it is empty" : unsafeNameReason(path, NameRule::Strict);
  if (reason.empty()) return true;
  log(LOG_ERROR, "%s: the path \"%s\" is refused: it must stay inside its folder (%s)\n", operation, path.c_str(),
      reason.c_str());
  return false;
}

void Engine::saveGame() { saveGame(kSaveFile, nullptr); }

void Engine::saveGame(const std::string& path, const char* scene) {
  if (!isSafeSavePath(path, "saveGame")) return;
  if (persistentData == nullptr) return;
  const std::string recorded = scene != nullptr ? scene : sceneName;
  persistentData->setScene("engine");
  if (recorded != "titlescreen" && recorded != "comicszone" && recorded != "credits") {
    persistentData->set("theScene", recorded, true);
  }
  if (audio != nullptr) {
    const std::vector<std::string> cues = audio->isMusicPlaying() ? audio->getActiveCues() : std::vector<std::string>();
    if (!cues.empty()) {
      LuaText text("{");
      for (const std::string& cue : cues) text.quoted(cue).code(",");
      persistentData->setTableExpression("musicCues", text.code("nil}").str(), true);
    }
    const std::map<std::string, float> params = audio->getMusicParams();
    if (!params.empty()) {
      LuaText text("{");
      for (const auto& [name, value] : params) appendField(text, name, value);
      persistentData->setTableExpression("musicParams", text.code("nil}").str(), true);
    }
    persistentData->set("musicVolume", audio->getMusicVolume(), true);
  }
  persistentData->syncLuaTables();

  if (path == kSaveFile && (!autoSaving || !configFile.get("demo", "").empty())) return;
  if (fileSystem == nullptr) return;
  if (const auto unkept = owedCopyNotMade(*fileSystem, path)) {
    log(LOG_ERROR,
        "Progress is not being saved to \"%s\": it holds the only copy of a damaged save, which could not be kept "
        "as \"%s\": %s\n",
        fileSystem->getDocumentPath(path).c_str(), fileSystem->getDocumentPath(unkept->name).c_str(),
        std::strerror(unkept->error));
    return;
  }
  SaveBuffer buffer;
  buffer.beginWrite();
  buffer.writeFrom(*persistentData);
  const std::vector<uint8_t>& bytes = buffer.endWrite();
  if (!fileSystem->writeFile(path, bytes.data(), bytes.size())) {
    const char* reason = std::strerror(errno);
    log(LOG_ERROR, "The game could not be saved to \"%s\": %s\n", fileSystem->getDocumentPath(path).c_str(), reason);
  }
}

void Engine::loadGame(const std::string& path) {
  if (!isSafeSavePath(path, "loadGame")) return;
  if (fileSystem == nullptr || persistentData == nullptr) return;
  const t_FileEntry* entry = fileSystem->loadFile(path.c_str(), true);
  if (entry == nullptr || entry->data == nullptr || entry->size < 2) return;
  SaveBuffer buffer;
  buffer.assign(entry->data, entry->size);
  std::string problem;
  const SaveBuffer::ReadResult read = buffer.readInto(*persistentData, problem);
  if (read == SaveBuffer::ReadResult::Whole) return;
  const std::string what =
      (read == SaveBuffer::ReadResult::Unreadable ? "ignored: " : "read only as far as its header says: ") + problem;
  if (!path.starts_with(kSaveFile)) {
    log(LOG_WARNING, "Save file \"%s\" %s\n", fileSystem->getResourcePath(path).c_str(), what.c_str());
    return;
  }
  // The next save replaces the file, so the progress in it is kept beside it;
  // where it cannot be, the file is not replaced.
  const std::string where = fileSystem->getDocumentPath(path);
  const DriverFileSystem::DamagedCopy copy = fileSystem->keepDamagedCopy(path, entry->data, entry->size);
  log(LOG_WARNING, "Save file \"%s\" %s; it %s\n", where.c_str(), what.c_str(), whereKept(*fileSystem, copy).c_str());
}

std::string Engine::keepSaveHoldingDamagedText(std::string_view key, const std::string& text) {
  if (fileSystem == nullptr) return {};
  // The entry as the save file holds it (the file has no lengths).
  std::string entry = "\x05";
  entry.append(key).append("=").append(text).append("\x05");
  const std::optional<std::vector<uint8_t>> save = fileSystem->readDocument(kSaveFile);
  // Where it holds no such text (a script stored it), there is no save to keep.
  if (!save) return {};
  const std::string_view bytes(reinterpret_cast<const char*>(save->data()), save->size());
  if (bytes.find(entry) == std::string_view::npos) return {};
  const std::string where = fileSystem->getDocumentPath(kSaveFile);
  // A copy made at an earlier read, of this run or another, holds the text
  // already; the saves since hold it too, so they owe no copy of their own.
  DriverFileSystem::DamagedCopy copy;
  if (std::optional<std::string> kept = fileSystem->damagedCopyHolding(kSaveFile, entry)) {
    copy = {DriverFileSystem::DamagedCopy::Kept::AlreadyThere, std::move(*kept)};
  } else {
    copy = fileSystem->keepDamagedCopy(kSaveFile, save->data(), save->size());
  }
  return "; its text is damaged, and the save \"" + where + "\" that holds it " + whereKept(*fileSystem, copy);
}

void Engine::reloadSaveFile() { loadGame(kSaveFile); }

void Engine::restoreGame(const std::string& path) {
  if (!isSafeSavePath(path, "restoreGame")) return;
  log(LOG_DEBUG, ">>> Loading %s\n", path.c_str());
  if (persistentData == nullptr) return;
  persistentData->reset();
  loadGame(path);
  persistentData->setScene("engine");
  std::string scene = persistentData->getString("theScene");
  // A save made with a bundle that held its scene goes on, with the progress
  // just read, where a run starts. The empty name and one that leaves the
  // scenes folder go to switchScene as they are.
  if (unsafeNameReason(scene, NameRule::Strict).empty() && !sceneFolderExists(sceneFolder(scene))) {
    ConfigFile config("config.txt", true);
    const std::string first = firstScene(config);
    log(LOG_WARNING, "Scene folder \"%s\" does not exist: restoreGame of \"%s\" goes to the first scene \"%s\"\n",
        sceneFolder(scene).c_str(), path.c_str(), first.c_str());
    scene = first;
  }
  switchScene(scene, false, 0.0f);
}

void Engine::deleteSave() {
  if (fileSystem == nullptr) return;
  const std::string file = fileSystem->getDocumentPath(kSaveFile);
  // The player's own wish: the copy a damaged save owes is made first where
  // it can be, and the save goes in any case. It becomes one blank, which
  // loadGame passes over, or, where even that cannot be written (a full
  // disk), no file at all.
  const std::optional<DriverFileSystem::DamagedCopy> unkept = owedCopyNotMade(*fileSystem, kSaveFile);
  if (!fileSystem->writeFile(kSaveFile, " ", 1)) {
    const int written = errno;
    if (!fileSystem->removeDocument(kSaveFile) && errno != ENOENT) {
      const int removed = errno;
      std::string why = std::strerror(written);
      if (removed != written) why.append(", nor removed: ").append(std::strerror(removed));
      log(LOG_ERROR, "The save \"%s\" could not be deleted: %s\n", file.c_str(), why.c_str());
      return;
    }
  }
  if (unkept) {
    log(LOG_WARNING,
        "The save \"%s\" is deleted as asked, but it held the only copy of a damaged save, which could not be kept "
        "as \"%s\": %s\n",
        file.c_str(), fileSystem->getDocumentPath(unkept->name).c_str(), std::strerror(unkept->error));
  }
}

std::string Engine::getSaveFilePath(const std::string& name) const {
  return fileSystem != nullptr ? fileSystem->getDocumentPath(name) : std::string();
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

// ---- cameras and coordinates

Engine::CameraView Engine::viewOfActiveCamera() const {
  CameraView view;
  Entity* camera = activeCamera.get();
  if (camera == nullptr) return view;
  if (camera->getPositionHandle().isSet()) view.position = camera->getPosition();
  Event zoom;
  camera->emit("onGetZoom", &zoom);
  if (const Vector3* answered = zoom.answered<const Vector3>()) {
    view.zoom = *answered;
  }
  Event rotation;
  if (activeCamera.get() != nullptr) camera->emit("onGetRotation", &rotation);
  if (rotation.isAnswered()) view.rotation = wordToFloat(rotation.data1);
  return view;
}

void Engine::screenToWorld(Vector3& point) const {
  if (activeCamera.get() == nullptr) return;
  const CameraView view = viewOfActiveCamera();
  const float s = graphics2d != nullptr ? graphics2d->getScaleFactor() : 1.0f;
  const float si = graphics2d != nullptr ? graphics2d->getScaleFactorInt() : 1.0f;
  Vector3 q;
  if (isTurned(view.rotation)) {
    q = Vector3((kScreenHeight - point.y) / si - 240.0f / si, (kScreenWidth - point.x) / si - 160.0f / si,
                point.z / si);
  } else {
    q = Vector3((point.x - 160.0f) / si, -((point.y - 240.0f) / si), point.z / si);
  }
  q.x = q.x / view.zoom.x * s;
  q.y = q.y / view.zoom.y * s;
  point = view.position + q;
}

void Engine::worldToScreen(Vector3& point) const {
  if (activeCamera.get() == nullptr) {
    point = Vector3(point.x, kScreenHeight - point.y, point.z);
    return;
  }
  const CameraView view = viewOfActiveCamera();
  const float s = graphics2d != nullptr ? graphics2d->getScaleFactor() : 1.0f;
  const float si = graphics2d != nullptr ? graphics2d->getScaleFactorInt() : 1.0f;
  if (isTurned(view.rotation)) {
    const Vector3 w(kScreenHeight * s / (view.zoom.x * si), kScreenWidth * s / (view.zoom.y * si), 0.0f);
    const Vector3 d = point - (view.position - w * 0.5f);
    point = Vector3((w.y - d.y) * si * view.zoom.x / s, (w.x - d.x) * si * view.zoom.y / s, d.z / s);
  } else {
    const Vector3 v(kScreenWidth * s / (view.zoom.x * si), kScreenHeight * s / (view.zoom.y * si), 0.0f);
    const Vector3 d = point - (view.position - v * 0.5f);
    point = Vector3(d.x * si * view.zoom.x / s, (v.y - d.y) * si * view.zoom.y / s, d.z / s);
  }
}

Vector3 Engine::getCursorScreenPosition(int pointer) const {
  const Vector3 touch = input != nullptr ? input->getControllerPosition(pointer) : Vector3();
  if (isTurned(getActiveCameraRotation())) return Vector3(touch.y, kScreenWidth - touch.x, 0.0f);
  return touch;
}

Vector3 Engine::getCursorVelocity(int pointer) const {
  const Vector3 velocity = input != nullptr ? input->getVelocity(pointer) : Vector3();
  if (isTurned(getActiveCameraRotation())) return Vector3(velocity.y, velocity.x, 0.0f);
  return velocity;
}

Vector3 Engine::getCursorInWorldSpace(int pointer) const {
  Vector3 point = input != nullptr ? input->getControllerPosition(pointer) : Vector3();
  screenToWorld(point);
  return point;
}

// ---- moon

double Engine::computeMoonPhase(const std::time_t* time, int32_t* segment) const {
  Platform::Host& host = Platform::host();
  const Platform::LocalDate date = host.localDate(time != nullptr ? *time : host.calendarNow());
  int32_t found = 0;
  const double fraction = calculateMoonPhase(date.year, date.month, date.day, found, date.hour);
  if (segment != nullptr) *segment = found;
  return fraction;
}

void Engine::syncMoonSegment() {
  computeMoonPhase(nullptr, &moonSegment);
  moonSynced = true;
}

void Engine::setMoonSegment(int32_t segment) {
  moonSegment = segment;
  moonSynced = false;
}

namespace {

// Whole days from now until the moon shows the segment; kMoonSearchDays when
// it does not within that many.
int daysUntilSegment(const Engine& engine, int32_t wanted) {
  std::time_t moment = Platform::host().calendarNow();
  for (int days = 0; days < Engine::kMoonSearchDays; ++days, moment += kSecondsPerDay) {
    int32_t segment = -1;
    engine.computeMoonPhase(&moment, &segment);
    if (segment == wanted) return days;
  }
  return Engine::kMoonSearchDays;
}

}  // namespace

int Engine::getMoonDaysUntilDark() const { return daysUntilSegment(*this, 0); }
int Engine::getMoonDaysUntilBright() const { return daysUntilSegment(*this, 4); }

// ---- social network

WebTwoPointO* Engine::social() const {
  if (socialDriver == nullptr && makeSocialDriver) {
    // Making the driver on first use changes nothing a caller can see; the
    // configuration is only read.
    socialDriver = makeSocialDriver(const_cast<ConfigFile&>(configFile));
  }
  return socialDriver.get();
}

bool Engine::isLoggedInSocial() {
  WebTwoPointO* driver = social();
  return driver != nullptr && driver->isLoggedIn();
}

void Engine::loginSocial(const std::string& user, const std::string& password) {
  if (WebTwoPointO* driver = social()) driver->login(user, password);
}

void Engine::logoutSocial() {
  if (WebTwoPointO* driver = social()) driver->logout();
}

void Engine::publishSocial(const std::string& text) {
  std::string cleaned = text;
  std::erase(cleaned, '~');
  std::erase(cleaned, ';');
  if (WebTwoPointO* driver = social()) driver->publish(cleaned);
}

bool Engine::useiOSAccounts() const {
  const WebTwoPointO* driver = social();
  return driver != nullptr && driver->useiOSAccounts();
}

void Engine::requestAccountsAccess() {
  if (WebTwoPointO* driver = social()) driver->requestAccountsAccess();
}

void Engine::saveXAuthAccountToiOSAccountStore() {
  if (WebTwoPointO* driver = social()) driver->saveXAuthAccountToiOSAccountStore();
}

unsigned Engine::getiOSAccountCount() const {
  const WebTwoPointO* driver = social();
  const int32_t count = driver != nullptr ? driver->getiOSAccountCount() : 0;
  return count > 0 ? static_cast<unsigned>(count) : 0u;
}

int Engine::getActiveiOSAccountIndex() const {
  WebTwoPointO* driver = social();
  return driver != nullptr ? driver->getActiveiOSAccountIndex() : -1;
}

std::string Engine::getiOSAccountAtIndex(unsigned index) {
  WebTwoPointO* driver = social();
  return driver != nullptr ? driver->getiOSAccountAtIndex(index) : std::string();
}

void Engine::setActiveiOSAccount(unsigned index) {
  if (WebTwoPointO* driver = social()) driver->setActiveiOSAccount(index);
}

// ---- debug and platform

void Engine::toggleDebugMode() {
  debugMode = !debugMode;
  Event record;
  record.data1 = debugMode ? 1 : 0;
  if (eventManager != nullptr) eventManager->emitGlobalEvent("onDebugMode", &record);
}

bool Engine::isScreenFlipped() const { return platform != nullptr && platform->isScreenFlipped(); }

void Engine::setScreenFlipped(bool flipped) {
  if (platform != nullptr) platform->setScreenFlipped(flipped);
}

bool Engine::hasDynamicIsland() const { return platform != nullptr && platform->hasDynamicIsland(); }

void Engine::alertBox(const char* text) {
  if (platform != nullptr) platform->alertBox(text);
}

void Engine::messageBox(const std::string& boxTitle, const std::string& text) const {
  if (platform != nullptr) platform->messageBox(boxTitle, text);
}

void Engine::setRenderStyle(const std::string& name) {
  if (graphics != nullptr) graphics->setRenderStyle(name);
}

// ---- factories and questions

SplineMap* Engine::getSplineMap() {
  Event record;
  if (eventManager != nullptr) eventManager->emitGlobalEvent("onGetSplineMap", &record);
  return record.pointer<SplineMap>(Event::DATA1);
}

Entity* Engine::createSpriteEntity(const std::string& name, const std::string& sprite, const std::string& animation) {
  return entityManager != nullptr ? entityManager->createSpriteEntity(name, sprite, animation) : nullptr;
}

void Engine::preloadSprite(const std::string& name) {
  if (spriteManager != nullptr) spriteManager->getSpriteData(name);
}

void Engine::loadSounds(const std::string& path) {
  std::string bank = path;
  Event record;
  record.setPointer(Event::DATA1, &bank);
  if (eventManager != nullptr) eventManager->emitGlobalEvent("onLoadSound", &record);
}

void Engine::createParticleSystem(int32_t kind, const Vector3& position) {
  if (entityManager == nullptr) return;
  Entity* entity = entityManager->createEntity(nullptr);
  if (entity == nullptr) return;
  if (positionManager != nullptr) entity->setPositionHandle(positionManager->getAnonymousPosition(position), false);
  entity->addComponent(std::make_unique<ComponentParticleSystem>());
  Event record;
  record.data1 = static_cast<uint32_t>(kind);
  entity->emit("onSetParticleType", &record);
}

void Engine::createParticleSystem(int32_t kind, float x, float y, float z) {
  createParticleSystem(kind, Vector3(x, y, z));
}

void Engine::createParticleSystemAtCursor(int32_t kind) {
  Vector3 point = input != nullptr ? input->getControllerPosition(0) : Vector3();
  screenToWorld(point);
  point.z = -2.0f;
  createParticleSystem(kind, point);
}

// ---- ambiance

void Engine::setAmbiance(FMOD::Studio::EventInstance* sound) {
  if (ambiance != nullptr && audio != nullptr) audio->stopEvent(ambiance);
  ambiance = sound;
}

void Engine::stopAmbiance() {
  if (ambiance == nullptr) return;
  if (audio != nullptr) audio->stopEvent(ambiance);
  ambiance = nullptr;
}

bool Engine::ambianceIsPlaying() const { return ambiance != nullptr && audio != nullptr && audio->isPlaying(ambiance); }

}  // namespace Vesk
