// A mix output that writes a 16-bit stereo WAV file at 48 kHz: the kit mixes
// the frames of the time its clock advanced at each update, so the same
// updates give the same bytes. The header's sizes are filled in by close()
// (or the destructor).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/audiokit/mix_output.h"

namespace FMOD {

class WavFileOutput final : public MixOutput {
 public:
  WavFileOutput() = default;
  ~WavFileOutput() override { close(); }
  WavFileOutput(const WavFileOutput&) = delete;
  WavFileOutput& operator=(const WavFileOutput&) = delete;

  // Creates (or empties) the file; empty on success, else what went wrong.
  std::string open(const std::string& path);
  // Completes the header; empty on success, else what went wrong.
  std::string close();

  bool clockDriven() const override { return true; }
  void write(const float* frames, int count) override;

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  uint64_t frames_ = 0;
  bool failed_ = false;
  std::array<uint8_t, 2048> converted_{};  // little-endian samples
  std::array<char, 65536> buffer_{};  // the file's own, so that writes do not allocate
};

}  // namespace FMOD
