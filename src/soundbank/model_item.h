// What every model item of a bank shares: its model type number and its GUID,
// the order of the model arrays, and the small records that several item
// kinds carry (the kind-and-value pair and the bus routing record).
#pragma once

#include "soundbank/ordering_work.h"
#include "soundbank/riff_reader.h"
#include "soundbank/riff_writer.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vesk::SoundBank {

// Model type numbers, fixed per item kind. 26 belongs to no list; 27 is the
// bank model's own.
enum ModelType : uint16_t {
  kInputBusType = 0,
  kGroupBusType = 1,
  kReturnBusType = 2,
  kMasterBusType = 3,
  kBuiltinEffectType = 4,
  kPluginEffectType = 5,
  kSendEffectType = 6,
  kSidechainEffectType = 7,
  kVcaType = 8,
  kTimelineType = 9,
  kProgrammerInstrumentType = 10,
  kEffectInstrumentType = 11,
  kMultiInstrumentType = 12,
  kScattererInstrumentType = 13,
  kEventInstrumentType = 14,
  kWaveInstrumentType = 15,
  kLooseWaveType = 16,
  kWaveType = 17,
  kControllerType = 18,
  kModulatorType = 19,
  kEventType = 20,
  kSnapshotType = 21,
  kParameterType = 22,
  kParameterLayoutType = 23,
  kCurveType = 24,
  kMappingType = 25,
  kBankModelType = 27,
  kCommandInstrumentType = 28,
  kSilenceInstrumentType = 29,
  kPortType = 30,
};

struct ModelItem {
  explicit ModelItem(uint16_t modelType) : type(modelType) {}
  virtual ~ModelItem() = default;

  uint16_t type;
  Guid guid;
};

// An array of one bank's items of one kind, sorted by GUID in model order.
// Items are shared so that the kit's repository can keep an equal item that a
// later bank lists again (model_repository.h).
template <typename Item>
using ModelArray = std::vector<std::shared_ptr<Item>>;

// Model-array order: the 16 stored bytes compared as unsigned bytes, that is
// the first and then the last 8 bytes as big-endian 64-bit numbers. Returns
// <0, 0 or >0.
int compareModelOrder(const Guid& a, const Guid& b);

// The pair of transitions, instruments and scatterer instruments: a kind
// 0 to 2 and a value.
struct KindValue {
  uint32_t kind = 0;
  uint32_t value = 0;
};

// The pair derived from a curve shape: k = 0 below a magnitude of 0.00578,
// else 6.9521976 times the shape; c = 0 when k is 0, else 1 / (e^k - 1), in
// single precision. Curve points and type-0 modulators carry it.
struct ShapePair {
  float k = 0.0f;
  float c = 0.0f;
};
ShapePair shapeCoefficients(float shape);

// Where a bus or an instrument sends its signal.
struct RoutingRecord {
  Guid route;
  uint32_t mode = 0;  // legacy enum
  uint32_t value = 0xFFFFFFFFu;
};

// The item of that GUID in a sorted array, or null. Borrowed; lives as long
// as the array holds it.
template <typename Item>
const Item* findItem(const ModelArray<Item>& array, const Guid& guid) {
  size_t low = 0, high = array.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const int order = compareModelOrder(guid, array[middle]->guid);
    if (order == 0) return array[middle].get();
    if (order < 0) high = middle;
    else low = middle + 1;
  }
  return nullptr;
}

namespace Serialization {

// Places item in the GUID order: 28 for a GUID already present, 38 when the
// array cannot grow. Items that arrive in order are appended without a search.
template <typename Item>
FMOD_RESULT insertSortedByGuid(ModelArray<Item>& array, std::shared_ptr<Item> item);

// An item's LIST and the plain body chunk it starts with: found in turn by
// the reader, begun in turn by the writer. The caller closes or ends both.
FMOD_RESULT openItem(RiffReader& reader, RiffChunk& item, RiffChunk& body, uint32_t itemId, uint32_t bodyId);
FMOD_RESULT beginItem(RiffWriter& writer, RiffChunk& item, RiffChunk& body, uint32_t itemId, uint32_t bodyId);

FMOD_RESULT readKindValue(KindValue& pair, RiffReader& reader);  // 13 for a kind above 2
FMOD_RESULT writeKindValue(RiffWriter& writer, const KindValue& pair);
// One u16-prefixed record: route GUID, route mode, route value.
FMOD_RESULT readBusRoutingRecord(RoutingRecord& routing, RiffReader& reader);
FMOD_RESULT writeBusRoutingRecord(RiffWriter& writer, const RoutingRecord& routing);

}  // namespace Serialization

template <typename Item>
FMOD_RESULT Serialization::insertSortedByGuid(ModelArray<Item>& array, std::shared_ptr<Item> item) {
  size_t position = array.size();
  if (array.empty() || compareModelOrder(array.back()->guid, item->guid) >= 0) {
    size_t low = 0, high = array.size();
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      const int order = compareModelOrder(item->guid, array[middle]->guid);
      if (order == 0) return FMOD_ERR_INTERNAL;
      if (order < 0) high = middle;
      else low = middle + 1;
    }
    position = low;
  }
  try {
    if (array.size() == array.capacity()) {
      array.reserve(std::max<size_t>({array.size() + 1, array.capacity() + array.capacity() / 2, 8}));
    }
    countOrderingSteps(array.size() - position);
    array.insert(array.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  return FMOD_OK;
}

}  // namespace Vesk::SoundBank
