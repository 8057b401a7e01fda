/*
 * Lays out an event's beats from its tempo markers and moves a cursor along its timeline,
 * collecting what it crosses. makeBeatSections comes first; advanceTimeline takes its sections on
 * each step, splits the elapsed time at the sustain point and the loop end, and has collectSpan
 * gather each piece. The state between steps lives in the caller's cursor.
 */
#include "platform/audiokit/studio/timeline.h"

#include <algorithm>
#include <cmath>

#include "core/numeric.h"

namespace FMOD::Studio::Kit {

namespace {

constexpr int maxLapsPerAdvance = 1000;

void collectSpan(const EventSpec& event, const std::vector<BeatSection>& sections, double from, double to,
                 std::vector<TimelineEvent>& passed) {
  if (!(to > from)) return;
  const size_t first = passed.size();
  for (const BeatSection& section : sections) {
    const double low = std::max(from, section.startMs);
    const double high = std::min(to, section.endMs);
    if (!(high > low)) continue;
    // Starts at the last beat at or before low. With startMs 0, beatMs 500 and low 750, k starts
    // at 1, the beat at 500 is skipped and 1000 is the first candidate. Multiplying by k keeps
    // rounding errors from adding up.
    for (double k = std::floor((low - section.startMs) / section.beatMs);; k += 1.0) {
      const double at = section.startMs + k * section.beatMs;
      if (at >= high) break;
      if (at < low) continue;
      const int index = Vesk::truncateClamped<int>(k);
      TimelineEvent beat;
      beat.type = FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_BEAT;
      beat.beat.bar = section.firstBar + index / section.upper;
      beat.beat.beat = index % section.upper + 1;
      beat.beat.position = Vesk::truncateClamped<int>(at);
      beat.beat.tempo = section.tempo;
      beat.beat.timesignatureupper = section.upper;
      beat.beat.timesignaturelower = section.lower;
      passed.push_back(std::move(beat));
    }
  }
  for (const TimelineMarkerSpec& definition : event.markers) {
    if (definition.positionMs < from || definition.positionMs >= to) continue;
    TimelineEvent marker;
    marker.type = FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_MARKER;
    marker.markerName = definition.name;
    marker.marker.position = definition.positionMs;
    passed.push_back(std::move(marker));
  }
  auto position = [](const TimelineEvent& e) {
    return e.type == FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_BEAT ? e.beat.position : e.marker.position;
  };
  // Sorts just this span's entries, so earlier laps keep their place; stability keeps beats,
  // pushed first, ahead of markers at an equal position.
  std::stable_sort(passed.begin() + static_cast<std::ptrdiff_t>(first), passed.end(),
                   [&](const TimelineEvent& a, const TimelineEvent& b) { return position(a) < position(b); });
}

}  // namespace

std::vector<BeatSection> makeBeatSections(const EventSpec& event) {
  std::vector<TempoMarkerSpec> markers = event.tempoMarkers;
  std::stable_sort(markers.begin(), markers.end(),
                   [](const TempoMarkerSpec& a, const TempoMarkerSpec& b) { return a.positionMs < b.positionMs; });
  std::vector<BeatSection> sections;
  int bar = 1;
  for (size_t i = 0; i < markers.size(); ++i) {
    const TempoMarkerSpec& marker = markers[i];
    const double start = marker.positionMs;
    const double end = i + 1 < markers.size() ? markers[i + 1].positionMs : event.lengthMs;
    const double beatMs = 60000.0 / marker.tempo;
    // Tempo 0 gives an infinite beatMs. Of two markers at one position the earlier has an empty
    // span and is dropped; a skipped marker uses up no bars.
    if (!std::isfinite(beatMs) || beatMs < 1.0 || marker.upper < 1 || !(end > start)) continue;
    BeatSection section;
    section.startMs = start;
    section.endMs = end;
    section.beatMs = beatMs;
    section.firstBar = bar;
    section.upper = marker.upper;
    section.lower = marker.lower;
    section.tempo = marker.tempo;
    sections.push_back(section);
    const double beats = std::ceil((end - start) / beatMs);
    // A part bar counts as whole, so the next section opens on a new bar: 5000 ms at tempo 120 is
    // 10 beats, which with upper 4 makes 3 bars.
    bar += Vesk::truncateClamped<int>(std::ceil(beats / marker.upper));
  }
  return sections;
}

TimelineOutcome advanceTimeline(const EventSpec& event, const std::vector<BeatSection>& sections,
                                TimelineCursor& cursor, double elapsedMs, std::vector<TimelineEvent>& passed) {
  const double length = event.lengthMs;
  const bool loops = event.looping && length >= 1.0;
  if (!event.looping && cursor.positionMs >= length) return TimelineOutcome::ended;
  if (event.looping && !loops) return TimelineOutcome::running;  // no timeline to run

  double left = std::max(0.0, elapsedMs);
  for (int lap = 0; left > 0.0 && lap <= maxLapsPerAdvance; ++lap) {
    const double from = cursor.positionMs;
    const double target = from + left;
    const double sustain = event.sustainPointMs;
    // The test from <= sustain includes a cursor already held here: it collects an empty span and
    // stays until sustainPassed is set.
    if (event.sustainPointMs >= 0 && !cursor.sustainPassed && from <= sustain && target >= sustain &&
        sustain < length) {
      collectSpan(event, sections, from, sustain, passed);
      cursor.positionMs = sustain;
      return TimelineOutcome::sustaining;
    }
    if (target < length) {
      collectSpan(event, sections, from, target, passed);
      cursor.positionMs = target;
      return TimelineOutcome::running;
    }
    collectSpan(event, sections, from, length, passed);
    if (!loops) {
      cursor.positionMs = length;
      return TimelineOutcome::ended;
    }
    // With length 1000, the cursor at 900 and 250 ms elapsed, 900 to 1000 is collected and the
    // next lap covers 0 to 150.
    left -= length - from;
    cursor.positionMs = 0.0;
    cursor.sustainPassed = false;
    ++cursor.laps;
  }
  return TimelineOutcome::running;
}

}  // namespace FMOD::Studio::Kit
