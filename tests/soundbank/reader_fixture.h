// A reader over bytes held in memory, for the suites.
#pragma once

#include "bank_writer.h"
#include "platform/audiokit/file.h"
#include "soundbank/ordering_work.h"
#include "soundbank/riff_reader.h"

#include <bit>
#include <memory>
#include <vector>

namespace SoundBankTest {

using Vesk::SoundBank::ChunkKind;
using Vesk::SoundBank::fourCC;
using Vesk::SoundBank::RiffChunk;
using Vesk::SoundBank::RiffReader;

inline Vesk::SoundBank::Guid toGuid(const BankWriter::TestGuid& g) {
  Vesk::SoundBank::Guid out;
  out.data1 = g[0] | (g[1] << 8) | (g[2] << 16) | (static_cast<uint32_t>(g[3]) << 24);
  out.data2 = static_cast<uint16_t>(g[4] | (g[5] << 8));
  out.data3 = static_cast<uint16_t>(g[6] | (g[7] << 8));
  for (int i = 0; i < 8; ++i) out.data4[i] = g[8 + i];
  return out;
}

// What keeping n records in order may cost: a few n log2 n ordering steps.
// Inserting them one by one in a hostile order takes about n * n / 4, which
// for a few thousand records is far beyond it.
inline uint64_t orderingBudget(uint64_t n) { return 4 * n * std::bit_width(n); }

// The ordering steps this thread took since it was made.
struct OrderingSteps {
  uint64_t start = Vesk::SoundBank::orderingSteps;
  uint64_t taken() const { return Vesk::SoundBank::orderingSteps - start; }
};

// Owns the bytes, the memory file and a reader over them.
class MemoryReader {
 public:
  explicit MemoryReader(std::vector<uint8_t> bytes)
      : bytes_(std::move(bytes)),
        file_(FMOD::openMemoryFile(bytes_.data(), static_cast<uint32_t>(bytes_.size()))),
        reader_(std::make_unique<RiffReader>(*file_)) {}
  explicit MemoryReader(const BankWriter::Bytes& bytes) : MemoryReader(bytes.data) {}

  RiffReader& operator*() { return *reader_; }
  RiffReader* operator->() { return reader_.get(); }

 private:
  std::vector<uint8_t> bytes_;
  std::unique_ptr<FMOD::File> file_;
  std::unique_ptr<RiffReader> reader_;
};

// A reader positioned inside the plain chunk "BODY" of a version-v bank whose
// only other chunk is "FMT "; chunk is the open "BODY".
class BodyReader {
 public:
  BodyReader(const BankWriter::Bytes& body, uint32_t version)
      : reader_(BankWriter::bankFile(version, {BankWriter::Chunk::plain("BODY", body)})) {
    openResult = reader_->openRiff(fourCC("FEV "));
    if (openResult == FMOD_OK) openResult = reader_->findChunk(chunk, ChunkKind::Plain, fourCC("BODY"));
  }
  RiffReader& operator*() { return *reader_; }
  RiffReader* operator->() { return &*reader_; }
  uint64_t offsetInBody() { return reader_->file().tell() - chunk.dataStart; }

  FMOD_RESULT openResult = FMOD_ERR_INTERNAL;
  RiffChunk chunk;

 private:
  MemoryReader reader_;
};

}  // namespace SoundBankTest
