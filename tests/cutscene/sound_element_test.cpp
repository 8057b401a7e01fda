// The sound element's seven kinds against the audio driver over banks
// described in code, with every kit call recorded.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "cutscene/action.h"
#include "cutscene/entity_adapter.h"
#include "cutscene/sound_element.h"
#include "cutscene/thread.h"
#include "cutscene_fixture.h"
#include "drivers/audio_driver.h"
#include "drivers/file_system.h"
#include "platform/audiokit/bus.h"
#include "platform/audiokit/call_recording.h"
#include "platform/audiokit/registered_banks.h"
#include "platform/host/fake/temporary_folder.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

class Sounds : public cutscene_test::CutsceneWorld {
 protected:
  // The bank on disk is an empty file; its contents come from the description registered under the
  // same path. The bank source has to be set before the audio driver initialises, and the
  // recording is cleared last so that a test sees only the calls made after start-up.
  Sounds() {
    using namespace FMOD::Studio;
    host.setBundleFolder(root.pathOf("bundle"));
    NamedEvent music = eventNamed("event:/music/Music", 600000, true);
    music.definition.parameters = {{"Song", {1, 1}, 0.0f, 47.0f, 0.0f, 0.0f}, {"Intensity", {1, 2}, 0.0f, 10.0f, 0.0f, 0.0f}};
    NamedEvent motor = eventNamed("event:/forest/motor", 60000, true);
    // Rpm rests at 2, the start value that the glide test counts from.
    motor.definition.parameters = {{"Rpm", {1, 3}, 0.0f, 10.0f, 2.0f, 0.0f}};
    BankContents master = bankOf("master", {music, eventNamed("event:/ui/tap", 200), motor});
    // Only these two buses exist, which is what makes the category "Nowhere" one without a bus.
    master.buses = {{makeGuid("bus:/"), true}, {makeGuid("bus:/SFX"), false}};
    addPath(master, "bus:/");
    addPath(master, "bus:/SFX");
    root.write("bundle/sounds/MasterBank.bank", "");
    banks.add(root.pathOf("bundle/sounds/MasterBank.bank"), master);
    printed([&] {
      Vesk::DriverFileSystem::initialise();
      Vesk::DriverAudio::setBankSource(&banks);
      Vesk::DriverAudio::initialise();
    });
    audio = Vesk::DriverAudio::getSingleton();
    audio->update();
    calls.clear();
  }
  ~Sounds() override {
    // The cutscene goes first, while the audio driver still stands. The bank source is taken back
    // because banks is a member and dies right after this body.
    cutscene.reset();
    Vesk::DriverAudio::shutdown();
    Vesk::DriverAudio::setBankSource(nullptr);
    Vesk::DriverFileSystem::shutdown();
  }

  // Loads one action "s" holding the sound element and starts it on "t".
  void start(const std::string& sound) {
    load("<ActionChain name=\"s\">" + sound + "</ActionChain>");
    cutscene->createThread("t", "s");
  }
  float busVolume(const char* path) const {
    // The -1 is a volume no test expects, so a read that leaves it untouched shows up in the
    // comparison.
    FMOD::Studio::Bus* bus = nullptr;
    float volume = -1.0f;
    EXPECT_EQ(audio->getStudioSystem()->getBus(path, &bus), FMOD_OK);
    bus->getVolume(&volume);
    return volume;
  }
  bool cueActive(const char* cue) const {
    std::string name = cue;
    return audio->isCueActive(name);
  }
  // Returns the first child of the loaded action "s", not of the copy that the thread runs. After
  // a change made through it, the action must be set on the thread again.
  Vesk::CutsceneSound* element() {
    return dynamic_cast<Vesk::CutsceneSound*>(cutscene->getAction("s")->getChildren().front());
  }

  Vesk::Platform::TemporaryFolder root;
  FMOD::Studio::RegisteredBanks banks;
  FMOD::Studio::CallRecording calls;
  Vesk::DriverAudio* audio = nullptr;
};

TEST_F(Sounds, TheFirstRecognisedChildDecidesTheKind) {
  load(R"(
    <ActionChain name="kinds">
      <Sound name="both"><MasterVolume volume="0"/><Event name="ORV/ui/tap"/></Sound>
      <Sound name="none"><Volume/></Sound>
      <Sound name="cue"><MusicCue name="Cabin"/></Sound>
      <Sound name="category"><CategoryVolume category="SFX" volume="0.5"/></Sound>
    </ActionChain>)");
  const auto kindOf = [&](const char* name) {
    return std::string(dynamic_cast<Vesk::CutsceneSound*>(cutscene->getElement(name))->getType());
  };
  // MasterVolume stands before Event in the XML and the kind is still Event, so the order of the
  // children does not decide.
  EXPECT_EQ(kindOf("both"), "Event");
  EXPECT_EQ(kindOf("cue"), "MusicCue");
  EXPECT_EQ(kindOf("category"), "CategoryVolume");
  // Without a recognised child nothing is read, not even the name.
  EXPECT_EQ(cutscene->getElement("none"), nullptr);
  auto* none = dynamic_cast<Vesk::CutsceneSound*>(cutscene->getAction("kinds")->getChildren()[1]);
  EXPECT_EQ(std::string(none->getType()), "Event");
  EXPECT_EQ(none->getSoundName(), "");
  // A number that belongs to no kind gives an empty type name.
  none->getWritableSettings().type = 9;
  EXPECT_EQ(std::string(none->getType()), "");
}

TEST_F(Sounds, EventPlaysAtTheFirstSendAndStopsWithFadeOutWhenDone) {
  start(R"(<Sound duration="1" delay="3"><Event name="ORV/ui/tap"/></Sound>)");
  frame();
  EXPECT_THAT(calls.texts("EventInstance::start"), SizeIs(1));  // the delay only postpones completion
  frame();
  EXPECT_THAT(calls.texts("EventInstance::start"), SizeIs(1));
  // Delay 3 and duration 1 make 4 seconds, and the eighteen frames in all run past them. The
  // single stop ends in 0, FMOD's mode that allows the fade-out.
  for (int i = 0; i < 16; ++i) frame();
  EXPECT_THAT(calls.texts("EventInstance::stop"), ElementsAre(testing::EndsWith(", 0)")));
}

TEST_F(Sounds, EventMarkedDontStopWhenDonePlaysOn) {
  start(R"(<Sound duration="0.5"><Event name="ORV/ui/tap"><DontStopWhenDone/></Event></Sound>)");
  for (int i = 0; i < 4; ++i) frame();
  // Shows that the action is over; without this the missing stop below would prove nothing.
  EXPECT_TRUE(cutscene->getThread("t")->isEmpty());
  EXPECT_THAT(calls.texts("EventInstance::start"), SizeIs(1));
  EXPECT_THAT(calls.texts("EventInstance::stop"), IsEmpty());
}

TEST_F(Sounds, APlainEventStartedBeforeTheStepNeverPlaysButOneStartedInsideItDoes) {
  load(R"(
    <ActionChain name="s"><Sound><Event name="ORV/ui/tap"/></Sound></ActionChain>
    <ActionChain name="first"><Wait/></ActionChain>
    <Action name="after"><Sound><Event name="ORV/ui/tap"/></Sound></Action>)");
  // With no duration the sound completes in its first step, before the frame's sends, and the
  // event is started only by a send.
  cutscene->createThread("t", "s");
  frame();
  EXPECT_THAT(calls.texts("EventInstance::start"), IsEmpty());
  // The Wait is over at its first step, so "after" begins within that step and gets a send before
  // a step of its own. That step comes one frame later and stops the event.
  cutscene->createThread("t", "first");
  frame();  // "after" starts in the step and is sent in this frame
  EXPECT_THAT(calls.texts("EventInstance::start"), SizeIs(1));
  EXPECT_THAT(calls.texts("EventInstance::stop"), IsEmpty());
  frame();
  EXPECT_THAT(calls.texts("EventInstance::stop"), ElementsAre(testing::EndsWith(", 0)")));
}

TEST_F(Sounds, APlainEventStartedByADoActionAfterAWaitPlaysInThatFramesSends) {
  load(R"(
    <ActionChain name="s"><Wait duration="1"/><DoAction actionName="blip" delay="1" duration="1"/></ActionChain>
    <ActionChain name="blip"><Sound><Event name="ORV/ui/tap"/></Sound></ActionChain>)");
  cutscene->createThread("t", "s");
  // Three frames leave the DoAction short of its delay of 1 second.
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_THAT(calls.texts("EventInstance::start"), IsEmpty());
  frame();  // at 1 second the DoAction's span begins and its sends start "blip"
  EXPECT_THAT(calls.texts("EventInstance::start"), SizeIs(1));
  EXPECT_THAT(calls.texts("EventInstance::stop"), IsEmpty());
  // "blip" was started by the sends, so this is its first step, and with no duration it finishes
  // here.
  frame();
  EXPECT_THAT(calls.texts("EventInstance::stop"), ElementsAre(testing::EndsWith(", 0)")));
}

TEST_F(Sounds, SoundParamGlidesFromTheValueReadAtTheFirstStep) {
  FMOD::Studio::EventInstance* motor = audio->playEvent("ORV/forest/motor");
  ASSERT_NE(motor, nullptr);
  start(R"(<Sound duration="1"><SoundParam name="Rpm" value="8"/></Sound>)");
  // The element's new record reaches only copies made afterwards.
  element()->setSoundEvent(motor);
  // The running copy was made before the event was set, so it has nothing to send to.
  frame();
  EXPECT_THAT(calls.texts("EventInstance::setParameterByName"), IsEmpty());
  // Makes a fresh copy, which carries the motor event.
  cutscene->getThread("t")->setCurrent(cutscene->getAction("s"));
  const auto rpm = [&] {
    float value = -1.0f;
    motor->getParameterByName("Rpm", &value);
    return value;
  };
  // The step reads 2 and moves the time to 0.5, and the send that follows sets 2 + (8 - 2) * 0.5 =
  // 5.
  frame(0.5f);
  EXPECT_EQ(rpm(), 5.0f);  // from 2 (the default) halfway to 8
  frame(0.5f);
  EXPECT_EQ(rpm(), 8.0f);
  calls.clear();
  // The time passes the duration of 1, so the element finishes and sets the target once more. The
  // recording was cleared just before to single out that call.
  frame(0.5f);
  EXPECT_THAT(calls.texts("EventInstance::setParameterByName"), ElementsAre(testing::HasSubstr("Rpm, 8")));
}

TEST_F(Sounds, SoundParamWithoutAReadableParameterSendsNothing) {
  FMOD::Studio::EventInstance* tap = audio->playEvent("ORV/ui/tap");
  start(R"(<Sound duration="1"><SoundParam name="Missing" value="8"/></Sound>)");
  element()->setSoundEvent(tap);
  cutscene->getThread("t")->setCurrent(cutscene->getAction("s"));
  calls.clear();
  // Together 0.75 seconds, still inside the duration of 1, so the element is running in both
  // steps.
  frame(0.5f);
  frame(0.25f);
  // Asked once a step, never sent while unread.
  EXPECT_THAT(calls.texts("EventInstance::getParameterByName"), SizeIs(2));
  EXPECT_THAT(calls.texts("EventInstance::setParameterByName"), IsEmpty());
}

TEST_F(Sounds, MusicCueBeginsAtTheFirstSendAndEndsWhenDone) {
  start(R"(<Sound duration="1"><MusicCue name="Cabin"/></Sound>)");
  frame();
  EXPECT_TRUE(cueActive("Cabin"));
  EXPECT_TRUE(audio->isMusicPlaying());
  // Six frames in all carry the cue past its 1 second, and finishing ends it.
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_FALSE(cueActive("Cabin"));
}

TEST_F(Sounds, MusicCueFinishTable) {
  // fired: the action runs for a frame before it completes; not fired: a
  // zero duration completes it at the first step, before any send. Another
  // cue plays first, so an ended cue shows as music no longer playing.
  struct Case {
    const char* sound;
    bool cueActiveAfter;
    bool musicPlayingAfter;
  };
  // The last two rows complete without a send. With DontStopWhenDone the cue is active all the
  // same, so finishing must begin it; without the mark, finishing ends the music although "Bones"
  // never began.
  const Case cases[] = {
      {R"(<Sound duration="0.5"><MusicCue name="Bones"/></Sound>)", false, false},
      {R"(<Sound duration="0.5"><MusicCue name="Bones"><DontStopWhenDone/></MusicCue></Sound>)", true, true},
      {R"(<Sound><MusicCue name="Bones"><DontStopWhenDone/></MusicCue></Sound>)", true, true},
      {R"(<Sound><MusicCue name="Bones"/></Sound>)", false, false},
  };
  for (const Case& c : cases) {
    // A new cutscene lets each row load "s" and start "t" afresh. The audio driver is shared by
    // the rows, so cues left by the row before are ended too.
    cutscene = std::make_unique<Vesk::Cutscene>();
    audio->endAllMusicCues();
    std::string other = "Cabin";
    audio->beginMusicCue(other);
    start(c.sound);
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_TRUE(cutscene->getThread("t")->isEmpty()) << c.sound;
    EXPECT_EQ(cueActive("Bones"), c.cueActiveAfter) << c.sound;
    EXPECT_EQ(audio->isMusicPlaying(), c.musicPlayingAfter) << c.sound;
  }
}

TEST_F(Sounds, MusicParamIsSetOnceAtTheFirstSend) {
  start(R"(<Sound duration="1"><MusicParam name="Intensity" value="2"/></Sound>)");
  // Six frames cover several sends and the finish, yet just one call is expected. The event path
  // in the filter keeps out calls on other events.
  for (int i = 0; i < 6; ++i) frame();
  EXPECT_THAT(calls.texts("EventInstance::setParameterByName(event:/music/Music"),
              ElementsAre(testing::HasSubstr("Intensity, 2")));
}

TEST_F(Sounds, VolumesGlideFromWhereTheyWereAndEndOnTheTarget) {
  start(R"(
    <Sound duration="2"><CategoryVolume category="SFX" volume="0"/></Sound>
    <Sound duration="2"><MusicVolume volume="0.5"/></Sound>)");
  frame(0.5f);
  frame(0.5f);
  frame(0.5f);  // set at the start of the third step, at 1 s
  // Both volumes start at 1 and are halfway at 1 of 2 seconds: 1 + (0 - 1) * 0.5 = 0.5 for the bus
  // and 1 + (0.5 - 1) * 0.5 = 0.75 for the music.
  EXPECT_EQ(busVolume("bus:/SFX"), 0.5f);
  EXPECT_EQ(audio->getMusicVolume(), 0.75f);
  // Seven frames make 3.5 seconds, well past the duration, and the volumes must rest exactly on
  // their targets.
  for (int i = 0; i < 4; ++i) frame(0.5f);
  EXPECT_TRUE(cutscene->getThread("t")->isEmpty());
  EXPECT_EQ(busVolume("bus:/SFX"), 0.0f);
  EXPECT_EQ(audio->getMusicVolume(), 0.5f);
}

TEST_F(Sounds, MasterVolumeAndACategoryWithoutABus) {
  start(R"(
    <Sound duration="1"><MasterVolume volume="0"/></Sound>
    <Sound duration="1"><CategoryVolume category="Nowhere" volume="0"/></Sound>)");
  frame(0.5f);
  // This step sets the volume for the time at its start, 0.5 seconds, so its own length of 0.25
  // does not show in the result.
  frame(0.25f);
  EXPECT_EQ(audio->getVolume(), 0.5f);
  for (int i = 0; i < 4; ++i) frame(0.5f);
  EXPECT_EQ(audio->getVolume(), 0.0f);
  // A category without a bus reads as 1, and the glide to 0 leaves no trace on it.
  EXPECT_EQ(cutscene->getAdapter()->getCategoryVolume("Nowhere"), 1.0f);
}

}  // namespace
