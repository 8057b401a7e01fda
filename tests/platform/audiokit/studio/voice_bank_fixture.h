// What the bank-file mixing suites share: an output that keeps every frame
// mixed, and the banks of one event, "event:/voice/hello", written to a
// folder as "Voice.bank" and "Voice.strings.bank".
#pragma once

#include "demo_banks.h"

#include "platform/audiokit/mix_output.h"
#include "platform/host/fake/temporary_folder.h"

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace SoundBankTest {

class KeptOutput final : public FMOD::MixOutput {
 public:
  bool clockDriven() const override { return true; }
  void write(const float* frames, int count) override { samples.insert(samples.end(), frames, frames + count * 2); }
  std::vector<float> samples;
};

// The bank of the event, whose samples are the block's.
inline void writeVoiceBanks(const Vesk::Platform::TemporaryFolder& folder, DemoBanks::DemoEvent voice,
                            const BankWriter::Bytes& block) {
  DemoBanks::DemoBank bank;
  bank.file = "Voice.bank";
  bank.name = "bank:/Voice";
  voice.path = "event:/voice/hello";
  bank.events = {voice};
  bank.samples = block;
  for (const auto& [name, bytes] : {std::pair{bank.file, DemoBanks::writeDemoBank(bank)},
                                    std::pair{std::string("Voice.strings.bank"), DemoBanks::writeStringsBank({bank})}}) {
    std::ofstream out(folder.pathOf(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

}  // namespace SoundBankTest
