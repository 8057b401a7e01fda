// The last two model lists of a bank: snapshots (sets of property
// references) and modulators, whose body type decides which model is made.
#pragma once

#include "soundbank/model_item.h"
#include "soundbank/properties.h"

#include <list>

namespace Vesk::SoundBank {

struct Snapshot : ModelItem {
  Snapshot() : ModelItem(kSnapshotType) {}
  uint32_t valueA = 0;
  std::list<SnapshotEntry> entries;
  uint8_t flag = 0;
  uint32_t mode = 5;       // 0 to 6
  float value = 100.0f;    // from 51
  PropertyList properties;
};

// What every modulator type shares. The header value and the mode (0 to 2,
// from version 85) are the body's own; the rest belongs to each type.
struct Modulator : ModelItem {
  explicit Modulator(uint32_t bodyType) : ModelItem(kModulatorType), modulatorType(bodyType) {}
  Guid secondGuid;
  uint32_t headerValue = 0;
  uint32_t mode = 0;
  uint32_t modulatorType;
  PropertyList properties;  // from 85
};

struct Type0Modulator : Modulator {
  Type0Modulator() : Modulator(0) {}
  uint32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  float g = 0.0f, h = 0.0f, i = 0.0f, j = 0.0f;
  uint32_t k = 0;  // from 116
  ShapePair derived[3];  // from h, i and j
};

struct Type1Modulator : Modulator {
  Type1Modulator() : Modulator(1) {}
  uint32_t a = 0, b = 0;  // files before 85
  uint32_t c = 0;         // from 85
};

struct Type2Modulator : Modulator {
  Type2Modulator() : Modulator(2) {}
  uint32_t a = 0, b = 0;  // files before 85
  uint32_t h = 0;         // from 85
  uint32_t c = 0, d = 0;
  Guid e;                 // files before 83
  uint32_t f = 0, g = 0;  // from 83
  uint8_t i = 0;          // from 125
};

struct Type3Modulator : Modulator {
  Type3Modulator() : Modulator(3) {}
  uint32_t a = 7, b = 0, c = 0, d = 0, e = 0, f = 0;
};

namespace Serialization {
FMOD_RESULT readSnapshot(Snapshot& snapshot, RiffReader& reader);
FMOD_RESULT writeSnapshot(RiffWriter& writer, const Snapshot& snapshot);

// One modulator item in the form of its version. A body of another type
// than 0 to 3 hands out no model and succeeds; out must be empty (else 28).
FMOD_RESULT readModulator(RiffReader& reader, std::shared_ptr<Modulator>& out);
FMOD_RESULT readModulatorBody(RiffReader& reader, uint32_t bodyId, std::shared_ptr<Modulator>& out);
FMOD_RESULT writeModulator(RiffWriter& writer, const Modulator* modulator);
FMOD_RESULT writeModulatorBody(RiffWriter& writer, const Modulator* modulator, uint32_t bodyId);
}  // namespace Serialization

}  // namespace Vesk::SoundBank
