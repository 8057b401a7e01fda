// The audio kit's bookkeeping of voices: twenty instances of an event whose
// looping timeline places a thousand looping instruments, so that 20,000
// voices play (the mixer takes the 256 loudest), each update one game frame
// of 800 frames to a clock-driven output that keeps nothing. Their waveform
// has no sound, so the voices are silent and the figure is the kit's own
// work around the mixer's loops (bench_mixer times those). The instances
// start, and their voices with them, before the timed updates. Milliseconds
// per update, the best of five runs.
#include <benchmark/benchmark.h>

#include "best_of.h"
#include "platform/audiokit/mix_output.h"
#include "platform/audiokit/studio/event_description.h"
#include "platform/audiokit/studio/event_instance.h"
#include "platform/audiokit/studio/registered_banks.h"
#include "platform/audiokit/studio/studio_system.h"

namespace {

using namespace FMOD::Studio;

constexpr int kInstances = 20;
constexpr int kInstruments = 1000;

class Discarded final : public FMOD::MixOutput {
 public:
  bool clockDriven() const override { return true; }
  void write(const float*, int) override {}
};

void UpdateTwentyThousandVoices(benchmark::State& state) {
  RegisteredBanks banks;
  NamedEvent crowd = eventNamed("event:/crowd", 1000, true);
  InstrumentSpec member;
  member.looping = true;
  member.waves = {makeGuid("member")};
  crowd.definition.instruments.assign(kInstruments, member);
  banks.add("crowd.bank", bankOf("crowd", {crowd}));
  Discarded output;
  double seconds = 0.0;
  System* system = nullptr;
  System::create(&system);
  system->setBankSource(&banks);
  system->setClock([&] { return seconds; });
  system->setMixOutput(&output);
  system->initialize(64, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr);
  system->loadBankFile("crowd.bank", FMOD_STUDIO_LOAD_BANK_NORMAL, nullptr);
  EventDescription* description = nullptr;
  system->getEvent("event:/crowd", &description);
  for (int i = 0; i < kInstances; ++i) {
    EventInstance* instance = nullptr;
    description->createInstance(&instance);
    instance->start();
  }
  auto frame = [&] {
    seconds += 800.0 / FMOD::MixOutput::sampleRate;
    system->update();
  };
  for (int i = 0; i < 3; ++i) frame();
  for (auto _ : state) frame();
  state.counters["voices"] = kInstances * kInstruments;
  system->release();
}
BENCHMARK(UpdateTwentyThousandVoices)->Unit(benchmark::kMillisecond)->Apply(VeskBench::bestOfFive);

}  // namespace
