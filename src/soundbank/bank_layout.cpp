/*
 * Reads the PROJ list of a bank into a BankModel, chunk by chunk in a fixed order. readProject
 * drives the whole read: the reader's version decides which chunks are expected, and BNKI comes
 * first because its flags help decide whether the bodies of later chunks are read. A chunk whose
 * body is not wanted is still found and closed, which keeps the reader in step with the file.
 */
#include "soundbank/bank_layout.h"

#include "soundbank/model_lists.h"
#include "soundbank/try_result.h"

#include <cstring>

namespace Vesk::SoundBank::Serialization {

namespace {

constexpr uint32_t kMaxRecordKind = 30;

// A plain chunk whose body is read only when read is given.
template <typename Read>
FMOD_RESULT readPlain(RiffReader& reader, const char (&id)[5], Read read) {
  // The chunk is closed after a successful read even if nothing was taken from its body; callers
  // skip a body by returning FMOD_OK at once.
  RiffChunk chunk;
  SOUNDBANK_TRY(reader.findChunk(chunk, ChunkKind::Plain, fourCC(id)));
  SOUNDBANK_TRY(read(chunk));
  return reader.closeChunk(chunk);
}

FMOD_RESULT readKindRecords(RiffReader& reader, std::vector<KindRecord>& out) {
  return reader.readRecordArray([&](uint32_t n) { return resizeModelArray(out, n); },
                                [&](uint32_t i) {
                                  SOUNDBANK_TRY(reader.readGuid(out[i].guid));
                                  uint32_t kind = 0;
                                  SOUNDBANK_TRY(reader.readUInt32(kind));
                                  // The check is made on all 32 bits, before the narrowing: 65537
                                  // would become 1 as a uint16_t and pass. 30 is accepted, 31
                                  // gives FMOD_ERR_FILE_BAD.
                                  if (kind > kMaxRecordKind) return FMOD_ERR_FILE_BAD;
                                  out[i].kind = static_cast<uint16_t>(kind);
                                  return FMOD_OK;
                                });
}

// The bank must carry the bodies and the load must ask for them. DEL, MUTE and REFI share this
// test, so the three are read or skipped together.
bool deletionBodies(const BankModel& bank) {
  return (bank.bankFlags & kBankHasDeletionBodies) && bank.loadsDeletionRecords();
}

}  // namespace

FMOD_RESULT readBankInfo(BankModel& bank, RiffReader& reader) {
  return readPlain(reader, "BNKI", [&](const RiffChunk&) {
    const uint32_t v = reader.version();
    bank.formatVersion = v;
    SOUNDBANK_TRY(reader.readGuid(bank.bankGuid));
    bank.bankGuidCopy = bank.bankGuid;
    // The fields grew with the version: a version 60 bank has the GUID and the stored value, but
    // neither the word (from 65) nor the flags (from 77), which keep the values they had.
    if (v >= 55) SOUNDBANK_TRY(reader.readBytes(bank.storedValue, sizeof bank.storedValue));
    SOUNDBANK_TRY(reader.readUInt32Since(bank.storedWord, 65));
    return reader.readUInt32Since(bank.bankFlags, 77);
  });
}

FMOD_RESULT readBusLists(BankModel& bank, RiffReader& reader) {
  SOUNDBANK_TRY(readInputBusList(reader, bank));
  SOUNDBANK_TRY(readGroupBusList(reader, bank));
  SOUNDBANK_TRY(readReturnBusList(reader, bank));
  if (reader.version() >= 140) SOUNDBANK_TRY(readPortList(reader, bank));
  // Cleared after the other bus lists, so that the master bus list is read with the flag at zero.
  bank.masterBusFlag = 0;
  return readMasterBusList(reader, bank);
}

FMOD_RESULT readInstrumentLists(BankModel& bank, RiffReader& reader) {
  SOUNDBANK_TRY(readMultiInstrumentList(reader, bank));
  SOUNDBANK_TRY(readScattererInstrumentList(reader, bank));
  SOUNDBANK_TRY(readProgrammerInstrumentList(reader, bank));
  SOUNDBANK_TRY(readEventInstrumentList(reader, bank));
  SOUNDBANK_TRY(readWaveInstrumentList(reader, bank));
  SOUNDBANK_TRY(readEffectInstrumentList(reader, bank));
  // Versions 119 to 128 have seven lists, earlier ones six and later ones eight.
  if (reader.version() >= 119) SOUNDBANK_TRY(readCommandInstrumentList(reader, bank));
  if (reader.version() >= 129) SOUNDBANK_TRY(readSilenceInstrumentList(reader, bank));
  return FMOD_OK;
}

FMOD_RESULT readWaveLists(BankModel& bank, RiffReader& reader) {
  // The two conditions never hold together: below 60 a SUBS list is passed over, from 60 to 80
  // only the wave list is read, and from 81 the loose waves come before it.
  if (reader.version() < 60) SOUNDBANK_TRY(reader.skipList(fourCC("SUBS")));
  if (reader.version() >= 81) SOUNDBANK_TRY(readLooseWaveList(reader, bank));
  return readWaveList(reader, bank);
}

FMOD_RESULT readSoundDataHeader(BankModel& bank, RiffReader& reader) {
  return readPlain(reader, "SNDH", [&](const RiffChunk& chunk) {
    return chunk.size == 0 ? FMOD_OK : bank.sampleBanks.read(reader);
  });
}

FMOD_RESULT readHashChunk(BankModel& bank, RiffReader& reader) {
  return readPlain(reader, "HASH", [&](const RiffChunk&) {
    // Both the bank's flag and the load option are needed; otherwise hashes stays as it was and
    // the chunk is closed with its body unread.
    if (!(bank.bankFlags & kBankHasHashBody) || !(bank.loadOptions & kLoadHashRecords)) return FMOD_OK;
    return reader.readRecordArray([&](uint32_t n) { return resizeModelArray(bank.hashes, n); },
                                  [&](uint32_t i) {
                                    SOUNDBANK_TRY(reader.readGuid(bank.hashes[i].guid));
                                    return reader.readUInt32(bank.hashes[i].value);
                                  });
  });
}

FMOD_RESULT readDelChunk(BankModel& bank, RiffReader& reader) {
  return readPlain(reader, "DEL ", [&](const RiffChunk&) {
    return deletionBodies(bank) ? readKindRecords(reader, bank.deletions) : FMOD_OK;
  });
}

FMOD_RESULT readMuteChunk(BankModel& bank, RiffReader& reader) {
  return readPlain(reader, "MUTE", [&](const RiffChunk&) {
    if (!deletionBodies(bank)) return FMOD_OK;
    SOUNDBANK_TRY(reader.readGuidArray(bank.mutedFirst));
    return reader.readGuidArray(bank.mutedSecond);
  });
}

FMOD_RESULT readRefiChunk(BankModel& bank, RiffReader& reader) {
  return readPlain(reader, "REFI", [&](const RiffChunk&) {
    return deletionBodies(bank) ? readKindRecords(reader, bank.references) : FMOD_OK;
  });
}

FMOD_RESULT readPlatformChunk(BankModel& bank, RiffReader& reader) {
  return readPlain(reader, "PLAT", [&](const RiffChunk& chunk) {
    if (chunk.size == 0) return FMOD_OK;
    std::unique_ptr<Guid> platform(new (std::nothrow) Guid);
    if (!platform) return FMOD_ERR_MEMORY;
    SOUNDBANK_TRY(reader.readGuid(*platform));
    // Handed over only once the GUID has been read, so a failed read leaves platformGuid
    // unchanged.
    bank.platformGuid = std::move(platform);
    return FMOD_OK;
  });
}

FMOD_RESULT readProject(BankModel& bank, RiffReader& reader) {
  const uint32_t v = reader.version();
  RiffChunk project;
  SOUNDBANK_TRY(reader.findChunk(project, ChunkKind::List, fourCC("PROJ")));
  SOUNDBANK_TRY(readBankInfo(bank, reader));
  SOUNDBANK_TRY(readBusLists(bank, reader));
  SOUNDBANK_TRY(readBuiltinEffectList(reader, bank));
  SOUNDBANK_TRY(readPluginEffectList(reader, bank));
  SOUNDBANK_TRY(readSendEffectList(reader, bank));
  SOUNDBANK_TRY(readSidechainEffectList(reader, bank));
  SOUNDBANK_TRY(readVcaList(reader, bank));
  SOUNDBANK_TRY(readEventList(reader, bank));
  SOUNDBANK_TRY(readTimelineList(reader, bank));
  SOUNDBANK_TRY(readParameterLayoutList(reader, bank));
  SOUNDBANK_TRY(readParameterList(reader, bank));
  SOUNDBANK_TRY(readControllerList(reader, bank));
  SOUNDBANK_TRY(readCurveList(reader, bank));
  SOUNDBANK_TRY(readMappingList(reader, bank));
  SOUNDBANK_TRY(readInstrumentLists(bank, reader));
  SOUNDBANK_TRY(readWaveLists(bank, reader));
  SOUNDBANK_TRY(readSnapshotList(reader, bank));
  SOUNDBANK_TRY(readModulatorList(reader, bank));
  SOUNDBANK_TRY(readSoundDataHeader(bank, reader));
  SOUNDBANK_TRY(readStringData(bank.strings, reader));
  if (v >= 45) SOUNDBANK_TRY(readStringTableIndex(bank.stringIndex, reader));
  // A version 92 bank ends with HASH, a version 100 bank with REFI. The flags these chunks test
  // are stored from version 77, so a bank new enough to have the chunks has its flags read by now.
  if (v >= 89) SOUNDBANK_TRY(readHashChunk(bank, reader));
  if (v >= 93) SOUNDBANK_TRY(readDelChunk(bank, reader));
  if (v >= 95) SOUNDBANK_TRY(readMuteChunk(bank, reader));
  if (v >= 98) SOUNDBANK_TRY(readRefiChunk(bank, reader));
  if (v >= 120) SOUNDBANK_TRY(readPlatformChunk(bank, reader));
  return reader.closeChunk(project);
}

}  // namespace Vesk::SoundBank::Serialization
