// The "SoundEmitter" component against the audio driver over banks described
// in code, with every kit call recorded: the automatic start, pausing and
// resuming one instance, stopping, the volume, the 3-D attributes, a missing
// event, a handle the pool has reused, and the sound that outlives the
// component.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "touch_world_fixture.h"
#include "components/sound_emitter_component.h"
#include "drivers/audio_driver.h"
#include "platform/audiokit/studio/call_recording.h"
#include "platform/audiokit/studio/event_instance.h"
#include "platform/audiokit/studio/registered_banks.h"
#include "platform/host/fake/temporary_folder.h"
#include "services/file_system.h"

namespace {

using touch_test::TouchWorld;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using Vesk::ComponentSoundEmitter;
using Vesk::Entity;
using Vesk::Event;
using Vesk::Vector3;

// The real audio driver runs over one bank built in memory while `calls` records every call that
// reaches the audio kit. A test creates an emitter from settings, steps time with frame() or emits
// events on the owner, and then compares the recorded texts. The record only grows until it is
// cleared, so a count such as SizeIs(2) covers everything since the last clear.
class SoundEmitters : public TouchWorld {
 protected:
  SoundEmitters() {
    using namespace FMOD::Studio;
    host.setBundleFolder(root.pathOf("bundle"));
    BankContents master =
        bankOf("master", {eventNamed("event:/forest/birds", 60000, true), eventNamed("event:/ui/tap", 200)});
    master.buses = {{makeGuid("bus:/"), true}, {makeGuid("bus:/SFX"), false}};
    addPath(master, "bus:/");
    addPath(master, "bus:/SFX");
    // The file on disk stays empty; its contents are the ones registered below under the same
    // path, so the two paths must match.
    root.write("bundle/sounds/MasterBank.bank", "");
    banks.add(root.pathOf("bundle/sounds/MasterBank.bank"), master);
    printed([&] {
      Vesk::DriverFileSystem::initialise();
      Vesk::DriverAudio::setBankSource(&banks);
      Vesk::DriverAudio::initialise();
    });
    audio = Vesk::DriverAudio::getSingleton();
    // One update lets the start-up work finish, and the clear after it keeps the driver's own
    // calls out of what the tests count.
    audio->update();
    calls.clear();
  }
  ~SoundEmitters() override {
    printed([] {
      // Entities go first, while the audio driver they use still stands. The bank source is reset
      // last because `banks` is a member and dies right after this destructor body; the driver
      // must not keep a pointer to it.
      Vesk::EntityManager::shutdown();
      Vesk::DriverAudio::shutdown();
      Vesk::DriverAudio::setBankSource(nullptr);
      Vesk::DriverFileSystem::shutdown();
    });
  }

  // The point (10, 20) given here is the one expected in the recorded 3-D attributes.
  Entity* emitter(const std::string& settings) {
    return entity("Entity", "brook", 10.0f, 20.0f, "<SoundEmitter>" + settings + "</SoundEmitter>");
  }
  static ComponentSoundEmitter* soundOf(Entity* owner) { return componentOf<ComponentSoundEmitter>(owner); }
  std::vector<std::string> starts() const { return calls.texts("EventInstance::start"); }

  Vesk::Platform::TemporaryFolder root;
  FMOD::Studio::RegisteredBanks banks;
  FMOD::Studio::CallRecording calls;
  Vesk::DriverAudio* audio = nullptr;
};

TEST_F(SoundEmitters, StartsOnceByItselfAndAfterAStopOnlyWhenTold) {
  Entity* owner = emitter("<Path>ORV/forest/birds</Path>");
  // Loading the entity starts nothing; the automatic start happens in the first frame.
  EXPECT_THAT(starts(), IsEmpty());
  frame(16);
  EXPECT_THAT(starts(), ElementsAre(HasSubstr("event:/forest/birds")));
  EXPECT_THAT(calls.texts("EventInstance::set3DAttributes"),
              ElementsAre(EndsWith("(10 20 0) (0 0 0) (0 1 0) (0 0 -1))")));
  frame(16);
  owner->emit("onStop");
  EXPECT_THAT(calls.texts("EventInstance::stop"), ElementsAre(EndsWith(", 0)")));  // allowing fade-out
  // The stop drops the held instance, so the later "onStart" creates a new one instead of
  // resuming, and the count goes from 1 to 2.
  EXPECT_EQ(soundOf(owner)->getInstance(), nullptr);
  frame(16);
  EXPECT_THAT(starts(), SizeIs(1));
  owner->emit("onStart");
  EXPECT_THAT(starts(), SizeIs(2));
}

TEST_F(SoundEmitters, StoppedWaitsForStart) {
  Entity* owner = emitter("<Path>ORV/forest/birds</Path><Stopped/>");
  frame(16);
  // A second frame also catches a start that is merely late.
  frame(16);
  EXPECT_THAT(starts(), IsEmpty());
  owner->emit("onStart");
  EXPECT_THAT(starts(), SizeIs(1));
}

TEST_F(SoundEmitters, StartResumesThePausedInstance) {
  Entity* owner = emitter("<Path>ORV/forest/birds</Path>");
  frame(16);
  FMOD::Studio::EventInstance* playing = soundOf(owner)->getInstance();
  ASSERT_NE(playing, nullptr);
  owner->emit("onPause");
  owner->emit("onStart");
  // One pause and one resume, with no second start and the same instance pointer: a paused sound
  // goes on where it was.
  EXPECT_THAT(calls.texts("EventInstance::setPaused"), ElementsAre(EndsWith(", true)"), EndsWith(", false)")));
  EXPECT_THAT(starts(), SizeIs(1));
  EXPECT_EQ(soundOf(owner)->getInstance(), playing);
}

TEST_F(SoundEmitters, AVolumeOtherThan1IsTimesTheMasterVolume) {
  audio->setVolume(0.8f);
  Entity* half = emitter("<Path>ORV/forest/birds</Path><Volume>0.5</Volume>");
  frame(16);
  float volume = -1.0f;
  soundOf(half)->getInstance()->getVolume(&volume);
  // 0.5 x 0.8 = 0.4.
  EXPECT_FLOAT_EQ(volume, 0.5f * 0.8f);
  printed([&] { entities->destroyEntity(half); });

  // Volume 1 keeps the volume the driver gave the effect.
  Entity* full = emitter("<Path>ORV/forest/birds</Path>");
  // Cleared so that the count below covers the second emitter alone. A single setVolume call shows
  // that the component adds none of its own at volume 1.
  calls.clear();
  frame(16);
  EXPECT_THAT(calls.texts("EventInstance::setVolume"), SizeIs(1));  // the driver's own
  soundOf(full)->getInstance()->getVolume(&volume);
  EXPECT_FLOAT_EQ(volume, 0.8f);

  // A new volume applies to the next new instance.
  full->emit("onSetVolume", 0.25f);
  // The stop is needed: the new volume is applied only when "onStart" creates an instance, here as
  // 0.25 x 0.8 = 0.2.
  full->emit("onStop");
  full->emit("onStart");
  soundOf(full)->getInstance()->getVolume(&volume);
  EXPECT_FLOAT_EQ(volume, 0.25f * 0.8f);
}

TEST_F(SoundEmitters, ASoundMovesWithItsOwnerOnlyWhenNotified) {
  Entity* owner = emitter("<Path>ORV/forest/birds</Path>");
  owner->setPosition(Vector3(1.0f, 2.0f, 3.0f), true);  // nothing held yet
  frame(16);
  calls.clear();
  owner->setPosition(Vector3(4.0f, 5.0f, 6.0f), false);
  EXPECT_THAT(calls.texts("EventInstance::set3DAttributes"), IsEmpty());
  // Only x is set, yet the sound gets (7 5 6): the silent move above did change the owner, and the
  // next notified one passes on the whole point.
  owner->setX(7.0f, true);
  EXPECT_THAT(calls.texts("EventInstance::set3DAttributes"),
              ElementsAre(EndsWith("(7 5 6) (0 0 0) (0 1 0) (0 0 -1))")));
}

TEST_F(SoundEmitters, AMissingEventWarnsAndTheAutomaticStartIsNotRepeated) {
  Entity* owner = emitter("<Path>ORV/forest/none</Path>");
  EXPECT_EQ(printed([&] { frame(16); }), "Warning: SoundEmitter: \"ORV/forest/none\" not found\n");
  // A failed automatic start counts as done, otherwise the warning would come back every frame. An
  // explicit "onStart" tries again and warns again.
  EXPECT_EQ(printed([&] { frame(16); }), "");
  EXPECT_EQ(printed([&] { owner->emit("onStart"); }), "Warning: SoundEmitter: \"ORV/forest/none\" not found\n");
  // A new sound name takes effect at the next start.
  std::string name = "ORV/ui/tap";
  Event record;
  record.setPointer(Event::DATA1, &name);
  owner->emit("onSetSound", &record);
  // This event carries a number where the handler expects a pointer to a string. The name set
  // before it must survive, as the start of "ui/tap" shows.
  Event number;
  number.data1 = Vesk::floatToWord(3.0f);
  owner->emit("onSetSound", &number);
  owner->emit("onStart");
  EXPECT_THAT(starts(), ElementsAre(HasSubstr("event:/ui/tap")));
}

TEST_F(SoundEmitters, AHandleThePoolReusedCountsAsNone) {
  Entity* owner = emitter("<Path>ORV/forest/birds</Path>");
  frame(16);
  FMOD::Studio::EventInstance* first = soundOf(owner)->getInstance();
  // As many plays as the pool has places, so the place of the birds is certainly taken over and
  // the handle the emitter holds goes stale.
  for (int i = 0; i < Vesk::DriverAudio::poolSize; ++i) audio->playEvent("ORV/ui/tap");
  EXPECT_FALSE(first->isValid());
  calls.clear();
  owner->emit("onStart");  // plays anew instead of resuming a stale handle
  EXPECT_THAT(starts(), ElementsAre(HasSubstr("event:/forest/birds")));
  EXPECT_TRUE(soundOf(owner)->getInstance()->isValid());
}

TEST_F(SoundEmitters, TheSoundPlaysOnWhenTheEmitterDies) {
  Entity* owner = emitter("<Path>ORV/forest/birds</Path>");
  frame(16);
  FMOD::Studio::EventInstance* playing = soundOf(owner)->getInstance();
  // Cleared just before the destruction, so a stop or release sent by the dying component would
  // show up.
  calls.clear();
  printed([&] { entities->destroyEntity(owner); });
  EXPECT_THAT(calls.texts("EventInstance::"), IsEmpty());
  audio->update();
  // Begins as stopped, so the check fails if getPlaybackState() writes nothing.
  FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
  ASSERT_TRUE(playing->isValid());
  playing->getPlaybackState(&state);
  EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_PLAYING);
}

}  // namespace
