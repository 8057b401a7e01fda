// Writes the demo bundle's sound banks: make_demo_banks DIR writes
// DIR/MasterBank.strings.bank, DIR/MasterBank.bank and DIR/Music.bank, made
// with the bank writer from the descriptions in demo_banks.cpp. The bundle's
// copies are regenerated with
//   scripts/build build/dev && build/dev/tools/bank_writer/make_demo_banks data/sounds
// With --theme-seconds S the title theme is instead S seconds of 44.1 kHz
// stereo 16-bit PCM (a chord that moves, 176 KB a second), still a stream:
// a demo to weigh a long stream against a short one (not the bundle's).
#include "demo_banks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

BankWriter::Bytes longTheme(uint32_t seconds) {
  BankWriter::FsbSample sample;
  sample.rateIndex = 8;     // 44100 Hz
  sample.channelIndex = 1;  // stereo
  sample.sampleCount = seconds * 44100;
  sample.data.data.reserve(size_t{sample.sampleCount} * 4);
  for (uint32_t i = 0; i < sample.sampleCount; ++i) {
    const double t = i / 44100.0;
    const double root = 220.0 * std::pow(2.0, static_cast<double>((i / 88200) % 5) / 12.0);
    const double left = std::sin(2 * M_PI * root * t) + 0.5 * std::sin(2 * M_PI * root * 1.5 * t);
    const double right = std::sin(2 * M_PI * root * 1.25 * t) + 0.5 * std::sin(2 * M_PI * root * 2 * t);
    sample.data.u16(static_cast<uint16_t>(static_cast<int16_t>(5000.0 * left)));
    sample.data.u16(static_cast<uint16_t>(static_cast<int16_t>(5000.0 * right)));
  }
  BankWriter::Fsb5 block;
  block.mode = 2;
  block.samples.push_back(std::move(sample));
  return block.write();
}

}  // namespace

int main(int argc, char** argv) {
  const bool themed = argc == 4 && std::strcmp(argv[2], "--theme-seconds") == 0;
  const long seconds = themed ? std::strtol(argv[3], nullptr, 10) : 0;
  if ((argc != 2 && !themed) || (themed && (seconds <= 0 || seconds > 6 * 3600))) {
    std::fprintf(stderr, "usage: %s DIR [--theme-seconds S]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  std::vector<std::pair<std::string, BankWriter::Bytes>> files;
  if (themed) {
    std::vector<DemoBanks::DemoBank> banks = DemoBanks::demoBankDescriptions();
    for (DemoBanks::DemoBank& bank : banks) {
      if (bank.file == "Music.bank") bank.samples = longTheme(static_cast<uint32_t>(seconds));
    }
    files.emplace_back("MasterBank.strings.bank", DemoBanks::writeStringsBank(banks));
    for (const DemoBanks::DemoBank& bank : banks) files.emplace_back(bank.file, DemoBanks::writeDemoBank(bank));
  } else {
    files = DemoBanks::demoBanks();
  }
  for (const auto& [name, bytes] : files) {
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
