// The demo bundle's sounds, synthesized: short 16-bit mono samples at
// 22050 Hz made with integer arithmetic only, so that the bank bytes are the
// same on every machine. No recording goes into them.
#pragma once

#include "bank_writer.h"

#include <string>

namespace DemoSounds {

enum class Sound { tap, playButton, birds, hum, chime, gate, rubble, titleTheme };

// The sample, named for the FSB5 block.
BankWriter::FsbSample synthesize(Sound sound, const std::string& name);

}  // namespace DemoSounds
