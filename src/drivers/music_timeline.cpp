/*
 * Forwards FMOD Studio timeline callbacks to the Lua function notifyObject. Markers are looked up
 * by exact name in a small table, while beats are renumbered before they are sent. Without a Lua
 * manager or parameters nothing is sent, and the result is FMOD_OK either way.
 */
#include "drivers/music_timeline.h"

#include <cstring>

#include "drivers/audio_driver.h"
#include "services/lua_manager.h"

namespace Vesk {

namespace {

struct Segment {
  const char* marker;
  int32_t id;
  const char* event;
};

constexpr Segment segments[] = {
    {"The Cloud_fullchordchange", 162, "onSegmentStart"},
    {"The devil3", 188, "onSegmentStart"},
    {"triangleVictory_end", 236, "onSegmentEnd"},
};

}  // namespace

void installMusicCallback() {
  if (DriverAudio* audio = DriverAudio::getSingleton()) audio->setBeatCallback(onMusicTimeline);
}

FMOD_RESULT onMusicTimeline(FMOD_STUDIO_EVENT_CALLBACK_TYPE type, FMOD::Studio::EventInstance*, void* parameters) {
  LuaManager* lua = LuaManager::getSingleton();
  if (!lua || !parameters) return FMOD_OK;
  if (type == FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_MARKER) {
    const auto* marker = static_cast<const FMOD_STUDIO_TIMELINE_MARKER_PROPERTIES*>(parameters);
    if (!marker->name) return FMOD_OK;
    for (const Segment& segment : segments) {
      if (std::strcmp(marker->name, segment.marker) != 0) continue;
      // The table is constant, so the call gets the address of a mutable copy.
      int32_t id = segment.id;
      lua->callFunction("notifyObject", "ssInnn", "audio", segment.event, &id, nullptr, nullptr, nullptr);
      break;
    }
  } else if (type == FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_BEAT) {
    const auto* beat = static_cast<const FMOD_STUDIO_TIMELINE_BEAT_PROPERTIES*>(parameters);
    // Four beats to the bar, whatever the time signature, counted from bar 61.
    const int64_t position = 4 * static_cast<int64_t>(beat->bar) + beat->beat - 243;
    // Also keeps the remainder below from going negative.
    if (position < 2) return FMOD_OK;
    // Bar 61, beat 1 gives 244 + 1 - 243 = 2, sent as bar 1, beat 3; bar 61, beat 3 gives 4, sent
    // as bar 2, beat 1.
    int32_t bar = static_cast<int32_t>(position / 4 + 1);
    int32_t beatInBar = static_cast<int32_t>(position % 4 + 1);
    lua->callFunction("notifyObject", "ssIInn", "audio", "onBeat", &bar, &beatInBar, nullptr, nullptr);
  }
  return FMOD_OK;
}

}  // namespace Vesk
