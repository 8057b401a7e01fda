// Bank files whose wave is a stream (loading mode 2): each voice decodes its
// own sound of it on the stream thread as it plays, and a clock-driven run
// mixes the very frames the same wave gives played as a sample, whatever the
// stream thread's pace. A stream holds a ring of frames whatever its length,
// counts its reads as stream bytes, and stops with a warning where its file
// cannot give more.
#include "mix_fixture.h"
#include "voice_bank_fixture.h"
#include "soundbank/fixtures.h"
#include "soundbank/bank_file_reader.h"

#include "core/printed.h"
#include "platform/audiokit/mix_output.h"
#include "platform/audiokit/studio/bank.h"
#include "platform/audiokit/studio/event_description.h"
#include "platform/audiokit/studio/event_instance.h"
#include "platform/audiokit/studio/studio_system.h"
#include "platform/host/fake/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

namespace SoundBankTest {
namespace {

using namespace FMOD::Studio;

// A 16-bit PCM block at 44.1 kHz, stereo or of six channels: a slow sweep,
// different per channel.
BankWriter::Bytes pcmBlock(uint32_t frames, bool sixChannels = false) {
  BankWriter::FsbSample sample;
  sample.rateIndex = 8;  // 44100 Hz
  sample.channelIndex = sixChannels ? 2 : 1;
  sample.sampleCount = frames;
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = i / 44100.0;
    sample.data.u16(static_cast<uint16_t>(static_cast<int16_t>(20000.0 * std::sin(t * (300.0 + 200.0 * t)))));
    sample.data.u16(static_cast<uint16_t>(static_cast<int16_t>(15000.0 * std::sin(t * 911.0))));
    for (int channel = 2; channel < (sixChannels ? 6 : 2); ++channel) {
      sample.data.u16(static_cast<uint16_t>(static_cast<int16_t>(9000.0 * std::sin(t * 100.0 * channel))));
    }
  }
  BankWriter::Fsb5 block;
  block.mode = 2;
  block.samples.push_back(sample);
  return block.write();
}

const BankWriter::VorbisStream& vorbisStream() {
  static const BankWriter::VorbisStream stream = BankWriter::VorbisStream::encode(2, 44100, 66150);
  return stream;
}

struct Wave {
  const char* name;
  BankWriter::Bytes block;
};

std::vector<Wave> waves() {
  return {{"16-bit PCM", pcmBlock(66150)},
          {"16-bit PCM of six channels", pcmBlock(66150, true)},
          {"Vorbis", SoundBankFixtures::vorbisFsbBlock(vorbisStream())}};
}

// The banks of one event playing the block's wave, written to a folder,
// loaded into a system with a kept output whose clock the test moves.
class PlayedWave {
 public:
  struct Setup {
    bool streams = true;
    bool looping = true;
    uint32_t positionMs = 0;  // where the wave's instrument starts on the timeline
    unsigned int decodedSampleLimit = FMOD::System::defaultDecodedSampleLimit;
    FMOD::MixOutput* device = nullptr;  // in place of the kept output
  };

  PlayedWave(const BankWriter::Bytes& block, const Setup& setup) {
    DemoBanks::DemoEvent voice;
    voice.lengthMs = 600000;
    voice.sounds = {{DemoSounds::Sound::tap, setup.positionMs, 0, setup.looping, "", 0.0f, setup.streams}};
    writeVoiceBanks(folder_, voice, block);

    reader_.setVorbisSetups({SoundBankFixtures::setupEntryOf(vorbisStream())});
    EXPECT_EQ(System::create(&system_), FMOD_OK);
    system_->setBankSource(&reader_);
    system_->setClock([this] { return seconds_; });
    system_->setMixOutput(setup.device ? setup.device : &output);
    EXPECT_EQ(system_->initialize(64, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    system_->getCoreSystem(&core);
    core->setDecodedSampleLimit(setup.decodedSampleLimit);
    for (const char* name : {"Voice.strings.bank", "Voice.bank"}) {
      EXPECT_EQ(system_->loadBankFile(pathOf(name).c_str(), FMOD_STUDIO_LOAD_BANK_NORMAL, &bank), FMOD_OK);
    }
    EventDescription* description = nullptr;
    EXPECT_EQ(system_->getEvent("event:/voice/hello", &description), FMOD_OK);
    EXPECT_EQ(description->createInstance(&instance), FMOD_OK);
    FMOD_STUDIO_LOADING_STATE state = FMOD_STUDIO_LOADING_STATE_LOADING;
    while (state == FMOD_STUDIO_LOADING_STATE_LOADING) {
      EXPECT_EQ(system_->update(), FMOD_OK);  // the clock stands: nothing is mixed
      description->getSampleLoadingState(&state);
      std::this_thread::yield();
    }
    loaded = state == FMOD_STUDIO_LOADING_STATE_LOADED;
  }
  ~PlayedWave() { system_->release(); }

  std::string pathOf(const std::string& name) const { return folder_.pathOf(name); }
  // Runs updates of the given length; returns what they printed.
  std::string advance(int updates, double seconds) {
    return printed([&] {
      for (int i = 0; i < updates; ++i) {
        seconds_ += seconds;
        system_->update();
      }
    });
  }
  // The frames the reader's streams hold now and at most so far.
  int64_t framesHeld() const { return core->streamThread()->framesHeld(); }
  int64_t mostFramesHeld() const { return core->streamThread()->mostFramesHeld(); }

  KeptOutput output;
  FMOD::System* core = nullptr;
  EventInstance* instance = nullptr;
  Bank* bank = nullptr;  // "Voice.bank"
  bool loaded = false;

 private:
  Vesk::Platform::TemporaryFolder folder_;
  Vesk::SoundBank::BankFileReader reader_;
  System* system_ = nullptr;
  double seconds_ = 0.0;
};

// Where two runs' output first differ, or none.
std::optional<size_t> firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return i;
  }
  if (a.size() != b.size()) return std::min(a.size(), b.size());
  return std::nullopt;
}

struct Action {
  int update = 0;  // before this update
  enum What { pause, resume, pitch, volume, restart, stop } what = pause;
  float value = 0.0f;
};

struct Case {
  const char* name;
  bool looping;
  uint32_t positionMs;
  int updates;
  std::vector<Action> actions;
};

// 7.1 ms updates: 340 or 341 frames, which divide no ring.
constexpr double kUpdate = 0.0071;

TEST(StreamedBankFiles, AStreamMixesTheFramesOfItsWholeSample) {
  const std::vector<Case> cases = {
      {"looping across its end", true, 0, 300, {}},
      {"a one-shot to its end", false, 0, 260, {}},
      {"paused and resumed", true, 0, 300, {{60, Action::pause}, {130, Action::resume}}},
      {"pitched up and down", true, 0, 300, {{40, Action::pitch, 1.7f}, {150, Action::pitch, 0.45f}}},
      {"restarted part-way", true, 0, 300, {{77, Action::restart}, {201, Action::restart}}},
      {"its volume gliding, then stopped", true, 0, 300, {{50, Action::volume, 0.3f}, {51, Action::volume, 1.4f}, {222, Action::stop}}},
      {"entered part-way through an update", true, 403, 300, {}},
  };
  for (const Wave& wave : waves()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(wave.name) + ": " + c.name);
      std::vector<float> heard[2];
      for (bool streams : {false, true}) {
        PlayedWave played(wave.block, {streams, c.looping, c.positionMs});
        ASSERT_TRUE(played.loaded);
        played.instance->start();
        int at = 0;
        for (const Action& action : c.actions) {
          played.advance(action.update - at, kUpdate);
          at = action.update;
          switch (action.what) {
            case Action::pause: played.instance->setPaused(true); break;
            case Action::resume: played.instance->setPaused(false); break;
            case Action::pitch: played.instance->setPitch(action.value); break;
            case Action::volume: played.instance->setVolume(action.value); break;
            case Action::restart: played.instance->start(); break;
            case Action::stop: played.instance->stop(FMOD_STUDIO_STOP_IMMEDIATE); break;
          }
        }
        EXPECT_EQ(played.advance(c.updates - at, kUpdate), "");
        EXPECT_EQ(played.mostFramesHeld() > 0, streams);
        heard[streams] = std::move(played.output.samples);
      }
      ASSERT_GT(heard[0].size(), 0u);
      ASSERT_TRUE(std::any_of(heard[0].begin(), heard[0].end(), [](float s) { return std::fabs(s) > 0.1f; }));
      const std::optional<size_t> differs = firstDifference(heard[0], heard[1]);
      EXPECT_FALSE(differs) << "sample " << *differs << " of " << heard[0].size() << ": " << heard[0][*differs]
                            << " as a sample, " << heard[1][*differs] << " streamed";
    }
  }
}

TEST(StreamedBankFiles, AStreamHoldsTheSameFramesWhateverItsLength) {
  // Ten seconds and a minute of 44.1 kHz stereo, each played to its end,
  // the minute's 21 MB of floats far past a decoded-sample limit of 1 MB,
  // which holds samples only.
  std::vector<int64_t> most;
  for (uint32_t seconds : {10u, 60u}) {
    SCOPED_TRACE(seconds);
    const uint32_t frames = seconds * 44100;
    PlayedWave played(pcmBlock(frames), {true, false, 0, 1u << 20});
    ASSERT_TRUE(played.loaded);
    long long streamBefore = 0;
    played.core->getFileUsage(nullptr, &streamBefore, nullptr);
    played.instance->start();
    played.advance(static_cast<int>(seconds) * 10 + 5, 0.1);
    EXPECT_EQ(played.output.samples.size(), size_t{seconds * 10 + 5} * 4800 * 2);
    most.push_back(played.mostFramesHeld());
    // Every frame was read once, as stream bytes; none as sample bytes.
    long long sampleBytes = 0, streamBytes = 0;
    played.core->getFileUsage(&sampleBytes, &streamBytes, nullptr);
    EXPECT_GE(streamBytes - streamBefore, int64_t{frames} * 4);
    EXPECT_LT(streamBytes - streamBefore, int64_t{frames} * 4 + 4096);
    EXPECT_LT(sampleBytes, 4096);
    // Played out, the voice's stream is gone with its ring.
    played.advance(2, 0.1);
    EXPECT_EQ(played.framesHeld(), 0);
  }
  EXPECT_EQ(most[0], most[1]);
  EXPECT_GT(most[0], 0);
  EXPECT_LE(most[0], 16384);  // a quarter of a second, to the next power of two
}

TEST(StreamedBankFiles, ADeviceOutputPlaysAStream) {
  for (const Wave& wave : waves()) {
    SCOPED_TRACE(wave.name);
    GrantedDevice device;
    PlayedWave played(wave.block, {true, true, 0, FMOD::System::defaultDecodedSampleLimit, &device});
    ASSERT_TRUE(played.loaded);
    played.instance->start();
    // The device takes its frames as it would, whatever the stream thread does.
    for (int update = 0; update < 100; ++update) {
      EXPECT_EQ(played.advance(1, 0.01), "");
      device.take(480);
    }
    ASSERT_EQ(device.samples.size(), size_t{100} * 480 * 2);
    EXPECT_TRUE(std::any_of(device.samples.begin(), device.samples.end(), [](float s) { return std::fabs(s) > 0.1f; }));
  }
}

TEST(StreamedBankFiles, ABankUnloadedWhileItsStreamPlaysEndsItQuietly) {
  for (const Wave& wave : waves()) {
    SCOPED_TRACE(wave.name);
    PlayedWave played(wave.block, {true, true, 0});
    ASSERT_TRUE(played.loaded);
    played.instance->start();
    EXPECT_EQ(played.advance(30, kUpdate), "");
    EXPECT_GT(played.framesHeld(), 0);
    ASSERT_EQ(played.bank->unload(), FMOD_OK);
    EXPECT_EQ(played.advance(30, kUpdate), "");
    EXPECT_EQ(played.framesHeld(), 0);
    // The voice faded out with what its ring held, and then nothing.
    const std::vector<float>& heard = played.output.samples;
    ASSERT_GT(heard.size(), 0u);
    EXPECT_EQ(heard.back(), 0.0f);
  }
}

TEST(StreamedBankFiles, AStreamThatCannotReadOnStopsWithAWarning) {
  // Cut short: the bank file ends inside the wave's data. Damaged: a Vorbis
  // packet in the middle is no audio packet.
  struct Spoilt {
    const char* name;
    BankWriter::Bytes block;
    size_t cut;  // bytes cut off the bank file's end
    const char* why;
  };
  BankWriter::VorbisStream damaged = vorbisStream();
  damaged.packets[damaged.packets.size() / 2][0] |= 1;
  const std::vector<Spoilt> cases = {
      {"16-bit PCM cut short", pcmBlock(66150), 66150 * 2, "End of file reached while trying to read data."},
      {"Vorbis with a damaged packet", SoundBankFixtures::vorbisFsbBlock(damaged), 0, "Error loading file."},
  };
  for (const Spoilt& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> whole;
    if (c.cut == 0) {
      PlayedWave intact(SoundBankFixtures::vorbisFsbBlock(vorbisStream()), {true, false, 0});
      intact.instance->start();
      intact.advance(150, 0.01);
      whole = intact.output.samples;
    }
    PlayedWave played(c.block, {true, false, 0});
    if (c.cut > 0) {
      // Cut after loading: the sample loader opened its header whole.
      const std::string path = played.pathOf("Voice.bank");
      std::ifstream in(path, std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      in.close();
      bytes.resize(bytes.size() - c.cut);
      std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_TRUE(played.loaded);
    played.instance->start();
    const std::string printed = played.advance(150, 0.01);
    EXPECT_EQ(printed, "Warning: Stream of bank \"" + played.pathOf("Voice.bank") +
                           "\" stopped (sample bank 0, sub-sound 0): " + c.why + "\n");
    const std::vector<float>& heard = played.output.samples;
    ASSERT_EQ(heard.size(), size_t{150} * 480 * 2);
    // It played until its frames ended, then nothing.
    size_t lastHeard = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
      if (heard[i] != 0.0f) lastHeard = i;
    }
    EXPECT_GT(lastHeard, 0u);
    EXPECT_LT(lastHeard, heard.size() * 3 / 4);
    if (!whole.empty()) {
      // What it played is the intact stream's, up to where the damage is.
      EXPECT_GE(firstDifference(whole, heard).value_or(heard.size()), lastHeard);
    }
  }
}

}  // namespace
}  // namespace SoundBankTest
