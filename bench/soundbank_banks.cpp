// Bank reading: a generated bank of about 10 MB (every item kind many times
// over, the fixtures of the tests) read whole from memory into a bank model,
// printed as MB/s from the best of the repetitions.
#include "best_of.h"
#include "fixtures.h"
#include "platform/audiokit/system.h"
#include "soundbank/bank_loader.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace Vesk::SoundBank;

constexpr size_t kTargetBytes = 10 * 1024 * 1024;

const BankWriter::Bytes& largeBank() {
  static const BankWriter::Bytes bytes = SoundBankFixtures::largeBank(kTargetBytes);
  return bytes;
}

FMOD_RESULT readOnce(FMOD::System& system, size_t* events) {
  const BankWriter::Bytes& bytes = largeBank();
  BankModel bank;
  LoadSource source;
  source.kind = static_cast<uint32_t>(LoadSourceKind::MemoryPoint);
  source.memory = bytes.data.data();
  source.length = static_cast<int64_t>(bytes.size());
  bank.setLoadSource(source);
  const FMOD_RESULT r = BankLoader::readBank(bank, system);
  *events = bank.events.size();
  return r;
}

void ReadLargeBank(benchmark::State& state) {
  FMOD::System system;
  size_t events = 0;
  // The first read (and the bank's making) stays out of the timed loop.
  if (readOnce(system, &events) != FMOD_OK) {
    state.SkipWithError("the bank did not read");
    return;
  }
  for (auto _ : state) {
    if (readOnce(system, &events) != FMOD_OK) state.SkipWithError("the bank did not read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * largeBank().size()));
  state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(ReadLargeBank)->Unit(benchmark::kMillisecond)->Apply(VeskBench::bestOfFive);

class BestTime : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "best") seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
  double seconds = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BestTime reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double megabytes = static_cast<double>(largeBank().size()) / (1024.0 * 1024.0);
  if (reporter.seconds > 0) std::printf("Bank reading, %.1f MB bank from memory: %.1f MB/s\n", megabytes, megabytes / reporter.seconds);
  benchmark::Shutdown();
  return 0;
}
