// The demo bundle's sounds, synthesized: short 16-bit mono samples at
// 22050 Hz made with integer arithmetic only, so that the bank bytes are the
// same on every machine. No recording goes into them.
#pragma once

#include "bank_writer.h"

#include <array>
#include <cstdint>
#include <string>

namespace DemoSounds {

enum class Sound { tap, playButton, birds, hum, chime, gate, rubble, titleTheme };

constexpr int32_t kRate = 22050;

// One sine of a tone: its frequency and its weight (out of 256).
struct Partial {
  int64_t milliHertz;
  int32_t weight;
};

// The hum: one second at a steady level (out of 32767) of 110 Hz and its
// next two harmonics, whole cycles of each, so that it loops seamlessly.
constexpr int32_t kHumLevel = 5000;
constexpr std::array<Partial, 3> kHumPartials{{{110000, 256}, {220000, 128}, {330000, 48}}};

// The sample, named for the FSB5 block.
BankWriter::FsbSample synthesize(Sound sound, const std::string& name);

}  // namespace DemoSounds
