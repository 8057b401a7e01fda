// The buses and VCAs of a bank's model: the five bus kinds (input, group,
// return and master buses and ports) that share one item record, and the VCAs
// that share the buses' strip record.
#pragma once

#include "soundbank/model_item.h"
#include "soundbank/properties.h"

namespace Vesk::SoundBank {

struct StripRecord {
  uint32_t valueA = 0;
  uint32_t valueB = 0;
  std::vector<Guid> guids;  // from format version 108
};

struct Bus : ModelItem {
  using ModelItem::ModelItem;
  RoutingRecord routing;
  uint32_t flags = 0;  // one byte (bit 0) before version 140
  uint32_t busMode = 0;  // legacy enum
  std::vector<Guid> firstList;   // effect GUIDs
  std::vector<Guid> secondList;  // effect GUIDs
  StripRecord strip;
  uint32_t valueA = 0x7FFFFFFFu;  // from 66
  uint32_t valueB = 0;            // from 66
  std::vector<uint32_t> firstValues;   // from 91
  std::vector<uint32_t> secondValues;  // from 91
  uint32_t valueC = 0xFFFFFFFFu;  // from 111
  uint32_t portType = 0;          // 0 to 6, from 140
  PropertyList properties;
};

struct Vca : ModelItem {
  Vca() : ModelItem(kVcaType) {}
  std::vector<Guid> vcaList;
  StripRecord strip;
  PropertyList properties;
};

// The ids of one bus kind: its item LIST and its body chunk.
struct BusForm {
  uint32_t item;
  uint32_t body;
  uint16_t type;
};
inline constexpr BusForm kInputBusForm{fourCC("IBUS"), fourCC("IBSB"), kInputBusType};
inline constexpr BusForm kGroupBusForm{fourCC("GBUS"), fourCC("GBSB"), kGroupBusType};
inline constexpr BusForm kReturnBusForm{fourCC("RBUS"), fourCC("RBSB"), kReturnBusType};
inline constexpr BusForm kPortForm{fourCC("PORT"), fourCC("PRTB"), kPortType};
inline constexpr BusForm kMasterBusForm{fourCC("MBUS"), fourCC("MBSB"), kMasterBusType};

namespace Serialization {
FMOD_RESULT readBus(Bus& bus, RiffReader& reader, const BusForm& form, bool hasRouting);
FMOD_RESULT readStripRecord(StripRecord& strip, RiffReader& reader);
FMOD_RESULT readVca(Vca& vca, RiffReader& reader);
// Every bus kind carries its routing record at the written version.
FMOD_RESULT writeBus(RiffWriter& writer, const Bus& bus, const BusForm& form);
FMOD_RESULT writeStripRecord(RiffWriter& writer, const StripRecord& strip);
FMOD_RESULT writeVca(RiffWriter& writer, const Vca& vca);
}  // namespace Serialization

}  // namespace Vesk::SoundBank
