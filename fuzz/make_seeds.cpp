// Writes the fuzz seed corpora: soundbank_fuzz_seeds DIR makes DIR/chunk_stream,
// DIR/string_table, DIR/fsb5, DIR/bank, DIR/model_writer, DIR/sample_creation
// and DIR/strings_bank from the sound-bank fixtures and the demo banks.
#include "demo_banks.h"
#include "fixtures.h"
#include "model_fixture.h"
#include "soundbank/bank_model.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool write(const std::filesystem::path& folder, const char* name, const BankWriter::Bytes& bytes) {
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A bank whose waves {SNDH index, sub-sound index, loading mode} lie in a PCM
// block of three sub-sounds and a Vorbis block of one.
BankWriter::Bytes bankOfWaves(const std::vector<std::array<uint32_t, 3>>& waves, uint32_t flags) {
  BankBuilder::Bank bank;
  bank.flags = flags;
  for (size_t i = 0; i < waves.size(); ++i) {
    const auto& [sndh, sub, mode] = waves[i];
    bank.lists["WAVS"].push_back(
        BankBuilder::WaveItem{BankWriter::guid(static_cast<uint32_t>(i + 1) << 24), sndh, sub, mode, {}}.chunk(bank.version));
  }
  bank.sampleBanks = {SoundBankFixtures::pcmFsbBlock(), SoundBankFixtures::vorbisFsbBlock(SoundBankFixtures::smallVorbisStream())};
  return bank.write();
}

// A bank of nothing but its path table.
BankWriter::Bytes wholeStringsBank(const std::vector<std::string>& paths, uint32_t kind) {
  std::vector<std::pair<std::string, BankWriter::TestGuid>> entries;
  for (size_t i = 0; i < paths.size(); ++i) entries.emplace_back(paths[i], BankWriter::guid(static_cast<uint32_t>(i + 1)));
  BankBuilder::Bank bank;
  bank.stdt = BankWriter::StringTableParts::build(entries).write(kind);
  return bank.write();
}

// The option byte sample_creation_fuzz reads, then the bank.
BankWriter::Bytes withOptions(uint8_t options, const BankWriter::Bytes& bank) {
  BankWriter::Bytes seed;
  seed.data.push_back(options);
  seed.data.insert(seed.data.end(), bank.data.begin(), bank.data.end());
  return seed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  using namespace SoundBankFixtures;
  const std::filesystem::path dir = argv[1];
  bool ok = write(dir / "chunk_stream", "bank.bin", chunkStreamBank());
  ok = write(dir / "string_table", "kind1.bin", stringsBank(eventPaths(20), 1)) && ok;
  ok = write(dir / "string_table", "kind0.bin", stringsBank(eventPaths(20), 0)) && ok;
  ok = write(dir / "fsb5", "pcm.fsb", pcmFsbBlock()) && ok;
  ok = write(dir / "fsb5", "vorbis.fsb", vorbisFsbBlock(smallVorbisStream())) && ok;
  for (uint32_t version : {44u, 59u, 81u, 119u, 129u, 142u}) {
    const std::string name = "whole" + std::to_string(version) + ".bank";
    ok = write(dir / "bank", name.c_str(), wholeBank(version).write()) && ok;
  }
  for (const auto& [name, bytes] : DemoBanks::demoBanks()) ok = write(dir / "bank", name.c_str(), bytes) && ok;
  ok = write(dir / "strings_bank", "kind0.bank", wholeStringsBank(eventPaths(20), 0)) && ok;
  ok = write(dir / "strings_bank", "kind1.bank", wholeStringsBank(eventPaths(8), 1)) && ok;
  ok = write(dir / "strings_bank", "whole142.bank", wholeBank(142).write()) && ok;
  // One item of every kind: the index of its list, then the list behind its
  // "LIST", size and form (the layout model_writer_fuzz reads).
  const std::vector<SoundBankTest::ListAccess>& lists = SoundBankTest::listAccess();
  for (const ItemCase& item : itemOfEveryKind(142)) {
    uint8_t index = 0;
    while (index < lists.size() && item.list != lists[index].form) ++index;
    const BankWriter::Bytes list = BankBuilder::list(item.list, {item.chunk}).write();
    BankWriter::Bytes seed;
    seed.data.push_back(index);
    seed.data.insert(seed.data.end(), list.data.begin() + 12, list.data.end());
    ok = write(dir / "model_writer", (item.list + ".bin").c_str(), seed) && ok;
  }
  // Callbacks, memory and memory in place; decompressing; idle budgets of
  // 0, 1 and 2 KB.
  const BankWriter::Bytes waves = bankOfWaves({{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {1, 0, 0}, {1, 0, 1}, {0, 0, 3}}, 0);
  const BankWriter::Bytes named = bankOfWaves({{1, 0, 2}, {0, 2, 0}, {0, 1, 0}, {9, 0, 1}}, Vesk::SoundBank::kBankKeepsSampleNames);
  ok = write(dir / "sample_creation", "callbacks.bin", withOptions(0x08, waves)) && ok;
  ok = write(dir / "sample_creation", "memory.bin", withOptions(0x01, waves)) && ok;
  ok = write(dir / "sample_creation", "in_place_decompressed.bin", withOptions(0x16, named)) && ok;
  // From a file, beside which sample_creation_fuzz puts "loose.fsb".
  BankBuilder::Bank loose;
  loose.lists["WAVS"].push_back(BankBuilder::WaveItem{BankWriter::guid(1u << 24), 0, 1, 1, {}}.chunk(loose.version));
  uint32_t looseId = 2;
  for (const char* name : {"loose.fsb", "missing.wav", "../loose.fsb", "/loose.fsb"}) {
    loose.lists["LWVS"].push_back(BankBuilder::LooseWaveItem{BankWriter::guid(looseId++ << 24), name, 1, 0}.chunk(loose.version));
  }
  loose.sampleBanks = {pcmFsbBlock()};
  ok = write(dir / "sample_creation", "file_with_loose_waves.bin", withOptions(0x0B, loose.write())) && ok;
  ok = write(dir / "sample_creation", "whole59.bin", withOptions(0x00, wholeBank(59).write())) && ok;
  ok = write(dir / "sample_creation", "whole142.bin", withOptions(0x04, wholeBank(142).write())) && ok;
  if (!ok) {
    std::fprintf(stderr, "Error: could not write the seeds under %s\n", argv[1]);
    return 1;
  }
  return 0;
}
