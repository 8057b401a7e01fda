/*
 * Exercises the studio system and the core system beneath it: which settings are taken before
 * initialize and refused afterwards, how read bytes are counted, and what listeners, call
 * recordings and memory figures report. The first three tests create the systems they need
 * themselves, while the last three use the system and banks of the KitTest fixture. SettingsReader
 * serves as both bank source and bank reader, and keeps what start hands it, so a test can look at
 * the settings once initialize has run.
 */
#include <gmock/gmock.h>

#include "kit_fixture.h"
#include "platform/audiokit/bank_reader.h"

namespace FMOD::Studio {
namespace {

using ::testing::ElementsAre;

// Refused calls must leave the accepted values alone: 200000 fails before initialize and 48000
// after it, and the rate read back is still 192000.
TEST(CoreSystem, FormatIsSetBeforeInitialiseOnly) {
  System* system = nullptr;
  ASSERT_EQ(System::create(&system), FMOD_OK);
  FMOD::System* core = nullptr;
  ASSERT_EQ(system->getCoreSystem(&core), FMOD_OK);
  EXPECT_EQ(core->setSoftwareFormat(192000, FMOD_SPEAKERMODE_5POINT1, 0), FMOD_OK);
  EXPECT_EQ(core->setSoftwareFormat(200000, FMOD_SPEAKERMODE_5POINT1, 0), FMOD_ERR_INVALID_PARAM);
  // Read back below with exact equality, so the values have to be stored as given, even a rolloff
  // as small as 0.00001.
  EXPECT_EQ(core->set3DSettings(1.0f, 1000.0f, 0.00001f), FMOD_OK);
  // FMOD allows at most 8 listeners, which makes 9 the first count refused.
  EXPECT_EQ(core->set3DNumListeners(9), FMOD_ERR_INVALID_PARAM);
  EXPECT_EQ(core->set3DNumListeners(1), FMOD_OK);
  ASSERT_EQ(system->initialize(64, FMOD_STUDIO_INIT_DEFERRED_CALLBACKS, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  // A format that would be valid earlier; the error tells that the moment is wrong, not the
  // parameters.
  EXPECT_EQ(core->setSoftwareFormat(48000, FMOD_SPEAKERMODE_STEREO, 0), FMOD_ERR_INITIALIZED);

  // The rate and mode start with values other than the expected ones, so a getter that wrote
  // nothing would fail the checks.
  int rate = 0, raw = -1;
  FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_DEFAULT;
  core->getSoftwareFormat(&rate, &mode, &raw);
  EXPECT_EQ(rate, 192000);
  EXPECT_EQ(mode, FMOD_SPEAKERMODE_5POINT1);
  float doppler = 0, distance = 0, rolloff = 0;
  core->get3DSettings(&doppler, &distance, &rolloff);
  EXPECT_EQ(distance, 1000.0f);
  EXPECT_EQ(rolloff, 0.00001f);
  system->release();
}

// A reader that keeps the settings it is started with and reads nothing.
class SettingsReader final : public BankSource, public BankReader {
 public:
  BankReader* reader() override { return this; }
  FMOD_RESULT readBank(const std::string&, BankContents&) override { return FMOD_ERR_FILE_NOTFOUND; }
  FMOD_RESULT start(FMOD::System&, FMOD_STUDIO_INITFLAGS, const FMOD_STUDIO_ADVANCEDSETTINGS& settings) override {
    // Kept in fields because the settings are only passed by reference for the length of this
    // call. The key is copied into a string for the same reason, and null becomes "(none)", which
    // keeps it distinct from an empty key.
    idleBytes = settings.idleresourcepoolsize;
    key = settings.encryptionkey ? settings.encryptionkey : "(none)";
    return FMOD_OK;
  }
  void stop() override {}
  // Refusing the load fits the rest of the reader: nothing is ever queued, so pendingLoads stays 0
  // and takeResult has nothing to hand out.
  FMOD_RESULT queueLoad(Bank*, const std::string&, FMOD_STUDIO_LOAD_BANK_FLAGS) override { return FMOD_ERR_FILE_NOTFOUND; }
  bool queueUnload(Bank*, bool) override { return false; }
  void pump() override {}
  bool takeResult(BankReadResult&) override { return false; }
  int pendingLoads() const override { return 0; }
  void unloaded(Bank*) override {}
  void addSampleUse(Bank*, const EventSpec&) override {}
  void dropSampleUse(Bank*, const EventSpec&) override {}
  FMOD_STUDIO_LOADING_STATE sampleState(Bank*, const EventSpec&) override { return FMOD_STUDIO_LOADING_STATE_LOADED; }
  void flushSamples() override {}
  std::shared_ptr<const FMOD::DecodedSample> waveSample(Bank*, const FMOD_GUID&) override { return nullptr; }

  // None of the cases expects -2, not even the negative one, so a start that never ran shows up as
  // a mismatch.
  int idleBytes = -2;
  std::string key;
};

// Follows the settings from setAdvancedSettings through initialize to the reader's start. An idle
// pool of 0 arrives as the default of 262144, while 4096 and -1 arrive unchanged.
TEST(StudioSystem, AdvancedSettingsReachTheBankReader) {
  struct Case {
    const char* name;
    int idleBytes;
    const char* key;
    int expectedIdleBytes;
    const char* expectedKey;
  } cases[] = {
      {"none given", 0, nullptr, 262144, "(none)"},
      {"both", 4096, "secret", 4096, "secret"},
      {"a negative budget", -1, nullptr, -1, "(none)"},
  };
  for (const Case& c : cases) {
    System* system = nullptr;
    ASSERT_EQ(System::create(&system), FMOD_OK);
    // Lives on the stack of the loop body, so the system has to be released before the body ends.
    // The source is set before initialize because that is when the reader is started.
    SettingsReader reader;
    system->setBankSource(&reader);
    FMOD_STUDIO_ADVANCEDSETTINGS settings;
    settings.idleresourcepoolsize = c.idleBytes;
    // Holds the characters that settings.encryptionkey points to, so that they can be overwritten
    // after the call. A case without a key passes null, not an empty string.
    std::string key = c.key ? c.key : "";
    settings.encryptionkey = c.key ? key.c_str() : nullptr;
    ASSERT_EQ(system->setAdvancedSettings(&settings), FMOD_OK) << c.name;
    key = "changed";  // the kit keeps its own copy
    ASSERT_EQ(system->initialize(8, 0, 0, nullptr), FMOD_OK);
    EXPECT_EQ(reader.idleBytes, c.expectedIdleBytes) << c.name;
    EXPECT_EQ(reader.key, c.expectedKey) << c.name;
    EXPECT_EQ(system->setAdvancedSettings(&settings), FMOD_ERR_INITIALIZED) << c.name;
    system->release();
  }
  System* system = nullptr;
  ASSERT_EQ(System::create(&system), FMOD_OK);
  // The cases above never touch cbsize and are accepted, so the struct fills in its own size; 4
  // overwrites that with a size that does not match.
  FMOD_STUDIO_ADVANCEDSETTINGS wrongSize;
  wrongSize.cbsize = 4;
  EXPECT_EQ(system->setAdvancedSettings(&wrongSize), FMOD_ERR_INVALID_PARAM);
  EXPECT_EQ(system->setAdvancedSettings(nullptr), FMOD_ERR_INVALID_PARAM);
  system->release();
}

// Counting is chosen per file: countReadsAs ties a file to one category of the core's counters.
// What counts is the bytes delivered, not those asked for: 4 + 6 = 10 for sample, 3 for other, and
// the 8 bytes of unmarked appear nowhere.
TEST(CoreSystem, FileUsageCountsTheBytesReadFromMarkedFiles) {
  // Declared before the files that count into it, so it is destroyed after them.
  FMOD::System core;
  const uint8_t data[10] = {};
  std::unique_ptr<File> sample = openMemoryFile(data, sizeof data);
  std::unique_ptr<File> other = openMemoryFile(data, sizeof data);
  std::unique_ptr<File> unmarked = openMemoryFile(data, sizeof data);
  sample->countReadsAs(FileUsageCategory::sampleBytes, core.fileUsage());
  other->countReadsAs(FileUsageCategory::otherBytes, core.fileUsage());
  uint8_t buffer[16];
  uint32_t got = 0;
  ASSERT_EQ(sample->read(buffer, 4, &got), FMOD_OK);
  ASSERT_EQ(sample->read(buffer, 16, &got), FMOD_ERR_FILE_EOF);  // the 6 bytes left count
  ASSERT_EQ(other->read(buffer, 3, &got), FMOD_OK);
  ASSERT_EQ(unmarked->read(buffer, 8, &got), FMOD_OK);
  // Starting at -1 makes the 0 expected for streamBytes prove that the call wrote it.
  long long sampleBytes = -1, streamBytes = -1, otherBytes = -1;
  ASSERT_EQ(core.getFileUsage(&sampleBytes, &streamBytes, &otherBytes), FMOD_OK);
  EXPECT_EQ(sampleBytes, 10);
  EXPECT_EQ(streamBytes, 0);
  EXPECT_EQ(otherBytes, 3);
  // Each output pointer is optional, so a caller can ask for one figure alone.
  EXPECT_EQ(core.getFileUsage(nullptr, nullptr, nullptr), FMOD_OK);
}

TEST_F(KitTest, ListenerAttributesAreKeptPerListener) {
  FMOD_3D_ATTRIBUTES attributes;
  attributes.position = {4.0f, 5.0f, 0.0f};
  ASSERT_EQ(system->setListenerAttributes(0, &attributes), FMOD_OK);
  // Indices start at 0, so with a single listener 1 is already out of range.
  EXPECT_EQ(system->setListenerAttributes(1, &attributes), FMOD_ERR_INVALID_PARAM);  // one listener
  FMOD_3D_ATTRIBUTES read;
  FMOD_VECTOR attenuation;
  ASSERT_EQ(system->getListenerAttributes(0, &read, &attenuation), FMOD_OK);
  EXPECT_EQ(read.position.y, 5.0f);
  EXPECT_EQ(attenuation.x, 4.0f);  // without an attenuation position, the listener's own
}

// Each recorded call has a text, with its target and arguments, and a result. Instances are named
// by event path and number, such as event:/ui/tap#1, and failed calls are listed like the others.
TEST_F(KitTest, RecordingListsEveryCallWithItsTargets) {
  banks.add("ui.bank", bankOf("ui", {eventNamed("event:/ui/tap")}));
  CallRecording recording;
  Bank* bank = nullptr;
  // The load flag appears as the 1 in the recorded text. The update after it lets the nonblocking
  // load finish before getEvent looks for the event.
  system->loadBankFile("ui.bank", FMOD_STUDIO_LOAD_BANK_NONBLOCKING, &bank);
  system->update();
  EventDescription* description = nullptr;
  system->getEvent("event:/ui/tap", &description);
  EventInstance* instance = nullptr;
  description->createInstance(&instance);
  instance->setVolume(0.5f);
  instance->stop(FMOD_STUDIO_STOP_IMMEDIATE);
  // Only position and forward are set; velocity and up print as (0 0 0), in the order position,
  // velocity, forward, up.
  FMOD_3D_ATTRIBUTES attributes;
  attributes.position = {1.0f, 2.5f, 0.0f};
  attributes.forward = {0.0f, 1.0f, 0.0f};
  instance->set3DAttributes(&attributes);
  instance->release();
  // Deliberately uses the released handle: the instance can no longer be named, so the text says
  // stale.
  instance->start();
  system->getEvent("event:/ui/none", &description);

  EXPECT_THAT(recording.texts(),
              ElementsAre("Studio::System::loadBankFile(ui.bank, 1)", "Studio::System::update()",
                          "Studio::System::getEvent(event:/ui/tap)", "EventDescription::createInstance(event:/ui/tap)",
                          "EventInstance::setVolume(event:/ui/tap#1, 0.5)", "EventInstance::stop(event:/ui/tap#1, 1)",
                          "EventInstance::set3DAttributes(event:/ui/tap#1, (1 2.5 0) (0 0 0) (0 1 0) (0 0 0))",
                          "EventInstance::release(event:/ui/tap#1)", "EventInstance::start(stale)",
                          "Studio::System::getEvent(event:/ui/none)"));
  // Counted from 0, these are the last two of the ten calls: the start on the stale handle and the
  // lookup of an unknown event.
  EXPECT_EQ(recording.calls()[8].result, FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(recording.calls()[9].result, FMOD_ERR_EVENT_NOTFOUND);
  // The filter selects setVolume, stop, set3DAttributes and start, and leaves out
  // EventInstance::release.
  EXPECT_THAT(recording.texts("EventInstance::s"),
              ElementsAre("EventInstance::setVolume(event:/ui/tap#1, 0.5)", "EventInstance::stop(event:/ui/tap#1, 1)",
                          "EventInstance::set3DAttributes(event:/ui/tap#1, (1 2.5 0) (0 0 0) (0 1 0) (0 0 0))",
                          "EventInstance::start(stale)"));
}

// Compares figures only with each other, so the test does not depend on exact sizes. The current
// figure rises with a bank and an instance and falls on release, while the highest stays at or
// above the peak seen.
TEST_F(KitTest, MemoryStatsFollowWhatTheKitHolds) {
  int before = 0, highest = 0;
  ASSERT_EQ(FMOD::Memory_GetStats(&before, &highest), FMOD_OK);
  EXPECT_GT(before, 0);
  EXPECT_GE(highest, before);
  banks.add("ui.bank", bankOf("ui", {eventNamed("event:/ui/tap")}));
  load("ui.bank");
  EventInstance* instance = instanceOf("event:/ui/tap");
  int during = 0;
  FMOD::Memory_GetStats(&during, &highest);
  EXPECT_GT(during, before);
  instance->release();
  // The bank is still loaded, so the figure is compared with during and not expected to return to
  // before.
  int after = 0;
  FMOD::Memory_GetStats(&after, &highest);
  EXPECT_LT(after, during);
  EXPECT_GE(highest, during);
}

}  // namespace
}  // namespace FMOD::Studio
