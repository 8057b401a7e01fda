// Whole bank files: the project's chunks in order, each looked for only from
// the version that introduced it; strings banks and ordinary banks; skipped
// chunks; the version test and the mapping of reader faults to results.
#include "fixtures.h"
#include "model_fixture.h"
#include "soundbank/bank_layout.h"
#include "soundbank/bank_loader.h"

#include <gtest/gtest.h>

namespace SoundBankTest {
namespace {

using BankBuilder::Bank;
using Vesk::SoundBank::BankLoader;
using Vesk::SoundBank::LoadSource;
using Vesk::SoundBank::LoadSourceKind;

// The outcome of one read with the model it filled. The model is held by pointer so that its
// address survives a move of this struct: its waves point back to it.
struct ReadBank {
  FMOD_RESULT result = FMOD_ERR_INTERNAL;
  std::unique_ptr<BankModel> bank;
};

// Reads a bank straight from memory, with no loader queue involved. The source holds a bare
// pointer to bytes, so they must last through the call; the temporary made by the overload below
// does, as it lives until the call returns. The FMOD system is static and shared by all the reads.
ReadBank readBank(const std::vector<uint8_t>& bytes, uint32_t loadOptions = 0) {
  static FMOD::System system;
  ReadBank out;
  out.bank = std::make_unique<BankModel>();
  LoadSource source;
  source.kind = static_cast<uint32_t>(LoadSourceKind::Memory);
  source.memory = bytes.data();
  source.length = static_cast<int64_t>(bytes.size());
  out.bank->setLoadSource(source);
  out.bank->loadOptions = loadOptions;
  out.result = BankLoader::readBank(*out.bank, system);
  return out;
}

ReadBank readBank(const Bank& bank, uint32_t loadOptions = 0) { return readBank(bank.bytes(), loadOptions); }

TEST(BankLayout, WholeBanksOfEveryGateVersionRead) {
  // Mostly versions on both sides of a gate, such as 80 and 81, 118 and 119 or 139 and 140,
  // starting at 44, the lowest that is accepted. The expectations below turn on the same numbers,
  // so a new gate needs its two versions here and a line there.
  for (uint32_t v : {44u, 48u, 52u, 59u, 60u, 69u, 80u, 81u, 99u, 118u, 119u, 129u, 130u, 139u, 140u, 142u}) {
    SCOPED_TRACE(v);
    ReadBank read = readBank(SoundBankFixtures::wholeBank(v));
    ASSERT_EQ(read.result, FMOD_OK);
    const BankModel& bank = *read.bank;
    EXPECT_EQ(bank.formatVersion, v);
    EXPECT_EQ(bank.inputBuses.size(), 1u);
    EXPECT_EQ(bank.ports.size(), v >= 140 ? 1u : 0u);
    EXPECT_EQ(bank.events.size(), 1u);
    EXPECT_EQ(bank.timelines.size(), 1u);
    EXPECT_EQ(bank.commandInstruments.size(), v >= 119 ? 1u : 0u);
    EXPECT_EQ(bank.silenceInstruments.size(), v >= 129 ? 1u : 0u);
    EXPECT_EQ(bank.looseWaves.size(), v >= 81 ? 1u : 0u);
    EXPECT_EQ(bank.waves.size(), 1u);
    // The wave must point at the model being filled, the same object the caller gets back.
    EXPECT_EQ(bank.waves[0]->bank, &bank);
    EXPECT_EQ(bank.modulators.size(), 1u);
    EXPECT_EQ(bank.sampleBanks.entries.size(), 1u);
    EXPECT_EQ(bank.sampleBanks.hashSlots.size(), 1u);
    ASSERT_NE(bank.strings, nullptr);
    // Of the versions listed, just 44 has no string index. The platform guid starts at 120, so 119
    // is the last version here without one.
    EXPECT_EQ(bank.stringIndex != nullptr, v >= 45);
    EXPECT_EQ(bank.platformGuid != nullptr, v >= 120);
  }
}

// The rows of the version gates: a bank of the version, written without the
// chunk, reads or fails; one at the gate needs it.
TEST(BankLayout, VersionGatesDecideWhichChunksMustBePresent) {
  struct Case {
    uint32_t version;
    std::vector<std::string> omitted;
    FMOD_RESULT result;
  };
  // The same omission on both sides of a gate shows where it lies: without "HASH" 88 reads and 89
  // fails, and without "PLAT" 119 reads and 142 fails. Rows that omit nothing show that the
  // complete bank of that version is good, so a failure comes from the missing chunk.
  const Case cases[] = {
      {59, {"SUBS"}, FMOD_ERR_FILE_BAD}, {59, {}, FMOD_OK},          {60, {}, FMOD_OK},
      {80, {}, FMOD_OK},                 {81, {"LWVS"}, FMOD_ERR_FILE_BAD},
      {118, {}, FMOD_OK},                {119, {"CMDS"}, FMOD_ERR_FILE_BAD}, {119, {}, FMOD_OK},
      {129, {"SLNS"}, FMOD_ERR_FILE_BAD}, {129, {}, FMOD_OK},        {139, {}, FMOD_OK},
      {140, {"PRTS"}, FMOD_ERR_FILE_BAD}, {142, {"PLAT"}, FMOD_ERR_FILE_BAD},
      {119, {"PLAT"}, FMOD_OK},          {88, {"HASH"}, FMOD_OK},    {89, {"HASH"}, FMOD_ERR_FILE_BAD},
  };
  for (const Case& c : cases) {
    Bank bank = SoundBankFixtures::wholeBank(c.version);
    std::string omitted;
    for (const std::string& id : c.omitted) {
      bank.omit.insert(id);
      omitted += id;
    }
    SCOPED_TRACE(std::to_string(c.version) + " without " + omitted);
    EXPECT_EQ(readBank(bank).result, c.result);
  }
  // A version-60 bank is read without looking for "SUBS", even when one is there.
  Bank sixty = SoundBankFixtures::wholeBank(60);
  sixty.before["LWVS"] = {BankWriter::Chunk::list("SUBS", {BankWriter::Chunk::plain("JUNK", BankWriter::Bytes().u32(1))})};
  EXPECT_EQ(readBank(sixty).result, FMOD_OK);
}

TEST(BankLayout, BankInfoHoldsWhatItsVersionStores) {
  Bank bank = SoundBankFixtures::wholeBank(54);
  ReadBank read = readBank(bank);
  ASSERT_EQ(read.result, FMOD_OK);
  // One stored guid fills both fields.
  EXPECT_EQ(read.bank->bankGuid, toGuid(bank.guid));
  EXPECT_EQ(read.bank->bankGuidCopy, toGuid(bank.guid));
  // Version 54 does not store these yet, so they have to be zero in the model instead of being
  // taken from the bytes that follow.
  EXPECT_EQ(read.bank->storedWord, 0u);
  EXPECT_EQ(read.bank->bankFlags, 0u);
  for (uint8_t b : read.bank->storedValue) EXPECT_EQ(b, 0);

  read = readBank(SoundBankFixtures::wholeBank(77));
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.bank->storedWord, 9u);
  EXPECT_EQ(read.bank->bankFlags, 2u);
  EXPECT_EQ(read.bank->storedValue[0], 0x88);
}

TEST(BankLayout, StringsBankAndOrdinaryBankBothRead) {
  // A bank with nothing set but its string table, as opposed to the full set of chunks from
  // wholeBank.
  Bank strings;
  strings.stdt = BankWriter::StringTableParts::build({{"event:/music/Music", BankWriter::guid(7)}}).write(1);
  ReadBank read = readBank(strings);
  ASSERT_EQ(read.result, FMOD_OK);
  ASSERT_NE(read.bank->strings, nullptr);
  Vesk::SoundBank::Guid found;
  // The table was built with "event:/music/Music", so finding the upper-case path shows that the
  // lookup ignores case.
  EXPECT_EQ(read.bank->strings->findGuidByPath("EVENT:/MUSIC/MUSIC", &found), FMOD_OK);
  EXPECT_EQ(found, toGuid(BankWriter::guid(7)));
  EXPECT_TRUE(read.bank->sampleBanks.entries.empty());

  Bank ordinary = SoundBankFixtures::wholeBank(142);
  // Without the table the read still succeeds and strings stays null, so users of the model have
  // to test the pointer.
  ordinary.stdt.reset();
  read = readBank(ordinary);
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.bank->strings, nullptr);
  EXPECT_EQ(read.bank->sampleBanks.entries.size(), 1u);
}

TEST(BankLayout, UnknownChunksAreSkippedWhereverTheyLie) {
  // Five bytes of data, an odd length, so skipping it also has to land correctly on the start of
  // the next chunk.
  const BankWriter::Chunk unknown = BankWriter::Chunk::plain("ZZZZ", BankWriter::Bytes().u32(1).u8(2));
  Bank bank = SoundBankFixtures::wholeBank(142);
  // Three places: between the project's lists, ahead of the bank info together with an unknown
  // list that has a child of its own, and ahead of the project chunk itself.
  bank.before["SNAS"] = {unknown};
  bank.before["BNKI"] = {unknown, BankWriter::Chunk::list("ZZZL", {unknown})};
  bank.beforeProject = {unknown};
  EXPECT_EQ(readBank(bank).result, FMOD_OK);
}

TEST(BankLayout, TrailingBodiesAreReadOnlyWhenFlagsAndOptionsAllowThem) {
  Bank bank = SoundBankFixtures::wholeBank(142);
  bank.flags = 0x4 | 0x8;
  bank.hash = BankWriter::recordArray({BankWriter::Bytes().guid(BankWriter::guid(1)).u32(5)}, true);
  bank.del = BankWriter::recordArray({BankWriter::Bytes().guid(BankWriter::guid(2)).u32(30)}, true);
  // The body holds two guid arrays in a row, of one and two guids. The second is the one expected
  // in mutedSecond, which is why the sizes differ.
  bank.mute = BankBuilder::guidArray({BankWriter::guid(3)});
  bank.mute->raw(BankBuilder::guidArray({BankWriter::guid(4), BankWriter::guid(5)}));
  // A kind of 31 is one too high, so this body gives away whether it was read: the result is
  // FMOD_ERR_FILE_BAD if it was and FMOD_OK if it was skipped.
  bank.refi = BankWriter::recordArray({BankWriter::Bytes().guid(BankWriter::guid(6)).u32(31)}, true);

  // Loaded with flags 0 the bodies are skipped, even the faulty "REFI".
  ReadBank read = readBank(bank, 0);
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_TRUE(read.bank->hashes.empty());
  EXPECT_TRUE(read.bank->deletions.empty());

  // The hash option alone brings in the hash records and still leaves "REFI" unread, or the kind
  // of 31 would fail this load.
  read = readBank(bank, Vesk::SoundBank::kLoadHashRecords);
  ASSERT_EQ(read.result, FMOD_OK);
  ASSERT_EQ(read.bank->hashes.size(), 1u);
  EXPECT_EQ(read.bank->hashes[0].value, 5u);

  // With bit 12 the deletion records are read: a kind of 31 fails.
  EXPECT_EQ(readBank(bank, Vesk::SoundBank::kLoadDeletionRecords).result, FMOD_ERR_FILE_BAD);
  // With the kind lowered to 30 the same option succeeds and fills the deletions, the muted guids
  // and the references together.
  bank.refi = BankWriter::recordArray({BankWriter::Bytes().guid(BankWriter::guid(6)).u32(30)}, true);
  read = readBank(bank, Vesk::SoundBank::kLoadDeletionRecords);
  ASSERT_EQ(read.result, FMOD_OK);
  ASSERT_EQ(read.bank->deletions.size(), 1u);
  EXPECT_EQ(read.bank->deletions[0].kind, 30);
  EXPECT_EQ(read.bank->mutedSecond.size(), 2u);
  EXPECT_EQ(read.bank->references.size(), 1u);
}

TEST(BankLayout, VersionsAndFaultsMapToTheBankResults) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    FMOD_RESULT result;
  };
  auto withVersion = [](uint32_t v, uint32_t compatible) {
    Bank bank = SoundBankFixtures::wholeBank(v);
    // Set after building, so the chunks keep the layout of v and just the compatible version
    // differs.
    bank.compatible = compatible;
    return bank.bytes();
  };
  const std::vector<uint8_t> good = SoundBankFixtures::wholeBank(142).bytes();
  // Cut in half, while the sizes stored at the front still describe the whole bank.
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  std::vector<uint8_t> wrongForm = good;
  // Offset 8 is the form type of a RIFF file, after the 4-byte id and the 4-byte size. Everything
  // else stays intact, so the form alone causes FMOD_ERR_FORMAT, a different result from that of
  // damaged data.
  std::memcpy(wrongForm.data() + 8, "WAVE", 4);
  const std::vector<Case> cases = {
      {"version 43", withVersion(43, 43), FMOD_ERR_VERSION},
      {"compatible 143", withVersion(142, 143), FMOD_ERR_VERSION},
      {"version 44, compatible 142", withVersion(44, 142), FMOD_OK},
      {"truncated", truncated, FMOD_ERR_FILE_BAD},
      {"not FEV", wrongForm, FMOD_ERR_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readBank(c.bytes).result, c.result);
  }
}

TEST(BankLayout, MasterBusFlagComesFromTheMasterBuses) {
  Bank bank = SoundBankFixtures::wholeBank(142);
  BankBuilder::BusItem master;
  master.guid = BankWriter::guid(0x77);
  master.flags = 1;
  // Replaces the master bus list with a single bus whose flags are 1, the value expected in the
  // model's masterBusFlag.
  bank.lists["MBSS"] = {master.chunk("MBUS", "MBSB", 142)};
  ReadBank read = readBank(bank);
  ASSERT_EQ(read.result, FMOD_OK);
  EXPECT_EQ(read.bank->masterBusFlag, 1);
  EXPECT_NE(read.bank->findBus(toGuid(master.guid)), nullptr);
  // A guid that no bus has gives null, not an error.
  EXPECT_EQ(read.bank->findBus(toGuid(BankWriter::guid(0x78))), nullptr);
}

}  // namespace
}  // namespace SoundBankTest
