// The sounds of a bank's waves: creation modes, where the bytes come from,
// and the sample-bank index with its header-hash slots.
#include "fixtures.h"
#include "loader_fixture.h"
#include "model_fixture.h"
#include "soundbank/bank_loader.h"
#include "soundbank/fsb_codec.h"
#include "soundbank/sample_loader.h"

#include <gtest/gtest.h>

namespace SoundBankTest {
namespace {

using namespace Vesk::SoundBank;

// Each test gets its own System, codec and BankModel, and no bytes are attached until memoryBank
// or setLoadSource is called. The usual path is to fill the load source and the sample-bank index,
// build a Wave that points at bank, and pass it to createSampleSound. The system is declared
// first, so it is destroyed after the bank and the block.
class BankSounds : public testing::Test {
 protected:
  // The codec must be known to the system before a sound is created from an FSB5 block. The
  // pointer is kept so that a test can ask how many headers the codec has cached.
  void SetUp() override { codec = &registerFsbCodec(system); }

  // A bank model over memory holding only the FSB5 block, with its index.
  void memoryBank(LoadSourceKind kind, uint32_t offset, uint32_t size) {
    // The source holds a raw pointer into this vector, so the bytes live in the fixture and
    // outlast the call. Resizing the block while a source points at it would leave that pointer
    // dangling.
    block = SoundBankFixtures::pcmFsbBlock().data;
    LoadSource source;
    source.kind = static_cast<uint32_t>(kind);
    source.memory = block.data();
    source.length = static_cast<int64_t>(block.size());
    // ASSERT needs a void function, and a failure here leaves this helper alone: the calling test
    // carries on with an index that was not filled in.
    ASSERT_EQ(bank.setLoadSource(source), FMOD_OK);
    bank.sampleBanks.entries = {{offset, size}};
    // The hash slots run parallel to the entries, so one entry needs one slot.
    bank.sampleBanks.hashSlots.resize(1);
  }
  // Leaves sndhIndex at its default. Since the index has one entry, the waves that load
  // successfully come from entry 0.
  Wave waveAt(uint32_t sub, uint32_t mode = kDecodedSample) {
    Wave w;
    w.bank = &bank;
    w.subSoundIndex = sub;
    w.loadingMode = mode;
    return w;
  }

  FMOD::System system;
  FsbCodecFactory* codec = nullptr;
  BankModel bank;
  std::vector<uint8_t> block;
};

TEST_F(BankSounds, CreationModeFollowsLoadingModeOptionsAndFlags) {
  // This option turns a compressed request into FMOD_CREATESAMPLE, so the samples are decoded at
  // load. A stream request is not changed by it, as the next check shows.
  bank.loadOptions = kLoadDecompressSamples;
  EXPECT_EQ(embeddedSoundMode(waveAt(0, kCompressedSample), false),
            FMOD_CREATESAMPLE | FMOD_IGNORETAGS | FMOD_LOOP_NORMAL | FMOD_LOWMEM);
  EXPECT_EQ(embeddedSoundMode(waveAt(0, kStream), false),
            FMOD_CREATESTREAM | FMOD_IGNORETAGS | FMOD_LOOP_NORMAL | FMOD_LOWMEM);
  // With the option cleared, the compressed request stands. The bank flag now takes FMOD_LOWMEM
  // away, and the second argument adds FMOD_NONBLOCKING.
  bank.loadOptions = 0;
  bank.bankFlags = kBankKeepsSampleNames;
  EXPECT_EQ(embeddedSoundMode(waveAt(0, kCompressedSample), true),
            FMOD_CREATECOMPRESSEDSAMPLE | FMOD_NONBLOCKING | FMOD_IGNORETAGS | FMOD_LOOP_NORMAL);
  // Default loading contributes no creation flag. FMOD_LOWMEM is still missing because the names
  // flag set above is still in force.
  EXPECT_EQ(embeddedSoundMode(waveAt(0, kDefaultLoading), false), FMOD_IGNORETAGS | FMOD_LOOP_NORMAL);
}

TEST_F(BankSounds, SampleNamesAreKeptOnlyWhenTheBankSaysSo) {
  for (uint32_t flags : {0u, kBankKeepsSampleNames}) {
    memoryBank(LoadSourceKind::Memory, 0, 0);
    // The size is known after memoryBank has filled the block, so the entry starts as {0, 0} and
    // is patched here to cover all of it.
    bank.sampleBanks.entries[0].second = static_cast<uint32_t>(block.size());
    bank.bankFlags = flags;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(createSampleSound(system, waveAt(0), nullptr, 0, false, &sound), FMOD_OK);
    FMOD::Sound* sub = nullptr;
    ASSERT_EQ(sound->getSubSound(0, &sub), FMOD_OK);
    char name[16];
    sub->getName(name, sizeof name);
    // Without the flag the mode carries FMOD_LOWMEM, under which the name comes back empty. With
    // the flag the name "pcm0" survives.
    EXPECT_STREQ(name, flags ? "pcm0" : "");
    sound->release();
  }
}

TEST_F(BankSounds, MemoryBlockMustHoldTheWholeEntry) {
  memoryBank(LoadSourceKind::MemoryPoint, 0, 0);
  const uint32_t size = static_cast<uint32_t>(block.size());
  // Offset 0 plus the full size ends exactly at the end of the block, the largest entry that still
  // fits.
  bank.sampleBanks.entries[0] = {0, size};
  FMOD::Sound* sound = nullptr;
  ASSERT_EQ(createSampleSound(system, waveAt(1), nullptr, 0, false, &sound), FMOD_OK);
  sound->release();
  // The same size from offset 1 ends one byte past the block, so creation fails before a sound
  // exists.
  bank.sampleBanks.entries[0] = {1, size};
  EXPECT_EQ(createSampleSound(system, waveAt(1), nullptr, 0, false, &sound), FMOD_ERR_FILE_BAD);
  // The pointer still held the released sound from the first call, so null here shows that a
  // failed creation clears its output.
  EXPECT_EQ(sound, nullptr);
}

TEST_F(BankSounds, SecondSubSoundFindsTheSharedHeaderThroughTheHashSlot) {
  // Counts opens and reads, which lets the test tell a reused header from one that was read again.
  CallbackBank bytes(SoundBankFixtures::pcmFsbBlock().data);
  ASSERT_EQ(bank.setLoadSource(bytes.source()), FMOD_OK);
  bank.sampleBanks.entries = {{0, static_cast<uint32_t>(SoundBankFixtures::pcmFsbBlock().size())}};
  bank.sampleBanks.hashSlots.resize(1);
  std::unique_ptr<FMOD::File> opened;
  ASSERT_EQ(bank.openFile(system, opened), FMOD_OK);
  // openFile hands over sole ownership, while createSampleSound takes a shared pointer so that
  // several sounds can hold the same file.
  std::shared_ptr<FMOD::File> file = std::move(opened);

  FMOD::Sound* first = nullptr;
  ASSERT_EQ(createSampleSound(system, waveAt(0), file, 0, false, &first), FMOD_OK);
  EXPECT_EQ(bank.sampleBanks.hashSlots[0].Data1 & 0xFF, 0x42u);  // the block's hash, first byte 0x42
  const int readsForFirst = bytes.reads();
  FMOD::Sound* second = nullptr;
  // A different sub-sound of the same entry has the same header hash. The hash left in slot 0 by
  // the first sound leads to the cached header, so the cache still holds one.
  ASSERT_EQ(createSampleSound(system, waveAt(2), file, 0, false, &second), FMOD_OK);
  EXPECT_EQ(codec->cachedHeaders(), 1u);
  // Only the header's first bytes are read again, to find its hash.
  EXPECT_LT(bytes.reads() - readsForFirst, readsForFirst);
  EXPECT_EQ(bytes.opens(), 1);  // one open bank file for both
  // The sounds keep the batch's file alive after it is dropped here.
  file.reset();
  FMOD::Sound* sub = nullptr;
  // The sound was made for sub-sound 2 of the block, but its sub-sound is fetched at index 0.
  ASSERT_EQ(second->getSubSound(0, &sub), FMOD_OK);
  uint8_t pcm[16];
  uint32_t read = 0;
  EXPECT_EQ(sub->readData(pcm, sizeof pcm, &read), FMOD_OK);
  EXPECT_EQ(read, sizeof pcm);
  first->release();
  second->release();
}

TEST_F(BankSounds, EmptyIndexFailsEveryEmbeddedWave) {
  memoryBank(LoadSourceKind::Memory, 0, 0);
  // The load source stays valid, so the failures below come from the index lookup and not from
  // missing bytes.
  bank.sampleBanks.entries.clear();
  FMOD::Sound* sound = nullptr;
  EXPECT_EQ(createSampleSound(system, waveAt(0), nullptr, 0, false, &sound), FMOD_ERR_INTERNAL);
  Wave negative = waveAt(0);
  // The largest index is refused like index 0, since no entry exists for either.
  negative.sndhIndex = 0xFFFFFFFFu;
  EXPECT_EQ(createSampleSound(system, negative, nullptr, 0, false, &sound), FMOD_ERR_INTERNAL);
  // This wave is never given a bank, so there is no index to look in.
  Wave orphan;
  EXPECT_EQ(createSampleSound(system, orphan, nullptr, 0, false, &sound), FMOD_ERR_INTERNAL);
}

TEST_F(BankSounds, LooseWaveNamesStayUnderTheBanksFolder) {
  LoadSource onDisk;
  // The folder is the part before the last slash, here "/bundle/sounds", and the wave's name is
  // joined to it.
  onDisk.path = "/bundle/sounds/Voice.bank";
  std::string path;
  EXPECT_EQ(resolveLooseWavePath(onDisk, "voice/hello.ogg", path), FMOD_OK);
  EXPECT_EQ(path, "/bundle/sounds/voice/hello.ogg");
  // Covers an absolute path, a leading "..", a ".." further in, and one set off by backslashes. A
  // name is refused for having such a part even where the whole might still resolve.
  for (const char* refused : {"/etc/passwd", "../secret.ogg", "voice/../../x.ogg", "a\\..\\b"}) {
    EXPECT_EQ(resolveLooseWavePath(onDisk, refused, path), FMOD_ERR_INVALID_PARAM) << refused;
  }
  // Two dots inside a longer name are ordinary characters; a part has to be ".." by itself to be
  // refused.
  EXPECT_EQ(resolveLooseWavePath(onDisk, "a..b.ogg", path), FMOD_OK);
  LoadSource inMemory;
  inMemory.kind = static_cast<uint32_t>(LoadSourceKind::Memory);
  // A bank in memory has no folder, so the name comes back as it was given.
  EXPECT_EQ(resolveLooseWavePath(inMemory, "x.ogg", path), FMOD_OK);
  EXPECT_EQ(path, "x.ogg");

  // An empty name is created as the empty name, not as the bank's folder.
  path = "before";
  EXPECT_EQ(resolveLooseWavePath(onDisk, "", path), FMOD_OK);
  EXPECT_EQ(path, "");

  // A missing loose file fails its creation as not found; so does the empty name.
  LooseWave wave;
  wave.fileName = "missing.ogg";
  FMOD::Sound* sound = nullptr;
  EXPECT_EQ(createSampleSound(system, wave, "/nonexistent/missing.ogg", 0, false, &sound), FMOD_ERR_FILE_NOTFOUND);
  ASSERT_EQ(bank.setLoadSource(onDisk), FMOD_OK);
  wave.fileName.clear();
  // Goes through the same path resolution with the bank's source, where the empty name stays empty
  // and the file is then not found.
  SampleDataResource resource(wave, bank);
  EXPECT_EQ(resource.createSound(system, nullptr, &sound), FMOD_ERR_FILE_NOTFOUND);
  EXPECT_EQ(sound, nullptr);
}

TEST_F(BankSounds, LoadSourcesOpenTheirBytes) {
  std::unique_ptr<FMOD::File> file;
  LoadSource source;
  source.path = "/nonexistent/Missing.bank";
  // setLoadSource accepts sources that cannot be opened. A bad path, kind or pointer is reported
  // later, by openFile.
  ASSERT_EQ(bank.setLoadSource(source), FMOD_OK);
  EXPECT_EQ(bank.openFile(system, file), FMOD_ERR_FILE_NOTFOUND);
  // No load source kind has this value, so opening reports an internal error and not a missing
  // file.
  source.kind = 9;
  ASSERT_EQ(bank.setLoadSource(source), FMOD_OK);
  EXPECT_EQ(bank.openFile(system, file), FMOD_ERR_INTERNAL);
  source.kind = static_cast<uint32_t>(LoadSourceKind::Memory);
  source.memory = nullptr;
  ASSERT_EQ(bank.setLoadSource(source), FMOD_OK);
  EXPECT_EQ(bank.openFile(system, file), FMOD_ERR_INTERNAL);
  // A kind-1 block is the model's own copy.
  std::vector<uint8_t> bytes = {1, 2, 3, 4};
  source.memory = bytes.data();
  source.length = 4;
  ASSERT_EQ(bank.setLoadSource(source), FMOD_OK);
  // Overwrites the caller's bytes after the source is set. Reading 4 at the end proves that the
  // model kept its own copy.
  bytes.assign(4, 0);
  ASSERT_EQ(bank.openFile(system, file), FMOD_OK);
  uint8_t got[4];
  uint32_t read = 0;
  ASSERT_EQ(file->read(got, 4, &read), FMOD_OK);
  EXPECT_EQ(got[3], 4);
}

}  // namespace
}  // namespace SoundBankTest
