// Fixtures shared by the robustness test, the fuzz seeds and the benchmarks,
// and the routines that run every reader over a byte buffer. Built with the
// bank writer (tools/bank_writer); none comes from outside.
#pragma once

#include "bank_builder.h"
#include "bank_writer.h"
#include "platform/audiokit/result.h"
#include "soundbank/fsb_vorbis_setups.h"

#include <cstddef>
#include <string>
#include <vector>

namespace FMOD {
class System;
}
namespace Vesk::SoundBank {
class FsbCodecFactory;
}

namespace SoundBankFixtures {

// A bank-shaped RIFF holding one of each sub-record kind: field kinds,
// properties, a transition timeline, condition programs, a string table
// index and a string table.
BankWriter::Bytes chunkStreamBank();
// A strings bank: "STDT" with the given paths (GUIDs made from their index).
BankWriter::Bytes stringsBank(const std::vector<std::string>& paths, uint32_t kind = 1);
std::vector<std::string> eventPaths(size_t count);
// FSB5 blocks: 16-bit PCM with chunks and names; and Vorbis from stream.
BankWriter::Bytes pcmFsbBlock();
BankWriter::Bytes vorbisFsbBlock(const BankWriter::VorbisStream& stream);
// A short mono stream (0.3 s at 8000 Hz), small enough to mutate byte by byte.
const BankWriter::VorbisStream& smallVorbisStream();
// The setup table entry of a stream's setup header (borrowing its bytes).
Vesk::SoundBank::FsbVorbisSetupEntry setupEntryOf(const BankWriter::VorbisStream& stream);

// One item of a list, as the list's reader reads it.
struct ItemCase {
  std::string list;  // the list form, "IBSS" and so on
  std::string name;  // the item kind, for messages
  BankWriter::Chunk chunk;
};
// One item of every kind at version v, every field that version holds set to
// a value of its own (GUIDs made from seed, so that several sets differ).
std::vector<ItemCase> itemOfEveryKind(uint32_t v, uint32_t seed = 1);
// A modulator of each body type 0 to 3 likewise; itemOfEveryKind holds the first.
std::vector<ItemCase> modulatorOfEveryType(uint32_t v, uint32_t seed = 1);
// A bank at version v whose lists hold itemOfEveryKind(v), with a 16-bit PCM
// sample bank for its wave, a string table and every trailing chunk.
BankBuilder::Bank wholeBank(uint32_t v);
// A bank of about targetBytes: many items of every kind.
BankWriter::Bytes largeBank(size_t targetBytes);

// Each runs its readers over the bytes and returns the first non-zero result.
FMOD_RESULT readChunkStream(const uint8_t* data, size_t size);
FMOD_RESULT readStringTable(const uint8_t* data, size_t size);
// The kit's FSB5 codec on the system, with the stream's Vorbis setup in its
// table (the setup the Vorbis blocks written from that stream name).
Vesk::SoundBank::FsbCodecFactory& registerFsbCodecWithSetups(FMOD::System& system,
                                                              const BankWriter::VorbisStream& setups);
// Opens the block with the stream's setup in the table, then reads and seeks
// every sub-sound; reaching the end of the data is not counted as an error,
// unless a sample's data end before its length (FMOD_ERR_FILE_EOF).
FMOD_RESULT readFsb(const uint8_t* data, size_t size, const BankWriter::VorbisStream& setups);
// Reads the bytes as a whole bank file, from memory.
FMOD_RESULT readWholeBank(const uint8_t* data, size_t size);

}  // namespace SoundBankFixtures
