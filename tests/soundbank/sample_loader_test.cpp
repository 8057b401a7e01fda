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
// that claims more data than it holds is cut short: its waves fail with the
// file layer's 16, each with a warning naming the bank, and count nothing. A
// sample whose neighbour's offset lies past the data counts no more than the
// data (52 bytes: 20, padded to 32, then 20), the neighbour none.
TEST_F(SampleLoading, SampleBanksThatClaimMoreThanTheyHoldCountOnlyTheirBytes) {
  BankWriter::Bytes cutShort = SoundBankFixtures::pcmFsbBlock();
  std::fill(cutShort.data.begin() + 20, cutShort.data.begin() + 24, uint8_t{0xFF});  // data bytes
  BankWriter::Fsb5 strayOffset;
  strayOffset.hash[0] = 0x52;
  for (int i = 0; i < 2; ++i) {
    BankWriter::FsbSample s;
    s.sampleCount = 10;
    for (uint16_t k = 0; k < 10; ++k) s.data.u16(k);
    strayOffset.samples.push_back(s);
  }
  strayOffset.samples[1].dataOffsetOverride = 0x7FFFFFF;
  CallbackBank bytes(bankOfWaves({{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}},
                                 {cutShort, strayOffset.write(), SoundBankFixtures::pcmFsbBlock()}));
  BankModel& bank = loadBank(bytes);
  SampleLoader loader;
  ASSERT_EQ(loader.initialise(system, SampleLoader::kDefaultIdleBudget, false), FMOD_OK);
  std::vector<SampleDataResource*> r;
  for (size_t i = 0; i < 5; ++i) {
    r.push_back(resource(bank, i));
    ASSERT_EQ(loader.requestResource(r.back()), FMOD_OK);
  }
  const std::string log = printed([&] { loader.flush(true); });
  EXPECT_EQ(log,
            "Warning: Sample data of bank \"callback.bank\" not loaded (sample bank 0, sub-sound 0): "
            "End of file reached while trying to read data.\n"
            "Warning: Sample data of bank \"callback.bank\" not loaded (sample bank 0, sub-sound 1): "
            "End of file reached while trying to read data.\n");
  for (size_t i : {0, 1}) {
    EXPECT_EQ(r[i]->state(), kSampleFailed) << i;
    EXPECT_EQ(r[i]->failure(), FMOD_ERR_FILE_EOF) << i;
  }
  for (size_t i : {2, 3, 4}) EXPECT_EQ(r[i]->state(), kSampleLoaded) << i;
  EXPECT_EQ(loader.loadedBytes(), 52 + 0 + 64);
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

}  // namespace
}  // namespace SoundBankTest
