// The system side of the audio driver: start-up, the bank scan, sound names,
// the effect pool, single-instance controls, the loading waits and the
// last-error text. The music, volumes, pausing and markers are in
// audio_music.cpp.
#include "drivers/audio_driver.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "bindings/bindings.h"
#include "drivers/file_system.h"
#include "engine/config_file.h"
#include "engine/event_manager.h"
#include "engine/log.h"
#include "engine/lua_manager.h"
#include "engine/vector3.h"
#include "platform/audiokit/system.h"
#include "platform/host/host.h"

namespace Vesk {

namespace {

FMOD::Studio::BankSource* nextBankSource = nullptr;
FMOD::MixOutput* nextMixOutput = nullptr;

// The source path that the last-error text names.
constexpr const char* sourceName = "src/drivers_iPhone/VeskDriverAudio";
constexpr const char* stringsBank = "MasterBank.strings.bank";

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Position of the first occurrence of needle in text with ASCII letter case
// ignored, or npos.
size_t findIgnoringCase(const std::string& text, const std::string& needle) {
  if (needle.size() > text.size()) return std::string::npos;
  // The bound keeps text[at + i] inside the text: 7 characters searched for 5 give the positions
  // 0, 1 and 2. An empty needle matches at 0.
  for (size_t at = 0; at + needle.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < needle.size() && lowerAscii(text[at + i]) == lowerAscii(needle[i])) ++i;
    if (i == needle.size()) return at;
  }
  return std::string::npos;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && findIgnoringCase(a, b) == 0;
}

bool equalsAnyIgnoringCase(const std::string& text, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (equalIgnoringCase(text, name)) return true;
  }
  return false;
}

// text without the first occurrence of part (letter case ignored).
std::string withoutFirst(std::string text, const std::string& part) {
  const size_t at = findIgnoringCase(text, part);
  if (at != std::string::npos) text.erase(at, part.size());
  return text;
}

struct VoiceFolder {
  const char* folder;
  const char* japanese;
};

// playEvent tries these in order and uses the first that matches. The slashes at both ends are
// part of the match: "/logfella/" is not found in "/LogfellaConversation/" or in "/logfella_jpn/",
// so a name that is already Japanese is left alone.
constexpr VoiceFolder voiceFolders[] = {
    {"/logfella/", "/logfella_jpn/"},
    {"/tamjam/", "/tamjam_jpn/"},
    {"/moonGrotto/", "/moonGrotto_jpn/"},
    {"/LogfellaConversation/", "/LogfellaConversation_jpn/"},
};

}  // namespace

// ---- start-up

int32_t DriverAudio::initialise() {
  create();
  int current = 0, highest = 0;
  FMOD::Memory_GetStats(&current, &highest, true);
  log(LOG_DEBUG, "FMOD Memory: current load: %10d, max: %10d\n", current, highest);
  return 0;
}

void DriverAudio::setBankSource(FMOD::Studio::BankSource* source) { nextBankSource = source; }

void DriverAudio::setMixOutput(FMOD::MixOutput* output) { nextMixOutput = output; }

// Order matters here: the kit gets its bank source, output and clock, then its format, and only
// then is initialised; banks come next because the music and marker events are found in them. If
// the kit cannot be made, the later steps see null handles and merely record errors, so the driver
// still exists afterwards.
DriverAudio::DriverAudio() {
  check(FMOD::Studio::System::create(&studioSystem, FMOD_VERSION), "DriverAudio");
  if (studioSystem) {
    studioSystem->getCoreSystem(&coreSystem);
    studioSystem->setBankSource(nextBankSource);
    studioSystem->setMixOutput(nextMixOutput);
    studioSystem->setClock([] { return Platform::host().now(); });
  }
  if (coreSystem) {
    check(coreSystem->setSoftwareFormat(192000, FMOD_SPEAKERMODE_5POINT1, 0), "DriverAudio");
    // Doppler scale, distance factor and rolloff scale, in that order: 1000 world units count as
    // one metre.
    check(coreSystem->set3DSettings(1.0f, 1000.0f, 0.00001f), "DriverAudio");
    check(coreSystem->set3DNumListeners(1), "DriverAudio");
  }
  if (studioSystem) {
    // With deferred callbacks the kit runs onEventCallback from inside its update, on the thread
    // that calls it, so the callback can read the driver's fields without a lock.
    check(studioSystem->initialize(64, FMOD_STUDIO_INIT_DEFERRED_CALLBACKS, FMOD_INIT_NORMAL, nullptr),
          "DriverAudio");
  }
  pool.fill(nullptr);
  // getEventInstanceFromPool steps forward before it uses a slot, so -1 makes slot 0 the first:
  // (-1 + 1) % 96 = 0.
  poolIndex = -1;
  poolCount = 0;
  mediaPath = "sounds/";
  log(LOG_DEBUG, "setMediaPath(%s)\n", mediaPath.c_str());

  if (studioSystem) {
    // The strings bank goes first since the kit needs it to resolve "event:/..." and "bus:/..."
    // paths; it holds no samples, hence false. These three load blocking, so the music event can
    // be looked up as soon as they return.
    loadStartBank(stringsBank, false);
    loadStartBank("MasterBank.bank", true);
    loadStartBank("Music.bank", true);
  }
  loadAllBanks(false);

  // The music event is started once and nothing in the driver stops it; cues change only its
  // "Song" parameter, with 0 standing for no cue.
  musicInstance = createEventInstance("event:/music/Music", true);
  check(on(musicInstance, [](auto& music) { return music.start(); }), "DriverAudio");
  check(on(musicInstance, [](auto& music) { return music.setParameterByName("Song", 0.0f); }), "DriverAudio");
  initEventBeatMarker();

  if (EventManager* events = EventManager::getSingleton()) {
    luaLoadedConnection.connect(events->getSignal("onLuaLoaded"), this, &DriverAudio::onLuaLoaded);
  }
  log(LOG_DEBUG, "Vesk::DriverAudio::initialise() OK!\n");
}

DriverAudio::~DriverAudio() {
  // The game never ends the driver; tests do, and take the kit with it. Kit
  // handles that scripts still hold are refused from then on.
  if (LuaManager* lua = LuaManager::getSingleton()) lua->detachObject(this);
  if (studioSystem) studioSystem->release();
}

// The caller must have checked studioSystem. The key stored is the resource path, whereas
// loadAllBanks stores the path as listed; both kinds end up in banks.
void DriverAudio::loadStartBank(const std::string& name, bool withSampleData) {
  const std::string path = DriverFileSystem::getSingleton()->getResourcePath(mediaPath + name);
  FMOD::Studio::Bank* bank = nullptr;
  const FMOD_RESULT result = studioSystem->loadBankFile(path.c_str(), FMOD_STUDIO_LOAD_BANK_NORMAL, &bank);
  if (!check(result, "DriverAudio")) {
    log(LOG_WARNING, "Bank \"%s\" not loaded: %s\n", path.c_str(), FMOD_ErrorString(result));
    return;
  }
  banks[path] = bank;
  if (withSampleData) check(bank->loadSampleData(), "DriverAudio");
}

// print picks the way of loading and prints nothing: true blocks until each bank is in, false
// returns while the loads still run. Every listed entry but the strings bank is offered to the
// kit, whatever its extension.
void DriverAudio::loadAllBanks(bool print) {
  if (!studioSystem) return;
  const DriverFileSystem* files = DriverFileSystem::getSingleton();
  std::vector<FilePath> entries;
  files->listDirectory(FilePath(mediaPath), entries);
  const FMOD_STUDIO_LOAD_BANK_FLAGS flags = print ? FMOD_STUDIO_LOAD_BANK_NORMAL : FMOD_STUDIO_LOAD_BANK_NONBLOCKING;
  for (const FilePath& entry : entries) {
    const std::string& relative = entry.toString();
    if (relative.ends_with(std::string("/") + stringsBank)) continue;
    FMOD::Studio::Bank* bank = nullptr;
    const std::string path = files->getResourcePath(relative);
    if (const FMOD_RESULT result = studioSystem->loadBankFile(path.c_str(), flags, &bank); result != FMOD_OK) {
      // The start banks are in the folder too: the kit refuses them as loaded
      // already, at once for a blocking load (a non-blocking one is recorded
      // and its load ends in that error, so the start banks stay loaded once).
      if (result != FMOD_ERR_EVENT_ALREADY_LOADED) {
        log(LOG_WARNING, "Bank \"%s\" not loaded: %s\n", path.c_str(), FMOD_ErrorString(result));
      }
      continue;
    }
    // A non-blocking load is recorded before it has ended, so a handle in banks may still refuse
    // calls; setVolume passes over such banks.
    banks[relative] = bank;
  }
}

void DriverAudio::setLanguageSource(std::function<std::string()> source) { language = std::move(source); }

void DriverAudio::setConfiguration(ConfigFile* config) { configuration = config; }

std::string DriverAudio::languageNow() const { return language ? language() : std::string(); }

void DriverAudio::onLuaLoaded(void*) {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->registerUnit("driver_audio", registerDriverAudioBindings);
}

// ---- failures

bool DriverAudio::check(FMOD_RESULT result, const char* function, int line) const {
  // Success leaves lastError alone: the text describes the latest failure, not the latest call.
  // line defaults to the line of the caller.
  if (result == FMOD_OK) return true;
  setLastError("FMOD error = %s \n[file: %s\n   func: %s\n   line: %d]\n", FMOD_ErrorString(result), sourceName,
               function, line);
  return false;
}

void DriverAudio::setLastError(const char* format, ...) const {
  char buffer[4096];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  lastError = buffer;
}

// ---- frame

void DriverAudio::update() {
  if (studioSystem) updateFMOD();
}

void DriverAudio::update(const Vector3& listener) {
  if (!studioSystem) return;
  const FMOD_3D_ATTRIBUTES attributes = attributesAt(listener.x, listener.y, listener.z);
  check(studioSystem->setListenerAttributes(0, &attributes, nullptr), "update");
  updateFMOD();
}

// The result goes back to the waiting loops, which give up on a failed update instead of spinning
// for ever.
FMOD_RESULT DriverAudio::updateFMOD() {
  if (!studioSystem) return FMOD_ERR_STUDIO_UNINITIALIZED;
  const FMOD_RESULT result = studioSystem->update();
  check(result, "updateFMOD");
  return result;
}

void DriverAudio::mixerSuspend() {
  if (coreSystem) check(coreSystem->mixerSuspend(), "mixerSuspend");
}

void DriverAudio::mixerResume() {
  if (coreSystem) check(coreSystem->mixerResume(), "mixerResume");
}

// ---- names

FMOD_3D_ATTRIBUTES DriverAudio::attributesAt(float x, float y, float z) {
  FMOD_3D_ATTRIBUTES attributes;
  attributes.position = {x, y, z};
  attributes.velocity = {0.0f, 0.0f, 0.0f};
  attributes.forward = {0.0f, 1.0f, 0.0f};
  attributes.up = {0.0f, 0.0f, -1.0f};
  return attributes;
}

std::string DriverAudio::toEventPath(const std::string& name) {
  // Drops the four characters of "ORV/", in exactly this letter case: "ORV/UI/click" becomes
  // "event:/UI/click".
  if (name.starts_with("ORV/")) return "event:/" + name.substr(4);
  return name;
}

bool DriverAudio::isKeptAmbiance(const std::string& path) {
  return path == "event:/Boor/CryingOneShot" || path == "event:/Ascent/summit";
}

bool DriverAudio::isInKeepList(const std::string& path, const std::vector<std::string>& names) const {
  // The form of the path picks the rule. Buses and events lose their prefix and must then equal a
  // whole name, so "event:/Boor/Night" is kept by "boor/night" but not by "boor".
  if (findIgnoringCase(path, "bus:/") != std::string::npos) {
    return equalsAnyIgnoringCase(withoutFirst(path, "bus:/"), names);
  }
  if (findIgnoringCase(path, "event:/") != std::string::npos) {
    if (equalsAnyIgnoringCase(withoutFirst(path, "event:/"), names)) return true;
    for (const std::string& name : names) {
      if (name == "ambiances" && isKeptAmbiance(path)) return true;
    }
    return false;
  }
  std::string rest = path;
  // A bank path is tried twice: "sounds/Boor_Night.bank" is compared as "Boor_Night" and, after
  // the loop below, as "Boor/Night".
  if (findIgnoringCase(rest, mediaPath) != std::string::npos) rest = withoutFirst(withoutFirst(rest, mediaPath), ".bank");
  if (equalsAnyIgnoringCase(rest, names)) return true;
  for (char& c : rest) {
    if (c == '_') c = '/';
  }
  return equalsAnyIgnoringCase(rest, names);
}

// ---- instances

void DriverAudio::loadingWait(FMOD::Studio::EventDescription* description, const char* function) {
  FMOD_STUDIO_LOADING_STATE state = FMOD_STUDIO_LOADING_STATE_UNLOADED;
  if (!check(description ? description->getSampleLoadingState(&state) : FMOD_ERR_INVALID_HANDLE, function)) return;
  // Blocks the caller with no time limit. Each round updates the kit, so the game's beat callback
  // can run in the middle of creating an instance.
  while (state == FMOD_STUDIO_LOADING_STATE_LOADING) {
    if (updateFMOD() != FMOD_OK) return;  // a kit that does not update cannot load
    if (!check(description->getSampleLoadingState(&state), function)) return;
  }
  if (state == FMOD_STUDIO_LOADING_STATE_ERROR) setLastError("Failed to load an fmod event instance\n");
}

FMOD::Studio::EventInstance* DriverAudio::createEventInstance(const std::string& name, bool wait) {
  if (!studioSystem) return nullptr;
  FMOD::Studio::EventDescription* description = nullptr;
  FMOD::Studio::EventInstance* handle = nullptr;
  check(studioSystem->getEvent(toEventPath(name).c_str(), &description), "createEventInstance");
  if (!check(description ? description->createInstance(&handle) : FMOD_ERR_INVALID_HANDLE,
             "createEventInstance")) {
    return nullptr;
  }
  // The wait has to follow createInstance, because making the instance is what starts the loading
  // of its samples; before it the state could still read unloaded. The handle is returned even
  // when loading fails.
  if (wait) loadingWait(description, "createEventInstance");
  return handle;
}

// The 96 slots form a ring; poolIndex is the newest slot, so the slot after it
// holds the oldest instance. A new instance replaces, in this order of
// preference, nothing (while the ring fills), the first stopped instance from
// the oldest on, the first stopping one (stopped at once), or the oldest
// (stopped at once). A slot left empty by a failed creation, or whose instance
// the kit no longer knows, counts as a stopped one.
FMOD::Studio::EventInstance* DriverAudio::getEventInstanceFromPool(FMOD::Studio::EventDescription* description,
                                                                   bool wait) {
  poolIndex = (poolIndex + 1) % poolSize;
  const int32_t start = poolIndex;
  int32_t victim = -1;
  // An empty next slot means the ring is still filling, or an earlier creation failed there; it is
  // used without looking for a victim.
  if (pool[start]) {
    auto stateOf = [&](int32_t slot) {
      FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
      if (pool[slot] && pool[slot]->getPlaybackState(&state) != FMOD_OK) state = FMOD_STUDIO_PLAYBACK_STOPPED;
      return state;
    };
    auto search = [&](FMOD_STUDIO_PLAYBACK_STATE wanted) {
      // Walks all 96 slots once from the oldest and wraps: from 94 it visits 94, 95, 0, 1 and so
      // on to 93.
      for (int32_t i = 0; i < poolSize; ++i) {
        const int32_t slot = (start + i) % poolSize;
        if (stateOf(slot) == wanted) return slot;
      }
      return -1;
    };
    victim = search(FMOD_STUDIO_PLAYBACK_STOPPED);
    if (victim < 0) {
      victim = search(FMOD_STUDIO_PLAYBACK_STOPPING);
      if (victim >= 0) {
        check(pool[victim]->stop(FMOD_STUDIO_STOP_IMMEDIATE), "getEventInstanceFromPool");
        // Lets the kit carry out the stop before the instance is released below.
        updateFMOD();
      }
    }
    if (victim < 0) {
      setLastError("Unable to find event instance to evict! Trying oldest.\n");
      victim = start;
      check(pool[victim]->stop(FMOD_STUDIO_STOP_IMMEDIATE), "getEventInstanceFromPool");
    }
  }
  if (victim >= 0) {
    // Release ends the handle for everyone who still holds it. A handle the kit no longer knows is
    // not released a second time.
    if (pool[victim] && pool[victim]->isValid()) check(pool[victim]->release(), "getEventInstanceFromPool");
    pool[victim] = nullptr;
    // The ring continues from the victim. If slot 9 was newest and 10 to 13 are playing while 14
    // has stopped, the new instance takes 14 and the next search starts at 15.
    poolIndex = victim;
  }

  FMOD::Studio::EventInstance* handle = nullptr;
  check(description ? description->createInstance(&handle) : FMOD_ERR_INVALID_HANDLE, "getEventInstanceFromPool");
  // Stored even when null: a failed creation leaves a hole, so loops over the pool must test each
  // slot.
  pool[poolIndex] = handle;
  // Counts the slots used so far, failed creations included, and stays at 96 once the ring has
  // gone round. Slots at or beyond it have never been filled.
  if (poolCount < poolSize) ++poolCount;
  if (wait) loadingWait(description, "getEventInstanceFromPool");
  return handle;
}

FMOD::Studio::EventInstance* DriverAudio::getEvent(const std::string& name, FMOD::Studio::EventInstance*& out) {
  FMOD::Studio::EventDescription* description = nullptr;
  if (studioSystem) check(studioSystem->getEvent(toEventPath(name).c_str(), &description), "getEvent");
  // Unlike in playEvent, an unknown name still takes a turn in the pool: the null description
  // leaves the slot empty and out becomes null.
  out = getEventInstanceFromPool(description, false);
  return out;
}

FMOD::Studio::EventInstance* DriverAudio::playEvent(const std::string& name, const Vector3* position) {
  if (!studioSystem) return nullptr;
  std::string n = name;
  // The suffix is 8 characters long and not part of the event's name: "ORV/UI/click__novibe" looks
  // up "event:/UI/click".
  if (n.ends_with("__novibe")) n.erase(n.size() - 8);
  bool voiceReplaced = false;
  if (languageNow() == "Japanese") {
    for (const VoiceFolder& voice : voiceFolders) {
      const size_t at = findIgnoringCase(n, voice.folder);
      if (at == std::string::npos) continue;
      // Works on the game's name, before the path is made: "ORV/logfella/hello" becomes
      // "ORV/logfella_jpn/hello" and then "event:/logfella_jpn/hello". One folder at most is
      // replaced.
      n.replace(at, std::char_traits<char>::length(voice.folder), voice.japanese);
      voiceReplaced = true;
      break;
    }
  }
  std::string path = toEventPath(n);
  if (!voiceReplaced && path == "event:/envStorm/envRain_Pond") path = "event:/envStorm/envRain";

  FMOD::Studio::EventDescription* description = nullptr;
  // An unknown event returns before the pool is touched, so no sounding instance is evicted for
  // it, and lastError keeps its text.
  if (studioSystem->getEvent(path.c_str(), &description) != FMOD_OK) return nullptr;
  FMOD::Studio::EventInstance* handle = getEventInstanceFromPool(description, true);
  if (!handle) return nullptr;
  float own = 1.0f;
  check(handle->getVolume(&own), "playEvent");
  // The new instance's own volume is scaled, not replaced: own 1, master 0.5 and user effects 0.8
  // give 0.4. If the query failed, own is 1.
  check(handle->setVolume(own * volume * userSFXVolume), "playEvent");
  // Set before start, so the sound begins at its place; a failure here is recorded and the sound
  // starts all the same. No height offset is added, unlike in setEventLocation.
  if (position) {
    const FMOD_3D_ATTRIBUTES attributes = attributesAt(position->x, position->y, position->z);
    const FMOD_RESULT result = handle->set3DAttributes(&attributes);
    if (result != FMOD_OK) setLastError("set3DAttributes11 failed: %s\n", FMOD_ErrorString(result));
  }
  check(handle->start(), "playEvent");
  return handle;
}

void DriverAudio::playEvent(FMOD::Studio::EventInstance* handle) {
  if (!handle) return;
  const FMOD_RESULT result = handle->start();
  if (result != FMOD_OK) {
    log(LOG_ERROR, "FMOD error in DriverAudio::playEvent()! (%d) %s\n", static_cast<int>(result),
        FMOD_ErrorString(result));
  }
}

void DriverAudio::stopEvent(FMOD::Studio::EventInstance* handle) {
  if (handle) check(handle->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT), "stopEvent");
}

void DriverAudio::stopAllEvents(const std::vector<std::string>& keep) {
  for (int32_t slot = 0; slot < poolCount; ++slot) {
    FMOD::Studio::EventInstance* handle = pool[slot];
    if (!handle || isInKeepList(getEventName(handle), keep)) continue;
    // The instance stays in its slot; getEventInstanceFromPool releases it when it needs the room.
    check(handle->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT), "stopAllEvents");
  }
}

std::string DriverAudio::getEventName(FMOD::Studio::EventInstance* handle) {
  FMOD::Studio::EventDescription* description = nullptr;
  if (!check(on(handle, [&](auto& i) { return i.getDescription(&description); }), "getEventName")) return {};
  char path[512] = {};
  check(description->getPath(path, sizeof path, nullptr), "getEventName");
  return path;
}

void DriverAudio::keyOff(FMOD::Studio::EventInstance* handle, std::string&) {
  if (handle) check(handle->keyOff(), "keyOff");
}

bool DriverAudio::isValidEvent(FMOD::Studio::EventInstance* handle) const {
  return handle && handle->isValid();
}

void DriverAudio::setEventLocation(FMOD::Studio::EventInstance* handle, const Vector3& position) {
  if (!handle) return;
  const float offset = configuration ? configuration->get("soundHeightOffset", 0.0f) : 0.0f;
  const FMOD_3D_ATTRIBUTES attributes = attributesAt(position.x, position.y + offset, position.z);
  const FMOD_RESULT result = handle->set3DAttributes(&attributes);
  if (result != FMOD_OK) setLastError("set3DAttributes failed: %s\n", FMOD_ErrorString(result));
}

void DriverAudio::setVolume(FMOD::Studio::EventInstance* handle, float v) {
  // volume is the master volume and v the caller's; the product replaces the instance's volume, so
  // repeated calls do not add up.
  check(on(handle, [&](auto& i) { return i.setVolume(volume * v * userSFXVolume); }), "setVolume");
}

void DriverAudio::setPitch(FMOD::Studio::EventInstance* handle, float pitch) {
  check(on(handle, [&](auto& i) { return i.setPitch(pitch); }), "setPitch");
}

void DriverAudio::setParam(FMOD::Studio::EventInstance* handle, const char* name, float value) {
  check(on(handle, [&](auto& i) { return i.setParameterByName(name, value, false); }), "setParam");
}

float DriverAudio::getParameter(FMOD::Studio::EventInstance*, const char*) const {
  return std::numeric_limits<float>::infinity();
}

bool DriverAudio::isPlaying(FMOD::Studio::EventInstance* handle) const {
  FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
  check(on(handle, [&](auto& i) { return i.getPlaybackState(&state); }), "isPlaying");
  return false;
}

FMOD::Studio::Bus* DriverAudio::getCategory(const std::string& name) {
  FMOD::Studio::Bus* bus = nullptr;
  if (studioSystem) check(studioSystem->getBus(("bus:/" + name).c_str(), &bus), "getCategory");
  return bus;
}

void DriverAudio::waitUntilEventLoaded(FMOD::Studio::EventInstance* handle) {
  if (!handle) return;
  FMOD::Studio::EventDescription* description = nullptr;
  if (!check(handle->getDescription(&description), "waitUntilEventLoaded")) return;
  // Starting from loading, the loop updates the kit at least once even if the samples are already
  // there, so commands given before the call reach the kit.
  FMOD_STUDIO_LOADING_STATE state = FMOD_STUDIO_LOADING_STATE_LOADING;
  do {
    if (updateFMOD() != FMOD_OK) return;
    if (!check(description->getSampleLoadingState(&state), "waitUntilEventLoaded")) return;
  } while (state == FMOD_STUDIO_LOADING_STATE_LOADING);
  if (state == FMOD_STUDIO_LOADING_STATE_ERROR) setLastError("Failed to load an fmod event instance\n");
}

}  // namespace Vesk
