// Every fixture cut at every byte must be refused, and every fixture with any
// one byte flipped must be read without a crash (the sanitizers watch).
#include "fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace SoundBankFixtures;

struct Fixture {
  const char* name;
  BankWriter::Bytes bytes;
  std::function<FMOD_RESULT(const uint8_t*, size_t)> read;
  // Flip masks; the whole bank, whose every read runs every item reader, gets one.
  std::vector<uint8_t> masks = {0xFF, 0x80};
};

// The bank reader does not read the sample banks, so the bank goes without.
BankWriter::Bytes wholeBankWithoutSamples() {
  BankBuilder::Bank bank = wholeBank(142);
  bank.sampleBanks.clear();
  return bank.write();
}

std::vector<Fixture> fixtures() {
  const BankWriter::VorbisStream& vorbis = smallVorbisStream();
  auto fsb = [&vorbis](const uint8_t* d, size_t n) { return readFsb(d, n, vorbis); };
  return {
      {"chunk stream bank", chunkStreamBank(), readChunkStream},
      {"strings bank kind 1", stringsBank(eventPaths(6), 1), readStringTable},
      {"strings bank kind 0", stringsBank(eventPaths(6), 0), readStringTable},
      {"PCM FSB5", pcmFsbBlock(), fsb},
      {"Vorbis FSB5", vorbisFsbBlock(vorbis), fsb},
      {"whole bank of every item kind", wholeBankWithoutSamples(), readWholeBank, {0xFF}},
  };
}

bool isKitResult(FMOD_RESULT r) {
  switch (r) {
    case FMOD_OK: case FMOD_ERR_FILE_BAD: case FMOD_ERR_FILE_EOF: case FMOD_ERR_FILE_ENDOFDATA:
    case FMOD_ERR_FILE_NOTFOUND: case FMOD_ERR_FORMAT: case FMOD_ERR_INTERNAL: case FMOD_ERR_INVALID_PARAM:
    case FMOD_ERR_MEMORY: case FMOD_ERR_UNSUPPORTED: case FMOD_ERR_VERSION: case FMOD_ERR_EVENT_ALREADY_LOADED:
      return true;
    default:
      return false;
  }
}

TEST(Robustness, IntactFixturesRead) {
  for (const Fixture& f : fixtures()) EXPECT_EQ(f.read(f.bytes.data.data(), f.bytes.size()), FMOD_OK) << f.name;
}

TEST(Robustness, EveryTruncationIsRefused) {
  for (const Fixture& f : fixtures()) {
    for (size_t cut = 0; cut < f.bytes.size(); ++cut) {
      std::vector<uint8_t> part(f.bytes.data.begin(), f.bytes.data.begin() + cut);
      const FMOD_RESULT r = f.read(part.data(), part.size());
      ASSERT_NE(r, FMOD_OK) << f.name << " cut at " << cut;
      ASSERT_TRUE(isKitResult(r)) << f.name << " cut at " << cut << ": " << r;
    }
  }
}

TEST(Robustness, EveryByteFlipIsSurvived) {
  for (const Fixture& f : fixtures()) {
    std::vector<uint8_t> bytes = f.bytes.data;
    for (size_t at = 0; at < bytes.size(); ++at) {
      for (uint8_t mask : f.masks) {
        bytes[at] ^= mask;
        const FMOD_RESULT r = f.read(bytes.data(), bytes.size());
        bytes[at] ^= mask;
        ASSERT_TRUE(isKitResult(r)) << f.name << " flipped at " << at << ": " << r;
      }
    }
  }
}

}  // namespace
