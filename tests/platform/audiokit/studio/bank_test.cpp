/*
 * Drives the studio kit over banks held in memory, so that each test controls what a bank lists
 * and when its load ends. A test builds contents, adds them to the shared bank source under a path
 * and then loads that path through the system. A blocking load merges within the call, while
 * non-blocking loads, queued unloads and sample data move on only when the test calls advance, so
 * the checks before and after advance(0) pin down the order of events. Handles are compared by
 * pointer to tell a kept object from a new one.
 */
#include "kit_fixture.h"

namespace FMOD::Studio {
namespace {

class BankTest : public KitTest {
 protected:
  // A failed load reports twice: the call returns the load's error and the state becomes ERROR.
  // Pass that error as expected, since the default accepts only FMOD_OK. The state starts at
  // UNLOADED, which no caller here expects, so a call that wrote nothing would be noticed.
  FMOD_STUDIO_LOADING_STATE loadingStateOf(Bank* bank, FMOD_RESULT expected = FMOD_OK) {
    FMOD_STUDIO_LOADING_STATE state = FMOD_STUDIO_LOADING_STATE_UNLOADED;
    EXPECT_EQ(bank->getLoadingState(&state), expected);
    return state;
  }
  // Starts from UNLOADING, a state no test here expects, so an unwritten result cannot pass for a
  // real one.
  FMOD_STUDIO_LOADING_STATE sampleStateOf(EventDescription* description) {
    FMOD_STUDIO_LOADING_STATE state = FMOD_STUDIO_LOADING_STATE_UNLOADING;
    EXPECT_EQ(description->getSampleLoadingState(&state), FMOD_OK);
    return state;
  }
};

TEST_F(BankTest, BlockingLoadReadsAtOnceAndFailsWithoutAHandle) {
  banks.add("/data/sounds/Forest.bank", bankOf("forest", {eventNamed("event:/forest/birds")}));
  Bank* bank = load("/data/sounds/Forest.bank");
  EXPECT_EQ(loadingStateOf(bank), FMOD_STUDIO_LOADING_STATE_LOADED);
  EXPECT_NE(event("event:/forest/birds"), nullptr);

  // Starts as a valid handle, so the null check below proves that the failing call overwrites it.
  Bank* missing = bank;
  EXPECT_EQ(system->loadBankFile("/data/sounds/Missing.bank", FMOD_STUDIO_LOAD_BANK_NORMAL, &missing),
            FMOD_ERR_FILE_NOTFOUND);
  EXPECT_EQ(missing, nullptr);
  // The failed path holds nothing: a later load of it is tried again.
  banks.add("/data/sounds/Missing.bank", bankOf("late", {}));
  EXPECT_NE(load("/data/sounds/Missing.bank"), nullptr);
}

TEST_F(BankTest, NonBlockingLoadCompletesInUpdate) {
  banks.add("a.bank", bankOf("a", {eventNamed("event:/a/one")}));
  Bank* bank = load("a.bank", FMOD_STUDIO_LOAD_BANK_NONBLOCKING);
  EXPECT_EQ(loadingStateOf(bank), FMOD_STUDIO_LOADING_STATE_LOADING);
  // The bank already has a handle, but its events cannot be found until the update has merged it.
  EventDescription* description = nullptr;
  EXPECT_EQ(system->getEvent("event:/a/one", &description), FMOD_ERR_EVENT_NOTFOUND);
  advance(0);
  EXPECT_EQ(loadingStateOf(bank), FMOD_STUDIO_LOADING_STATE_LOADED);
  EXPECT_NE(event("event:/a/one"), nullptr);

  // The call itself succeeds even though the path does not exist; the error waits for the update
  // and then shows on the handle.
  Bank* failing = load("absent.bank", FMOD_STUDIO_LOAD_BANK_NONBLOCKING);
  advance(0);
  EXPECT_EQ(loadingStateOf(failing, FMOD_ERR_FILE_NOTFOUND), FMOD_STUDIO_LOADING_STATE_ERROR);
}

// A bank whose GUID is loaded is refused when its read is merged: a blocking
// load returns that at once, a non-blocking one returns 0 and its loading
// state shows it. The loaded bank's events stay.
TEST_F(BankTest, SameBankTwiceIsRefusedByTheMerge) {
  banks.add("/b/sounds/Master.bank", bankOf("master", {eventNamed("event:/m/one")}));
  banks.add("/b/sounds/Copy.bank", bankOf("master", {eventNamed("event:/m/one")}));  // same bank GUID
  Bank* master = load("/b/sounds/Master.bank");
  EventDescription* one = event("event:/m/one");
  struct Case {
    const char* path;
    FMOD_STUDIO_LOAD_BANK_FLAGS flags;
  } cases[] = {
      {"/b/sounds/Master.bank", FMOD_STUDIO_LOAD_BANK_NORMAL},
      {"/b/sounds/Master.bank", FMOD_STUDIO_LOAD_BANK_NONBLOCKING},
      {"/b/sounds//Master.bank", FMOD_STUDIO_LOAD_BANK_NONBLOCKING},  // as a folder listing spells it
      {"/b/sounds/Copy.bank", FMOD_STUDIO_LOAD_BANK_NORMAL},
      {"/b/sounds//Copy.bank", FMOD_STUDIO_LOAD_BANK_NONBLOCKING},
  };
  // The checks at the end of each round show that neither the refusal nor the unload of the
  // refused handle has touched the first bank: its event keeps the same description and it stays
  // LOADED.
  for (const Case& c : cases) {
    Bank* bank = nullptr;
    if (c.flags & FMOD_STUDIO_LOAD_BANK_NONBLOCKING) {
      ASSERT_EQ(system->loadBankFile(c.path, c.flags, &bank), FMOD_OK) << c.path;
      ASSERT_NE(bank, nullptr) << c.path;
      // The merge, and with it the refusal, happens in the update; before that the handle would
      // still be loading.
      advance(0);
      EXPECT_EQ(loadingStateOf(bank, FMOD_ERR_EVENT_ALREADY_LOADED), FMOD_STUDIO_LOADING_STATE_ERROR) << c.path;
      // A refused non-blocking load still leaves a handle, which has to be unloaded on its own.
      // The blocking branch has none to give back.
      ASSERT_EQ(bank->unload(), FMOD_OK) << c.path;
    } else {
      EXPECT_EQ(system->loadBankFile(c.path, c.flags, &bank), FMOD_ERR_EVENT_ALREADY_LOADED) << c.path;
      EXPECT_EQ(bank, nullptr) << c.path;
    }
    EXPECT_EQ(event("event:/m/one"), one) << c.path;
    EXPECT_EQ(loadingStateOf(master), FMOD_STUDIO_LOADING_STATE_LOADED) << c.path;
  }
}

TEST_F(BankTest, PathsResolveThroughAnyLoadedPathTable) {
  // The strings bank knows the paths; the other banks only hold the items.
  BankContents strings;
  strings.id = makeGuid("strings");
  for (const char* path : {"event:/music/Music", "bus:/", "bus:/SFX", "vca:/Voices"}) addPath(strings, path);
  BankContents master;
  master.id = makeGuid("master");
  // The bus marked true is the one found as "bus:/" while no path table is loaded. The others need
  // the strings bank.
  master.buses = {{makeGuid("bus:/"), true}, {makeGuid("bus:/SFX"), false}, {makeGuid("bus:/Unnamed"), false}};
  master.vcas = {{makeGuid("vca:/Voices")}};
  master.events.push_back(eventNamed("event:/music/Music").definition);
  banks.add("strings.bank", strings);
  banks.add("master.bank", master);
  load("master.bank");

  EventDescription* description = nullptr;
  // The event is loaded, but nothing yet maps its path to its GUID.
  EXPECT_EQ(system->getEvent("event:/music/Music", &description), FMOD_ERR_EVENT_NOTFOUND);
  Bus* masterBus = nullptr;
  EXPECT_EQ(system->getBus("bus:/", &masterBus), FMOD_OK);  // the master bus needs no table

  load("strings.bank");
  EXPECT_EQ(event("event:/music/Music"), event("EVENT:/MUSIC/music"));
  EXPECT_EQ(system->getEvent("{00000000-0000-0000-0000-000000000000}", &description), FMOD_ERR_EVENT_NOTFOUND);
  // One letter short of a known path: a prefix is no match.
  EXPECT_EQ(system->getEvent("event:/music/Musi", &description), FMOD_ERR_EVENT_NOTFOUND);

  Bus* sfx = nullptr;
  // The search ignores case, while getPath below gives the spelling of the table, "bus:/SFX".
  ASSERT_EQ(system->getBus("bus:/sfx", &sfx), FMOD_OK);
  char path[16];
  int retrieved = 0;
  EXPECT_EQ(sfx->getPath(path, sizeof path, &retrieved), FMOD_OK);
  EXPECT_STREQ(path, "bus:/SFX");
  // Eight characters and the terminating null.
  EXPECT_EQ(retrieved, 9);
  char small[5];
  // Five bytes take "bus:" and its null. The retrieved length is still the full 9, so a caller can
  // size a second buffer from it.
  EXPECT_EQ(sfx->getPath(small, sizeof small, &retrieved), FMOD_ERR_TRUNCATED);
  EXPECT_STREQ(small, "bus:");
  EXPECT_EQ(retrieved, 9);

  VCA* vca = nullptr;
  EXPECT_EQ(system->getVCA("vca:/voices", &vca), FMOD_OK);
  EXPECT_EQ(system->getEvent("bus:/SFX", &description), FMOD_ERR_EVENT_NOTFOUND);  // a bus is no event
}

TEST_F(BankTest, EventsAreFoundByGuidString) {
  BankContents contents = bankOf("markers", {});
  // Added as a bare item with only an id, so no path for it gets into the bank.
  EventSpec marker;
  ASSERT_EQ(parseID("{d4f30194-3059-46f0-b69f-95722624ceee}", &marker.id), FMOD_OK);
  contents.events.push_back(marker);
  banks.add("markers.bank", contents);
  load("markers.bank");
  EventDescription* lower = event("{d4f30194-3059-46f0-b69f-95722624ceee}");
  EXPECT_EQ(lower, event("{D4F30194-3059-46F0-B69F-95722624CEEE}"));
  char path[64];
  EXPECT_EQ(lower->getPath(path, sizeof path, nullptr), FMOD_ERR_EVENT_NOTFOUND);  // no table names it
}

TEST_F(BankTest, BusListedByTwoBanksIsOneBusUntilBothUnload) {
  BankContents first = bankOf("first", {}), second = bankOf("second", {});
  first.buses = {{makeGuid("bus:/SFX"), false}};
  second.buses = {{makeGuid("bus:/SFX"), false}};
  // Only the first bank names the bus; the second just lists its GUID.
  addPath(first, "bus:/SFX");
  banks.add("first.bank", first);
  banks.add("second.bank", second);
  Bank* one = load("first.bank");
  Bank* two = load("second.bank");
  Bus* listed[2] = {};
  int count = 0;
  ASSERT_EQ(one->getBusList(listed, 2, &count), FMOD_OK);
  ASSERT_EQ(count, 1);
  // Writes to the second slot, so that the two banks' answers can be compared.
  ASSERT_EQ(two->getBusList(listed + 1, 1, &count), FMOD_OK);
  EXPECT_EQ(listed[0], listed[1]);
  // The volume marks the bus: reading 0.5 after the first unload shows that it was kept with its
  // state, not made anew.
  ASSERT_EQ(listed[0]->setVolume(0.5f), FMOD_OK);

  one->unload();
  EXPECT_TRUE(listed[0]->isValid());
  float volume = 0.0f;
  EXPECT_EQ(listed[0]->getVolume(&volume), FMOD_OK);
  EXPECT_EQ(volume, 0.5f);
  two->unload();
  EXPECT_FALSE(listed[0]->isValid());
}

TEST_F(BankTest, ARepeatedEventIsKeptOrReplacedByItsImage) {
  // One event GUID in three banks: the first bank's item, an equal item
  // (the same image, though described longer) and a different one.
  auto listing = [&](const char* bank, int lengthMs, std::vector<uint8_t> image,
                     std::vector<ParameterSpec> parameters) {
    // The path, and so the event GUID, is the same in every call, while the bank name differs. The
    // merge therefore accepts each bank and has to decide about the event.
    NamedEvent birds = eventNamed("event:/forest/birds", lengthMs, true);
    birds.definition.image = std::move(image);
    birds.definition.parameters = std::move(parameters);
    banks.add(std::string(bank) + ".bank", bankOf(bank, {birds}));
  };
  const ParameterSpec wind{"Wind", {1, 1}, 0.0f, 1.0f, 0.0f};
  // Same id as wind but a maximum of 0.25, so a carried value of 0.5 must be clamped.
  const ParameterSpec wideWind{"Wind", {1, 1}, 0.0f, 0.25f, 0.0f};
  const ParameterSpec rain{"Rain", {2, 2}, 0.0f, 1.0f, 0.75f};
  listing("forest", 1000, {1, 2, 3}, {wind});
  listing("grove", 2000, {1, 2, 3}, {wind});
  // Rain comes first here, so Wind moves from index 0 to 1. Values carried over by position would
  // give Rain the 0.5 and leave Wind at its default of 0.
  listing("glade", 3000, {1, 2, 4}, {rain, wideWind});
  Bank* forest = load("forest.bank");
  EventDescription* birds = event("event:/forest/birds");
  EventInstance* playing = instanceOf("event:/forest/birds");
  ASSERT_EQ(playing->setParameterByName("Wind", 0.5f), FMOD_OK);
  auto lengthOf = [&] {
    int lengthMs = 0;
    EXPECT_EQ(birds->getLength(&lengthMs), FMOD_OK);
    return lengthMs;
  };

  // Equal images: the loaded event stays.
  Bank* grove = load("grove.bank");
  EXPECT_EQ(event("event:/forest/birds"), birds);
  // The grove bank says 2000, but only the images are compared, so its description is dropped.
  EXPECT_EQ(lengthOf(), 1000);

  // Different images: the new event takes over the handle; the playing
  // instance goes on with its values carried over by parameter id.
  Bank* glade = load("glade.bank");
  EXPECT_EQ(event("event:/forest/birds"), birds);
  EXPECT_EQ(lengthOf(), 3000);
  int count = 0;
  ASSERT_EQ(glade->getEventCount(&count), FMOD_OK);
  EXPECT_EQ(count, 1);
  float windValue = 0.0f, rainValue = 0.0f;
  ASSERT_EQ(playing->getParameterByName("Wind", &windValue), FMOD_OK);
  EXPECT_EQ(windValue, 0.25f);  // clamped to the new range
  ASSERT_EQ(playing->getParameterByName("Rain", &rainValue), FMOD_OK);
  // Rain is new to the playing instance, so it starts at its default.
  EXPECT_EQ(rainValue, 0.75f);

  // Each bank that lists it keeps it; the replaced item does not come back.
  glade->unload();
  EXPECT_TRUE(birds->isValid());
  // Neither the 1000 of forest nor the 2000 of grove returns, though both banks are still loaded.
  EXPECT_EQ(lengthOf(), 3000);
  forest->unload();
  EXPECT_TRUE(playing->isValid());
  // The last bank that lists the event takes the description and its playing instance with it.
  grove->unload();
  EXPECT_FALSE(birds->isValid());
  EXPECT_FALSE(playing->isValid());
}

// A callback that loads one bank and unloads another from inside the update.
struct BanksInCallback {
  System* system = nullptr;
  Bank* unloaded = nullptr;
  const char* loaded = nullptr;
  Bank* queued = nullptr;
};
// The way the test hands its banks to the callback. It points to a local of the test, so it must
// be set before the update that runs the callback and cleared afterwards.
BanksInCallback* banksInCallback = nullptr;

// The load is asked for before the unload on purpose: the test shows that the unload is still
// carried out first. The load is non-blocking, so it only joins the queue and gives back a handle
// to check later.
FMOD_RESULT swapBanksOnStart(FMOD_STUDIO_EVENT_CALLBACK_TYPE, EventInstance*, void*) {
  BanksInCallback& swap = *banksInCallback;
  EXPECT_EQ(swap.system->loadBankFile(swap.loaded, FMOD_STUDIO_LOAD_BANK_NONBLOCKING, &swap.queued), FMOD_OK);
  EXPECT_EQ(swap.unloaded->unload(), FMOD_OK);
  return FMOD_OK;
}

TEST_F(BankTest, AnUnloadFromInsideTheUpdateGoesFirstInTheQueue) {
  // Both banks list one event with equal images: had the new bank merged
  // first, the loaded description would have stayed.
  NamedEvent birds = eventNamed("event:/forest/birds", 1000, true);
  banks.add("forest.bank", bankOf("forest", {birds}));
  banks.add("grove.bank", bankOf("grove", {birds}));
  Bank* forest = load("forest.bank");
  EventDescription* before = event("event:/forest/birds");
  EventInstance* playing = instanceOf("event:/forest/birds");
  ASSERT_EQ(playing->setCallback(swapBanksOnStart, FMOD_STUDIO_EVENT_CALLBACK_STARTED), FMOD_OK);
  BanksInCallback swap{system, forest, "grove.bank"};
  banksInCallback = &swap;
  ASSERT_EQ(playing->start(), FMOD_OK);

  advance(0);  // the callback queues the load, then the unload
  banksInCallback = nullptr;
  // An unload asked for during an update does not happen within it; the bank and its event last
  // until the next one.
  EXPECT_TRUE(forest->isValid());
  EXPECT_TRUE(before->isValid());
  forest->unload();  // already queued: nothing more
  advance(0);
  EXPECT_FALSE(forest->isValid());
  EXPECT_FALSE(before->isValid());
  EXPECT_FALSE(playing->isValid());
  EventDescription* after = event("event:/forest/birds");
  EXPECT_NE(after, nullptr);
  // This tells the order. The forest bank went first and took its description along, so the grove
  // bank had to bring a new one.
  EXPECT_NE(after, before);
  FMOD_STUDIO_LOADING_STATE state = FMOD_STUDIO_LOADING_STATE_UNLOADED;
  ASSERT_EQ(swap.queued->getLoadingState(&state), FMOD_OK);
  EXPECT_EQ(state, FMOD_STUDIO_LOADING_STATE_LOADED);
}

TEST_F(BankTest, SampleDataLoadWhileUsedAndSettleInUpdate) {
  NamedEvent broken = eventNamed("event:/a/broken");
  broken.definition.sampleDataFails = true;
  banks.add("a.bank", bankOf("a", {eventNamed("event:/a/fine"), broken}));
  Bank* bank = load("a.bank");
  EventDescription* fine = event("event:/a/fine");
  EventDescription* failing = event("event:/a/broken");
  EXPECT_EQ(sampleStateOf(fine), FMOD_STUDIO_LOADING_STATE_UNLOADED);

  EventInstance* instance = nullptr;
  // Creating an instance is enough to start the sample load; it need not be started, and nobody
  // calls loadSampleData.
  ASSERT_EQ(fine->createInstance(&instance), FMOD_OK);
  EXPECT_EQ(sampleStateOf(fine), FMOD_STUDIO_LOADING_STATE_LOADING);
  advance(0);
  EXPECT_EQ(sampleStateOf(fine), FMOD_STUDIO_LOADING_STATE_LOADED);
  instance->release();
  // The instance was the only user, so its release drops the data at once, without an update.
  EXPECT_EQ(sampleStateOf(fine), FMOD_STUDIO_LOADING_STATE_UNLOADED);

  FMOD_STUDIO_LOADING_STATE state;
  ASSERT_EQ(bank->getSampleLoadingState(&state), FMOD_OK);
  EXPECT_EQ(state, FMOD_STUDIO_LOADING_STATE_UNLOADED);
  // There is no loadSampleData on the bank to undo yet, so the call is refused.
  EXPECT_EQ(bank->unloadSampleData(), FMOD_ERR_STUDIO_NOT_LOADED);
  ASSERT_EQ(bank->loadSampleData(), FMOD_OK);
  ASSERT_EQ(bank->getSampleLoadingState(&state), FMOD_OK);
  EXPECT_EQ(state, FMOD_STUDIO_LOADING_STATE_LOADING);
  advance(0);
  EXPECT_EQ(sampleStateOf(fine), FMOD_STUDIO_LOADING_STATE_LOADED);
  EXPECT_EQ(sampleStateOf(failing), FMOD_STUDIO_LOADING_STATE_ERROR);
  ASSERT_EQ(bank->getSampleLoadingState(&state), FMOD_OK);
  // One failed event makes the whole bank report ERROR, although the other event's data are
  // loaded.
  EXPECT_EQ(state, FMOD_STUDIO_LOADING_STATE_ERROR);

  // Sample data already loaded are there at once for a new instance.
  ASSERT_EQ(fine->createInstance(&instance), FMOD_OK);
  EXPECT_EQ(sampleStateOf(fine), FMOD_STUDIO_LOADING_STATE_LOADED);
  EXPECT_EQ(bank->unloadSampleData(), FMOD_OK);
  EXPECT_EQ(sampleStateOf(fine), FMOD_STUDIO_LOADING_STATE_LOADED);  // the instance still uses them
  // The bank and the instance asked for the data, never the event itself, so it has nothing of its
  // own to give up.
  EXPECT_EQ(fine->unloadSampleData(), FMOD_ERR_STUDIO_NOT_LOADED);
}

TEST_F(BankTest, SampleDataAskedBeforeANonBlockingLoadEnds) {
  banks.add("a.bank", bankOf("a", {eventNamed("event:/a/fine")}));
  Bank* bank = load("a.bank", FMOD_STUDIO_LOAD_BANK_NONBLOCKING);
  // The bank's events are not known yet, so the request has to be kept until the load has ended.
  ASSERT_EQ(bank->loadSampleData(), FMOD_OK);
  // Two updates leave one for the bank to merge and one for its sample data to settle.
  advance(0);
  advance(0);
  EXPECT_EQ(sampleStateOf(event("event:/a/fine")), FMOD_STUDIO_LOADING_STATE_LOADED);
}

TEST_F(BankTest, CallsBeforeInitialiseAreRefused) {
  // Needs a system of its own, as the fixture's is already initialised.
  System* fresh = nullptr;
  ASSERT_EQ(System::create(&fresh), FMOD_OK);
  Bank* bank = nullptr;
  EventDescription* description = nullptr;
  EXPECT_EQ(fresh->loadBankFile("a.bank", FMOD_STUDIO_LOAD_BANK_NORMAL, &bank), FMOD_ERR_STUDIO_UNINITIALIZED);
  EXPECT_EQ(fresh->getEvent("event:/a", &description), FMOD_ERR_STUDIO_UNINITIALIZED);
  EXPECT_EQ(fresh->update(), FMOD_ERR_STUDIO_UNINITIALIZED);
  // A refused initialise leaves the system as it was, so the next call with valid arguments
  // succeeds.
  EXPECT_EQ(fresh->initialize(0, 0, 0, nullptr), FMOD_ERR_INVALID_PARAM);
  EXPECT_EQ(fresh->initialize(8, 0, 0, nullptr), FMOD_OK);
  EXPECT_EQ(fresh->initialize(8, 0, 0, nullptr), FMOD_ERR_INITIALIZED);
  EXPECT_EQ(fresh->release(), FMOD_OK);

  // The pointer still holds the released system here; the failed create must set it to null.
  EXPECT_EQ(System::create(&fresh, 0x00020100), FMOD_ERR_HEADER_MISMATCH);
  EXPECT_EQ(fresh, nullptr);
}

}  // namespace
}  // namespace FMOD::Studio
