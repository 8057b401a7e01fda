// The small timeline that closes each transition: the plain chunk "TRTL",
// empty or holding values, GUID-pair lists and GUID-reference arrays, some only
// from later format versions.
#pragma once

#include "soundbank/riff_reader.h"
#include "soundbank/riff_writer.h"

#include <list>
#include <vector>

namespace Vesk::SoundBank {

struct GuidPair {
  Guid first;
  Guid second;
  friend bool operator==(const GuidPair&, const GuidPair&) = default;
};

struct GuidRef {
  Guid guid;
  uint32_t firstValue = 0;
  uint32_t secondValue = 0;
  friend bool operator==(const GuidRef&, const GuidRef&) = default;
};

struct TransitionTimeline {
  uint32_t firstValue = 0;
  std::list<GuidPair> pairs1;
  std::vector<GuidRef> refs1;
  std::vector<GuidRef> refs2;
  uint32_t secondValue = 0;  // from 62; older files copy the first value
  uint32_t thirdValue = 0;   // from 62
  std::list<GuidPair> pairs2;  // from 62
  std::list<GuidPair> pairs3;  // from 62
  Guid timelineGuid;           // from 62
  std::list<GuidPair> pairs4;  // from 126
};

namespace Serialization {
FMOD_RESULT readTransitionTimeline(TransitionTimeline& timeline, RiffReader& reader);
FMOD_RESULT readGuidPairList(RiffReader& reader, std::list<GuidPair>& list);
FMOD_RESULT readGuidRefArray(RiffReader& reader, std::vector<GuidRef>& array);
// Writes "TRTL", empty unless the first value is nonzero.
FMOD_RESULT writeTransitionTimeline(RiffWriter& writer, const TransitionTimeline& timeline);
FMOD_RESULT writeGuidPairList(RiffWriter& writer, const std::list<GuidPair>& list);
FMOD_RESULT writeGuidRefArray(RiffWriter& writer, const std::vector<GuidRef>& array);
}  // namespace Serialization

}  // namespace Vesk::SoundBank
