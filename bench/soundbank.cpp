// Sound-bank reader figures: string-table lookups per second over 5,000
// paths, and Vorbis decoding through the FSB path against libvorbis alone on
// the same packets, with the ratio of their best times printed at the end.
#include "best_of.h"
#include "fixtures.h"
#include "platform/audiokit/system.h"
#include "soundbank/riff_reader.h"
#include "soundbank/string_table.h"

#include <benchmark/benchmark.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace Vesk::SoundBank;

constexpr size_t kPaths = 5000;

// Members are destroyed in reverse order, so the table goes first, then the file, and last the
// bytes the file was opened on.
struct LoadedTable {
  BankWriter::Bytes bytes;
  std::unique_ptr<FMOD::File> file;
  std::unique_ptr<StringTable> table;
  std::vector<std::string> paths;
};

const LoadedTable& loadedTable() {
  static LoadedTable t = [] {
    LoadedTable l;
    l.paths = SoundBankFixtures::eventPaths(kPaths);
    l.bytes = SoundBankFixtures::stringsBank(l.paths);
    l.file = FMOD::openMemoryFile(l.bytes.data.data(), static_cast<uint32_t>(l.bytes.size()));
    RiffReader reader(*l.file);
    // The checks short-circuit in order: the RIFF form is opened before the string data is read
    // from it, and a null table counts as a failure even when the read returns FMOD_OK.
    if (reader.openRiff(fourCC("FEV ")) != FMOD_OK || Serialization::readStringData(l.table, reader) != FMOD_OK || !l.table)
      std::abort();
    return l;
  }();
  return t;
}

void StringTablePathToGuid(benchmark::State& state) {
  const LoadedTable& t = loadedTable();
  size_t found = 0;
  for (auto _ : state) {
    for (const std::string& path : t.paths) found += t.table->findGuidByPath(path.c_str(), nullptr) == FMOD_OK;
  }
  // Each successful lookup adds 1, so 3 iterations must give exactly 15,000.
  if (found != kPaths * state.iterations()) state.SkipWithError("a path was not found");
}
BENCHMARK(StringTablePathToGuid)->Apply(VeskBench::bestOfFive);

void StringTableGuidToPath(benchmark::State& state) {
  const LoadedTable& t = loadedTable();
  size_t found = 0;
  char buffer[256];
  for (auto _ : state) {
    // The loop runs over the table's own GUIDs while the check below expects kPaths per iteration,
    // so a table holding more or fewer than 5,000 entries also fails it.
    for (const Guid& guid : t.table->guids()) found += t.table->findPathByGuid(guid, buffer, sizeof buffer, nullptr) == FMOD_OK;
  }
  if (found != kPaths * state.iterations()) state.SkipWithError("a GUID was not found");
}
BENCHMARK(StringTableGuidToPath)->Apply(VeskBench::bestOfFive);

// Ten seconds of stereo at 44100 Hz.
const BankWriter::VorbisStream& stream() {
  static const BankWriter::VorbisStream s = BankWriter::VorbisStream::encode(2, 44100, 441000, 0.4f);
  return s;
}

void VorbisLibvorbisAlone(benchmark::State& state) {
  const BankWriter::VorbisStream& s = stream();
  vorbis_info vi;
  vorbis_comment vc;
  vorbis_info_init(&vi);
  vorbis_comment_init(&vc);
  // libvorbis needs the three headers in this order before synthesis can be initialised. They are
  // parsed once, outside the timed loop.
  for (const auto* h : {&s.idHeader, &s.commentHeader, &s.setupHeader}) {
    ogg_packet op{};
    op.packet = const_cast<unsigned char*>(h->data());
    op.bytes = static_cast<long>(h->size());
    // libvorbis accepts the identification header only from a packet marked as the beginning of
    // the stream.
    op.b_o_s = h == &s.idHeader;
    vorbis_synthesis_headerin(&vi, &vc, &op);
  }
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_synthesis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  std::vector<float> out(static_cast<size_t>(s.frames) * 2);
  for (auto _ : state) {
    // Drops the decoder's state from the previous pass, so each iteration decodes from the first
    // packet without paying for the set-up again.
    vorbis_synthesis_restart(&vd);
    size_t written = 0;
    for (const auto& packet : s.packets) {
      ogg_packet op{};
      op.packet = const_cast<unsigned char*>(packet.data());
      op.bytes = static_cast<long>(packet.size());
      // -1 means the position is unknown, so libvorbis does not trim the end of the stream; the
      // clamp on take does that.
      op.granulepos = -1;
      if (vorbis_synthesis(&vb, &op) == 0) vorbis_synthesis_blockin(&vd, &vb);
      float** pcm;
      int n;
      while ((n = vorbis_synthesis_pcmout(&vd, &pcm)) > 0) {
        // written counts floats, two per frame. With 441,000 frames and written at 881,000,
        // 440,500 frames are done, so a block of 1,024 gives only its first 500.
        const size_t take = std::min<size_t>(static_cast<size_t>(n), s.frames - written / 2);
        for (size_t i = 0; i < take; ++i) {
          out[written++] = pcm[0][i];
          out[written++] = pcm[1][i];
        }
        // Consumes all n samples, including those not copied; otherwise pcmout would keep
        // returning the rest and the loop would not end.
        vorbis_synthesis_read(&vd, n);
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  // The block and the decoder state refer to vi, so the info is cleared last.
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
}
BENCHMARK(VorbisLibvorbisAlone)->Unit(benchmark::kMillisecond)->Apply(VeskBench::bestOfFive);

void VorbisFsbPath(benchmark::State& state) {
  const BankWriter::VorbisStream& s = stream();
  const BankWriter::Bytes block = SoundBankFixtures::vorbisFsbBlock(s);
  FMOD::System system;
  SoundBankFixtures::registerFsbCodecWithSetups(system, s);
  FMOD_CREATESOUNDEXINFO info;
  info.length = static_cast<uint32_t>(block.size());
  info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
  FMOD::Sound* sound = nullptr;
  // With FMOD_OPENMEMORY the first argument is the data itself rather than a file name, and
  // info.length gives its size.
  if (system.createSound(reinterpret_cast<const char*>(block.data.data()), FMOD_CREATESAMPLE | FMOD_OPENMEMORY, &info, &sound) != FMOD_OK) {
    state.SkipWithError("the block did not open");
    return;
  }
  FMOD::Sound* sub = nullptr;
  sound->getSubSound(0, &sub);
  std::vector<float> out(static_cast<size_t>(s.frames) * 2);
  for (auto _ : state) {
    // The previous iteration left the position at the end of the stream, so without this seek the
    // next read would come up short.
    sub->seekData(0);
    uint32_t read = 0;
    sub->readData(out.data(), static_cast<uint32_t>(out.size() * sizeof(float)), &read);
    if (read != out.size() * sizeof(float)) state.SkipWithError("short read");
    benchmark::DoNotOptimize(out.data());
  }
  sound->release();
}
BENCHMARK(VorbisFsbPath)->Unit(benchmark::kMillisecond)->Apply(VeskBench::bestOfFive);

// Prints the runs as usual and keeps the best time of each benchmark, in seconds.
class BestTimes : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "best")
        bestTime[run.run_name.function_name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
  // Returns 0 for a benchmark with no recorded time, such as one left out by a filter; main then
  // skips its line.
  double seconds(const char* name) const {
    auto it = bestTime.find(name);
    return it == bestTime.end() ? 0 : it->second;
  }
  std::map<std::string, double> bestTime;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BestTimes reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Figures from the best of the repetitions.
  if (double t = reporter.seconds("StringTablePathToGuid"); t > 0)
    std::printf("String table, path to GUID over %zu paths: %.0f lookups/s\n", kPaths, kPaths / t);
  // One iteration makes kPaths lookups, so 0.5 ms per iteration prints as 5,000 / 0.0005 =
  // 10,000,000 lookups/s.
  if (double t = reporter.seconds("StringTableGuidToPath"); t > 0)
    std::printf("String table, GUID to path over %zu paths: %.0f lookups/s\n", kPaths, kPaths / t);
  const double alone = reporter.seconds("VorbisLibvorbisAlone");
  const double fsb = reporter.seconds("VorbisFsbPath");
  // Encodes the stream here if neither Vorbis benchmark has run.
  const double frames = stream().frames;
  if (alone > 0) std::printf("Vorbis decode, libvorbis alone: %.0f samples/s per channel\n", frames / alone);
  if (fsb > 0) std::printf("Vorbis decode, FSB path: %.0f samples/s per channel\n", frames / fsb);
  // Both times cover the same packets, so 1.100 means the FSB path takes 10% longer.
  if (alone > 0 && fsb > 0) std::printf("Vorbis decode, FSB path time / libvorbis alone time: %.3f\n", fsb / alone);
  benchmark::Shutdown();
  return 0;
}
