/*
 * Plays events described in code through the studio mixer and compares the samples that come out
 * with levels worked out by hand. The MixTest cases load their events, start them with play(),
 * advance the mix with mixFrames() and read output, clearing it where frame numbers should count
 * from a new start. Output is interleaved stereo at 48 kHz, so 480 frames last 10 ms. A voice
 * comes in over a short ramp, so expected levels either carry entered(k) or are read late in a
 * block. DeviceMix builds a system of its own and pulls frames from the mixer thread through
 * GrantedDevice.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "mix_fixture.h"
#include "platform/audiokit/studio/bank.h"

namespace FMOD::Studio {
namespace {

// A sawtooth that repeats every 100 frames in steps of 0.01: frame 0 is -0.5, frame 50 is 0 and
// frame 99 is 0.49. Neighbouring frames differ, so a voice that is a frame early or late fails the
// comparison.
std::vector<float> ramp(size_t frames) {
  std::vector<float> samples(frames);
  for (size_t i = 0; i < frames; ++i) samples[i] = static_cast<float>(i % 100) / 100.0f - 0.5f;
  return samples;
}

std::vector<float> constant(size_t frames, float value) { return std::vector<float>(frames, value); }

// Linear interpolation of a mono sample at a fractional frame.
float at(const std::vector<float>& samples, double position) {
  const size_t i = static_cast<size_t>(position);
  const double fraction = position - static_cast<double>(i);
  // Past the last sample there is nothing to glide to, so it is held. With 1920 samples at a step
  // of 0.5, output frame 3839 falls at 1919.5 and hears sample 1919 unchanged.
  const float next = i + 1 < samples.size() ? samples[i + 1] : samples[i];
  return samples[i] + (next - samples[i]) * static_cast<float>(fraction);
}

// Silent: under the least step of 24-bit audio (a fade's last gain may be
// a rounding's width above zero when it glides to it).
bool silentFrom(const RecordedOutput& output, size_t first) {
  // Frames are left and right pairs, hence the doubling. When first is at or beyond the end,
  // nothing is compared and the answer is true, so callers must mix further blocks before they
  // ask.
  for (size_t i = first * 2; i < output.samples.size(); ++i) {
    if (std::fabs(output.samples[i]) >= 0x1p-24f) return false;
  }
  return true;
}

TEST_F(MixTest, KnownWaveformAtKnownVolumesGivesTheComputedSamples) {
  // Gain: instrument 0.5 x instance 0.8 x bus 0.5 x VCA 0.5 x master 1 = 0.1.
  const std::vector<float> mono = ramp(1920);
  std::vector<float> stereo;
  // The right channel is the left one inverted at half level, so swapped, summed or duplicated
  // channels all give wrong samples.
  for (float s : mono) stereo.insert(stereo.end(), {s, -s * 0.5f});
  // One playback of the 1920-frame wave. The step is rate / 48000 x pitch: 24 kHz at pitch 1 moves
  // half a sample frame for each output frame.
  struct Case {
    const char* name;
    int channels;
    int rate;
    float pitch;
    double step;  // sample frames per output frame
  };
  const Case cases[] = {
      {"48 kHz", 1, 48000, 1.0f, 1.0},
      {"pitch 2", 1, 48000, 2.0f, 2.0},
      {"24 kHz, resampled", 1, 24000, 1.0f, 0.5},
      {"pitch 0.75", 1, 48000, 0.75f, 0.75},
      {"stereo", 2, 48000, 1.0f, 1.0},
  };
  std::vector<NamedEvent> events;
  for (const Case& c : cases) {
    NamedEvent event = eventNamed(std::string("event:/") + c.name, 1000);
    InstrumentSpec instrument = single(wave(c.name, c.channels == 2 ? stereo : mono, c.channels, c.rate));
    instrument.volume = 0.5f;
    event.definition.instruments = {instrument};
    event.definition.bus = makeGuid("bus:/SFX");
    events.push_back(event);
  }
  load(events);
  bus("bus:/SFX")->setVolume(0.5f);
  VCA* vca = nullptr;
  ASSERT_EQ(system->getVCA("vca:/Effects", &vca), FMOD_OK);
  vca->setVolume(0.5f);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Frame k below counts from the start of this case's event, so the earlier case's output has
    // to go.
    output.samples.clear();
    EventInstance* instance = play((std::string("event:/") + c.name).c_str());
    // Volume and pitch are set before the first block is mixed. The expected samples therefore
    // hold the full 0.8 from frame 0, with no glide from an earlier volume.
    instance->setVolume(0.8f);
    instance->setPitch(c.pitch);
    // 9 blocks make 4320 frames. The longest case, 24 kHz, plays for 1920 / 0.5 = 3840, which
    // leaves 480 frames in which to check for silence.
    for (int block = 0; block < 9; ++block) mixFrames(480);
    const size_t played = static_cast<size_t>(std::ceil(1920 / c.step));
    ASSERT_GE(output.frames(), played);
    for (size_t k = 0; k < played; ++k) {
      const double position = static_cast<double>(k) * c.step;
      // The stereo case has a step of 1, so k indexes the wave directly; the mono cases need the
      // interpolated position. A mono wave is expected at the same level on both sides.
      const float heard = c.channels == 2 ? mono[k] * 0.1f : at(mono, position) * 0.1f;
      ASSERT_NEAR(output.left(k), heard * entered(k), 1e-6f) << "frame " << k;
      // For stereo, the right side is -0.5 of the left before the gain of 0.1, hence -0.05.
      ASSERT_NEAR(output.right(k), (c.channels == 2 ? -mono[k] * 0.05f : heard) * entered(k), 1e-6f) << "frame " << k;
    }
    // The sample has played out: a pitch of 2 takes half the time.
    EXPECT_TRUE(silentFrom(output, played));
    instance->release();
  }
}

TEST_F(MixTest, PauseStopAndZeroVolumesGiveSilence) {
  NamedEvent hum = eventNamed("event:/hum", 1000, true);
  InstrumentSpec instrument = single(wave("hum", constant(480, 0.5f)));
  instrument.looping = true;
  hum.definition.instruments = {instrument};
  hum.definition.bus = makeGuid("bus:/SFX");
  // 10 ms is 480 frames, so the fade of the "faded out" case fits in the one block mixed after the
  // stop.
  hum.definition.fadeOutMs = 10;
  load({hum});
  // One way to silence the playing hum; each is applied to a fresh instance by the loop below.
  struct Case {
    const char* name;
    std::function<void(EventInstance*, System*)> silence;
  };
  auto volumeOf = [](const char* kind, const char* path) {
    // Captures by copy, because the closure runs after volumeOf has returned and its parameters
    // are gone. The two pointers refer to string literals, which last as long as the program.
    return [=](EventInstance*, System* studio) {
      if (kind[0] == 'b') {
        Bus* bus = nullptr;
        studio->getBus(path, &bus);
        bus->setVolume(0.0f);
      } else {
        VCA* vca = nullptr;
        studio->getVCA(path, &vca);
        vca->setVolume(0.0f);
      }
    };
  };
  const Case cases[] = {
      {"paused", [](EventInstance* i, System*) { i->setPaused(true); }},
      {"stopped at once", [](EventInstance* i, System*) { i->stop(FMOD_STUDIO_STOP_IMMEDIATE); }},
      {"faded out", [](EventInstance* i, System*) { i->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT); }},
      {"released", [](EventInstance* i, System*) { i->release(); }},
      {"bus at 0", volumeOf("bus", "bus:/SFX")},
      {"VCA at 0", volumeOf("vca", "vca:/Effects")},
      {"master at 0", volumeOf("bus", "bus:/")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventInstance* instance = play("event:/hum");
    mixFrames(480);
    mixFrames(480);
    // The hum must be heard at full level first, or silence afterwards would prove nothing. This
    // also shows that the volumes the case before set to 0 are back at 1.
    ASSERT_NEAR(output.left(output.frames() - 1), 0.5f, 1e-6f);
    c.silence(instance, system);
    mixFrames(480);  // a volume glides to its new value over this block, a fade ends in it
    // Silence is asked for from here on, after the block in which a glide or fade may still sound.
    const size_t from = output.frames();
    mixFrames(480);
    mixFrames(480);
    EXPECT_TRUE(silentFrom(output, from));
    instance->release();
    // Bus and VCA volumes belong to the system and outlive the instance, so each case puts them
    // back for the next one.
    for (const char* path : {"bus:/", "bus:/SFX"}) bus(path)->setVolume(1.0f);
    VCA* vca = nullptr;
    system->getVCA("vca:/Effects", &vca);
    vca->setVolume(1.0f);
    output.samples.clear();
  }
}

TEST_F(MixTest, ThreeDimensionalEventsFadeWithDistanceAndPanToTheirSide) {
  NamedEvent chime = eventNamed("event:/chime", 1000, true);
  InstrumentSpec instrument = single(wave("chime", constant(480, 0.5f)));
  instrument.looping = true;
  chime.definition.instruments = {instrument};
  chime.definition.is3D = true;
  // Full level up to 2, none from 10 on, and a straight line between. At a distance of 6 the gain
  // is (10 - 6) / (10 - 2) = 0.5, so the wave's 0.5 is heard as 0.25.
  chime.definition.minimumDistance = 2.0f;
  chime.definition.maximumDistance = 10.0f;
  NamedEvent plain = eventNamed("event:/plain", 1000, true);
  InstrumentSpec everywhere = single(wave("plain", constant(480, 0.25f)));
  everywhere.looping = true;
  plain.definition.instruments = {everywhere};
  load({chime, plain});
  FMOD_3D_ATTRIBUTES listener;
  listener.forward = {0.0f, 0.0f, 1.0f};
  listener.up = {0.0f, 1.0f, 0.0f};  // right is +x
  ASSERT_EQ(system->setListenerAttributes(0, &listener), FMOD_OK);

  struct Case {
    const char* name;
    FMOD_VECTOR position;
    float left, right;
  };
  // A sound straight ahead is shared at equal power: each side gets sqrt(0.5), so 0.5 becomes
  // about 0.354. A sound fully to one side keeps its whole level there.
  const float half = std::sqrt(0.5f) * 0.5f;
  const Case cases[] = {
      {"at the maximum distance", {10.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
      {"beyond it", {0.0f, 0.0f, -30.0f}, 0.0f, 0.0f},
      {"ahead, within the minimum", {0.0f, 0.0f, 1.0f}, half, half},
      {"to the right, half way", {6.0f, 0.0f, 0.0f}, 0.0f, 0.25f},
      {"to the left, near", {-2.0f, 0.0f, 0.0f}, 0.5f, 0.0f},
  };
  FMOD_3D_ATTRIBUTES nowhere = listener;
  // NaN spreads through sums: one voice with a NaN gain would turn the whole mix into NaN, and the
  // plain event's 0.25 would be lost with it.
  nowhere.position.x = std::nanf("");
  ASSERT_EQ(system->setListenerAttributes(0, &nowhere), FMOD_OK);
  // A listener at no position hears no 3-D event, and the rest of the mix plays on.
  EventInstance* lost = play("event:/chime");
  EventInstance* heard = play("event:/plain");
  mixFrames(480);
  EXPECT_EQ(output.left(400), 0.25f);  // past the voices' entry
  EXPECT_EQ(output.right(400), 0.25f);
  lost->release();
  heard->release();
  output.samples.clear();
  // The cases below measure distance and side from this listener, so the one without a position
  // must be replaced first.
  ASSERT_EQ(system->setListenerAttributes(0, &listener), FMOD_OK);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    output.samples.clear();
    EventInstance* instance = play("event:/chime");
    FMOD_3D_ATTRIBUTES attributes;
    attributes.position = c.position;
    // Placed before the first block, so that block is already mixed at the case's position.
    instance->set3DAttributes(&attributes);
    mixFrames(480);
    EXPECT_NEAR(output.left(400), c.left, 1e-6f);
    EXPECT_NEAR(output.right(400), c.right, 1e-6f);
    instance->release();
  }
}

TEST_F(MixTest, LoopingInstrumentLoopsAndOneShotEnds) {
  const std::vector<float> samples = ramp(300);
  NamedEvent loop = eventNamed("event:/loop", 1000, true);
  InstrumentSpec looping = single(wave("loop", samples));
  looping.looping = true;
  loop.definition.instruments = {looping};
  NamedEvent shot = eventNamed("event:/shot", 1000);
  shot.definition.instruments = {single(wave("shot", samples))};
  load({loop, shot});

  play("event:/loop");
  for (int i = 0; i < 3; ++i) mixFrames(480);
  // 1440 frames take the 300-frame wave through 4.8 passes. The entry ramp applies to the first
  // one alone; a wrap back to frame 0 brings no new ramp.
  for (size_t k = 0; k < output.frames(); ++k) ASSERT_NEAR(output.left(k), samples[k % 300] * entered(k), 1e-6f) << k;

  output.samples.clear();
  EventInstance* one = play("event:/shot");
  for (int i = 0; i < 3; ++i) mixFrames(480);
  // The looping event plays on beneath: take it out of the sum.
  for (size_t k = 0; k < output.frames(); ++k) {
    const float shotPart = k < 300 ? samples[k] * entered(k) : 0.0f;
    // The loop had played 1440 frames when output was cleared, and 1440 % 300 = 240, so frame 0
    // here lies over its sample 240. It is long past its entry and needs no entered(k).
    ASSERT_NEAR(output.left(k) - samples[(k + 1440) % 300], shotPart, 1e-6f) << k;
  }
  FMOD_STUDIO_PLAYBACK_STATE state;
  one->getPlaybackState(&state);
  EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_PLAYING);  // its timeline runs on, silent
}

TEST_F(MixTest, TimelinePlacesInstrumentsAndPlaylistsTakeTurns) {
  // A timeline of 20 ms that loops: the multi-instrument from 10 ms to its
  // end, its two entries in turn, one each lap.
  NamedEvent event = eventNamed("event:/turns", 20, true);
  // Placed at 10 ms for 10 ms. Both waves last 20 ms, so the instrument's end cuts them off, not
  // the end of their samples.
  InstrumentSpec multi = single(wave("low", constant(960, 0.25f)), 10, 10);
  multi.waves.push_back(wave("high", constant(960, 0.5f)));
  event.definition.instruments = {multi};
  load({event});
  play("event:/turns");
  // 14 steps are 70 ms. The instrument sounds from 10, 30 and 50 ms, which gives three stretches:
  // low, high, low.
  for (int i = 0; i < 14; ++i) mixFrames(240);  // 5 ms steps: 3 laps and a half
  // The loudest level of each stretch of sound between silences: an entry
  // comes in and goes out over the mixer's ramp, which is as long as a step.
  std::vector<float> heard;
  bool silent = true;
  for (size_t k = 0; k < output.frames(); ++k) {
    const float level = output.left(k);
    // Starting with silent true makes the first audible frame add an entry, so back() below never
    // meets an empty list.
    if (level != 0.0f && silent) heard.push_back(level);
    if (level != 0.0f) heard.back() = std::max(heard.back(), level);
    silent = level == 0.0f;
  }
  ASSERT_EQ(heard.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(heard[i], i == 1 ? 0.5f : 0.25f, 1e-6f) << i;
  EXPECT_EQ(output.left(0), 0.0f);  // the instrument starts at 10 ms
}

TEST_F(MixTest, AnInstrumentEndsAtItsEndAndASustainPointHoldsItUntilKeyOff) {
  // The instrument lasts from 0 to 30 ms; the timeline holds at 10 ms.
  NamedEvent held = eventNamed("event:/held", 1000);
  InstrumentSpec instrument = single(wave("held", constant(480, 0.5f)), 0, 30);
  // The wave lasts 10 ms and the hold 90 ms more, so it has to loop to be heard throughout.
  instrument.looping = true;
  held.definition.instruments = {instrument};
  held.definition.sustainPointMs = 10;
  load({held});
  EventInstance* instance = play("event:/held");
  for (int i = 0; i < 10; ++i) mixFrames(480);  // 100 ms, held at the sustain point
  // Skips the entry ramp, two floats to a frame. Past it the gain is exactly 1, and 0.5 has an
  // exact float value, so plain equality holds.
  EXPECT_TRUE(std::all_of(output.samples.begin() + 2 * Kit::Mixer::rampFrames, output.samples.end(),
                          [](float s) { return s == 0.5f; }));
  ASSERT_EQ(instance->keyOff(), FMOD_OK);
  mixFrames(480);  // 10 to 20 ms
  EXPECT_EQ(output.left(output.frames() - 1), 0.5f);
  mixFrames(480);  // 20 to 30 ms
  // The timeline stands at 30 ms here, the instrument's end. This first frame still sounds because
  // the voice leaves over the ramp, and rampFrames later it must be silent.
  const size_t ended = output.frames();
  mixFrames(480);  // past the instrument's end, which it leaves over the mixer's ramp
  mixFrames(480);
  EXPECT_NE(output.left(ended), 0.0f);
  EXPECT_TRUE(silentFrom(output, ended + Kit::Mixer::rampFrames));
  FMOD_STUDIO_PLAYBACK_STATE state;
  instance->getPlaybackState(&state);
  EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_PLAYING);  // the timeline goes on without it
}

// A device that takes only the frames the test grants it.
class GrantedDevice final : public FMOD::MixOutput {
 public:
  // Room for far more than the three takes of 512 floats, so write() does not reallocate on the
  // mixer thread.
  GrantedDevice() { samples.reserve(48000); }
  bool clockDriven() const override { return false; }
  int room() override { return granted.load(std::memory_order_acquire); }
  void write(const float* frames, int count) override {
    samples.insert(samples.end(), frames, frames + count * 2);
    // Counted down after the samples are in. This release pairs with the acquire in take(): once
    // the test sees 0, it also sees the whole vector.
    granted.fetch_sub(count, std::memory_order_release);
  }
  // Lets the mixer thread write frames more frames and waits until it has.
  void take(int frames) {
    // Sets the grant and does not add to it, which is right because the wait below leaves no
    // earlier grant open. It blocks until the mixer thread has written every frame, so a mixer
    // that writes nothing hangs the test.
    granted.store(frames, std::memory_order_release);
    while (granted.load(std::memory_order_acquire) > 0) std::this_thread::yield();
  }
  // Frames granted and not yet written; the one value both threads change.
  std::atomic<int> granted{0};
  std::vector<float> samples;  // read by the test only between takes
};

TEST(DeviceMix, TheMixerThreadFeedsADeviceAndASuspendedMixerFeedsItSilence) {
  GrantedDevice device;
  RegisteredBanks banks;
  double seconds = 0.0;
  System* system = nullptr;
  ASSERT_EQ(System::create(&system), FMOD_OK);
  system->setBankSource(&banks);
  system->setClock([&] { return seconds; });
  // The bank source, clock and output are given before initialize(). The device, banks and clock
  // value are declared ahead of the system and outlive its release at the end.
  system->setMixOutput(&device);
  FMOD::System* core = nullptr;
  system->getCoreSystem(&core);
  ASSERT_EQ(system->initialize(64, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  // The waveform: a test codec container of 0.5 s of 0.25.
  std::vector<uint8_t> bytes(12 + 24000 * 4);
  const int channels = 1, rate = 48000;
  // Header of 12 bytes: tag, channel count and rate, then 24000 floats, which are 0.5 s at 48 kHz.
  std::memcpy(bytes.data(), "TPCM", 4);
  std::memcpy(bytes.data() + 4, &channels, 4);
  std::memcpy(bytes.data() + 8, &rate, 4);
  for (size_t i = 0; i < 24000; ++i) {
    const float value = 0.25f;
    std::memcpy(bytes.data() + 12 + i * 4, &value, 4);
  }
  // The codec must be known before createSound() meets the container.
  core->registerCodec(std::make_unique<TestPcmFactory>());
  FMOD_CREATESOUNDEXINFO info;
  info.length = static_cast<uint32_t>(bytes.size());
  FMOD::Sound* sound = nullptr;
  ASSERT_EQ(core->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY, &info, &sound), FMOD_OK);
  banks.setWaveSound(makeGuid("level"), sound);
  NamedEvent level = eventNamed("event:/level", 1000);
  InstrumentSpec instrument;
  instrument.waves = {makeGuid("level")};
  level.definition.instruments = {instrument};
  banks.add("device.bank", bankOf("device", {level}));
  ASSERT_EQ(system->loadBankFile("device.bank", FMOD_STUDIO_LOAD_BANK_NORMAL, nullptr), FMOD_OK);
  EventDescription* description = nullptr;
  system->getEvent("event:/level", &description);
  EventInstance* instance = nullptr;
  description->createInstance(&instance);
  instance->start();

  auto takenLevel = [&] {
    device.take(256);
    // The left sample of the last frame taken; the first frames may still lie in the voice's
    // entry.
    return device.samples[device.samples.size() - 2];
  };
  seconds += 0.01;
  system->update();
  EXPECT_EQ(takenLevel(), 0.25f);
  core->mixerSuspend();
  seconds += 0.01;
  system->update();
  // A device goes on asking while the mixer is suspended, so it gets frames of zeros. Without them
  // take() would not return.
  EXPECT_EQ(takenLevel(), 0.0f);
  core->mixerResume();
  seconds += 0.01;
  system->update();
  EXPECT_EQ(takenLevel(), 0.25f);
  // The system goes first, while the sound, banks and device it uses still exist.
  system->release();
  sound->release();
}

TEST_F(MixTest, ASuspendedMixerMixesNothingAndItsVoicesGoOnWhereTheyWere) {
  const std::vector<float> samples = ramp(2400);
  NamedEvent long_ = eventNamed("event:/long", 1000);
  long_.definition.instruments = {single(wave("long", samples))};
  load({long_});
  play("event:/long");
  mixFrames(480);
  ASSERT_EQ(core->mixerSuspend(), FMOD_OK);
  mixFrames(480);
  mixFrames(480);
  // This output got nothing during the suspension, unlike the device above, which is fed silence.
  EXPECT_EQ(output.frames(), 480u);
  ASSERT_EQ(core->mixerResume(), FMOD_OK);
  mixFrames(480);
  ASSERT_EQ(output.frames(), 960u);
  // Frame 480 must carry sample 480. Had the voice run on through the two suspended blocks, it
  // would carry sample 1440, and the ramp tells them apart: 480 % 100 = 80, 1440 % 100 = 40.
  for (size_t k = 0; k < 960; ++k) ASSERT_NEAR(output.left(k), samples[k] * entered(k), 1e-6f) << k;
}

TEST_F(MixTest, AParameterPicksTheInstrumentThatSounds) {
  NamedEvent music = eventNamed("event:/music", 1000, true);
  music.definition.parameters = {ParameterSpec{"Song", {7, 7}, 0.0f, 4.0f, 0.0f, 0.0f}};
  for (int song : {1, 2}) {
    InstrumentSpec cue = single(wave("cue" + std::to_string(song), constant(480, 0.25f * song)));
    cue.looping = true;
    // Index into the event's parameters, where "Song" is the only one. The cue sounds while that
    // parameter equals parameterValue.
    cue.parameter = 0;
    cue.parameterValue = static_cast<float>(song);
    music.definition.instruments.push_back(cue);
  }
  load({music});
  EventInstance* instance = play("event:/music");
  struct Step {
    float song;
    float level;
  };
  // 0 and 3 are within the parameter's range but belong to no cue, so they are silent. The last
  // step returns to 1 to show that a cue which was left can start again.
  for (const Step& step : {Step{0, 0}, Step{1, 0.25f}, Step{2, 0.5f}, Step{3, 0}, Step{1, 0.25f}}) {
    SCOPED_TRACE(step.song);
    instance->setParameterByName("Song", step.song);
    output.samples.clear();
    mixFrames(480);
    mixFrames(480);  // a new cue has taken over from the last one
    EXPECT_EQ(output.left(700), step.level);
  }
}

TEST_F(MixTest, TheSumIsClippedOnceAtTheOutput) {
  NamedEvent loud = eventNamed("event:/loud", 1000, true);
  InstrumentSpec high = single(wave("high", constant(480, 0.8f)));
  high.volume = 2.0f;  // 1.6 on its own
  high.looping = true;
  NamedEvent low = eventNamed("event:/low", 1000, true);
  InstrumentSpec under = single(wave("low", constant(480, -0.8f)));
  under.looping = true;
  loud.definition.instruments = {high};
  low.definition.instruments = {under};
  load({loud, low});
  play("event:/loud");
  mixFrames(480);
  EXPECT_EQ(output.left(400), 1.0f);
  play("event:/low");
  output.samples.clear();
  mixFrames(480);
  // 1.6 - 0.8 = 0.8. Clipping each voice on its own would give 1.0 - 0.8 = 0.2.
  EXPECT_NEAR(output.left(400), 0.8f, 1e-6f);
  EXPECT_NEAR(output.right(400), 0.8f, 1e-6f);
}

}  // namespace
}  // namespace FMOD::Studio
