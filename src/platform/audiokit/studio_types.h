// Flag values, states and callback records of the audio kit's Studio side.
#pragma once

#include <cstdint>

#include "platform/audiokit/core_types.h"
#include "platform/audiokit/result.h"

namespace FMOD::Studio {
class EventInstance;
}

using FMOD_STUDIO_INITFLAGS = unsigned int;
constexpr FMOD_STUDIO_INITFLAGS FMOD_STUDIO_INIT_NORMAL = 0;
// Callbacks are queued and delivered inside FMOD::Studio::System::update on
// the caller's thread. This kit always works that way; the flag is accepted.
constexpr FMOD_STUDIO_INITFLAGS FMOD_STUDIO_INIT_DEFERRED_CALLBACKS = 0x8;
// Banks and sample data are loaded inside update instead of on the kit's
// loading threads.
constexpr FMOD_STUDIO_INITFLAGS FMOD_STUDIO_INIT_LOAD_FROM_UPDATE = 0x10;

using FMOD_STUDIO_LOAD_BANK_FLAGS = unsigned int;
constexpr FMOD_STUDIO_LOAD_BANK_FLAGS FMOD_STUDIO_LOAD_BANK_NORMAL = 0;
constexpr FMOD_STUDIO_LOAD_BANK_FLAGS FMOD_STUDIO_LOAD_BANK_NONBLOCKING = 1;
// The bank's sample data are read without the settings' encryption key.
constexpr FMOD_STUDIO_LOAD_BANK_FLAGS FMOD_STUDIO_LOAD_BANK_UNENCRYPTED = 4;

// Settings of the Studio system, given before it is initialised; a field
// left 0 (or null) keeps its default.
struct FMOD_STUDIO_ADVANCEDSETTINGS {
  int cbsize = sizeof(FMOD_STUDIO_ADVANCEDSETTINGS);
  // Bytes of released sample data kept for reuse (default 262144); a
  // negative value keeps none.
  int idleresourcepoolsize = 0;
  // The key the banks' sample data are read with; copied.
  const char* encryptionkey = nullptr;
};

enum FMOD_STUDIO_STOP_MODE : int {
  FMOD_STUDIO_STOP_ALLOWFADEOUT = 0,
  FMOD_STUDIO_STOP_IMMEDIATE = 1,
};

enum FMOD_STUDIO_PLAYBACK_STATE : int {
  FMOD_STUDIO_PLAYBACK_PLAYING = 0,
  FMOD_STUDIO_PLAYBACK_SUSTAINING = 1,
  FMOD_STUDIO_PLAYBACK_STOPPED = 2,
  FMOD_STUDIO_PLAYBACK_STARTING = 3,
  FMOD_STUDIO_PLAYBACK_STOPPING = 4,
};

enum FMOD_STUDIO_LOADING_STATE : int {
  FMOD_STUDIO_LOADING_STATE_UNLOADING = 0,
  FMOD_STUDIO_LOADING_STATE_UNLOADED = 1,
  FMOD_STUDIO_LOADING_STATE_LOADING = 2,
  FMOD_STUDIO_LOADING_STATE_LOADED = 3,
  FMOD_STUDIO_LOADING_STATE_ERROR = 4,
};

// Callback kinds of an event instance; a mask selects the kinds to hear.
using FMOD_STUDIO_EVENT_CALLBACK_TYPE = unsigned int;
constexpr FMOD_STUDIO_EVENT_CALLBACK_TYPE FMOD_STUDIO_EVENT_CALLBACK_STARTED = 0x8;
constexpr FMOD_STUDIO_EVENT_CALLBACK_TYPE FMOD_STUDIO_EVENT_CALLBACK_RESTARTED = 0x10;
constexpr FMOD_STUDIO_EVENT_CALLBACK_TYPE FMOD_STUDIO_EVENT_CALLBACK_STOPPED = 0x20;
constexpr FMOD_STUDIO_EVENT_CALLBACK_TYPE FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_MARKER = 0x800;
constexpr FMOD_STUDIO_EVENT_CALLBACK_TYPE FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_BEAT = 0x1000;
constexpr FMOD_STUDIO_EVENT_CALLBACK_TYPE FMOD_STUDIO_EVENT_CALLBACK_ALL = 0xFFFFFFFF;

// The parameters of a timeline-marker callback. The name is borrowed from the
// event's description and valid during the callback.
struct FMOD_STUDIO_TIMELINE_MARKER_PROPERTIES {
  const char* name = nullptr;
  int position = 0;  // milliseconds on the timeline
};

// The parameters of a timeline-beat callback: 1-based bar and beat.
struct FMOD_STUDIO_TIMELINE_BEAT_PROPERTIES {
  int bar = 0;
  int beat = 0;
  int position = 0;  // milliseconds on the timeline
  float tempo = 0.0f;
  int timesignatureupper = 0;
  int timesignaturelower = 0;
};

// Receives an instance's callbacks: the kind, the instance and the kind's
// parameters record (null for kinds without one). Runs inside update.
using FMOD_STUDIO_EVENT_CALLBACK = FMOD_RESULT (*)(FMOD_STUDIO_EVENT_CALLBACK_TYPE type,
                                                  FMOD::Studio::EventInstance* event, void* parameters);

struct FMOD_STUDIO_PARAMETER_ID {
  uint32_t data1 = 0;
  uint32_t data2 = 0;

  friend bool operator==(const FMOD_STUDIO_PARAMETER_ID&, const FMOD_STUDIO_PARAMETER_ID&) = default;
};

// A parameter of an event. The name is borrowed from the description and
// valid while its bank stays loaded.
struct FMOD_STUDIO_PARAMETER_DESCRIPTION {
  const char* name = nullptr;
  FMOD_STUDIO_PARAMETER_ID id;
  float minimum = 0.0f;
  float maximum = 0.0f;
  float defaultvalue = 0.0f;
};
