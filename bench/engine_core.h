// Starts the engine with its core parts only, no input, audio or graphics
// driver, so that a benchmark's figures are the engine's own work.
#pragma once

#include "engine/engine.h"

namespace VeskBench {

inline void startEngineWithoutDevices() {
  Vesk::EngineParts parts;
  parts.input = {};
  parts.audio = {};
  parts.graphics = {};
  parts.graphics2d = {};
  Vesk::Engine::initialise("bench", parts);
}

}  // namespace VeskBench
