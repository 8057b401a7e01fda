// The event items of a bank ("EVTS"): what the game finds by path or GUID and
// instantiates. The reader refuses an event that lacks its key GUIDs.
#pragma once

#include "soundbank/model_item.h"
#include "soundbank/properties.h"

#include <list>
#include <string>

namespace Vesk::SoundBank {

struct StringValueEntry {
  std::string text;
  uint32_t value = 0;
};

struct StringPairEntry {
  std::string first;
  std::string second;
};

struct Event : ModelItem {
  Event() : ModelItem(kEventType) {}
  Guid guid2;
  Guid guid3;
  Guid guid4;
  Guid guid5;  // a master bus of the same bank
  uint32_t valueA = 0;
  uint32_t valueB = 0;
  uint32_t valueC = 0;  // the negated byte before version 52, a u32 from 52
  uint32_t valueD = 0;
  std::vector<Guid> firstList;
  std::list<StringValueEntry> stringValues;
  std::list<StringPairEntry> stringPairs;
  uint32_t valueE = 0;             // from 48
  uint32_t valueF = 0;             // from 78
  uint32_t valueG = 0;             // from 97
  std::vector<Guid> secondList;    // from 107
  std::vector<UInt32Pair> pairs;   // from 118
  std::vector<Guid> thirdList;     // from 131
  uint32_t valueH = 0;             // from 137
  uint32_t valueI = 0;             // from 137
  PropertyList properties;         // from 49
};

namespace Serialization {
// The whole item in the form of its version, then the key-GUID test (13).
FMOD_RESULT readEvent(Event& event, RiffReader& reader);
FMOD_RESULT readEventBody(Event& event, RiffReader& reader, uint32_t bodyId);
FMOD_RESULT writeEvent(RiffWriter& writer, const Event& event);
}  // namespace Serialization

}  // namespace Vesk::SoundBank
