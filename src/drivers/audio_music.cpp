// The music side of the audio driver: the cue table and the cues of the one
// long-lived music event, fades, music parameters, the volumes, pausing, the
// four silent marker events whose beat and marker callbacks reach the game's
// callback, and what the save store reads.
#include <cstring>

#include "drivers/audio_driver.h"

namespace Vesk {

namespace {

struct Cue {
  const char* name;
  int song;
};

// The number is the value given to the "Song" parameter, so it must match the music event. 0 is
// kept free for names that are no cue; two names may share a value, as "Lonestar_cello" and
// "WolfSuspense" do with 24.
constexpr Cue cues[] = {
    {"FadeOut1s", 1},
    {"FadeOut", 2},
    {"FadeOut4s", 3},
    {"FadeOutLong", 4},
    {"Bones", 5},
    {"BrightMoon", 6},
    {"Cabin", 7},
    {"CabinSad", 8},
    {"Doomsock", 9},
    {"CarpenterDown", 10},
    {"CarpenterUp", 11},
    {"Concert", 12},
    {"Dark Flute", 13},
    {"Dark Flute 2", 14},
    {"Downslope", 15},
    {"Downslope_end", 16},
    {"GateOpens", 17},
    {"HowWeGetOld", 18},
    {"Info", 19},
    {"Info_JPN", 20},
    {"TamSong", 21},
    {"Knots", 22},
    {"Lonestar", 23},
    {"Lonestar_cello", 24},
    {"WolfSuspense", 24},
    {"Lonestar_end", 25},
    {"Maelstrom", 26},
    {"Moar", 27},
    {"Mushroom", 28},
    {"Mushroom_Filt", 29},
    {"TheBoorCombat", 30},
    {"TheBoorEncounter", 31},
    {"Trifecta", 32},
    {"Trifecta_Fade", 33},
    {"UnsettledMood", 34},
    {"ascent", 35},
    {"pinkDawn", 36},
    {"pinkDawn3Forest", 37},
    {"pinkDawn4Cabin", 38},
    {"pinkDawnAftermath", 39},
    {"pinkDawnLake", 40},
    {"theCloud", 41},
    {"pinkDawn2Lakeshore", 42},
    {"theCloud_Title", 43},
    {"triangle", 44},
    {"triangleVictory", 45},
    {"SecretRoom", 46},
    {"trigonAmbiance", 47},
};

struct BeatMarker {
  const char* guid;
  FMOD_STUDIO_EVENT_CALLBACK_TYPE kind;
  const char* cue;  // the cue that starts it
};

// The index ties each row to the same slot of beatMarkers. Row 0 is special: updateMusicVolume
// gives its marker the music volume, while the others keep the volume 0 set at creation.
constexpr BeatMarker markers[4] = {
    {"{be3c6546-af38-4cda-b4b5-961c0763c2bf}", FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_BEAT, "triangle"},
    {"{d4f30194-3059-46f0-b69f-95722624ceee}", FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_MARKER, "theCloud"},
    {"{4d295fd4-3d43-4423-86cc-be0ed44382a0}", FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_MARKER, "CarpenterUp"},
    {"{b6661a22-7a05-470b-afcc-67f2a4a1f7a0}", FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_MARKER, "triangleVictory"},
};

}  // namespace

// ---- cues

int DriverAudio::getCueValue(const std::string& cue) {
  for (const Cue& entry : cues) {
    if (cue == entry.name) return entry.song;
  }
  return 0;
}

// Not a plain lookup: a known cue that is not yet active is entered in activeCues here. Every
// active cue maps to the one music instance, so the map serves as the set of active names. An
// unknown name gives null and enters nothing.
FMOD::Studio::EventInstance* DriverAudio::getCueInstance(const std::string& cue) {
  auto found = activeCues.find(cue);
  if (found != activeCues.end()) return found->second;
  if (getCueValue(cue) == 0) return nullptr;
  activeCues[cue] = musicInstance;
  return musicInstance;
}

bool DriverAudio::isCueActive(std::string& cue) const { return activeCues.count(cue) > 0; }

void DriverAudio::removeActiveCue(const std::string& cue) { activeCues.erase(cue); }

void DriverAudio::beginMusicCue(std::string& cue) {
  // Runs before the name is checked, so even an unknown cue stops the running markers, though it
  // leaves "Song" as it was.
  tryStartEventBeatMarker(cue);
  if (!getCueInstance(cue)) return;
  const float song = static_cast<float>(getCueValue(cue));
  // The latest cue decides the song, while earlier ones stay active: "Bones" then "Cabin" sets 5,
  // then 7, with both names in activeCues.
  check(on(musicInstance, [&](auto& music) { return music.setParameterByName("Song", song, false); }),
        "beginMusicCue");
  musicPlaying = true;
}

// Takes the name out of the active set but leaves "Song" alone, so the music event goes on with
// the last value. The wait updates the kit at least once, so a "Song" value set just before
// reaches it.
void DriverAudio::endMusicCue(std::string& cue) {
  FMOD::Studio::EventInstance* handle = getCueInstance(cue);
  waitUntilEventLoaded(handle);
  if (!handle) return;
  musicPlaying = false;
  activeCues.erase(cue);
}

void DriverAudio::endAllMusicCues() {
  stopBeatMarkers();
  // The music event itself is not stopped; "Song" goes to 0 and the next cue works on the same
  // running instance.
  on(musicInstance, [](auto& music) { return music.setParameterByName("Song", 0.0f, false); });
  musicPlaying = false;
  activeCues.clear();
}

void DriverAudio::stopMusic() {
  activeCues.clear();
  check(on(musicInstance, [](auto& music) { return music.setParameterByName("Song", 0.0f, false); }), "stopMusic");
  musicPlaying = false;
  stopBeatMarkers();
}

namespace {

// Ends every cue, begins the fade cue, lets the kit take it, ends the cue.
void fadeOutWith(DriverAudio& audio, const char* fadeCue) {
  // Tracing "FadeOut4s": "Song" goes to 0, then to 3, the update hands that to the kit, and ending
  // the cue clears the active name and the playing flag. "Song" stays at 3 until something else
  // sets it.
  std::string cue = fadeCue;
  audio.endAllMusicCues();
  audio.beginMusicCue(cue);
  audio.updateFMOD();
  audio.endMusicCue(cue);
}

}  // namespace

void DriverAudio::fadeOutMusic() { fadeOutWith(*this, "FadeOut"); }
void DriverAudio::fadeOutMusic1s() { fadeOutWith(*this, "FadeOut1s"); }
void DriverAudio::fadeOutMusicMedium() { fadeOutWith(*this, "FadeOut4s"); }
void DriverAudio::fadeOutMusicLong() { fadeOutWith(*this, "FadeOutLong"); }

void DriverAudio::triggerMusicCue(std::string& name) {
  FMOD::Studio::EventInstance* handle = nullptr;
  getEvent(name, handle);
  waitUntilEventLoaded(handle);
  if (!handle) return;
  check(handle->start(), "triggerMusicCue");
  check(handle->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT), "triggerMusicCue");
}

void DriverAudio::setMusicParam(std::string& name, float value) {
  check(on(musicInstance, [&](auto& music) { return music.setParameterByName(name.c_str(), value, false); }),
        "setMusicParam");
  for (FMOD::Studio::EventInstance* marker : beatMarkers) {
    on(marker, [&](auto& m) { return m.setParameterByName(name.c_str(), value, false); });
  }
}

// ---- volumes

void DriverAudio::setVolume(float v) {
  volume = v;
  for (const auto& [path, bank] : banks) {
    int count = 0;
    // getBusList is asked only with room for at least one bus; it then writes back how many it
    // filled in, which bounds the loop.
    if (!check(bank->getBusCount(&count), "setVolume") || count <= 0) continue;
    std::vector<FMOD::Studio::Bus*> buses(static_cast<size_t>(count));
    if (!check(bank->getBusList(buses.data(), count, &count), "setVolume")) continue;
    for (int i = 0; i < count; ++i) {
      char busPath[512] = {};
      buses[static_cast<size_t>(i)]->getPath(busPath, sizeof busPath, nullptr);
      // Music is scaled on its own instance by updateMusicVolume, and the master bus carries the
      // music too, so setting either here would scale the music a further time. Any path
      // containing "bus:/music" counts, such as "bus:/music/drums".
      if (std::strstr(busPath, "bus:/music") || std::strcmp(busPath, "bus:/") == 0) continue;
      check(buses[static_cast<size_t>(i)]->setVolume(v), "setVolume");
    }
  }
  musicVolume = v;
  updateMusicVolume();
}

void DriverAudio::setMusicVolume(float v) {
  musicVolume = v;
  updateMusicVolume();
}

void DriverAudio::setUserMusicVolume(float v) {
  userMusicVolume = v;
  updateMusicVolume();
}

void DriverAudio::updateMusicVolume() {
  // Three factors: volume 0.5, music 0.5 and user 0.8 give 0.2. A change to one of them has to end
  // here, since the instance holds only the product.
  const float music = volume * musicVolume * userMusicVolume;
  on(musicInstance, [&](auto& handle) { return handle.setVolume(music); });
  check(on(beatMarkers[0], [&](auto& marker) { return marker.setVolume(music); }), "updateMusicVolume");
}

void DriverAudio::setCategoryVolume(std::string& name, float v) {
  const std::string path = "bus:/" + name;
  FMOD::Studio::Bus* bus = nullptr;
  const FMOD_RESULT result = studioSystem ? studioSystem->getBus(path.c_str(), &bus) : FMOD_ERR_INVALID_HANDLE;
  if (result != FMOD_OK) {
    setLastError("setCategoryVolume(\"%s\") failed because %s\n", path.c_str(), FMOD_ErrorString(result));
    return;
  }
  check(bus->setVolume(v), "setCategoryVolume");
}

// ---- pausing

void DriverAudio::pauseMusic() {
  on(musicInstance, [](auto& music) { return music.setPaused(true); });
  for (FMOD::Studio::EventInstance* marker : beatMarkers) on(marker, [](auto& m) { return m.setPaused(true); });
}

void DriverAudio::resumeMusic() {
  on(musicInstance, [](auto& music) { return music.setPaused(false); });
  for (FMOD::Studio::EventInstance* marker : beatMarkers) on(marker, [](auto& m) { return m.setPaused(false); });
}

void DriverAudio::pauseSfx() {
  for (int32_t slot = 0; slot < poolCount; ++slot) {
    FMOD::Studio::EventInstance* handle = pool[slot];
    // The play button's sound is left running, matched by its exact path; resumeSfx clears the
    // pause on every filled slot without that test.
    if (handle && getEventName(handle) != "event:/UI/playButtonNormal") handle->setPaused(true);
  }
}

void DriverAudio::resumeSfx() {
  for (int32_t slot = 0; slot < poolCount; ++slot) {
    if (pool[slot]) pool[slot]->setPaused(false);
  }
}

// ---- markers

void DriverAudio::initEventBeatMarker() {
  for (size_t i = 0; i < beatMarkers.size(); ++i) {
    // Marker names are ids in braces, which toEventPath passes on unchanged. Volume and callback
    // are set before the marker is first started, and kind limits the callback to beats or to
    // markers.
    beatMarkers[i] = createEventInstance(markers[i].guid, true);
    check(on(beatMarkers[i], [](auto& marker) { return marker.setVolume(0.0f); }), "initEventBeatMarker");
    check(on(beatMarkers[i], [&](auto& marker) { return marker.setCallback(onEventCallback, markers[i].kind); }),
          "initEventBeatMarker");
  }
  markersActive = false;
}

void DriverAudio::tryStartEventBeatMarker(const std::string& cue) {
  int started = -1;
  for (int i = 0; i < 4; ++i) {
    if (cue == markers[i].cue) started = i;
  }
  if (started < 0) {
    stopBeatMarkers();
    return;
  }
  // Set before the start, because onEventCallback drops everything while the flag is false.
  markersActive = true;
  // All four are stopped first, so one marker at most runs and a repeated cue restarts its marker
  // from the beginning.
  for (int i : {0, 1, 3, 2}) on(beatMarkers[i], [](auto& m) { return m.stop(FMOD_STUDIO_STOP_IMMEDIATE); });
  check(on(beatMarkers[started], [](auto& marker) { return marker.start(); }), "tryStartEventBeatMarker");
  if (started == 0) updateMusicVolume();
}

void DriverAudio::stopBeatMarkers() {
  if (!markersActive) return;
  for (FMOD::Studio::EventInstance* marker : beatMarkers) {
    // A marker may still be fading after this; with the flag cleared, its late callbacks are no
    // longer passed on.
    on(marker, [](auto& m) { return m.stop(FMOD_STUDIO_STOP_ALLOWFADEOUT); });
  }
  markersActive = false;
}

FMOD_RESULT DriverAudio::onEventCallback(FMOD_STUDIO_EVENT_CALLBACK_TYPE type, FMOD::Studio::EventInstance* event,
                                         void* parameters) {
  DriverAudio* audio = getSingleton();
  if (!audio || !audio->beatCallback || !audio->markersActive) return FMOD_OK;
  return audio->beatCallback(type, event, parameters);
}

// ---- save support

void DriverAudio::getActiveCues(std::vector<std::string>& out) const {
  for (const auto& [cue, handle] : activeCues) out.push_back(cue);
}

void DriverAudio::getMusicParams(std::map<std::string, float>& params, bool includeZero) {
  FMOD::Studio::EventDescription* description = nullptr;
  // A null music instance fails here, so the lines below can use it without a test.
  if (on(musicInstance, [&](auto& music) { return music.getDescription(&description); }) != FMOD_OK) return;
  int count = 0;
  if (description->getParameterDescriptionCount(&count) != FMOD_OK) return;
  for (int i = 0; i < count; ++i) {
    FMOD_STUDIO_PARAMETER_DESCRIPTION parameter;
    if (description->getParameterDescriptionByIndex(i, &parameter) != FMOD_OK) continue;
    float value = 0.0f;
    if (musicInstance->getParameterByID(parameter.id, &value) != FMOD_OK) continue;
    // Entries already in params stay unless overwritten. "Song" is read like the other parameters,
    // so at 0 it is left out unless includeZero is set.
    if (includeZero || value != 0.0f) params[parameter.name] = value;
  }
}

}  // namespace Vesk
