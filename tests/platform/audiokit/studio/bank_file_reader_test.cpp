// The audio kit over real bank files: the demo banks loaded through the
// bank file reader, on its threads and from the kit's update; events and
// buses found by path through the strings bank; sample data of instances;
// load failures and unloads.
#include "demo_banks.h"
#include "soundbank/fixtures.h"
#include "soundbank/fsb_fixture.h"
#include "soundbank/bank_file_reader.h"

#include "platform/audiokit/studio/bank.h"
#include "platform/audiokit/studio/bus.h"
#include "platform/audiokit/studio/event_description.h"
#include "platform/audiokit/studio/event_instance.h"
#include "platform/audiokit/studio/registered_banks.h"
#include "platform/audiokit/studio/studio_system.h"
#include "platform/host/fake/temporary_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <functional>

namespace SoundBankTest {
namespace {

using namespace FMOD::Studio;
using Vesk::SoundBank::BankFileReader;

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Vesk::SoundBank::Guid readerGuid(const FMOD_GUID& id) {
  Vesk::SoundBank::Guid guid;
  guid.data1 = id.Data1;
  guid.data2 = id.Data2;
  guid.data3 = id.Data3;
  std::memcpy(guid.data4, id.Data4, 8);
  return guid;
}

class KitBankFiles : public testing::TestWithParam<FMOD_STUDIO_INITFLAGS> {
 protected:
  void SetUp() override {
    for (const auto& [name, bytes] : DemoBanks::demoBanks()) writeFile(pathOf(name), bytes.data);
    start();
  }
  void TearDown() override {
    if (system) system->release();
  }
  // beforeInitialise gets the core system of the new system.
  void start(const std::function<void(FMOD::System&)>& beforeInitialise = {}) {
    ASSERT_EQ(System::create(&system), FMOD_OK);
    system->setBankSource(&reader);
    ASSERT_EQ(system->setAdvancedSettings(&settings), FMOD_OK);
    FMOD::System* core = nullptr;
    ASSERT_EQ(system->getCoreSystem(&core), FMOD_OK);
    if (beforeInitialise) beforeInitialise(*core);
    ASSERT_EQ(system->initialize(64, GetParam(), FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  }
  std::string pathOf(const std::string& name) const { return folder.pathOf(name); }
  Bank* load(const std::string& name, FMOD_RESULT expected = FMOD_OK,
             FMOD_STUDIO_LOAD_BANK_FLAGS flags = FMOD_STUDIO_LOAD_BANK_NORMAL) {
    Bank* bank = nullptr;
    EXPECT_EQ(system->loadBankFile(pathOf(name).c_str(), flags, &bank), expected) << name;
    return bank;
  }
  void loadDemo() {
    for (const char* name : {"MasterBank.strings.bank", "MasterBank.bank", "Music.bank"}) load(name);
  }
  // Updates until the state leaves LOADING (each update gives the threads a turn).
  FMOD_STUDIO_LOADING_STATE sampleStateAfterLoading(EventDescription* event) {
    FMOD_STUDIO_LOADING_STATE state = FMOD_STUDIO_LOADING_STATE_LOADING;
    while (state == FMOD_STUDIO_LOADING_STATE_LOADING) {
      EXPECT_EQ(system->update(), FMOD_OK);
      EXPECT_EQ(event->getSampleLoadingState(&state), FMOD_OK);
      std::this_thread::yield();
    }
    return state;
  }
  // Updates until the bank's load has ended; the state's result and, in
  // state, where it ended.
  FMOD_RESULT loadOutcome(Bank* bank, FMOD_STUDIO_LOADING_STATE& state) {
    state = FMOD_STUDIO_LOADING_STATE_LOADING;
    FMOD_RESULT result = FMOD_OK;
    while (state == FMOD_STUDIO_LOADING_STATE_LOADING) {
      EXPECT_EQ(system->update(), FMOD_OK);
      result = bank->getLoadingState(&state);
      std::this_thread::yield();
    }
    return result;
  }
  EventDescription* event(const char* path) {
    EventDescription* description = nullptr;
    EXPECT_EQ(system->getEvent(path, &description), FMOD_OK) << path;
    return description;
  }
  // How many updates an unload queued behind a load may take. The loading
  // thread may wait long for a core on a busy machine, so the bound is far
  // above what an idle one needs; it only keeps a kit that never unloads from
  // hanging the test.
  static constexpr int kUpdatesForAQueuedUnload = 1000000;

  Vesk::Platform::TemporaryFolder folder;
  BankFileReader reader;
  FMOD_STUDIO_ADVANCEDSETTINGS settings;
  System* system = nullptr;
};

TEST_P(KitBankFiles, DemoBanksGiveEventsBusesAndPaths) {
  loadDemo();
  EventDescription* music = event("event:/music/Music");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(event("EVENT:/MUSIC/MUSIC"), music);
  char path[64];
  int length = 0;
  ASSERT_EQ(music->getPath(path, sizeof path, &length), FMOD_OK);
  EXPECT_STREQ(path, "event:/music/Music");
  int lengthMs = 0;
  ASSERT_EQ(music->getLength(&lengthMs), FMOD_OK);
  EXPECT_EQ(lengthMs, 600000);
  FMOD_STUDIO_PARAMETER_DESCRIPTION song;
  ASSERT_EQ(music->getParameterDescriptionByName("Song", &song), FMOD_OK);
  EXPECT_EQ(song.maximum, 47.0f);
  EXPECT_STREQ(song.name, "Song");
  // The marker events by their GUIDs, as the audio driver asks for them.
  EXPECT_NE(event("{be3c6546-af38-4cda-b4b5-961c0763c2bf}"), nullptr);

  Bus* sfx = nullptr;
  EXPECT_EQ(system->getBus("bus:/SFX", &sfx), FMOD_OK);
  Bus* master = nullptr;
  EXPECT_EQ(system->getBus("bus:/", &master), FMOD_OK);
  EXPECT_NE(master, sfx);
  EventDescription* missing = nullptr;
  EXPECT_EQ(system->getEvent("event:/not/there", &missing), FMOD_ERR_EVENT_NOTFOUND);
  // The master bus, which both banks list, is one item of the repository.
  const Vesk::SoundBank::Guid masterGuid = readerGuid(makeGuid("bus:/"));
  const Vesk::SoundBank::ItemHandle handle = reader.repository().find(Vesk::SoundBank::kMasterBusType, masterGuid);
  ASSERT_NE(reader.repository().resolve(handle), nullptr);
  EXPECT_EQ(reader.repository().resolve(handle)->guid, masterGuid);
}

TEST_P(KitBankFiles, InstancesLoadTheirSampleDataOnTheSampleLoader) {
  loadDemo();
  EventDescription* tap = event("event:/UI/tap");
  EventInstance* instance = nullptr;
  ASSERT_EQ(tap->createInstance(&instance), FMOD_OK);
  EXPECT_EQ(sampleStateAfterLoading(tap), FMOD_STUDIO_LOADING_STATE_LOADED);
  const int64_t loaded = reader.sampleLoader().loadedBytes();
  EXPECT_GE(loaded, 1984 * 2);  // 90 ms of 16-bit samples at 22050 Hz, padded to 32 bytes
  ASSERT_EQ(instance->start(), FMOD_OK);
  ASSERT_EQ(system->update(), FMOD_OK);
  FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
  ASSERT_EQ(instance->getPlaybackState(&state), FMOD_OK);
  EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_PLAYING);
  // Released, the sample data wait in the idle pool.
  ASSERT_EQ(instance->release(), FMOD_OK);
  ASSERT_EQ(system->update(), FMOD_OK);
  EXPECT_EQ(reader.sampleLoader().idleBytes(), loaded);

  // A whole bank's sample data, and a silent event that has none.
  Bank* musicBank = nullptr;
  ASSERT_EQ(system->loadBankFile(pathOf("Music.bank").c_str(), 0, &musicBank), FMOD_ERR_EVENT_ALREADY_LOADED);
  EventDescription* beat = event("{be3c6546-af38-4cda-b4b5-961c0763c2bf}");
  ASSERT_EQ(beat->loadSampleData(), FMOD_OK);
  EXPECT_EQ(sampleStateAfterLoading(beat), FMOD_STUDIO_LOADING_STATE_LOADED);
}

TEST_P(KitBankFiles, LoadFailuresGiveTheirResults) {
  BankBuilder::Bank old = SoundBankFixtures::wholeBank(142);
  old.version = 43;
  writeFile(pathOf("Old.bank"), old.bytes());
  BankBuilder::Bank future = SoundBankFixtures::wholeBank(142);
  future.compatible = 143;
  writeFile(pathOf("Future.bank"), future.bytes());
  const std::vector<uint8_t> good = SoundBankFixtures::wholeBank(142).bytes();
  writeFile(pathOf("Cut.bank"), {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() - 10)});
  writeFile(pathOf("Copy.bank"), DemoBanks::demoBanks()[1].second.data);

  EXPECT_EQ(load("Missing.bank", FMOD_ERR_FILE_NOTFOUND), nullptr);
  EXPECT_EQ(load("Cut.bank", FMOD_ERR_FILE_BAD), nullptr);
  EXPECT_EQ(load("Old.bank", FMOD_ERR_VERSION), nullptr);
  EXPECT_EQ(load("Future.bank", FMOD_ERR_VERSION), nullptr);
  EXPECT_NE(load("MasterBank.bank"), nullptr);
  EXPECT_EQ(load("MasterBank.bank", FMOD_ERR_EVENT_ALREADY_LOADED), nullptr);
  EXPECT_EQ(load("Copy.bank", FMOD_ERR_EVENT_ALREADY_LOADED), nullptr);  // the same bank GUID

  // Non-blocking, the outcome shows in the loading state.
  Bank* missing = load("Missing.bank", FMOD_OK, FMOD_STUDIO_LOAD_BANK_NONBLOCKING);
  FMOD_STUDIO_LOADING_STATE state = FMOD_STUDIO_LOADING_STATE_LOADING;
  EXPECT_EQ(loadOutcome(missing, state), FMOD_ERR_FILE_NOTFOUND);
  EXPECT_EQ(state, FMOD_STUDIO_LOADING_STATE_ERROR);
}

// The path is read again; the merge refuses the bank's GUID, which the
// non-blocking load shows in its state. Unloading the repeat leaves the
// loaded bank whole.
TEST_P(KitBankFiles, NonBlockingReloadOfALoadedPathEndsInTheMergesRefusal) {
  loadDemo();
  EventDescription* tap = event("event:/UI/tap");
  const size_t items = reader.repository().size();
  Bank* again = load("MasterBank.bank", FMOD_OK, FMOD_STUDIO_LOAD_BANK_NONBLOCKING);
  ASSERT_NE(again, nullptr);
  FMOD_STUDIO_LOADING_STATE state = FMOD_STUDIO_LOADING_STATE_LOADING;
  EXPECT_EQ(loadOutcome(again, state), FMOD_ERR_EVENT_ALREADY_LOADED);
  EXPECT_EQ(state, FMOD_STUDIO_LOADING_STATE_ERROR);
  EXPECT_EQ(reader.repository().size(), items);

  ASSERT_EQ(again->unload(), FMOD_OK);
  EXPECT_FALSE(again->isValid());
  EXPECT_EQ(event("event:/UI/tap"), tap);
  EXPECT_EQ(reader.repository().size(), items);
  EventInstance* instance = nullptr;
  ASSERT_EQ(tap->createInstance(&instance), FMOD_OK);
  EXPECT_EQ(sampleStateAfterLoading(tap), FMOD_STUDIO_LOADING_STATE_LOADED);
}

// The advanced settings reach the reader: the key goes to the creation of
// every sample sound of a bank loaded without FMOD_STUDIO_LOAD_BANK_UNENCRYPTED,
// and a negative idle budget keeps no released sample data.
TEST_P(KitBankFiles, AdvancedSettingsGiveTheKeyAndTheIdleBudget) {
  system->release();
  std::vector<FsbCreation> made;
  settings.encryptionkey = "orren";
  settings.idleresourcepoolsize = -1;
  start([&](FMOD::System& core) { core.registerCodec(std::make_unique<FsbCreationSpy>(made)); });
  load("MasterBank.strings.bank");
  load("MasterBank.bank");
  load("Music.bank", FMOD_OK, FMOD_STUDIO_LOAD_BANK_UNENCRYPTED);
  for (const char* path : {"event:/UI/tap", "event:/music/Music"}) {
    EventInstance* instance = nullptr;
    ASSERT_EQ(event(path)->createInstance(&instance), FMOD_OK);
    EXPECT_EQ(sampleStateAfterLoading(event(path)), FMOD_STUDIO_LOADING_STATE_LOADED) << path;
    ASSERT_EQ(instance->release(), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
  }
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].key, "orren");
  EXPECT_EQ(made[1].key, "(none)");
  EXPECT_EQ(reader.sampleLoader().idleBytes(), 0);
  EXPECT_EQ(reader.sampleLoader().loadedBytes(), 0);
}

// The reader's merge succeeds, the kit's then fails (more VCAs than it holds):
// the repository is as it was before the load, and stays so when the failed
// bank is unloaded.
TEST_P(KitBankFiles, ABankTheKitCannotHoldLeavesTheRepositoryAsItWas) {
  loadDemo();
  const size_t items = reader.repository().size();
  BankBuilder::Bank crowded;
  crowded.guid = BankWriter::guid(0xC0DE);
  for (uint32_t i = 0; i < 257; ++i) {  // the kit holds 256 VCAs
    BankBuilder::VcaItem vca;
    vca.guid = BankWriter::guid(0x7C000000u + i);
    crowded.lists["VCAS"].push_back(vca.chunk(142));
  }
  writeFile(pathOf("Crowded.bank"), crowded.bytes());
  Bank* bank = load("Crowded.bank", FMOD_OK, FMOD_STUDIO_LOAD_BANK_NONBLOCKING);
  FMOD_STUDIO_LOADING_STATE state = FMOD_STUDIO_LOADING_STATE_LOADING;
  EXPECT_EQ(loadOutcome(bank, state), FMOD_ERR_MEMORY);
  EXPECT_EQ(state, FMOD_STUDIO_LOADING_STATE_ERROR);
  EXPECT_EQ(reader.repository().size(), items);
  ASSERT_EQ(bank->unload(), FMOD_OK);
  EXPECT_EQ(reader.repository().size(), items);
  Bus* sfx = nullptr;
  EXPECT_EQ(system->getBus("bus:/SFX", &sfx), FMOD_OK);
}

TEST_P(KitBankFiles, UnloadsWaitBehindAQueuedLoadOrHappenAtOnce) {
  Bank* strings = load("MasterBank.strings.bank");
  Bank* master = load("MasterBank.bank", FMOD_OK, FMOD_STUDIO_LOAD_BANK_NONBLOCKING);
  ASSERT_EQ(master->unload(), FMOD_OK);
  EXPECT_TRUE(master->isValid());  // queued behind its load
  for (int i = 0; i < kUpdatesForAQueuedUnload && master->isValid(); ++i) {
    ASSERT_EQ(system->update(), FMOD_OK);
    std::this_thread::yield();
  }
  EXPECT_FALSE(master->isValid());
  EventDescription* tap = nullptr;
  EXPECT_EQ(system->getEvent("event:/UI/tap", &tap), FMOD_ERR_EVENT_NOTFOUND);

  master = load("MasterBank.bank");
  EventInstance* instance = nullptr;
  ASSERT_EQ(event("event:/UI/tap")->createInstance(&instance), FMOD_OK);
  sampleStateAfterLoading(event("event:/UI/tap"));
  ASSERT_EQ(master->unload(), FMOD_OK);
  EXPECT_FALSE(master->isValid());
  EXPECT_EQ(reader.sampleLoader().loadedBytes(), 0);
  EXPECT_EQ(reader.sampleLoader().idleBytes(), 0);
  EXPECT_TRUE(strings->isValid());

  // An unload queued behind a load that fails still comes.
  Bank* missing = load("Missing.bank", FMOD_OK, FMOD_STUDIO_LOAD_BANK_NONBLOCKING);
  ASSERT_EQ(missing->unload(), FMOD_OK);
  for (int i = 0; i < kUpdatesForAQueuedUnload && missing->isValid(); ++i) {
    ASSERT_EQ(system->update(), FMOD_OK);
    std::this_thread::yield();
  }
  EXPECT_FALSE(missing->isValid());
}

TEST_P(KitBankFiles, BanksSharingAnEventKeepOrReplaceItByTheItemsImages) {
  DemoBanks::DemoEvent birds;
  birds.path = "event:/forest/birds";
  auto write = [&](const char* file, const char* name, uint32_t lengthMs) {
    DemoBanks::DemoBank bank;
    bank.file = file;
    bank.name = name;
    birds.lengthMs = lengthMs;
    bank.events = {birds};
    writeFile(pathOf(file), DemoBanks::writeDemoBank(bank).data);
    return bank;
  };
  const DemoBanks::DemoBank forest = write("Forest.bank", "bank:/Forest", 1000);
  write("Grove.bank", "bank:/Grove", 1000);         // the same event item
  write("Glade.bank", "bank:/Glade", 2500);         // the event item differs
  write("Forest2.bank", "bank:/Forest", 4000);      // another bank of the same GUID
  writeFile(pathOf("Forest.strings.bank"), DemoBanks::writeStringsBank({forest}).data);
  load("Forest.strings.bank");
  Bank* forestBank = load("Forest.bank");
  EventDescription* description = event("event:/forest/birds");
  EventInstance* instance = nullptr;
  ASSERT_EQ(description->createInstance(&instance), FMOD_OK);
  EXPECT_EQ(sampleStateAfterLoading(description), FMOD_STUDIO_LOADING_STATE_LOADED);
  auto lengthMs = [&] {
    int length = 0;
    EXPECT_EQ(description->getLength(&length), FMOD_OK);
    return length;
  };
  const Vesk::SoundBank::ItemHandle item =
      reader.repository().find(Vesk::SoundBank::kEventType, readerGuid(makeGuid("event:/forest/birds")));
  auto itemLength = [&] {
    const auto* loaded = static_cast<const Vesk::SoundBank::Event*>(reader.repository().resolve(item));
    return loaded ? loaded->valueA : 0u;
  };

  Bank* grove = load("Grove.bank");
  EXPECT_EQ(event("event:/forest/birds"), description);
  EXPECT_EQ(lengthMs(), 1000);

  Bank* glade = load("Glade.bank");
  EXPECT_EQ(event("event:/forest/birds"), description);
  EXPECT_EQ(lengthMs(), 2500);
  EXPECT_EQ(itemLength(), 2500u);
  EXPECT_TRUE(instance->isValid());
  // Its sample data now come from the bank of the new item.
  EXPECT_EQ(sampleStateAfterLoading(description), FMOD_STUDIO_LOADING_STATE_LOADED);

  // A repeated bank GUID is still refused, and its items change nothing.
  EXPECT_EQ(load("Forest2.bank", FMOD_ERR_EVENT_ALREADY_LOADED), nullptr);
  EXPECT_EQ(lengthMs(), 2500);
  EXPECT_EQ(itemLength(), 2500u);

  ASSERT_EQ(glade->unload(), FMOD_OK);
  ASSERT_EQ(forestBank->unload(), FMOD_OK);
  EXPECT_EQ(lengthMs(), 2500);
  EXPECT_EQ(sampleStateAfterLoading(description), FMOD_STUDIO_LOADING_STATE_LOADED);
  ASSERT_EQ(grove->unload(), FMOD_OK);
  EXPECT_FALSE(description->isValid());
  EXPECT_EQ(itemLength(), 0u);
  EXPECT_EQ(reader.sampleLoader().loadedBytes(), 0);
}

TEST_P(KitBankFiles, BankReadsCountAsOtherBytesAndSampleDataAsSampleBytes) {
  FMOD::System* core = nullptr;
  ASSERT_EQ(system->getCoreSystem(&core), FMOD_OK);
  auto usage = [&] {
    std::array<long long, 3> bytes{-1, -1, -1};
    EXPECT_EQ(core->getFileUsage(&bytes[0], &bytes[1], &bytes[2]), FMOD_OK);
    return bytes;
  };
  loadDemo();
  const std::array<long long, 3> loaded = usage();
  EXPECT_EQ(loaded[1], 0);
  EXPECT_GT(loaded[2], 0);
  EventDescription* tap = event("event:/UI/tap");
  EventInstance* instance = nullptr;
  ASSERT_EQ(tap->createInstance(&instance), FMOD_OK);
  EXPECT_EQ(sampleStateAfterLoading(tap), FMOD_STUDIO_LOADING_STATE_LOADED);
  const std::array<long long, 3> played = usage();
  EXPECT_EQ(loaded[0], 0);
  EXPECT_GT(played[0], 0);  // the tap's sample bank, read through the bank file
  EXPECT_EQ(played[1], 0);
  EXPECT_EQ(played[2], loaded[2]);
}

TEST_P(KitBankFiles, TheReleasePoolKeepsSoundsUntilTheyHaveOpened) {
  FMOD::System* core = nullptr;
  ASSERT_EQ(system->getCoreSystem(&core), FMOD_OK);
  static const std::vector<uint8_t> block = SoundBankFixtures::pcmFsbBlock().data;
  auto sound = [&](FMOD_MODE mode) {
    FMOD_CREATESOUNDEXINFO info;
    info.length = static_cast<uint32_t>(block.size());
    FMOD::Sound* made = nullptr;
    EXPECT_EQ(core->createSound(reinterpret_cast<const char*>(block.data()), FMOD_OPENMEMORY_POINT | mode, &info, &made),
              FMOD_OK);
    return made;
  };
  auto openState = [](FMOD::Sound* s) {
    FMOD_OPENSTATE state = FMOD_OPENSTATE_ERROR;
    EXPECT_EQ(s->getOpenState(&state), FMOD_OK);
    return state;
  };
  Vesk::SoundBank::SoundReleasePool& pool = reader.releasePool();

  // A ready sound goes at once; one still opening waits for an update. (A
  // sound made non-blocking opens with the next update; a stream would open
  // on the stream thread, at its own pace.)
  FMOD::Sound* ready = sound(FMOD_CREATESTREAM);
  EXPECT_EQ(openState(ready), FMOD_OPENSTATE_READY);
  pool.add(ready);
  EXPECT_EQ(pool.size(), 0u);
  FMOD::Sound* opening = sound(FMOD_NONBLOCKING);
  EXPECT_EQ(openState(opening), FMOD_OPENSTATE_LOADING);
  pool.add(opening);
  pool.releaseFinished(false);
  EXPECT_EQ(pool.size(), 1u);
  ASSERT_EQ(system->update(), FMOD_OK);
  EXPECT_EQ(pool.size(), 0u);

  // A bank unload releases every kept sound, opened or not.
  Bank* master = load("MasterBank.bank");
  FMOD::Sound* first = sound(FMOD_NONBLOCKING);
  FMOD::Sound* second = sound(FMOD_NONBLOCKING);
  EXPECT_EQ(openState(second), FMOD_OPENSTATE_LOADING);
  pool.add(first);
  pool.add(second);
  EXPECT_EQ(pool.size(), 2u);
  ASSERT_EQ(master->unload(), FMOD_OK);
  EXPECT_EQ(pool.size(), 0u);

  // Shutting down releases what is left (the leak check sees it).
  pool.add(sound(FMOD_NONBLOCKING));
  EXPECT_EQ(pool.size(), 1u);
}

TEST_P(KitBankFiles, UnknownVorbisSetupFailsTheSampleDataWith69) {
  DemoBanks::DemoBank vorbis;
  vorbis.file = "Vorbis.bank";
  vorbis.name = "bank:/Vorbis";
  DemoBanks::DemoEvent voice;
  voice.path = "event:/voice/hello";
  vorbis.events = {voice};
  const BankWriter::VorbisStream& stream = SoundBankFixtures::smallVorbisStream();
  vorbis.samples = SoundBankFixtures::vorbisFsbBlock(stream);
  writeFile(pathOf("Vorbis.bank"), DemoBanks::writeDemoBank(vorbis).data);
  writeFile(pathOf("Vorbis.strings.bank"), DemoBanks::writeStringsBank({vorbis}).data);
  load("Vorbis.strings.bank");
  load("Vorbis.bank");
  EventDescription* hello = event("event:/voice/hello");
  ASSERT_EQ(hello->loadSampleData(), FMOD_OK);
  EXPECT_EQ(sampleStateAfterLoading(hello), FMOD_STUDIO_LOADING_STATE_ERROR);

  // With the setup registered, the same bank's sample data load.
  system->release();
  system = nullptr;
  reader.setVorbisSetups({SoundBankFixtures::setupEntryOf(stream)});
  start();
  load("Vorbis.strings.bank");
  load("Vorbis.bank");
  hello = event("event:/voice/hello");
  ASSERT_EQ(hello->loadSampleData(), FMOD_OK);
  EXPECT_EQ(sampleStateAfterLoading(hello), FMOD_STUDIO_LOADING_STATE_LOADED);
}

INSTANTIATE_TEST_SUITE_P(ThreadedAndFromUpdate, KitBankFiles,
                         testing::Values(FMOD_STUDIO_INIT_DEFERRED_CALLBACKS,
                                         FMOD_STUDIO_INIT_DEFERRED_CALLBACKS | FMOD_STUDIO_INIT_LOAD_FROM_UPDATE),
                         [](const testing::TestParamInfo<FMOD_STUDIO_INITFLAGS>& flags) {
                           return std::string(flags.param & FMOD_STUDIO_INIT_LOAD_FROM_UPDATE ? "FromUpdate" : "Threaded");
                         });

}  // namespace
}  // namespace SoundBankTest
