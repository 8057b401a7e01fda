// Writes the fuzz seed corpora: soundbank_fuzz_seeds DIR makes DIR/chunk_stream,
// DIR/string_table, DIR/fsb5, DIR/bank and DIR/model_writer from the test-side
// writer's fixtures.
#include "demo_banks.h"
#include "fixtures.h"
#include "model_fixture.h"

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
  for (const auto& [name, bytes] : demoBanks()) ok = write(dir / "bank", name.c_str(), bytes) && ok;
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
  if (!ok) {
    std::fprintf(stderr, "Error: could not write the seeds under %s\n", argv[1]);
    return 1;
  }
  return 0;
}
