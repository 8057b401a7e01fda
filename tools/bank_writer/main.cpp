// Writes the demo bundle's sound banks: make_demo_banks DIR writes
// DIR/MasterBank.strings.bank, DIR/MasterBank.bank and DIR/Music.bank, made
// with the bank writer from the descriptions in demo_banks.cpp. The bundle's
// copies are regenerated with
//   scripts/build build/dev && build/dev/tools/bank_writer/make_demo_banks data/sounds
#include "demo_banks.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  for (const auto& [name, bytes] : DemoBanks::demoBanks()) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "Error: could not write %s\n", (dir / name).c_str());
      return 1;
    }
    std::printf("%s: %zu bytes\n", (dir / name).c_str(), bytes.size());
  }
  return 0;
}
