// The timeline items of a bank ("TLNS"): reference arrays and entry lists, a
// nested list of transitions (each with its body and its own small
// timeline), and the "CTRO" GUID list that parameter layouts share.
#pragma once

#include "soundbank/condition_program.h"
#include "soundbank/model_item.h"
#include "soundbank/transition_timeline.h"

#include <list>
#include <string>

namespace Vesk::SoundBank {

struct NamedTimelineEntry {
  Guid guid;
  uint32_t value = 0;
  std::string name;
  uint32_t extra = 0;  // from version 121
};

struct QuadTimelineEntry {
  Guid guid;
  uint32_t values[4] = {};
};

struct Transition {
  Guid guid;
  Guid secondGuid;
  uint32_t valueA = 0;
  uint32_t valueB = 0;
  ConditionProgram conditions;
  KindValue kindValue;
  float value = 100.0f;
  uint32_t flags = 0;
  TransitionTimeline timeline;
};

struct Timeline : ModelItem {
  Timeline() : ModelItem(kTimelineType) {}
  std::vector<GuidRef> firstRefs;
  std::vector<GuidRef> secondRefs;
  std::list<TimelineCondition> valueEntries;
  std::vector<NamedTimelineEntry> namedEntries;
  std::vector<QuadTimelineEntry> quadEntries;
  std::list<Transition> transitions;  // file order; GUIDs may repeat
  std::vector<Guid> owners;           // "CTRO"
};

namespace Serialization {
FMOD_RESULT readTimeline(Timeline& timeline, RiffReader& reader);
FMOD_RESULT readTransitionList(std::list<Transition>& transitions, RiffReader& reader);
FMOD_RESULT readTransition(Transition& transition, RiffReader& reader);
FMOD_RESULT readControllerOwners(std::vector<Guid>& owners, RiffReader& reader);
FMOD_RESULT writeTimeline(RiffWriter& writer, const Timeline& timeline);
FMOD_RESULT writeTransition(RiffWriter& writer, const Transition& transition);
FMOD_RESULT writeControllerOwners(RiffWriter& writer, const std::vector<Guid>& owners);
}  // namespace Serialization

}  // namespace Vesk::SoundBank
