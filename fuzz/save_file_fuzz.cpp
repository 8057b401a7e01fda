// The save file: whatever the reader takes, whole or damaged, must write a
// file that reads back whole, and a second round of writing and reading must
// give the same bytes (floats settle after one round of "%f").
#include <cstdint>
#include <string>
#include <vector>

#include "services/persistent_data.h"
#include "services/save_buffer.h"

namespace {

Vesk::PersistentData& freshStore() {
  Vesk::PersistentData::shutdown();
  Vesk::PersistentData::initialise();
  return *Vesk::PersistentData::getSingleton();
}

std::vector<uint8_t> written(const Vesk::PersistentData& store) {
  Vesk::SaveBuffer buffer;
  buffer.beginWrite();
  buffer.writeFrom(store);
  return buffer.endWrite();
}

using Vesk::SaveBuffer;

SaveBuffer::ReadResult read(const std::vector<uint8_t>& bytes, Vesk::PersistentData& store) {
  SaveBuffer buffer;
  buffer.assign(bytes.data(), bytes.size());
  std::string problem;
  return buffer.readInto(store, problem);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (read(std::vector<uint8_t>(data, data + size), freshStore()) == SaveBuffer::ReadResult::Unreadable) return 0;
  const std::vector<uint8_t> first = written(*Vesk::PersistentData::getSingleton());
  if (read(first, freshStore()) != SaveBuffer::ReadResult::Whole) __builtin_trap();
  const std::vector<uint8_t> second = written(*Vesk::PersistentData::getSingleton());
  if (read(second, freshStore()) != SaveBuffer::ReadResult::Whole) __builtin_trap();
  if (written(*Vesk::PersistentData::getSingleton()) != second) __builtin_trap();
  return 0;
}
