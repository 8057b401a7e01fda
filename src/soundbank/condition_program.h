// Condition programs: a u32 length, then instruction words with typed
// operands, copied into the model after checking that every opcode is known
// and that the instructions fill the length exactly. Transitions of files
// before version 130 store legacy conditions, converted here into programs.
#pragma once

#include "soundbank/riff_reader.h"
#include "soundbank/riff_writer.h"

#include <list>
#include <vector>

namespace Vesk::SoundBank {

// Instruction bytes as stored in the file; empty when the length is 0.
struct ConditionProgram {
  std::vector<uint8_t> bytes;
};

struct LegacyCondition {
  Guid guid;
  float first = 0;
  float second = 0;
};

// One entry of a timeline body's condition list.
struct TimelineCondition {
  uint32_t value = 0;
  ConditionProgram program;
};

namespace Serialization {
FMOD_RESULT readConditionProgram(ConditionProgram& program, RiffReader& reader);
// The program of a transition body, or its legacy forms by format version.
FMOD_RESULT readTransitionConditions(ConditionProgram& program, RiffReader& reader);
// The record array of a timeline body's entries (the caller reads it from version 132).
FMOD_RESULT readTimelineConditions(std::list<TimelineCondition>& entries, RiffReader& reader);
// Appends the instructions equal to one legacy condition; the reader passes flag 1.
FMOD_RESULT appendLegacyCondition(ConditionProgram& program, const LegacyCondition& condition, bool flag);

FMOD_RESULT writeConditionProgram(RiffWriter& writer, const ConditionProgram& program);
FMOD_RESULT writeTransitionConditions(RiffWriter& writer, const ConditionProgram& program);
FMOD_RESULT writeTimelineConditions(RiffWriter& writer, const std::list<TimelineCondition>& entries);
}  // namespace Serialization

}  // namespace Vesk::SoundBank
