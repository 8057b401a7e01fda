// The audio driver: the game's one owner of the audio kit. It starts the kit
// with every sound bank of "sounds/" loaded, maps the game's sound names to
// kit paths, plays effects from a ring of 96 pooled instances, steers single
// instances, runs the one long-lived music event through its "Song" cue
// parameter, keeps the volumes, pauses music and effects, and forwards the
// beat and marker callbacks of four silent marker events to one game
// callback. Kit calls that fail are formatted into the last-error text; play
// goes on. Main thread only: the kit delivers its callbacks inside update.
//
// Instance handles handed out stay the kit's: a handle whose pool slot is
// reused turns stale and the kit refuses every call on it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/connection.h"
#include "engine/singleton.h"
#include "platform/audiokit/bank.h"
#include "platform/audiokit/bank_source.h"
#include "platform/audiokit/bus.h"
#include "platform/audiokit/event_description.h"
#include "platform/audiokit/event_instance.h"
#include "platform/audiokit/studio_system.h"

namespace Vesk {

class ConfigFile;
struct Vector3;

class DriverAudio : public Singleton<DriverAudio> {
 public:
  static constexpr int poolSize = 96;

  // Makes the driver (replacing an earlier one), which starts the kit and
  // loads the banks; failed kit calls do not make it fail. Logs the kit's
  // memory use and returns 0. Needs an installed host and file-system driver.
  static int32_t initialise();
  ~DriverAudio();

  // Where the next initialise() has the kit read banks. Borrowed; it must
  // outlive the driver. Without one every bank load fails as not found.
  static void setBankSource(FMOD::Studio::BankSource* source);
  // Where the next initialise() has the kit send its mix. Borrowed; it must
  // outlive the driver. Without one nothing is mixed.
  static void setMixOutput(FMOD::MixOutput* output);

  // What the driver asks of the engine: the game's language (the voice
  // folders follow "Japanese") and its configuration ("soundHeightOffset").
  // Unset: no language and no configuration (offset 0). The engine sets both;
  // the configuration is borrowed and must outlive the driver or be replaced.
  void setLanguageSource(std::function<std::string()> language);
  void setConfiguration(ConfigFile* configuration);

  // ---- frame
  void update();
  void update(const Vector3& listener);
  FMOD_RESULT updateFMOD();
  void mixerSuspend();
  void mixerResume();
  // Writes nothing: the read-out keeps what its counters held.
  void getMemoryUsage(int32_t* /*current*/, int32_t* /*peak*/, int32_t* /*other*/) {}
  void onLuaLoaded(void* data);

  // The 3-D attributes of a sound at the position: not moving, facing +y,
  // with -z up.
  static FMOD_3D_ATTRIBUTES attributesAt(float x, float y, float z);

  // ---- names
  // "ORV/..." becomes "event:/..."; any other name passes unchanged.
  static std::string toEventPath(const std::string& name);
  // Whether a pooled path ("event:/...", "bus:/..." or a bank path) is kept
  // by the names (compared with letter case ignored).
  bool isInKeepList(const std::string& path, const std::vector<std::string>& names) const;
  static bool isKeptAmbiance(const std::string& path);

  // ---- instances
  // An instance outside the pool (the music and the markers); null when the
  // event is missing. With wait, the kit is updated until its sample data
  // have loaded (or failed).
  FMOD::Studio::EventInstance* createEventInstance(const std::string& name, bool wait);
  // A new instance of the description in the next pool slot (see the .cpp).
  FMOD::Studio::EventInstance* getEventInstanceFromPool(FMOD::Studio::EventDescription* description, bool wait);
  // A pooled instance of the named event, not waited for; also stored in out.
  FMOD::Studio::EventInstance* getEvent(const std::string& name, FMOD::Studio::EventInstance*& out);
  // Plays an effect: a pooled instance at the effect volumes, at the position
  // when one is given, started. Null when the event is missing.
  FMOD::Studio::EventInstance* playEvent(const std::string& name, const Vector3* position = nullptr);
  void playEvent(FMOD::Studio::EventInstance* handle);
  void stopEvent(FMOD::Studio::EventInstance* handle);
  // Stops (with fade-out) every pooled instance not kept by the list.
  void stopAllEvents(const std::vector<std::string>& keep = {});
  std::string getEventName(FMOD::Studio::EventInstance* handle);
  void keyOff(FMOD::Studio::EventInstance* handle, std::string& name);
  bool isValidEvent(FMOD::Studio::EventInstance* handle) const;
  void setEventLocation(FMOD::Studio::EventInstance* handle, const Vector3& position);
  // The instance's volume becomes volume x master x user effects volume.
  void setVolume(FMOD::Studio::EventInstance* handle, float volume);
  void setPitch(FMOD::Studio::EventInstance* handle, float pitch);
  void setParam(FMOD::Studio::EventInstance* handle, const char* name, float value);
  // +infinity, without asking the kit.
  float getParameter(FMOD::Studio::EventInstance* handle, const char* name) const;
  // false, whatever the instance does (its state is asked for all the same).
  bool isPlaying(FMOD::Studio::EventInstance* handle) const;
  // The bus "bus:/" + name, or null. Borrowed from the kit.
  FMOD::Studio::Bus* getCategory(const std::string& name);
  // Updates the kit until the instance's sample data have loaded or failed.
  void waitUntilEventLoaded(FMOD::Studio::EventInstance* handle);

  // ---- banks
  void loadAllBanks(bool print);
  // Every bank stays loaded for the whole run and the kit loads sample data
  // when instances need them: scenes' bank requests need nothing more.
  void preloadSounds(const std::string& /*name*/) {}
  void preloadSounds(const std::vector<std::string>& /*names*/) {}
  void unloadSounds(const std::vector<std::string>& /*keep*/) {}

  // ---- music cues (audio_music.cpp)
  // The cue's "Song" value; 0 for a name that is no cue (compared exactly).
  static int getCueValue(const std::string& cue);
  void beginMusicCue(std::string& cue);
  void endMusicCue(std::string& cue);
  bool isCueActive(std::string& cue) const;
  FMOD::Studio::EventInstance* getCueInstance(const std::string& cue);
  void removeActiveCue(const std::string& cue);
  void endAllMusicCues();
  void stopMusic();
  void fadeOutMusic();
  void fadeOutMusic1s();
  void fadeOutMusicMedium();
  void fadeOutMusicLong();
  void triggerMusicCue(std::string& name);
  bool isMusicPlaying() const { return musicPlaying; }
  void setMusicParam(std::string& name, float value);

  // ---- volumes
  // The master volume: every bus but the music buses and the master bus, and
  // the music volume too.
  void setVolume(float volume);
  float getVolume() const { return volume; }
  void setMusicVolume(float v);
  float getMusicVolume() const { return musicVolume; }
  void setUserMusicVolume(float v);
  float getUserMusicVolume() const { return userMusicVolume; }
  // Applies to effects started or given a volume afterwards.
  void setUserSFXVolume(float v) { userSFXVolume = v; }
  float getUserSFXVolume() const { return userSFXVolume; }
  void updateMusicVolume();
  void setCategoryVolume(std::string& name, float v);

  // ---- pausing
  void pauseMusic();
  void resumeMusic();
  void pauseSfx();
  void resumeSfx();

  // ---- markers and callbacks
  void initEventBeatMarker();
  void tryStartEventBeatMarker(const std::string& cue);
  void stopBeatMarkers();
  static FMOD_RESULT onEventCallback(FMOD_STUDIO_EVENT_CALLBACK_TYPE type, FMOD::Studio::EventInstance* event,
                                     void* parameters);
  void setBeatCallback(FMOD_STUDIO_EVENT_CALLBACK callback) { beatCallback = callback; }

  // ---- save support
  // Appends the active cue names, byte-wise ascending.
  void getActiveCues(std::vector<std::string>& cues) const;
  void getMusicParams(std::map<std::string, float>& params, bool includeZero);

  // The text of the last failed kit call. Valid until the next failure.
  const std::string& getLastError() const { return lastError; }
  // Borrowed from the driver; the kit lives as long as the driver. For the
  // engine's read-out and for tests.
  FMOD::Studio::System* getStudioSystem() const { return studioSystem; }
  FMOD::Studio::EventInstance* getMusicInstance() const { return musicInstance; }
  FMOD::Studio::EventInstance* getBeatMarker(int index) const { return beatMarkers.at(index); }
  bool areMarkersActive() const { return markersActive; }
  // Slot i of the effect pool (null when empty) and the ring's newest slot.
  FMOD::Studio::EventInstance* getPoolSlot(int slot) const { return pool.at(slot); }
  int32_t getPoolIndex() const { return poolIndex; }
  int32_t getPoolCount() const { return poolCount; }
  // Bank path to handle, for every bank loaded.
  const std::map<std::string, FMOD::Studio::Bank*>& getBanks() const { return banks; }

 private:
  friend class Singleton<DriverAudio>;
  DriverAudio();

  // Records a failed result in lastError; true when the result is 0. The
  // record of failures is kept by const operations too.
  // line is the caller's (clang 14 has no std::source_location).
  bool check(FMOD_RESULT result, const char* function, int line = __builtin_LINE()) const;
  void setLastError(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  // Runs a call on an instance; a null handle answers as the kit answers a
  // stale one.
  template <typename Call>
  static FMOD_RESULT on(FMOD::Studio::EventInstance* handle, Call call) {
    return handle ? call(*handle) : FMOD_ERR_INVALID_HANDLE;
  }
  void loadStartBank(const std::string& name, bool withSampleData);
  // Updates the kit while the description's sample data load; failures are
  // recorded under the function's name.
  void loadingWait(FMOD::Studio::EventDescription* description, const char* function);
  std::string languageNow() const;

  mutable std::string lastError;
  FMOD::Studio::System* studioSystem = nullptr;
  FMOD::System* coreSystem = nullptr;
  FMOD::Studio::EventInstance* musicInstance = nullptr;
  FMOD_STUDIO_EVENT_CALLBACK beatCallback = nullptr;
  std::array<FMOD::Studio::EventInstance*, poolSize> pool{};
  int32_t poolIndex = -1;
  int32_t poolCount = 0;
  bool musicPlaying = false;
  float volume = 1.0f;
  float musicVolume = 1.0f;
  float userMusicVolume = 1.0f;
  float userSFXVolume = 1.0f;
  TConnection<DriverAudio> luaLoadedConnection;
  std::map<std::string, FMOD::Studio::Bank*> banks;
  std::map<std::string, FMOD::Studio::EventInstance*> activeCues;
  std::string mediaPath = "sounds/";
  std::array<FMOD::Studio::EventInstance*, 4> beatMarkers{};
  bool markersActive = false;

  std::function<std::string()> language;
  ConfigFile* configuration = nullptr;
};

}  // namespace Vesk
