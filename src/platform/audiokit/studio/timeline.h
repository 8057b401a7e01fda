// An instance's timeline (private to the kit): where it stands, and what it
// passes as it advances: the event's named markers and the beats its tempo
// markers lay out. A span of time covers the half-open range [from, to) of
// the timeline; passed markers and beats come in timeline order, a beat
// before a marker at the same position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audiokit/bank_source.h"
#include "platform/audiokit/studio_types.h"

namespace FMOD::Studio::Kit {

// The beats of one tempo marker: from startMs up to endMs, one every beatMs.
struct BeatSection {
  double startMs = 0.0;
  double endMs = 0.0;
  double beatMs = 0.0;
  int firstBar = 1;
  int upper = 4;
  int lower = 4;
  float tempo = 0.0f;
};

// Tempo markers whose beats would come faster than one a millisecond, or with
// fewer than one beat to the bar, lay out no beats.
std::vector<BeatSection> makeBeatSections(const EventSpec& event);

struct TimelineEvent {
  FMOD_STUDIO_EVENT_CALLBACK_TYPE type = 0;  // TIMELINE_MARKER or TIMELINE_BEAT
  std::string markerName;
  FMOD_STUDIO_TIMELINE_MARKER_PROPERTIES marker;  // name filled at delivery
  FMOD_STUDIO_TIMELINE_BEAT_PROPERTIES beat;
};

struct TimelineCursor {
  double positionMs = 0.0;
  bool sustainPassed = false;  // keyOff came: the next sustain point is passed
  uint64_t laps = 0;  // times a looping timeline has started over
};

enum class TimelineOutcome { running, sustaining, ended };

// Moves the cursor on by elapsedMs, appending what it passes. A one-shot ends
// at its length; a looping timeline wraps (at most 1000 times per call); the
// cursor holds at an unpassed sustain point.
TimelineOutcome advanceTimeline(const EventSpec& event, const std::vector<BeatSection>& sections,
                                TimelineCursor& cursor, double elapsedMs, std::vector<TimelineEvent>& passed);

}  // namespace FMOD::Studio::Kit
