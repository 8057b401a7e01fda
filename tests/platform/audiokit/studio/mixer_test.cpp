#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "mix_fixture.h"
#include "platform/audiokit/studio/bank.h"

namespace FMOD::Studio {
namespace {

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
  const float next = i + 1 < samples.size() ? samples[i + 1] : samples[i];
  return samples[i] + (next - samples[i]) * static_cast<float>(fraction);
}

// Silent: under the least step of 24-bit audio (a ramp's last level may be
// a rounding's width above zero).
bool silentFrom(const RecordedOutput& output, size_t first) {
  for (size_t i = first * 2; i < output.samples.size(); ++i) {
    if (std::fabs(output.samples[i]) >= 0x1p-24f) return false;
  }
  return true;
}

// The largest step between neighbouring frames of interleaved stereo, over
// both channels.
float largestStep(const std::vector<float>& stereo) {
  float largest = 0.0f;
  for (size_t i = 2; i < stereo.size(); ++i) largest = std::max(largest, std::fabs(stereo[i] - stereo[i - 2]));
  return largest;
}

// A mono waveform's own largest step, played at its rate and looped.
float ownLargestStep(const std::vector<float>& samples) {
  float largest = std::fabs(samples.front() - samples.back());
  for (size_t i = 1; i < samples.size(); ++i) largest = std::max(largest, std::fabs(samples[i] - samples[i - 1]));
  return largest;
}

TEST_F(MixTest, KnownWaveformAtKnownVolumesGivesTheComputedSamples) {
  // Gain: instrument 0.5 x instance 0.8 x bus 0.5 x VCA 0.5 x master 1 = 0.1.
  const std::vector<float> mono = ramp(1920);
  std::vector<float> stereo;
  for (float s : mono) stereo.insert(stereo.end(), {s, -s * 0.5f});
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
    output.samples.clear();
    EventInstance* instance = play((std::string("event:/") + c.name).c_str());
    instance->setVolume(0.8f);
    instance->setPitch(c.pitch);
    for (int block = 0; block < 9; ++block) mixFrames(480);
    const size_t played = static_cast<size_t>(std::ceil(1920 / c.step));
    ASSERT_GE(output.frames(), played);
    for (size_t k = 0; k < played; ++k) {
      const double position = static_cast<double>(k) * c.step;
      const float heard = c.channels == 2 ? mono[k] * 0.1f : at(mono, position) * 0.1f;
      ASSERT_NEAR(output.left(k), heard * entered(k), 1e-6f) << "frame " << k;
      ASSERT_NEAR(output.right(k), (c.channels == 2 ? -mono[k] * 0.05f : heard) * entered(k), 1e-6f) << "frame " << k;
    }
    // The sample has played out: a pitch of 2 takes half the time.
    EXPECT_TRUE(silentFrom(output, played));
    instance->release();
  }
}

// A voice that enters part-way through an update starts as far into its
// sample as its step takes it in that time, and goes on at that step: the
// pitch's step held to the mixer's largest, a pitch of zero or below holding
// the first sample, and one that is not finite silent.
TEST_F(MixTest, AVoiceThatEntersPartWayStartsWhereItsStepTakesIt) {
  // Each sample frame a level of its own, so that a position is heard.
  std::vector<float> rising(48000);
  for (size_t i = 0; i < rising.size(); ++i) rising[i] = 0.25f + static_cast<float>(i) / 96000.0f;
  struct Case {
    const char* name;
    float instancePitch;
    float instrumentPitch;
    std::optional<double> step;  // sample frames per output frame; none: silent
  };
  const Case cases[] = {
      {"pitch 2", 2.0f, 1.0f, 2.0},
      {"past the largest step", 100.0f, 1.0f, Kit::Mixer::maxStep},
      {"past a float's range", FLT_MAX, 2.0f, Kit::Mixer::maxStep},
      {"zero", 0.0f, 1.0f, 0.0},
      {"below zero", -1.0f, 1.0f, 0.0},
      {"not a number", 1.0f, std::nanf(""), std::nullopt},
      {"infinite", 1.0f, INFINITY, std::nullopt},
  };
  std::vector<NamedEvent> events;
  const FMOD_GUID risingWave = wave("rising", rising);
  for (const Case& c : cases) {
    // The instrument starts 5 ms into the timeline: the timeline's first
    // update of 10 ms passes it half-way.
    NamedEvent event = eventNamed(std::string("event:/") + c.name, 1000);
    InstrumentSpec instrument = single(risingWave, 5);
    instrument.pitch = c.instrumentPitch;
    event.definition.instruments = {instrument};
    events.push_back(event);
  }
  load(events);
  constexpr double enteredFrames = 240.0;  // 5 ms at 48 kHz
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventInstance* instance = play((std::string("event:/") + c.name).c_str());
    ASSERT_EQ(instance->setPitch(c.instancePitch), FMOD_OK);
    mixFrames(480);  // it starts: its timeline runs from the next update on
    output.samples.clear();
    mixFrames(480);
    ASSERT_EQ(output.frames(), 480u);
    [&] {  // the first frame heard wrong, of each case
      for (size_t k = 0; k < output.frames(); ++k) {
        const float heard = c.step ? at(rising, (enteredFrames + static_cast<double>(k)) * *c.step) * entered(k) : 0.0f;
        ASSERT_NEAR(output.left(k), heard, 1e-6f) << "frame " << k;
      }
    }();
    instance->release();
    mixFrames(480);
  }
}

TEST_F(MixTest, PauseStopAndZeroVolumesGiveSilence) {
  NamedEvent hum = eventNamed("event:/hum", 1000, true);
  InstrumentSpec instrument = single(wave("hum", constant(480, 0.5f)));
  instrument.looping = true;
  hum.definition.instruments = {instrument};
  hum.definition.bus = makeGuid("bus:/SFX");
  hum.definition.fadeOutMs = 10;
  load({hum});
  struct Case {
    const char* name;
    std::function<void(EventInstance*, System*)> silence;
  };
  auto volumeOf = [](const char* kind, const char* path) {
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
    ASSERT_NEAR(output.left(output.frames() - 1), 0.5f, 1e-6f);
    c.silence(instance, system);
    mixFrames(480);  // a volume glides to its new value over this block, a fade ends in it
    const size_t from = output.frames();
    mixFrames(480);
    mixFrames(480);
    EXPECT_TRUE(silentFrom(output, from));
    instance->release();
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
  const float half = std::sqrt(0.5f) * 0.5f;
  const Case cases[] = {
      {"at the maximum distance", {10.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
      {"beyond it", {0.0f, 0.0f, -30.0f}, 0.0f, 0.0f},
      {"ahead, within the minimum", {0.0f, 0.0f, 1.0f}, half, half},
      {"to the right, half way", {6.0f, 0.0f, 0.0f}, 0.0f, 0.25f},
      {"to the left, near", {-2.0f, 0.0f, 0.0f}, 0.5f, 0.0f},
  };
  FMOD_3D_ATTRIBUTES nowhere = listener;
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
  ASSERT_EQ(system->setListenerAttributes(0, &listener), FMOD_OK);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    output.samples.clear();
    EventInstance* instance = play("event:/chime");
    FMOD_3D_ATTRIBUTES attributes;
    attributes.position = c.position;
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
  for (size_t k = 0; k < output.frames(); ++k) ASSERT_NEAR(output.left(k), samples[k % 300] * entered(k), 1e-6f) << k;

  output.samples.clear();
  EventInstance* one = play("event:/shot");
  for (int i = 0; i < 3; ++i) mixFrames(480);
  // The looping event plays on beneath: take it out of the sum.
  for (size_t k = 0; k < output.frames(); ++k) {
    const float shotPart = k < 300 ? samples[k] * entered(k) : 0.0f;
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
  InstrumentSpec multi = single(wave("low", constant(960, 0.25f)), 10, 10);
  multi.waves.push_back(wave("high", constant(960, 0.5f)));
  event.definition.instruments = {multi};
  load({event});
  play("event:/turns");
  for (int i = 0; i < 14; ++i) mixFrames(240);  // 5 ms steps: 3 laps and a half
  // The loudest level of each stretch of sound between silences: an entry
  // comes in and goes out over the mixer's ramp, which is as long as a step.
  std::vector<float> heard;
  bool silent = true;
  for (size_t k = 0; k < output.frames(); ++k) {
    const float level = output.left(k);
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
  instrument.looping = true;
  held.definition.instruments = {instrument};
  held.definition.sustainPointMs = 10;
  load({held});
  EventInstance* instance = play("event:/held");
  for (int i = 0; i < 10; ++i) mixFrames(480);  // 100 ms, held at the sustain point
  EXPECT_TRUE(std::all_of(output.samples.begin() + 2 * Kit::Mixer::rampFrames, output.samples.end(),
                          [](float s) { return s == 0.5f; }));
  ASSERT_EQ(instance->keyOff(), FMOD_OK);
  mixFrames(480);  // 10 to 20 ms
  EXPECT_EQ(output.left(output.frames() - 1), 0.5f);
  mixFrames(480);  // 20 to 30 ms
  const size_t ended = output.frames();
  mixFrames(480);  // past the instrument's end, which it leaves over the mixer's ramp
  mixFrames(480);
  EXPECT_NE(output.left(ended), 0.0f);
  EXPECT_TRUE(silentFrom(output, ended + Kit::Mixer::rampFrames));
  FMOD_STUDIO_PLAYBACK_STATE state;
  instance->getPlaybackState(&state);
  EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_PLAYING);  // the timeline goes on without it
}

TEST(DeviceMix, TheMixerThreadFeedsADeviceAndASuspendedMixerFeedsItSilence) {
  GrantedDevice device;
  RegisteredBanks banks;
  double seconds = 0.0;
  System* system = nullptr;
  ASSERT_EQ(System::create(&system), FMOD_OK);
  system->setBankSource(&banks);
  system->setClock([&] { return seconds; });
  system->setMixOutput(&device);
  FMOD::System* core = nullptr;
  system->getCoreSystem(&core);
  ASSERT_EQ(system->initialize(64, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  // The waveform: a test codec container of 0.5 s of 0.25.
  std::vector<uint8_t> bytes(12 + 24000 * 4);
  const int channels = 1, rate = 48000;
  std::memcpy(bytes.data(), "TPCM", 4);
  std::memcpy(bytes.data() + 4, &channels, 4);
  std::memcpy(bytes.data() + 8, &rate, 4);
  for (size_t i = 0; i < 24000; ++i) {
    const float value = 0.25f;
    std::memcpy(bytes.data() + 12 + i * 4, &value, 4);
  }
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
    return device.samples[device.samples.size() - 2];
  };
  seconds += 0.01;
  system->update();
  EXPECT_EQ(takenLevel(), 0.25f);
  core->mixerSuspend();
  seconds += 0.01;
  system->update();
  EXPECT_EQ(takenLevel(), 0.0f);
  core->mixerResume();
  seconds += 0.01;
  system->update();
  EXPECT_EQ(takenLevel(), 0.25f);
  // The level went and came back over the mixer's ramp, not in one step.
  EXPECT_LE(largestStep(device.samples), 0.25f / Kit::Mixer::rampFrames + 1e-6f);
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
  EXPECT_EQ(output.frames(), 480u);
  ASSERT_EQ(core->mixerResume(), FMOD_OK);
  mixFrames(480);
  ASSERT_EQ(output.frames(), 960u);
  for (size_t k = 0; k < 960; ++k) ASSERT_NEAR(output.left(k), samples[k] * entered(k), 1e-6f) << k;
}

TEST_F(MixTest, AParameterPicksTheInstrumentThatSounds) {
  NamedEvent music = eventNamed("event:/music", 1000, true);
  music.definition.parameters = {ParameterSpec{"Song", {7, 7}, 0.0f, 4.0f, 0.0f, 0.0f}};
  for (int song : {1, 2}) {
    InstrumentSpec cue = single(wave("cue" + std::to_string(song), constant(480, 0.25f * song)));
    cue.looping = true;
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
  EXPECT_NEAR(output.left(400), 0.8f, 1e-6f);
  EXPECT_NEAR(output.right(400), 0.8f, 1e-6f);
}

// A voice that starts, stops, pauses, resumes, changes cue or plays across
// its timeline's loop point moves by no more than its waveform does, give or
// take the ramps: 0.8 / 240 a frame for one voice coming or going, twice
// that while one comes as another goes, and a float rounding's width.
TEST_F(MixTest, NoEdgeStepsMoreThanTheWaveformDoes) {
  // A cosine of 0.8 at 100 Hz, ten whole cycles: it starts at its peak and
  // loops seamlessly. The timeline loops every 25 ms, through the waveform.
  std::vector<float> cosine(4800);
  for (size_t i = 0; i < cosine.size(); ++i) cosine[i] = 0.8f * std::cos(2.0 * M_PI * static_cast<double>(i) / 480.0);
  NamedEvent hum = eventNamed("event:/hum", 25, true);
  hum.definition.parameters = {ParameterSpec{"Cue", {7, 7}, 0.0f, 2.0f, 1.0f, 0.0f}};
  for (int cue : {1, 2}) {
    InstrumentSpec instrument = single(wave("cue" + std::to_string(cue), cosine));
    instrument.looping = true;
    instrument.parameter = 0;
    instrument.parameterValue = static_cast<float>(cue);
    hum.definition.instruments.push_back(instrument);
  }
  hum.definition.fadeOutMs = 10;
  load({hum});
  const float bound = ownLargestStep(cosine) + 2.0f * 0.8f / static_cast<float>(Kit::Mixer::rampFrames) + 1e-6f;

  struct Case {
    const char* name;
    std::function<void(EventInstance*, FMOD::System*)> change;
  };
  const Case cases[] = {
      {"start and loop point", [](EventInstance*, FMOD::System*) {}},
      {"stop at once", [](EventInstance* i, FMOD::System*) { i->stop(FMOD_STUDIO_STOP_IMMEDIATE); }},
      {"stop with its fade-out", [](EventInstance* i, FMOD::System*) { i->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT); }},
      {"release", [](EventInstance* i, FMOD::System*) { i->release(); }},
      {"pause", [](EventInstance* i, FMOD::System*) { i->setPaused(true); }},
      {"cue change", [](EventInstance* i, FMOD::System*) { i->setParameterByName("Cue", 2.0f); }},
      {"suspend", [](EventInstance*, FMOD::System* c) { c->mixerSuspend(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    output.samples.clear();
    mixFrames(480);  // silence before the start
    EventInstance* instance = play("event:/hum");
    for (int i = 0; i < 3; ++i) mixFrames(480);
    c.change(instance, core);
    for (int i = 0; i < 3; ++i) mixFrames(480);
    // And back: resume, cue 1 again, mixer resumed.
    if (instance->isValid()) {
      instance->setPaused(false);
      instance->setParameterByName("Cue", 1.0f);
    }
    core->mixerResume();
    for (int i = 0; i < 3; ++i) mixFrames(480);
    EXPECT_LE(largestStep(output.samples), bound);
    instance->release();
  }
}

// A looping waveform shorter than its looping timeline (700 frames in 20
// ms, 960 frames) is heard as itself played on: the timeline's loop point
// neither restarts it nor leaves a gap.
TEST_F(MixTest, ALoopingRegionPlaysOnAcrossItsLoopPoint) {
  const std::vector<float> samples = ramp(700);
  NamedEvent loop = eventNamed("event:/loop", 20, true);
  InstrumentSpec instrument = single(wave("loop", samples));
  instrument.looping = true;
  loop.definition.instruments = {instrument};
  load({loop});
  play("event:/loop");
  for (int i = 0; i < 7; ++i) mixFrames(480);  // three and a half laps
  ASSERT_EQ(output.frames(), 3360u);
  for (size_t k = 0; k < output.frames(); ++k) ASSERT_NEAR(output.left(k), samples[k % 700] * entered(k), 1e-6f) << k;
}

// A one-shot on a looping timeline starts again at the loop point (each
// lap plays its waveform from the start, the last one leaving over the
// mixer's ramp), and one that has played out leaves the mixer room: it does
// not start again before the next lap.
TEST_F(MixTest, AOneShotOnALoopingTimelineStartsAgainEachLap) {
  const std::vector<float> samples = ramp(2000);
  NamedEvent laps = eventNamed("event:/laps", 20, true);  // 960 frames a lap
  laps.definition.instruments = {single(wave("shot", samples))};
  load({laps});
  play("event:/laps");
  for (int i = 0; i < 8; ++i) mixFrames(480);
  for (size_t lap = 0; lap < output.frames(); lap += 960) {
    for (size_t k = lap + Kit::Mixer::rampFrames; k < lap + 960; ++k) {
      ASSERT_NEAR(output.left(k), samples[k - lap], 1e-6f) << k;
    }
  }
}

TEST_F(MixTest, PlayedOutOneShotsLeaveTheMixerRoom) {
  NamedEvent shot = eventNamed("event:/shot", 1000, true);
  shot.definition.instruments = {single(wave("shot", constant(480, 1.0f / 512.0f)))};
  NamedEvent tone = eventNamed("event:/tone", 1000, true);
  InstrumentSpec quiet = single(wave("tone", constant(480, 0.25f)));
  quiet.looping = true;
  quiet.volume = 1.0f / 1024.0f;
  tone.definition.instruments = {quiet};
  load({shot, tone});
  for (int i = 0; i < Kit::Mixer::maxVoices; ++i) play("event:/shot");
  play("event:/tone");
  for (int i = 0; i < 30; ++i) mixFrames(480);  // 300 ms: the shots have played out
  EXPECT_EQ(output.left(output.frames() - 1), 0.25f / 1024.0f);
}

// A voice that is not finite (its start, step or gains, or samples of its
// waveform) is silent and leaves the tone beside it as it is.
TEST(MixerVoices, ANonFiniteVoiceIsSilentAlone) {
  DecodedSample tone;
  tone.samples.assign(480, 0.25f);
  DecodedSample notANumber = tone, infinite = tone;
  notANumber.samples[7] = std::nanf("");
  notANumber.finite = false;
  infinite.samples[9] = INFINITY;
  infinite.finite = false;
  Kit::VoiceParams steady;
  steady.id = 1;
  steady.sample = &tone;
  steady.gainLeft = steady.gainRight = 1.0f;
  steady.looping = true;
  struct Case {
    const char* name;
    std::function<void(Kit::VoiceParams&)> spoil;
    float mended;  // the mix once the voice's numbers are finite again
  };
  const Case cases[] = {
      {"start", [](Kit::VoiceParams& v) { v.startFrame = std::nan(""); }, 0.25f},  // it never had a place
      {"step not a number", [](Kit::VoiceParams& v) { v.step = std::nan(""); }, 0.5f},
      {"step infinite", [](Kit::VoiceParams& v) { v.step = INFINITY; }, 0.5f},
      {"left gain", [](Kit::VoiceParams& v) { v.gainLeft = std::nanf(""); }, 0.5f},
      {"right gain", [](Kit::VoiceParams& v) { v.gainRight = INFINITY; }, 0.5f},
      {"a sample not a number", [&](Kit::VoiceParams& v) { v.sample = &notANumber; }, 0.5f},
      {"an infinite sample", [&](Kit::VoiceParams& v) { v.sample = &infinite; }, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Kit::VoiceParams spoilt = steady;
    spoilt.id = 2;
    c.spoil(spoilt);
    const Kit::VoiceParams voices[] = {steady, spoilt};
    Kit::Mixer mixer;
    mixer.publish(voices, 2, 0);
    std::vector<float> out(Kit::Mixer::blockFrames * 2);
    for (int block = 0; block < 2; ++block) mixer.mix(out.data(), Kit::Mixer::blockFrames);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.25f; }));
    // Mended, it comes in beside the tone (over the ramp, from the tone up).
    const Kit::VoiceParams mended[] = {steady, {2, &tone, 0.0, 1.0, 1.0f, 1.0f, true, false}};
    mixer.publish(mended, 2, 0);
    mixer.mix(out.data(), Kit::Mixer::blockFrames);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](float s) { return s >= 0.25f && s <= c.mended; }));
    mixer.mix(out.data(), Kit::Mixer::blockFrames);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](float s) { return s == c.mended; }));
  }
}

// The same through the kit, beside a looping tone: an instrument whose pitch
// is infinite (as one of +2000 semitones would be), or whose volume is, and
// a waveform that holds a sample that is not a number.
TEST_F(MixTest, ANonFiniteInstrumentOrWaveformLeavesTheToneBesideIt) {
  NamedEvent tone = eventNamed("event:/tone", 1000, true);
  InstrumentSpec steady = single(wave("tone", constant(480, 0.25f)));
  steady.looping = true;
  tone.definition.instruments = {steady};
  std::vector<float> spoilt = ramp(480);
  spoilt[100] = std::nanf("");
  struct Case {
    const char* name;
    InstrumentSpec instrument;
  };
  std::vector<Case> cases = {{"pitch", single(wave("shrill", ramp(480)))},
                             {"volume", single(wave("loud", ramp(480)))},
                             {"waveform", single(wave("spoilt", spoilt))}};
  cases[0].instrument.pitch = INFINITY;
  cases[1].instrument.volume = INFINITY;
  std::vector<NamedEvent> events = {tone};
  for (Case& c : cases) {
    c.instrument.looping = true;
    events.push_back(eventNamed(std::string("event:/") + c.name, 1000, true));
    events.back().definition.instruments = {c.instrument};
  }
  load(events);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    output.samples.clear();
    EventInstance* heard = play("event:/tone");
    EventInstance* bad = play((std::string("event:/") + c.name).c_str());
    for (int i = 0; i < 3; ++i) mixFrames(480);
    EXPECT_TRUE(std::all_of(output.samples.begin() + 2 * 480, output.samples.end(), [](float s) { return s == 0.25f; }));
    heard->release();
    bad->release();
    mixFrames(480);
  }
}

// Of 300 voices the mixer mixes the 256 loudest; a quieter one left out
// keeps its place in its waveform and comes back there when there is room.
TEST_F(MixTest, OfMoreVoicesThanTheMixerMixesTheLoudestAreHeardAndTheRestKeepTheirPlace) {
  const std::vector<float> samples = ramp(1000);
  NamedEvent loud = eventNamed("event:/loud", 1000, true);
  InstrumentSpec level = single(wave("level", constant(480, 1.0f / 512.0f)));
  level.looping = true;
  loud.definition.instruments = {level};
  NamedEvent quiet = eventNamed("event:/quiet", 1000, true);
  InstrumentSpec ramped = single(wave("ramped", samples));
  ramped.looping = true;
  ramped.volume = 1.0f / 1024.0f;  // under every loud one, even at the ramp's peak of 0.5
  quiet.definition.instruments = {ramped};
  load({loud, quiet});
  // The quiet ones are the older: neither age nor order decides.
  for (int i = 0; i < 44; ++i) play("event:/quiet");
  std::vector<EventInstance*> louder;
  for (int i = 0; i < 256; ++i) louder.push_back(play("event:/loud"));
  for (int i = 0; i < 3; ++i) mixFrames(480);
  for (size_t k = 480; k < output.frames(); ++k) ASSERT_EQ(output.left(k), 0.5f) << k;

  louder.back()->release();  // room for one quiet voice
  for (int i = 0; i < 3; ++i) mixFrames(480);
  for (size_t k = 1440 + Kit::Mixer::rampFrames; k < output.frames(); ++k) {
    ASSERT_NEAR(output.left(k), 255.0f / 512.0f + samples[k % 1000] / 1024.0f, 1e-6f) << k;
  }
}

// Two voices trading the last place among the loudest: the one heard stays
// until the other is louder by more than the margin, so that neither is
// gated in and out update by update.
TEST(MixerVoices, TheLastPlaceAmongTheLoudestChangesOnlyForAClearlyLouderVoice) {
  DecodedSample silence, low, high;
  silence.samples.assign(480, 0.0f);
  low.samples.assign(480, 0.25f);
  high.samples.assign(480, 0.5f);
  struct Case {
    const char* name;
    float heardGain, otherGain;  // in turns: odd updates swap them
    bool swapping;
    float mix;  // what is heard once the choice has settled
  };
  const Case cases[] = {
      {"trading places within 1 dB", 0.5f, 0.52f, true, -1.0f},
      {"louder by 2 dB", 0.5f, 0.63f, false, 0.5f * 0.63f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Before them, the loudest voices but one, silent.
    std::vector<Kit::VoiceParams> voices(Kit::Mixer::maxVoices + 1);
    for (size_t i = 0; i < voices.size(); ++i) {
      voices[i].id = i + 1;
      voices[i].sample = &silence;
      voices[i].gainLeft = voices[i].gainRight = 1.0f;
      voices[i].looping = true;
    }
    Kit::VoiceParams& heard = voices[voices.size() - 2];
    Kit::VoiceParams& other = voices.back();
    heard.sample = &low;
    other.sample = &high;
    Kit::Mixer mixer;
    std::vector<float> out(Kit::Mixer::blockFrames * 2);
    heard.gainLeft = heard.gainRight = 1.0f;  // alone among the loudest at first
    other.gainLeft = other.gainRight = 0.0f;
    mixer.publish(voices.data(), static_cast<int>(voices.size()), 0);
    mixer.mix(out.data(), Kit::Mixer::blockFrames);
    for (int update = 0; update < 20; ++update) {
      const bool turned = c.swapping && update % 2 == 1;
      heard.gainLeft = heard.gainRight = turned ? c.otherGain : c.heardGain;
      other.gainLeft = other.gainRight = turned ? c.heardGain : c.otherGain;
      mixer.publish(voices.data(), static_cast<int>(voices.size()), 0);
      mixer.mix(out.data(), Kit::Mixer::blockFrames);
      if (update < 2) continue;  // the choice and the gains settle
      for (float s : out) {
        if (c.mix >= 0.0f) {
          ASSERT_EQ(s, c.mix) << "update " << update;
        } else {
          ASSERT_GE(s, 0.25f * c.heardGain - 1e-6f) << "update " << update;  // the one heard, its gain gliding
          ASSERT_LE(s, 0.25f * c.otherGain + 1e-6f) << "update " << update;
        }
      }
    }
  }
}

// Twenty instances of an event of a thousand instruments: every voice is
// kept (the mix holds the 256 loudest), update after update.
TEST_F(MixTest, TwentyInstancesOfAThousandInstrumentsPlayOn) {
  NamedEvent crowd = eventNamed("event:/crowd", 1000, true);
  InstrumentSpec member = single(wave("member", constant(480, 1.0f / 1024.0f)));
  member.looping = true;
  crowd.definition.instruments.assign(1000, member);
  load({crowd});
  for (int i = 0; i < 20; ++i) play("event:/crowd");
  for (int frame = 0; frame < 60; ++frame) mixFrames(800);
  ASSERT_EQ(output.frames(), 48000u);
  for (size_t k = 800; k < output.frames(); ++k) ASSERT_EQ(output.left(k), 0.25f) << k;
}

// A waveform is decoded when its event gets a user, so starting the event
// decodes nothing: its sound may be gone by then.
TEST_F(MixTest, AWaveformIsDecodedWhenItsEventGetsAUserNotWhenItStarts) {
  NamedEvent tone = eventNamed("event:/tone", 1000, true);
  InstrumentSpec steady = single(wave("tone", constant(480, 0.25f)));
  steady.looping = true;
  tone.definition.instruments = {steady};
  load({tone});
  EventDescription* description = nullptr;
  ASSERT_EQ(system->getEvent("event:/tone", &description), FMOD_OK);
  EventInstance* instance = nullptr;
  ASSERT_EQ(description->createInstance(&instance), FMOD_OK);
  banks.setWaveSound(makeGuid("tone"), nullptr);
  instance->start();
  for (int i = 0; i < 2; ++i) mixFrames(480);
  EXPECT_EQ(output.left(900), 0.25f);
}

// A stop that allows the event's fade-out fades the voice over that time,
// down to silence where the fade ends (no cut on the way), whatever the
// size of the updates that count the fade.
TEST_F(MixTest, AStopWithTheEventsFadeOutFadesForItsTime) {
  load({loopingEvent("event:/hum", wave("hum", constant(480, 0.5f)), 40)});
  for (int frames : {480, 64, 100, 800}) {
    SCOPED_TRACE(frames);
    EventInstance* instance = play("event:/hum");
    mixFrames(480);
    ASSERT_EQ(instance->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT), FMOD_OK);
    output.samples.clear();
    while (output.frames() < 2400) mixFrames(frames);
    // The gain falls frame by frame to 1 - elapsed / 40 ms.
    for (size_t k = 0; k < 1920; ++k) {
      ASSERT_NEAR(output.left(k), 0.5f * (1.0f - static_cast<float>(k + 1) / 1920.0f), 1e-5f) << k;
    }
    EXPECT_TRUE(silentFrom(output, 1920));
    instance->release();
  }
}

// A stop that allows the fade-out fades along one straight line of the
// event's fade-out time from the frame of the stop, whatever the sizes of
// the updates, also when the stop and the fade's end fall in one update and
// when the fade is shorter than the mixer's ramp; from the fade's end on the
// voice adds nothing at all.
TEST_F(MixTest, EveryFadeOutIsItsOwnLineAtAnyUpdateSize) {
  const int fadesMs[] = {3, 10, 16, 33, 40};
  const FMOD_GUID hum = wave("hum", constant(480, 0.5f));
  std::vector<NamedEvent> events;
  for (int ms : fadesMs) events.push_back(loopingEvent("event:/fade" + std::to_string(ms), hum, ms));
  load(events);
  struct Updates {
    const char* name;
    std::vector<int> sizes;  // taken in turn
  };
  const Updates updates[] = {
      {"800", {800}}, {"480", {480}}, {"479", {479}}, {"100", {100}}, {"mixed", {800, 1, 333, 1600, 7}},
  };
  for (const Updates& u : updates) {
    for (int ms : fadesMs) {
      SCOPED_TRACE(std::string(u.name) + " frames an update, " + std::to_string(ms) + " ms");
      const std::string path = "event:/fade" + std::to_string(ms);
      EventInstance* instance = play(path.c_str());
      mixFrames(480);  // in whole
      ASSERT_EQ(instance->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT), FMOD_OK);
      output.samples.clear();
      const size_t fade = static_cast<size_t>(ms) * 48;
      for (size_t next = 0; output.frames() < fade + 2400; ++next) mixFrames(u.sizes[next % u.sizes.size()]);
      // Frame k after the stop is heard at 1 - (k + 1) / fade of the gain.
      for (size_t k = 0; k < output.frames(); ++k) {
        const float line = 0.5f * std::max(0.0f, 1.0f - static_cast<float>(k + 1) / static_cast<float>(fade));
        if (line == 0.0f) {
          ASSERT_EQ(output.left(k), 0.0f) << k;
          ASSERT_EQ(output.right(k), 0.0f) << k;
        } else {
          ASSERT_NEAR(output.left(k), line, 1e-4f) << k;
          ASSERT_NEAR(output.right(k), line, 1e-4f) << k;
        }
      }
      instance->release();
    }
  }
}

// A fade-out multiplies whatever the voice's gain does meanwhile: a volume
// changed during it glides over the mixer's ramp and the fade still ends in
// silence where it ends; a pause holds the fade where it is, and after the
// resume it goes on from there. A voice is heard at the lower of its fade
// and the ramp it leaves or comes back over.
TEST_F(MixTest, AFadeOutKeepsItsLineThroughAVolumeChangeAndAPause) {
  load({loopingEvent("event:/hum", wave("hum", constant(480, 0.5f)), 40)});
  const float fade = 1920.0f, ramp = static_cast<float>(Kit::Mixer::rampFrames);
  auto fadeAt = [&](float n) { return std::max(0.0f, 1.0f - n / fade); };  // n: frames of the fade heard
  struct Case {
    const char* name;
    std::function<void(EventInstance*)> change, after;
    // The output at frame k from the change, which comes 480 frames into the fade.
    std::function<float(float)> heard;
    float silentFrom;  // frames from the change
  };
  const Case cases[] = {
      {"volume halved",
       [](EventInstance* i) { i->setVolume(0.5f); }, [](EventInstance*) {},
       [&](float k) { return 0.5f * (1.0f - 0.5f * std::min(k + 1.0f, ramp) / ramp) * fadeAt(480.0f + k + 1.0f); },
       fade - 481.0f},
      {"paused for 960 frames",
       [](EventInstance* i) { i->setPaused(true); }, [](EventInstance* i) { i->setPaused(false); },
       [&](float k) {
         if (k < 960.0f) return 0.5f * std::min(std::max(0.0f, 1.0f - (k + 1.0f) / ramp), fadeAt(480.0f));
         const float back = k - 960.0f + 1.0f;
         return 0.5f * std::min(std::min(back / ramp, 1.0f), fadeAt(480.0f + back));
       },
       960.0f + fade - 481.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventInstance* instance = play("event:/hum");
    mixFrames(480);  // in whole
    ASSERT_EQ(instance->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT), FMOD_OK);
    mixFrames(480);
    c.change(instance);
    output.samples.clear();
    while (output.frames() < 960) mixFrames(96);
    c.after(instance);
    while (output.frames() < 4800) mixFrames(96);
    for (size_t k = 0; k < output.frames(); ++k) {
      if (static_cast<float>(k) >= c.silentFrom) {
        ASSERT_EQ(output.left(k), 0.0f) << k;
      } else {
        ASSERT_NEAR(output.left(k), c.heard(static_cast<float>(k)), 1e-4f) << k;
      }
    }
    instance->release();
    mixFrames(480);
  }
}

// A stop at once during a fade-out ends it there: the voice leaves over the
// mixer's ramp.
TEST_F(MixTest, AStopAtOnceDuringAFadeOutStopsItThere) {
  load({loopingEvent("event:/hum", wave("hum", constant(480, 0.5f)), 40)});
  EventInstance* instance = play("event:/hum");
  mixFrames(480);
  ASSERT_EQ(instance->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT), FMOD_OK);
  mixFrames(480);
  mixFrames(480);  // half way
  ASSERT_EQ(instance->stop(FMOD_STUDIO_STOP_IMMEDIATE), FMOD_OK);
  output.samples.clear();
  mixFrames(480);
  mixFrames(480);
  EXPECT_NE(output.left(0), 0.0f);
  EXPECT_TRUE(silentFrom(output, Kit::Mixer::rampFrames));
}

// A changed gain glides to its new value over the mixer's ramp, as a start
// or a stop does, whatever the size of the updates.
TEST_F(MixTest, AGainChangeGlidesOverTheRampWhateverTheUpdateSize) {
  load({loopingEvent("event:/hum", wave("hum", constant(480, 0.5f)))});
  const float ramp = static_cast<float>(Kit::Mixer::rampFrames);
  for (int frames : {64, 100, 480, 800}) {
    SCOPED_TRACE(frames);
    EventInstance* instance = play("event:/hum");
    mixFrames(480);  // in whole
    ASSERT_EQ(instance->setVolume(0.5f), FMOD_OK);
    output.samples.clear();
    while (output.frames() < 480) mixFrames(frames);
    for (size_t k = 0; k < 480; ++k) {
      const float glided = std::min(static_cast<float>(k + 1), ramp) / ramp;
      ASSERT_NEAR(output.left(k), 0.5f - 0.25f * glided, 1e-5f) << k;
    }
    instance->release();
    mixFrames(480);  // it leaves
  }
}

// Starting an instance again starts its sound afresh, whatever it was doing:
// one voice, from the start of its waveform, while the one it had leaves
// over the mixer's ramp.
TEST_F(MixTest, StartingAnInstanceAgainStartsItsSoundFromTheBeginning) {
  std::vector<float> rising(48000);  // a one-shot whose every sample is its frame / 48000
  for (size_t i = 0; i < rising.size(); ++i) rising[i] = static_cast<float>(i) / 48000.0f;
  NamedEvent shot = eventNamed("event:/shot", 2000);
  shot.definition.instruments = {single(wave("rising", rising))};
  shot.definition.fadeOutMs = 15;
  load({shot});
  struct Case {
    const char* name;
    std::function<void(EventInstance*)> before;
  };
  const Case cases[] = {
      {"while it plays", [](EventInstance*) {}},
      {"part way through its fade-out",
       [&](EventInstance* i) {
         i->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT);
         mixFrames(480);
       }},
      {"in the update after its fade-out ended",
       [&](EventInstance* i) {
         i->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT);
         mixFrames(480);
         mixFrames(480);
         FMOD_STUDIO_PLAYBACK_STATE state;
         i->getPlaybackState(&state);
         EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_STOPPED);
       }},
      {"stopped at once just before", [](EventInstance* i) { i->stop(FMOD_STUDIO_STOP_IMMEDIATE); }},
  };
  const int ramp = Kit::Mixer::rampFrames;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    output.samples.clear();
    EventInstance* instance = play("event:/shot");
    for (int i = 0; i < 5; ++i) mixFrames(480);
    c.before(instance);
    ASSERT_EQ(instance->start(), FMOD_OK);
    output.samples.clear();
    for (int i = 0; i < 3; ++i) mixFrames(480);
    // The voice it had (its samples under 0.08 by now) leaves as the new one enters.
    for (int k = 0; k < ramp; ++k) {
      const float leaving = 0.08f * (1.0f - static_cast<float>(k + 1) / static_cast<float>(ramp));
      ASSERT_LE(std::fabs(output.left(static_cast<size_t>(k)) - rising[static_cast<size_t>(k)] * entered(static_cast<size_t>(k))),
                leaving + 1e-6f)
          << k;
    }
    for (size_t k = static_cast<size_t>(ramp); k < 1440; ++k) ASSERT_EQ(output.left(k), rising[k]) << k;
    instance->release();
    mixFrames(480);
  }
}

}  // namespace
}  // namespace FMOD::Studio
