// The audio kit's mixer on the work of its OpenAL Soft peer: N looping
// voices of one second of samples, mono at 22050 Hz unless told otherwise
// (voice v holds 0.1 sin(0.05 (v + 1) i) over its interleaved values, as the
// peer's do), voice v at pitch 0.8 + 0.4 v / N, so that every one is
// resampled, with its own steady left and right gains, mixed into 48 kHz
// stereo and clipped. The mixer is driven as a running kit drives it:
// once a game frame (1/60 s) the kit's update hands it the voices' snapshot
// (the voices' places as the clock tells, as the kit counts them), which it
// takes and merges with its voices' states, gliding any changed gain, and
// the frame's 800 frames are mixed in blocks of at most 512, as the mixer
// thread mixes them for a clock-driven output. The samples are made, and
// one second mixed, before the timed seconds.
//   bench_mixer [--voices N] [--seconds S] [--rate HZ] [--channels 1|2]
//               [--loop avx512|avx2|baseline] [--streams pcm|vorbis]
// (defaults 64, 5, 22050, 1 and the best loops this processor runs; the
// peer takes the same rate and channels from PEER_RATE and PEER_CHANNELS).
// With --streams every voice is a stream instead: its second is an FSB5
// block in memory (16-bit PCM of the same values, or, for all voices alike,
// the encoder's Vorbis sweep at a rate FSB5 names), which each voice's own
// sound decodes on the kit's stream thread as the mixer plays it; the mixer
// waits for its frames as it does for a clock-driven output. The times are
// the mixer's; the stream thread's decoding runs beside it.
// prints the loops and the voices it mixed, the time each timed second took,
// wall and this thread's processor time, and then the line the peer's
// harness reads, in milliseconds per second of audio:
//   RESULT wall best <ms> median <ms> cpu best <ms> median <ms>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "bank_writer.h"
#include "platform/audiokit/stream.h"
#include "platform/audiokit/studio/mix_loops.h"
#include "platform/audiokit/studio/mixer.h"
#include "platform/audiokit/system.h"
#include "soundbank/fsb_codec.h"

namespace {

using FMOD::Studio::Kit::LoopSet;
using FMOD::Studio::Kit::Mixer;
using FMOD::Studio::Kit::VoiceParams;

constexpr int kOutputRate = 48000;
constexpr int kFrameFrames = kOutputRate / 60;  // a game frame's

double threadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

const char* textOption(int argc, char** argv, const char* name) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  }
  return nullptr;
}

int option(int argc, char** argv, const char* name, int fallback) {
  const char* text = textOption(argc, argv, name);
  return text ? std::max(1, std::atoi(text)) : fallback;
}

// The FSB5 rate index of a rate, or -1.
int rateIndexOf(int rate) {
  constexpr int rates[] = {4000, 8000, 11000, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};
  const auto found = std::find(std::begin(rates), std::end(rates), rate);
  return found != std::end(rates) ? static_cast<int>(found - std::begin(rates)) : -1;
}

// One second of 16-bit PCM of the values, as an FSB5 block.
BankWriter::Bytes pcmBlock(const std::vector<float>& values, int rateIndex, int channels, int rate) {
  BankWriter::FsbSample sample;
  sample.rateIndex = static_cast<uint32_t>(rateIndex);
  sample.channelIndex = channels == 2 ? 1 : 0;
  sample.sampleCount = static_cast<uint32_t>(rate);
  for (float value : values) sample.data.u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(value * 32767.0f))));
  BankWriter::Fsb5 block;
  block.mode = 2;
  block.samples.push_back(sample);
  return block.write();
}

// Voices that stream their seconds from FSB5 blocks in memory.
class StreamedVoices {
 public:
  StreamedVoices(bool vorbis, int rate, int channels) : vorbis_(vorbis), rate_(rate), channels_(channels) {
    Vesk::SoundBank::FsbCodecFactory& codec = Vesk::SoundBank::registerFsbCodec(core_);
    if (!vorbis) return;
    encoded_ = BankWriter::VorbisStream::encode(channels, rate, static_cast<uint32_t>(rate));
    Vesk::SoundBank::FsbVorbisSetupEntry setup;
    setup.data = encoded_.setupHeader.data();
    setup.length = static_cast<uint32_t>(encoded_.setupHeader.size());
    setup.key = encoded_.key;
    setup.blockSizeExponents[0] = encoded_.blockSizeExponents[0];
    setup.blockSizeExponents[1] = encoded_.blockSizeExponents[1];
    codec.vorbisSetups().setTable({setup});
    BankWriter::Fsb5 block;
    block.mode = 15;
    block.samples.push_back(encoded_.fsbSample(static_cast<uint32_t>(rateIndexOf(rate))));
    shared_ = block.write();
  }

  // The voice's stream, from its values (PCM) or the shared Vorbis block;
  // null when its sound cannot be made.
  FMOD::StreamBuffer* add(const std::vector<float>& values) {
    blocks_.push_back(vorbis_ ? shared_ : pcmBlock(values, rateIndexOf(rate_), channels_, rate_));
    const BankWriter::Bytes& block = blocks_.back();
    FMOD_CREATESOUNDEXINFO info;
    info.length = static_cast<uint32_t>(block.size());
    info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    FMOD::Sound* sound = nullptr;
    const FMOD_MODE mode = FMOD_OPENMEMORY | FMOD_CREATESTREAM | FMOD_NONBLOCKING | FMOD_LOOP_NORMAL;
    if (core_.createSound(reinterpret_cast<const char*>(block.data.data()), mode, &info, &sound) != FMOD_OK) return nullptr;
    auto buffer = std::make_shared<FMOD::StreamBuffer>(channels_, rate_, static_cast<uint32_t>(rate_), core_.streamThread());
    streams_.push_back(std::make_unique<FMOD::Stream>(sound, buffer, core_.streamThread()));
    return buffer.get();
  }

 private:
  FMOD::System core_;
  bool vorbis_;
  int rate_, channels_;
  BankWriter::VorbisStream encoded_;
  BankWriter::Bytes shared_;
  std::deque<BankWriter::Bytes> blocks_;  // the sounds' memory, in place
  std::vector<std::unique_ptr<FMOD::Stream>> streams_;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int voiceCount = option(argc, argv, "--voices", 64);
  const int seconds = option(argc, argv, "--seconds", 5);
  const int rate = option(argc, argv, "--rate", 22050);
  const int channels = option(argc, argv, "--channels", 1);
  if (channels > 2) {
    std::fprintf(stderr, "bench_mixer: --channels is 1 or 2, not %d\n", channels);
    return 2;
  }
  if (const char* loop = textOption(argc, argv, "--loop")) {
    const auto names = std::begin(FMOD::Studio::Kit::loopSetNames), end = std::end(FMOD::Studio::Kit::loopSetNames);
    const auto named = std::find_if(names, end, [&](const char* name) { return std::strcmp(name, loop) == 0; });
    if (named == end || !FMOD::Studio::Kit::useLoopSet(static_cast<LoopSet>(named - names))) {
      std::fprintf(stderr, "bench_mixer: no loops \"%s\" on this processor\n", loop);
      return 2;
    }
  }

  const char* streams = textOption(argc, argv, "--streams");
  if (streams && std::strcmp(streams, "pcm") != 0 && std::strcmp(streams, "vorbis") != 0) {
    std::fprintf(stderr, "bench_mixer: --streams is pcm or vorbis, not \"%s\"\n", streams);
    return 2;
  }
  if (streams && rateIndexOf(rate) < 0) {
    std::fprintf(stderr, "bench_mixer: a stream's rate is one FSB5 names, not %d\n", rate);
    return 2;
  }
  std::optional<StreamedVoices> streamed;
  if (streams) streamed.emplace(std::strcmp(streams, "vorbis") == 0, rate, channels);

  std::vector<FMOD::DecodedSample> samples(static_cast<size_t>(voiceCount));
  std::vector<VoiceParams> voices(static_cast<size_t>(voiceCount));
  for (int v = 0; v < voiceCount; ++v) {
    FMOD::DecodedSample& sample = samples[static_cast<size_t>(v)];
    sample.rate = rate;
    sample.channels = channels;
    sample.samples.resize(static_cast<size_t>(rate) * static_cast<size_t>(channels));
    for (size_t i = 0; i < sample.samples.size(); ++i) {
      sample.samples[i] = 0.1f * std::sin(static_cast<float>(i) * 0.05f * static_cast<float>(v + 1));
    }
    VoiceParams& voice = voices[static_cast<size_t>(v)];
    voice.id = static_cast<uint64_t>(v + 1);
    voice.sample = &sample;
    if (streamed) {
      voice.sample = nullptr;
      voice.stream = streamed->add(sample.samples);
      if (!voice.stream) {
        std::fprintf(stderr, "bench_mixer: the stream of voice %d cannot be made\n", v);
        return 2;
      }
    }
    voice.step = static_cast<double>(rate) / kOutputRate * (0.8 + 0.4 * v / voiceCount);
    voice.gainLeft = 0.2f + 0.01f * static_cast<float>(v);
    voice.gainRight = 0.9f - 0.01f * static_cast<float>(v);
    voice.looping = true;
  }
  Mixer mixer;
  std::vector<float> out(Mixer::blockFrames * 2);
  double checksum = 0.0;
  auto mixSecond = [&] {
    for (int frame = 0; frame < 60; ++frame) {
      mixer.publish(voices.data(), voiceCount, 0);
      for (VoiceParams& voice : voices) voice.startFrame += voice.step * kFrameFrames;
      for (int done = 0; done < kFrameFrames; done += Mixer::blockFrames) {
        mixer.mix(out.data(), std::min(Mixer::blockFrames, kFrameFrames - done));
        checksum += out[0];
      }
    }
  };

  mixSecond();  // the voices ramp in
  std::vector<double> wall, processor;
  for (int run = 0; run < seconds; ++run) {
    const double processorStart = threadMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    mixSecond();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    wall.push_back(elapsed.count());
    processor.push_back(threadMilliseconds() - processorStart);
  }
  std::printf("kit mixer | voices %d of %d Hz, %d channel(s)%s%s | loops %s | checksum %g\nwall ms:", voiceCount, rate,
              channels, streams ? ", streamed " : "", streams ? streams : "",
              FMOD::Studio::Kit::loopSetNames[static_cast<size_t>(FMOD::Studio::Kit::loopSetInUse())], checksum);
  for (double ms : wall) std::printf(" %.3f", ms);
  std::printf("\ncpu ms: ");
  for (double ms : processor) std::printf(" %.3f", ms);
  std::printf("\nRESULT wall best %.3f median %.3f cpu best %.3f median %.3f\n",
              *std::min_element(wall.begin(), wall.end()), median(wall),
              *std::min_element(processor.begin(), processor.end()), median(processor));
  return 0;
}
