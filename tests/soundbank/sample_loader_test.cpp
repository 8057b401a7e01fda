// The sample loader: batches per bank, resource states, the idle pool and its
// budget, update-driven and threaded, with cancellation while a sound is
// being created and shutdown with batches still waiting.
#include "core/printed.h"
#include "fixtures.h"
#include "fsb_fixture.h"
#include "loader_fixture.h"
#include "platform/audiokit/claim_codec.h"
#include "soundbank/bank_loader.h"
#include "soundbank/fsb_codec.h"
#include "soundbank/sample_loader.h"

#include <gtest/gtest.h>

#include <thread>

namespace SoundBankTest {
namespace {

using namespace Vesk::SoundBank;

// A resource that counts its own destruction.
class CountedResource : public SampleDataResource {
 public:
  CountedResource(const Wave& wave, int& destroyed) : SampleDataResource(wave), destroyed_(destroyed) {}
  ~CountedResource() override { ++destroyed_; }

 private:
  int& destroyed_;
};

// A PCM block of one sample of frames stereo frames (4 bytes each).
BankWriter::Bytes bigBlock(uint32_t frames) {
  BankWriter::Fsb5 f;
  f.hash[0] = 0x51;
  BankWriter::FsbSample s;
  s.channelIndex = 1;
  s.sampleCount = frames;
  for (uint32_t i = 0; i < frames * 2; ++i) s.data.u16(static_cast<uint16_t>(i));
  f.samples.push_back(s);
  return f.write();
}

// A bank of the waves {SNDH index, sub-sound} over the sample banks.
std::vector<uint8_t> bankOfWaves(const std::vector<std::pair<uint32_t, uint32_t>>& waves,
                                 std::vector<BankWriter::Bytes> sampleBanks) {
  BankBuilder::Bank bank;
  for (size_t i = 0; i < waves.size(); ++i) {
    bank.lists["WAVS"].push_back(
        BankBuilder::WaveItem{BankWriter::guid(static_cast<uint32_t>(i + 1) << 24), waves[i].first, waves[i].second, 1, {}}.chunk(142));
  }
  bank.sampleBanks = std::move(sampleBanks);
  return bank.bytes();
}

// A bank of waves {SNDH index, sub-sound}: two PCM blocks of three samples
// whose raw sizes are 64, 96 and 40 bytes (40, 80 and 40 bytes of data, each
// but the last padded to 32 bytes), and a block of one large sample.
std::vector<uint8_t> bankOfWaves(const std::vector<std::pair<uint32_t, uint32_t>>& waves) {
  return bankOfWaves(waves, {SoundBankFixtures::pcmFsbBlock(), SoundBankFixtures::pcmFsbBlock(), bigBlock(70000)});
}

class SampleLoading : public testing::Test {
 protected:
  void SetUp() override { registerFsbCodec(system); }

  // Reads a bank of the waves from callbacks into a new model.
  BankModel& loadBank(CallbackBank& bytes) {
    banks.push_back(std::make_unique<BankModel>());
    BankModel& bank = *banks.back();
    EXPECT_EQ(bank.setLoadSource(bytes.source()), FMOD_OK);
    EXPECT_EQ(BankLoader::readBank(bank, system), FMOD_OK);
    bytes.forgetThreads();
    return bank;
  }
  SampleDataResource* resource(const BankModel& bank, size_t wave) {
    return new CountedResource(*bank.waves.at(wave), destroyed);
  }
  // Requests resources of the bank's first count waves.
  std::vector<SampleDataResource*> requestWaves(SampleLoader& loader, const BankModel& bank, size_t count) {
    std::vector<SampleDataResource*> requested;
    for (size_t i = 0; i < count; ++i) {
      requested.push_back(resource(bank, i));
      EXPECT_EQ(loader.requestResource(requested.back()), FMOD_OK) << i;
    }
    return requested;
  }

  FMOD::System system;
  std::vector<std::unique_ptr<BankModel>> banks;
  int destroyed = 0;
};

TEST_F(SampleLoading, RequestsOfOneBankLoadInOneBatchWithOneOpenFile) {
  CallbackBank bytes(bankOfWaves({{1, 0}, {0, 2}, {0, 0}, {0, 9}}));
  BankModel& bank = loadBank(bytes);
  SampleLoader loader;
  ASSERT_EQ(loader.initialise(system, SampleLoader::kDefaultIdleBudget, false), FMOD_OK);
  EXPECT_FALSE(loader.thread().started());
  std::vector<SampleDataResource*> resources;
  for (size_t i = 0; i < 4; ++i) {
    resources.push_back(resource(bank, i));
    ASSERT_EQ(loader.requestResource(resources.back()), FMOD_OK);
    EXPECT_EQ(resources.back()->state(), kSampleQueued);
  }
  EXPECT_EQ(loader.batches(), 1);
  const int opensBefore = bytes.opens();
  const std::string log = printed([&] { loader.flush(false); });
  EXPECT_EQ(bytes.opens() - opensBefore, 1);
  EXPECT_EQ(loader.batches(), 0);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(resources[i]->state(), kSampleLoaded) << i;
    EXPECT_NE(resources[i]->sound(), nullptr) << i;
  }
  // A failed creation fails only its own resource, and a warning names it.
  EXPECT_EQ(log, "Warning: Sample data of bank \"callback.bank\" not loaded (sample bank 0, sub-sound 9): "
                 "An invalid parameter was passed to this function.\n");
  EXPECT_EQ(resources[3]->state(), kSampleFailed);
  EXPECT_NE(resources[3]->failure(), FMOD_OK);
  EXPECT_EQ(loader.loadedBytes(), 64 + 40 + 64);
  for (SampleDataResource* r : resources) loader.unloadResource(r, false);
  EXPECT_EQ(destroyed, 4);
  EXPECT_EQ(loader.loadedBytes(), 0);
}

// Waves asked for in any order are created in file order: by SNDH index,
// then by sub-sound inside each FSB5 block.
TEST_F(SampleLoading, ABatchReadsItsBlocksAndSubSoundsInAscendingOrder) {
  const std::vector<std::pair<uint32_t, uint32_t>> asked = {{1, 2}, {0, 1}, {1, 0}, {0, 2}, {0, 0}, {1, 1}};
  CallbackBank bytes(bankOfWaves(asked));
  BankModel& bank = loadBank(bytes);
  std::vector<FsbCreation> made;
  FMOD::System ordered;
  ordered.registerCodec(std::make_unique<FsbCreationSpy>(made));
  registerFsbCodec(ordered);
  SampleLoader loader;
  ASSERT_EQ(loader.initialise(ordered, SampleLoader::kDefaultIdleBudget, false), FMOD_OK);
  std::vector<SampleDataResource*> resources;
  for (size_t i = 0; i < asked.size(); ++i) {
    resources.push_back(resource(bank, i));
    ASSERT_EQ(loader.requestResource(resources.back()), FMOD_OK);
  }
  loader.flush(false);
  std::vector<std::pair<uint32_t, int>> order;
  for (const FsbCreation& creation : made) order.emplace_back(creation.fileoffset, creation.subSound);
  const uint32_t first = bank.sampleBanks.entries.at(0).first, second = bank.sampleBanks.entries.at(1).first;
  ASSERT_LT(first, second);
  EXPECT_EQ(order, (std::vector<std::pair<uint32_t, int>>{{first, 0}, {first, 1}, {first, 2}, {second, 0}, {second, 1}, {second, 2}}));
  for (SampleDataResource* r : resources) {
    EXPECT_EQ(r->state(), kSampleLoaded);
    loader.unloadResource(r, false);
  }
}

TEST_F(SampleLoading, UpdateDrivenFlushLoadsOneBatchAtATime) {
  CallbackBank first(bankOfWaves({{0, 0}})), second(bankOfWaves({{0, 1}}));
  BankModel& a = loadBank(first);
  BankModel& b = loadBank(second);
  SampleLoader loader;
  ASSERT_EQ(loader.initialise(system, SampleLoader::kDefaultIdleBudget, false), FMOD_OK);
  SampleDataResource* ra = resource(a, 0);
  SampleDataResource* rb = resource(b, 0);
  loader.requestResource(ra);
  loader.requestResource(rb);
  EXPECT_EQ(loader.batches(), 2);
  loader.flush(false);
  EXPECT_EQ(ra->state(), kSampleLoaded);
  EXPECT_EQ(rb->state(), kSampleQueued);
  loader.flush(false);
  EXPECT_EQ(rb->state(), kSampleLoaded);
  loader.shutdown();
  loader.unloadResource(ra, false);
  loader.unloadResource(rb, false);
}

TEST_F(SampleLoading, WaveWithoutAnIndexFailsWithoutABatch) {
  CallbackBank bytes(bankOfWaves({{0xFFFFFFFFu, 0}}));
  BankModel& bank = loadBank(bytes);
  SampleLoader loader;
  ASSERT_EQ(loader.initialise(system, SampleLoader::kDefaultIdleBudget, false), FMOD_OK);
  SampleDataResource* r = resource(bank, 0);
  ASSERT_EQ(loader.requestResource(r), FMOD_OK);
  EXPECT_EQ(r->state(), kSampleFailed);
  EXPECT_EQ(loader.batches(), 0);
  loader.unloadResource(r, true);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(SampleLoading, IdlePoolKeepsReleasedSoundsWithinItsBudgetOldestOut) {
  CallbackBank bytes(bankOfWaves({{0, 0}, {0, 1}, {0, 2}, {2, 0}}));
  BankModel& bank = loadBank(bytes);
  SampleLoader loader;
  ASSERT_EQ(loader.initialise(system, 100, false), FMOD_OK);
  std::vector<SampleDataResource*> r;
  for (size_t i = 0; i < 3; ++i) {
    r.push_back(resource(bank, i));
    loader.requestResource(r.back());
  }
  loader.flush(true);
  ASSERT_EQ(loader.loadedBytes(), 200);
  loader.unloadResource(r[0], true);  // 64 idle
  loader.unloadResource(r[1], true);  // 160 > 100: the oldest (r[0]) goes
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(loader.idleBytes(), 96);
  EXPECT_EQ(r[1]->state(), kSampleIdle);
  // Requesting an idle resource brings it back without touching the file.
  const int opens = bytes.opens(), reads = bytes.reads();
  ASSERT_EQ(loader.requestResource(r[1]), FMOD_OK);
  EXPECT_EQ(r[1]->state(), kSampleLoaded);
  EXPECT_EQ(bytes.opens(), opens);
  EXPECT_EQ(bytes.reads(), reads);
  EXPECT_EQ(loader.idleBytes(), 0);
  EXPECT_EQ(loader.loadedBytes(), 136);
  loader.unloadResource(r[1], true);
  loader.unloadResource(r[2], true);
  // Cancelling the bank releases its idle resources.
  loader.cancelBank(&bank);
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(loader.idleBytes(), 0);

  // With the default budget a sound larger than it is released at once.
  SampleLoader defaults;
  ASSERT_EQ(defaults.initialise(system, SampleLoader::kDefaultIdleBudget, false), FMOD_OK);
  SampleDataResource* big = resource(bank, 3);
  defaults.requestResource(big);
  defaults.flush(true);
  ASSERT_EQ(defaults.loadedBytes(), 280000);
  defaults.unloadResource(big, true);
  EXPECT_EQ(destroyed, 4);
  EXPECT_EQ(defaults.idleBytes(), 0);
}

TEST_F(SampleLoading, BankFileThatCannotBeOpenedFailsTheBatch) {
  CallbackBank bytes(bankOfWaves({{0, 0}, {0, 1}}));
  BankModel& bank = loadBank(bytes);
  LoadSource gone;
  gone.path = "/nonexistent/Gone.bank";
  ASSERT_EQ(bank.setLoadSource(gone), FMOD_OK);
  SampleLoader loader;
  ASSERT_EQ(loader.initialise(system, SampleLoader::kDefaultIdleBudget, false), FMOD_OK);
  SampleDataResource* a = resource(bank, 0);
  SampleDataResource* b = resource(bank, 1);
  loader.requestResource(a);
  loader.requestResource(b);
  // One warning for the batch names the file.
  EXPECT_EQ(printed([&] { loader.flush(false); }),
            "Warning: Sample data of bank \"/nonexistent/Gone.bank\" not loaded: File not found.\n");
  EXPECT_EQ(a->state(), kSampleFailed);
  EXPECT_EQ(b->failure(), FMOD_ERR_FILE_NOTFOUND);
  loader.unloadResource(a, false);
  loader.unloadResource(b, false);
}

TEST_F(SampleLoading, ThreadedReleaseWhileLoadingWaitsForTheDroppedSound) {
  CallbackBank bytes(bankOfWaves({{0, 0}}));
  BankModel& bank = loadBank(bytes);
  SampleLoader loader;
  ASSERT_EQ(loader.initialise(system, SampleLoader::kDefaultIdleBudget, true), FMOD_OK);
  EXPECT_EQ(loader.thread().name(), "FMOD Studio sample load thread");
  EXPECT_EQ(loader.thread().type(), FMOD::FMOD_THREAD_TYPE_STUDIO_LOAD_SAMPLE);
  SampleDataResource* r = resource(bank, 0);
  bytes.hold();
  loader.requestResource(r);
  loader.flush(false);
  bytes.waitForHeldRead();
  ASSERT_EQ(r->state(), kSampleLoading);
  // Once the release has asked for the cancel, the held read may go on.
  std::thread letGo([&] {
    while (r->state() != kSampleCancelRequested) std::this_thread::yield();
    bytes.release();
  });
  loader.releaseResource(r);
  letGo.join();
  EXPECT_EQ(r->state(), kSampleUnloaded);
  EXPECT_EQ(r->sound(), nullptr);
  EXPECT_EQ(loader.loadedBytes(), 0);
  EXPECT_EQ(bytes.readerThreads(), std::set<std::string>{"FMOD Studio sample load thread"});
  loader.unloadResource(r, false);
  loader.shutdown();
}

TEST_F(SampleLoading, ThreadedCancelAndShutdownWaitForTheBatches) {
  CallbackBank first(bankOfWaves({{0, 0}, {1, 1}})), second(bankOfWaves({{0, 2}}));
  BankModel& a = loadBank(first);
  BankModel& b = loadBank(second);
  auto loader = std::make_unique<SampleLoader>();
  ASSERT_EQ(loader->initialise(system, SampleLoader::kDefaultIdleBudget, true), FMOD_OK);
  std::vector<SampleDataResource*> r = {resource(a, 0), resource(a, 1), resource(b, 0)};
  for (SampleDataResource* each : r) loader->requestResource(each);
  // cancelBank flushes, then waits until the bank's batch has ended.
  loader->cancelBank(&a);
  EXPECT_EQ(r[0]->state(), kSampleLoaded);
  EXPECT_EQ(r[1]->state(), kSampleLoaded);
  // Shutdown waits for the rest.
  loader->shutdown();
  EXPECT_EQ(r[2]->state(), kSampleLoaded);
  EXPECT_EQ(loader->batches(), 0);
  for (SampleDataResource* each : r) loader->unloadResource(each, false);
  EXPECT_EQ(destroyed, 3);
}

TEST_F(SampleLoading, ReleasingQueuedAndBatchedResourcesTakesThemOut) {
  CallbackBank bytes(bankOfWaves({{0, 0}, {0, 1}}));
  BankModel& bank = loadBank(bytes);
  SampleLoader loader;
  ASSERT_EQ(loader.initialise(system, SampleLoader::kDefaultIdleBudget, false), FMOD_OK);
  SampleDataResource* kept = resource(bank, 0);
  SampleDataResource* dropped = resource(bank, 1);
  loader.requestResource(kept);
  loader.requestResource(dropped);
  loader.unloadResource(dropped, true);  // still queued: released and deleted
  EXPECT_EQ(destroyed, 1);
  loader.flush(false);
  EXPECT_EQ(kept->state(), kSampleLoaded);
  ASSERT_EQ(loader.requeueResource(kept), FMOD_OK);
  EXPECT_EQ(kept->state(), kSampleQueued);
  EXPECT_EQ(loader.loadedBytes(), 0);
  loader.flush(false);
  EXPECT_EQ(kept->state(), kSampleLoaded);
  loader.unloadResource(kept, false);
}

// A created sound is decoded on the loading thread, inside its batch, before
// the resource counts as loaded: starting it later reads nothing. The
// decoded samples stay with an idle resource and go with its sound.
TEST_F(SampleLoading, ThreadedLoadsDecodeTheirSoundsOnTheLoadThread) {
  CallbackBank bytes(bankOfWaves({{0, 0}}));
  BankModel& bank = loadBank(bytes);
  SampleLoader loader;
  ASSERT_EQ(loader.initialise(system, SampleLoader::kDefaultIdleBudget, true), FMOD_OK);
  SampleDataResource* r = resource(bank, 0);
  EXPECT_EQ(loader.decodedOf(*r), nullptr);
  loader.requestResource(r);
  loader.flush(false);
  while (r->state() != kSampleLoaded) std::this_thread::yield();
  const std::shared_ptr<const FMOD::DecodedSample> decoded = loader.decodedOf(*r);
  ASSERT_NE(decoded, nullptr);
  // The fixture's first sample: 20 mono frames of 100 k at 22050 Hz.
  EXPECT_EQ(decoded->channels, 1);
  EXPECT_EQ(decoded->rate, 22050);
  ASSERT_EQ(decoded->frames(), 20u);
  for (size_t k = 0; k < 20; ++k) EXPECT_EQ(decoded->samples[k], static_cast<float>(k * 100) / 32768.0f) << k;
  EXPECT_TRUE(decoded->finite);
  EXPECT_EQ(bytes.readerThreads(), std::set<std::string>{"FMOD Studio sample load thread"});

  loader.unloadResource(r, true);
  EXPECT_EQ(r->state(), kSampleIdle);
  EXPECT_EQ(loader.decodedOf(*r), decoded);
  loader.requestResource(r);
  loader.releaseResource(r);
  EXPECT_EQ(loader.decodedOf(*r), nullptr);
  loader.unloadResource(r, false);
  loader.shutdown();
}

// What a bank's sample banks claim is held to the bytes they have. A block
// whose data-bytes field claims 4 GB while every sample's bytes are there
// plays every sample, each counting its bytes up to the next one's (64, 96)
// and the last only the data there are (40). A sample whose neighbour's
// offset lies past the data counts no more than the data (52 bytes: 20,
// padded to 32, then 20); the neighbour, left no bytes, fails with the file
// layer's 16, named in a warning, and counts nothing.
TEST_F(SampleLoading, SampleBanksThatClaimMoreThanTheyHoldCountOnlyTheirBytes) {
  BankWriter::Bytes overclaims = SoundBankFixtures::pcmFsbBlock();
  std::fill(overclaims.data.begin() + 20, overclaims.data.begin() + 24, uint8_t{0xFF});  // data bytes
  BankWriter::Fsb5 strayOffset;
  strayOffset.hash[0] = 0x52;
  for (int i = 0; i < 2; ++i) {
    BankWriter::FsbSample s;
    s.sampleCount = 10;
    for (uint16_t k = 0; k < 10; ++k) s.data.u16(k);
    strayOffset.samples.push_back(s);
  }
  strayOffset.samples[1].dataOffsetOverride = 0x7FFFFFF;
  CallbackBank bytes(bankOfWaves({{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {2, 0}},
                                 {overclaims, strayOffset.write(), SoundBankFixtures::pcmFsbBlock()}));
  BankModel& bank = loadBank(bytes);
  SampleLoader loader;
  ASSERT_EQ(loader.initialise(system, SampleLoader::kDefaultIdleBudget, false), FMOD_OK);
  const std::vector<SampleDataResource*> r = requestWaves(loader, bank, 6);
  const std::string log = printed([&] { loader.flush(true); });
  EXPECT_EQ(log,
            "Warning: Sample data of bank \"callback.bank\" not loaded (sample bank 1, sub-sound 1): "
            "End of file reached while trying to read data.\n");
  EXPECT_EQ(r[4]->state(), kSampleFailed);
  EXPECT_EQ(r[4]->failure(), FMOD_ERR_FILE_EOF);
  for (size_t i : {0, 1, 2, 3, 5}) EXPECT_EQ(r[i]->state(), kSampleLoaded) << i;
  EXPECT_EQ(loader.loadedBytes(), 64 + 96 + 40 + 52 + 64);
  for (SampleDataResource* each : r) loader.unloadResource(each, false);
  EXPECT_EQ(loader.loadedBytes(), 0);
}

// A sample whose header claims a billion frames decodes the 20 its bytes
// hold, into a buffer of those.
TEST_F(SampleLoading, AWaveDecodesTheFramesItsBytesHoldNotThoseItClaims) {
  BankWriter::Fsb5 block;
  block.hash[0] = 0x53;
  BankWriter::FsbSample s;
  s.sampleCount = 0x3FFFFFFF;
  for (uint16_t k = 0; k < 20; ++k) s.data.u16(static_cast<uint16_t>(k * 100));
  block.samples.push_back(s);
  CallbackBank bytes(bankOfWaves({{0, 0}}, {block.write()}));
  BankModel& bank = loadBank(bytes);
  SampleLoader loader;
  ASSERT_EQ(loader.initialise(system, SampleLoader::kDefaultIdleBudget, false), FMOD_OK);
  SampleDataResource* r = resource(bank, 0);
  ASSERT_EQ(loader.requestResource(r), FMOD_OK);
  loader.flush(true);
  ASSERT_EQ(r->state(), kSampleLoaded);
  const std::shared_ptr<const FMOD::DecodedSample> decoded = loader.decodedOf(*r);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->frames(), 20u);
  EXPECT_EQ(decoded->samples.capacity(), 20u);
  EXPECT_EQ(decoded->samples.back(), 1900.0f / 32768.0f);
  EXPECT_EQ(loader.loadedBytes(), 40);
  loader.unloadResource(r, false);
}

// Each sound's raw size may be up to 2 GB, and the totals of many stay
// right: three sounds of a codec that says each holds 2 GB.
TEST_F(SampleLoading, ByteTotalsOfManyLargeSoundsDoNotOverflow) {
  CallbackBank bytes(bankOfWaves({{0, 0}, {0, 1}, {0, 2}}));
  BankModel& bank = loadBank(bytes);
  const AudioKitTest::Claim large{AudioKitTest::claimedFormat(FMOD_SOUND_FORMAT_PCM16, 1, 4, INT32_MAX), 4};
  FMOD::System claims;
  claims.registerCodec(std::make_unique<AudioKitTest::ClaimFactory>(large, FMOD_SOUND_TYPE_FSB));
  SampleLoader loader;
  ASSERT_EQ(loader.initialise(claims, INT32_MAX, false), FMOD_OK);
  std::vector<SampleDataResource*> r;
  for (size_t i = 0; i < 3; ++i) {
    r.push_back(resource(bank, i));
    ASSERT_EQ(loader.requestResource(r.back()), FMOD_OK);
  }
  loader.flush(true);
  for (SampleDataResource* each : r) ASSERT_EQ(each->state(), kSampleLoaded);
  EXPECT_EQ(loader.loadedBytes(), 3 * int64_t{INT32_MAX});
  // Each fits the budget alone; two do not, so the older goes.
  for (SampleDataResource* each : r) loader.unloadResource(each, true);
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(loader.loadedBytes(), 0);
  EXPECT_EQ(loader.idleBytes(), INT32_MAX);
  EXPECT_EQ(r[2]->state(), kSampleIdle);
  loader.cancelBank(&bank);
  EXPECT_EQ(loader.idleBytes(), 0);
  EXPECT_EQ(destroyed, 3);
}

// A PCM sample of ten mono frames (20 bytes).
BankWriter::FsbSample tenFrames() {
  BankWriter::FsbSample s;
  s.sampleCount = 10;
  for (uint16_t k = 0; k < 10; ++k) s.data.u16(static_cast<uint16_t>(k * 100));
  return s;
}

// A mode-15 block of the samples, of the small stream's setup.
BankWriter::Bytes vorbisBlock(std::vector<BankWriter::FsbSample> samples, uint8_t hash) {
  BankWriter::Fsb5 f;
  f.mode = 15;
  f.hash[0] = hash;
  f.samples = std::move(samples);
  return f.write();
}

// A sample that claims a billion frames decodes to what its packets give,
// and the memory that takes is held to the system's decoded-sample limit:
// packets of one byte each give a hundred frames and more, so a sample of
// a thousand of them (3 KB) would take megabytes. It fails with the memory
// error, named in a warning, and the rest of its batch loads.
TEST_F(SampleLoading, ASampleThatDecodesPastTheLimitFailsWithTheMemoryError) {
  BankWriter::FsbSample tiny = SoundBankFixtures::smallVorbisStream().fsbSample(1);
  tiny.sampleCount = 0x3FFFFFFF;
  tiny.data = BankWriter::Bytes();
  for (int i = 0; i < 1000; ++i) tiny.data.u16(1).u8(0);
  CallbackBank bytes(bankOfWaves({{0, 0}, {1, 0}}, {vorbisBlock({tiny}, 0x54), SoundBankFixtures::pcmFsbBlock()}));
  BankModel& bank = loadBank(bytes);
  FMOD::System limited;
  SoundBankFixtures::registerFsbCodecWithSetups(limited, SoundBankFixtures::smallVorbisStream());
  ASSERT_EQ(limited.setDecodedSampleLimit(65536), FMOD_OK);
  SampleLoader loader;
  ASSERT_EQ(loader.initialise(limited, SampleLoader::kDefaultIdleBudget, false), FMOD_OK);
  SampleDataResource* r[] = {resource(bank, 0), resource(bank, 1)};
  for (SampleDataResource* each : r) ASSERT_EQ(loader.requestResource(each), FMOD_OK);
  EXPECT_EQ(printed([&] { loader.flush(true); }),
            "Warning: Sample data of bank \"callback.bank\" not loaded (sample bank 0, sub-sound 0): "
            "Not enough memory or resources.\n");
  EXPECT_EQ(r[0]->state(), kSampleFailed);
  EXPECT_EQ(r[0]->failure(), FMOD_ERR_MEMORY);
  EXPECT_EQ(r[0]->sound(), nullptr);
  EXPECT_EQ(loader.decodedOf(*r[0]), nullptr);
  ASSERT_EQ(r[1]->state(), kSampleLoaded);
  EXPECT_EQ(loader.decodedOf(*r[1])->frames(), 20u);
  EXPECT_EQ(loader.loadedBytes(), 64);
  for (SampleDataResource* each : r) loader.unloadResource(each, false);
}

// A Vorbis sample whose claim runs past its packets loads every frame they
// give, whether the padding before the next sample or the end of the block's
// data follows them.
TEST_F(SampleLoading, AVorbisSampleThatClaimsMoreThanItsPacketsGiveLoadsWhatTheyGive) {
  const BankWriter::VorbisStream& stream = SoundBankFixtures::smallVorbisStream();
  BankWriter::FsbSample claims = stream.fsbSample(1);
  claims.sampleCount = 0x3FFFFFFF;
  if (claims.data.size() % 32 == 0) claims.data.u16(0);  // the padding after it, whatever its packets' length
  CallbackBank bytes(bankOfWaves({{0, 0}, {0, 1}}, {vorbisBlock({claims, claims}, 0x55)}));
  BankModel& bank = loadBank(bytes);
  FMOD::System kit;
  SoundBankFixtures::registerFsbCodecWithSetups(kit, stream);
  SampleLoader loader;
  ASSERT_EQ(loader.initialise(kit, SampleLoader::kDefaultIdleBudget, false), FMOD_OK);
  SampleDataResource* r[] = {resource(bank, 0), resource(bank, 1)};
  for (SampleDataResource* each : r) ASSERT_EQ(loader.requestResource(each), FMOD_OK);
  EXPECT_EQ(printed([&] { loader.flush(true); }), "");
  // The small stream's blocks are all of one size: each packet after the
  // first gives half a block.
  ASSERT_EQ(stream.blockSizeExponents[0], stream.blockSizeExponents[1]);
  const uint32_t given = static_cast<uint32_t>(stream.packets.size() - 1) << (stream.blockSizeExponents[0] - 1);
  const std::vector<float> reference = stream.decodeWithLibvorbis();
  for (SampleDataResource* each : r) {
    ASSERT_EQ(each->state(), kSampleLoaded);
    const std::shared_ptr<const FMOD::DecodedSample> decoded = loader.decodedOf(*each);
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->frames(), given);
    EXPECT_EQ(decoded->samples[1000], reference[1000]);
    loader.unloadResource(each, false);
  }
}

// Every sample whose sound decodes to nothing while it claims frames, or
// does not decode, fails to load as one whose sound is not created: its
// state says so, a warning names it once, and it counts no bytes. So do a
// block whose data region is empty, a sample whose offset is the next one's,
// a Vorbis sample without packets or with one the decoder refuses, and an
// ADPCM sample, whose data the kit does not decode.
TEST_F(SampleLoading, SamplesThatDecodeToNothingFailEachNamedInAWarning) {
  const BankWriter::VorbisStream& stream = SoundBankFixtures::smallVorbisStream();
  BankWriter::Fsb5 noData;
  noData.hash[0] = 0x56;
  noData.samples = {tenFrames()};
  noData.dataBytesOverride = 0;
  BankWriter::Fsb5 sharedOffset;
  sharedOffset.hash[0] = 0x57;
  sharedOffset.samples = {tenFrames(), tenFrames()};
  sharedOffset.samples[0].dataOffsetOverride = 1;  // where the second starts, 32 bytes in
  BankWriter::FsbSample noPackets = stream.fsbSample(1);
  noPackets.data = BankWriter::Bytes();
  BankWriter::FsbSample refused = stream.fsbSample(1);
  const std::vector<uint8_t>& first = stream.packets.front();
  refused.data = BankWriter::Bytes().u16(static_cast<uint16_t>(first.size())).raw(first.data(), first.size());
  refused.data.u16(4).u32(0xFFFFFFFF);  // no audio packet
  BankWriter::Fsb5 adpcm;
  adpcm.mode = 7;
  adpcm.hash[0] = 0x58;
  adpcm.samples = {tenFrames()};
  CallbackBank bytes(bankOfWaves({{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}},
                                 {noData.write(), sharedOffset.write(), vorbisBlock({noPackets, refused}, 0x59),
                                  adpcm.write()}));
  BankModel& bank = loadBank(bytes);
  FMOD::System kit;
  SoundBankFixtures::registerFsbCodecWithSetups(kit, stream);
  SampleLoader loader;
  ASSERT_EQ(loader.initialise(kit, SampleLoader::kDefaultIdleBudget, false), FMOD_OK);
  std::vector<SampleDataResource*> r;
  for (size_t i = 0; i < 6; ++i) {
    r.push_back(resource(bank, i));
    ASSERT_EQ(loader.requestResource(r.back()), FMOD_OK);
  }
  const std::string log = printed([&] { loader.flush(true); });
  const char* eof = "End of file reached while trying to read data.";
  struct Expected {
    const char* sample;
    FMOD_RESULT failure;
    const char* message;
  } expected[] = {
      {"sample bank 0, sub-sound 0", FMOD_ERR_FILE_EOF, eof},
      {"sample bank 1, sub-sound 0", FMOD_ERR_FILE_EOF, eof},
      {nullptr, FMOD_OK, nullptr},  // the second sample of that block, its 20 bytes whole
      {"sample bank 2, sub-sound 0", FMOD_ERR_FILE_EOF, eof},
      {"sample bank 2, sub-sound 1", FMOD_ERR_FILE_BAD, "Error loading file."},
      {"sample bank 3, sub-sound 0", FMOD_ERR_UNSUPPORTED, "The operation is not supported here."},
  };
  std::string warnings;
  for (size_t i = 0; i < r.size(); ++i) {
    const Expected& e = expected[i];
    if (!e.sample) {
      EXPECT_EQ(r[i]->state(), kSampleLoaded) << i;
      continue;
    }
    warnings += std::string("Warning: Sample data of bank \"callback.bank\" not loaded (") + e.sample + "): " +
                e.message + "\n";
    EXPECT_EQ(r[i]->state(), kSampleFailed) << i;
    EXPECT_EQ(r[i]->failure(), e.failure) << i;
    EXPECT_EQ(r[i]->sound(), nullptr) << i;
  }
  EXPECT_EQ(log, warnings);
  EXPECT_EQ(loader.loadedBytes(), 20);
  for (SampleDataResource* each : r) loader.unloadResource(each, false);
  EXPECT_EQ(destroyed, 6);
}

// A block whose end cuts the bytes of some of its samples: those fail, each
// named once, and count nothing; the others load whole. A 16-bit sample is
// cut when the bytes of its frames are, so a last sample whose 20 bytes hold
// twice its 5 frames loads from the 14 left; a Vorbis sample, when any of its
// bytes are.
TEST_F(SampleLoading, SamplesTheBlocksEndCutsFailEachNamedAndTheRestLoad) {
  const BankWriter::VorbisStream& stream = SoundBankFixtures::smallVorbisStream();
  auto cut = [](BankWriter::Fsb5 block, uint8_t hash) {
    block.hash[0] = hash;
    BankWriter::Bytes bytes = block.write();
    bytes.data.resize(bytes.size() - 6);
    return bytes;
  };
  BankWriter::Fsb5 lastCut;
  lastCut.samples = {tenFrames(), tenFrames(), tenFrames()};
  BankWriter::Fsb5 framesThere;
  framesThere.samples = {tenFrames(), tenFrames()};
  framesThere.samples[1].sampleCount = 5;
  BankWriter::Fsb5 vorbisCut;
  vorbisCut.mode = 15;
  vorbisCut.samples = {stream.fsbSample(1), stream.fsbSample(1)};
  CallbackBank bytes(bankOfWaves({{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {2, 0}, {2, 1}},
                                 {cut(lastCut, 0x5A), cut(framesThere, 0x5B), cut(vorbisCut, 0x5C)}));
  BankModel& bank = loadBank(bytes);
  FMOD::System kit;
  SoundBankFixtures::registerFsbCodecWithSetups(kit, stream);
  SampleLoader loader;
  ASSERT_EQ(loader.initialise(kit, SampleLoader::kDefaultIdleBudget, false), FMOD_OK);
  const std::vector<SampleDataResource*> r = requestWaves(loader, bank, 7);
  const std::string log = printed([&] { loader.flush(true); });
  EXPECT_EQ(log,
            "Warning: Sample data of bank \"callback.bank\" not loaded (sample bank 0, sub-sound 2): "
            "End of file reached while trying to read data.\n"
            "Warning: Sample data of bank \"callback.bank\" not loaded (sample bank 2, sub-sound 1): "
            "End of file reached while trying to read data.\n");
  const uint32_t frames[] = {10, 10, 0, 10, 5, stream.frames, 0};  // 0: cut
  for (size_t i = 0; i < r.size(); ++i) {
    if (frames[i] == 0) {
      EXPECT_EQ(r[i]->state(), kSampleFailed) << i;
      EXPECT_EQ(r[i]->failure(), FMOD_ERR_FILE_EOF) << i;
      EXPECT_EQ(loader.decodedOf(*r[i]), nullptr) << i;
      continue;
    }
    ASSERT_EQ(r[i]->state(), kSampleLoaded) << i;
    EXPECT_EQ(loader.decodedOf(*r[i])->frames(), frames[i]) << i;
  }
  const int64_t firstVorbis = static_cast<int64_t>((stream.fsbSample(1).data.size() + 31) / 32 * 32);
  EXPECT_EQ(loader.loadedBytes(), 32 + 32 + 32 + 14 + firstVorbis);
  for (SampleDataResource* each : r) loader.unloadResource(each, false);
}

}  // namespace
}  // namespace SoundBankTest
