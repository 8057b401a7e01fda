// The model writer's use: whether a re-read item equals the loaded item of
// the same GUID. Each side is written, at format version 142, into an
// in-memory bank image (the "FEV " header, then the item exactly as its
// writer writes it) and the two images are compared byte for byte.
#pragma once

#include "soundbank/model_item.h"
#include "soundbank/riff_writer.h"

namespace Vesk::SoundBank {

// Writes any item that has a writer (every kind but waves, which take no part
// in comparisons: 68) by its model type number.
FMOD_RESULT writeModelItem(RiffWriter& writer, const ModelItem& item);

// The item's image as the comparer builds it: the header, then the item.
FMOD_RESULT buildModelImage(const ModelItem& item, std::vector<uint8_t>& out);

class ModelImageComparer {
 public:
  // Builds both images and sets equal; a writer failure is returned and
  // nothing is decided. Both items must be of one kind.
  FMOD_RESULT compare(const ModelItem& loaded, const ModelItem& fresh, bool* equal);
  // A copy of the last comparison's loaded image, for tests.
  std::vector<uint8_t> lastImage() const;

 private:
  MemorySink loaded_;
  MemorySink fresh_;
};

}  // namespace Vesk::SoundBank
