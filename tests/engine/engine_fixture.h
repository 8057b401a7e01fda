// A fixture that starts the engine over a fake host with a bundle and a
// Documents folder of its own: the real core parts (file system, platform,
// events, time, positions, entities, Lua, save store) and the recording fakes
// for input, audio, graphics and 2-D drawing.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "engine/fake/fake_engine_world.h"

class EngineTest : public ::testing::Test, protected FakeEngineWorld {
 protected:
  EngineTest() { host.setNow(1.0); }
  ~EngineTest() override { stopEverything(); }

  // Starts the engine with fakeDriverParts; returns what it logged.
  std::string start(const char* title = "Orren Vale") {
    testing::internal::CaptureStdout();
    startCode = Vesk::Engine::initialise(title, fakeDriverParts());
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  // Destroys the engine and every part it made.
  static void stopEverything() { Vesk::Engine::stopAll(); }

  Vesk::Engine* engine() const { return Vesk::Engine::getSingleton(); }

  int32_t startCode = -1;
};
