// The one engine object. initialise() starts every driver and manager in a
// fixed order (stopping at the first failure with its code), reads the save
// file and "config.txt" and settles the language; update() is the frame tick
// that the application shell calls once per display refresh: time, platform
// and input, the game states from the top of the stack down, the frame
// events, the world and overlay passes with their cameras' zoom, audio, the
// frame counter and the present. It also keeps the scene names and the save
// decisions that the scene loader reads. Its services for scripts and
// components (scene switching, saving, cameras and transforms, moon, social,
// debug and platform questions, the ambiance) are in engine_services.cpp.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/connection.h"
#include "core/singleton.h"
#include "engine/engine_parts.h"
#include "services/config_file.h"
#include "world/weak_entity_ref.h"

namespace FMOD::Studio {
class EventInstance;
}

namespace Vesk {

class Entity;
class GameState;
class SplineMap;
struct Event;

class Engine : public Singleton<Engine> {
 public:
  static constexpr int32_t kMaxStates = 8;
  static constexpr std::size_t kTitleLength = 32;
  // The save file of the Documents folder.
  static constexpr const char* kSaveFile = "savedata.bin";

  // Makes the engine (replacing an earlier one) and starts its parts in
  // order. Returns 0, or the code of the first part that failed: file system
  // 14, platform 9, event manager 4, time manager 10, input 11, audio 15,
  // graphics 12, 2-D graphics 13, position manager 1, sprite manager 1,
  // entity manager 5, event-listener manager 1 (the font and particle
  // managers' results are not looked at), Lua manager 6, save store 7. After a
  // failure the parts started so far stay; nothing else is read or connected.
  static int32_t initialise(const char* title);
  static int32_t initialise(const char* title, const EngineParts& parts);

  // Detaches the scripts' handle on the engine and withdraws what it gave the
  // components. The event manager must still exist.
  ~Engine();

  // Destroys the engine, then every part its start made, the last made
  // first. The process's end and test fixtures call it.
  static void stopAll();

  // The frame tick; returns 0.
  int32_t update();

  // Enters the state, then puts it on top of the stack. Borrowed: the caller
  // keeps it alive while it is on the stack. A null state or a ninth one is
  // refused with an error line.
  void pushState(GameState* state);
  int32_t getStateCount() const { return stateCount; }

  // "language" from the configuration, else the device's language.
  std::string getLanguage();
  bool isJapanese() const { return japanese; }

  // The world and overlay cameras. Borrowed from the entity manager; null
  // once the camera entity is destroyed, and a camera that does not answer
  // "onGetZoom" in a tick is dropped.
  Entity* getActiveCamera() const { return activeCamera.get(); }
  Entity* getHudCamera() const { return hudCamera.get(); }
  void setActiveCamera(Entity* camera) { activeCamera = WeakEntityRef(camera); }
  void setHudCamera(Entity* camera) { hudCamera = WeakEntityRef(camera); }
  // The camera's answer to "onGetRotation" in degrees (0 when it does not
  // answer); 90 without a camera.
  float getActiveCameraRotation() const;
  float getHudCameraRotation() const;
  // The camera's answer to "onGetAlpha" (0 when it does not answer); 1
  // without a camera.
  float getActiveCameraAlpha() const;
  float getHudCameraAlpha() const;

  // ---- scenes
  // Requests the scene "scenes/" + name: the game state loads it at its next
  // update (the load may save). The cameras are cleared; then, for at least
  // minLoadTime seconds (at most 60), the frame is held with the audio kept
  // updated; the current name becomes the last one. A scene the bundle has
  // no folder for is refused with a warning, before anything changes.
  void switchScene(const std::string& name, bool purgeSprites, float minLoadTime = 0.0f);
  // Reloads the current scene without saving; the names stay.
  void restartScene(bool purgeSprites);
  // Empties the save store, reads "savedata.bin" again and switches; a scene
  // switchScene would refuse is refused first, and the store stays.
  void reloadGameAndGoToScene(const std::string& name);
  // Whether a switch may load the scene folder ("scenes/" + a name): the
  // bundle holds it, or it is "scenes/" (the empty name: the common folders
  // only). Otherwise a warning names the folder and says that the switch the
  // operation asked for is refused.
  static bool hasSceneFolder(const std::string& folder, const char* operation);
  // The scene a run starts with: the key "scene" of the configuration, else
  // "titlescreen".
  static std::string firstScene(ConfigFile& config);
  // Loads "scenes/common/" + name at most once per Lua state.
  void loadCommonPackage(const std::string& name);

  // ---- saving
  // saveGame("savedata.bin", current scene).
  void saveGame();
  // Fills the store's "engine" scene (the scene recorded as "theScene", or
  // the current one when null, unless it is "titlescreen", "comicszone" or
  // "credits"; the music cues, parameters and volume) and writes the store to
  // the Documents file at path. To "savedata.bin" nothing is written while
  // auto-saving is off or the configuration names a "demo". A path that
  // leaves the Documents folder is refused with an error line.
  void saveGame(const std::string& path, const char* scene = nullptr);
  // Reads a save file into the store when it holds at least 2 bytes; a name
  // beginning "savedata.bin" comes from the Documents folder, others from the
  // bundle. A file that is not a whole save of this format is ignored with a
  // warning naming it; a path that leaves its folder is refused.
  void loadGame(const std::string& path);
  void reloadSaveFile();
  // Empties the store, reads the file and switches to its "theScene"; when
  // the bundle has no folder for that scene, to the first scene instead, so
  // the progress read goes on in a scene that plays.
  void restoreGame(const std::string& path);
  // Overwrites "savedata.bin" with one blank, which loadGame ignores, or
  // removes it where that cannot be written. A damaged save whose copy is
  // owed is copied first where it can be, and deleted all the same where it
  // cannot, with a warning saying so.
  void deleteSave();
  // The Documents folder, "/", the name.
  std::string getSaveFilePath(const std::string& name) const;
  bool isAutoSaving() const { return autoSaving; }
  void setAutoSaving(bool on) { autoSaving = on; }

  // The names change at the next switchScene, the path at the next load.
  const std::string& getSceneName() const { return sceneName; }
  const std::string& getLastSceneName() const { return lastSceneName; }
  const std::string& getPointFilePath() const { return pointFilePath; }
  void setPointFilePath(const std::string& path) { pointFilePath = path; }
  bool getRestoreSoundOnNextScene() const { return restoreSoundOnNextScene; }
  void setRestoreSoundOnNextScene(bool restore) { restoreSoundOnNextScene = restore; }
  // Clears the flag above and has the scripts re-apply the saved music
  // parameters, cues and volume of the store's "engine" scene.
  void restoreMusic();

  // The title given to initialise, at most 32 characters; valid as long as
  // the engine.
  const char* getTitle() const { return title.data(); }
  // Owned by the engine; lives as long as it.
  ConfigFile& getConfigFile() { return configFile; }
  // The frames counted in the last one-second sample.
  int32_t getFps() const { return fps; }
  // The debug read-out (audio-kit memory, Lua memory, frames per second),
  // drawn at the end of each frame that is not a screenshot.
  void toggleFpsDisplay() { fpsDisplay = !fpsDisplay; }
  bool getFpsDisplay() const { return fpsDisplay; }
  // Flips the debug flag and emits "onDebugMode" with the new value.
  void toggleDebugMode();
  bool getDebugMode() const { return debugMode; }
  // Set while a text field holds the keyboard in portrait.
  bool isKeyboardPortrait() const { return keyboardPortrait; }
  void setKeyboardPortrait(bool portrait) { keyboardPortrait = portrait; }
  // The device is turned upside down; the input driver's tilt detection
  // writes it. Kept by the platform driver (false without one).
  bool isScreenFlipped() const;
  void setScreenFlipped(bool flipped);

  // ---- cameras and coordinates (the logical screen is 320 x 480 points)
  // Converts in place between the logical screen and world space by the
  // active camera's position, zoom and rotation.
  void screenToWorld(Vector3& point) const;
  void worldToScreen(Vector3& point) const;
  // Touch slot 0 or 1 (another slot reads as an unmoved touch at the
  // origin): its position on the screen, turned as (y, 320 - x, 0) while the
  // camera rotation is 90; its last move, as (vy, vx, 0) at 90; its position
  // in world space.
  Vector3 getCursorScreenPosition(int pointer) const;
  Vector3 getCursorVelocity(int pointer) const;
  Vector3 getCursorInWorldSpace(int pointer) const;

  // ---- moon (8 segments: 0 dark, 4 bright)
  // The lit fraction of the moon at the local date and hour of time (now
  // when null); the segment goes to segment when given.
  double computeMoonPhase(const std::time_t* time = nullptr, int32_t* segment = nullptr) const;
  // The segment of today; the moon is then synced.
  void syncMoonSegment();
  void setMoonSegment(int32_t segment);
  int32_t getMoonSegment() const { return moonSegment; }
  bool isMoonSynced() const { return moonSynced; }
  // Whole days from now (stepping 86400 s) until the segment is 0, resp. 4;
  // 0 when it is now. Counting stops after kMoonSearchDays.
  static constexpr int32_t kMoonSearchDays = 60;
  int getMoonDaysUntilDark() const;
  int getMoonDaysUntilBright() const;

  // ---- social network, through the one social driver, made on first use
  bool isLoggedInSocial();
  void loginSocial(const std::string& user, const std::string& password);
  void logoutSocial();
  // Posts the text with every "~" and ";" removed.
  void publishSocial(const std::string& text);
  bool useiOSAccounts() const;
  void requestAccountsAccess();
  void saveXAuthAccountToiOSAccountStore();
  unsigned getiOSAccountCount() const;
  int getActiveiOSAccountIndex() const;
  std::string getiOSAccountAtIndex(unsigned index);
  void setActiveiOSAccount(unsigned index);
  void cleariOSAccounts() {}
  bool useTwitter() const { return false; }
  void unlockAchievement(const std::string& /*name*/) {}

  // ---- platform questions
  const char* getPlatformName() const { return "iPhone"; }
  // This host reports no interface idiom: false.
  bool isiPad() const { return false; }
  bool hasDynamicIsland() const;
  // A modal alert with the text and an "OK" button; null is an empty text.
  void alertBox(const char* text);
  void messageBox(const std::string& title, const std::string& text) const;
  // "Default", "Dark", "Ghosty" or "Negative"; other names change nothing.
  void setRenderStyle(const std::string& name);

  // ---- factories and questions
  // The game state's spline map (borrowed; valid until the next scene
  // switch); null when nobody answers "onGetSplineMap".
  SplineMap* getSplineMap();
  // A new named entity with a sprite component showing the animation.
  // Borrowed from the entity manager; null without one.
  Entity* createSpriteEntity(const std::string& name, const std::string& sprite, const std::string& animation);
  // Loads the sprite data into the sprite cache now.
  void preloadSprite(const std::string& name);
  // Has the scene loader keep the named sound bank ("onLoadSound").
  void loadSounds(const std::string& path);
  // A new unnamed entity at a new anonymous point with a particle-system
  // component, told "onSetParticleType" with the kind (a ParticleKind; others
  // emit nothing). Nothing without an entity manager.
  void createParticleSystem(int32_t kind, const Vector3& position);
  void createParticleSystem(int32_t kind, float x, float y, float z);
  // At the world position of touch 0, z = -2.
  void createParticleSystemAtCursor(int32_t kind);

  // ---- ambiance: one long-lived sound, kept across scene loads
  // Stops the previous instance (fade-out allowed) and keeps the new one,
  // which may be null. The instance stays the audio kit's.
  void setAmbiance(FMOD::Studio::EventInstance* sound);
  FMOD::Studio::EventInstance* getAmbiance() const { return ambiance; }
  // Stops the kept instance (fade-out allowed) and forgets it.
  void stopAmbiance();
  // The kept instance's playback state is playing (or starting, or
  // sustaining); the instance is kept.
  bool ambianceIsPlaying() const;

  // The drivers and managers started; borrowed, null when not made. They
  // live as long as the process.
  DriverFileSystem* getFileSystem() const { return fileSystem; }
  DriverPlatform* getPlatform() const { return platform; }
  EventManager* getEventManager() const { return eventManager; }
  TimeManager* getTimeManager() const { return timeManager; }
  DriverInputInterface* getInput() const { return input; }
  DriverAudioInterface* getAudio() const { return audio; }
  DriverGraphicsInterface* getGraphics() const { return graphics; }
  DriverGraphics2dInterface* getGraphics2d() const { return graphics2d; }
  PositionManager* getPositionManager() const { return positionManager; }
  EntityManager* getEntityManager() const { return entityManager; }
  LuaManager* getLuaManager() const { return luaManager; }
  PersistentData* getPersistentData() const { return persistentData; }

  // Registers the engine's script API units into each new Lua state.
  void onLuaLoaded(void* data);

 private:
  friend class Singleton<Engine>;
  Engine();

  // Starts the part when it has a start function, keeps what it made and how
  // to stop it; the start's result.
  template <typename T>
  int32_t startPart(const EnginePart<T>& part, T*& field);

  // Emits the question "onGetZoom" to the camera with the record's first two
  // words cleared; the answered zoom, or (1, 1, 1) with the camera dropped.
  Vector3 askZoom(WeakEntityRef& camera, Event& record);
  // The camera's position, its zoom ((1, 1, 1) unanswered) and rotation (0
  // unanswered), each asked with a fresh record.
  struct CameraView {
    Vector3 position;
    Vector3 zoom{1.0f, 1.0f, 1.0f};
    float rotation = 0.0f;
  };
  CameraView viewOfActiveCamera() const;
  // The social driver, made on first use; null when it cannot be made.
  WebTwoPointO* social() const;
  // A path a script hands in: relative, without "." or ".." segments.
  // Refused with an error line naming it and the operation otherwise.
  static bool isSafeSavePath(const std::string& path, const char* operation);
  // Keeps "savedata.bin" as a damaged copy when it holds text, a table's
  // text under key that does not read back, before any save can replace it;
  // says for the store's warning what became of it ("; ..."), nothing where
  // the file holds no such text.
  std::string keepSaveHoldingDamagedText(std::string_view key, const std::string& text);

  // What the graphics driver needs of the world camera this frame.
  t_FrameCamera describeWorldCamera() const;
  // Emits the global event with the record, keeping entity destruction
  // deferred while it runs.
  void emitFrameEvent(const char* name, Event& record);
  // Gives the entity manager and the components what they ask of the engine.
  void serveParts();
  void drawDebugReadout();

  DriverPlatform* platform = nullptr;
  DriverInputInterface* input = nullptr;
  DriverGraphicsInterface* graphics = nullptr;
  DriverGraphics2dInterface* graphics2d = nullptr;
  DriverFileSystem* fileSystem = nullptr;
  DriverAudioInterface* audio = nullptr;
  EventManager* eventManager = nullptr;
  EntityManager* entityManager = nullptr;
  EventListenerManager* eventListenerManager = nullptr;
  LuaManager* luaManager = nullptr;
  PersistentData* persistentData = nullptr;
  TimeManager* timeManager = nullptr;
  PositionManager* positionManager = nullptr;
  SpriteManager* spriteManager = nullptr;
  FontManager* fontManager = nullptr;
  ParticleManager* particleManager = nullptr;
  mutable std::unique_ptr<WebTwoPointO> socialDriver;
  SocialDriverMaker makeSocialDriver;
  TConnection<Engine> luaLoadedConnection;
  // How to destroy the parts started so far, in start order.
  std::vector<std::function<void()>> partStops;
  ConfigFile configFile{"config.txt", false};
  std::string pointFilePath;
  std::string lastSceneName;
  std::string sceneName;
  bool restoreSoundOnNextScene = false;
  bool keyboardPortrait = false;
  bool japanese = false;
  std::array<GameState*, kMaxStates> states{};
  int32_t stateCount = 0;
  std::array<char, kTitleLength + 1> title{};
  FMOD::Studio::EventInstance* ambiance = nullptr;
  std::vector<std::string> loadedPackages;
  int32_t moonSegment = 0;
  bool moonSynced = false;
  int32_t frameCount = 0;
  int32_t fps = 0;
  float lastFpsTime = 0.0f;
  WeakEntityRef activeCamera;
  WeakEntityRef hudCamera;
  bool autoSaving = true;
  bool debugMode = false;
  bool fpsDisplay = false;
};

}  // namespace Vesk
