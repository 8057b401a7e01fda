// A fixture that starts the engine over a fake host with a bundle and a
// Documents folder of its own: the real core parts (file system, platform,
// events, time, positions, entities, Lua, save store) and the recording fakes
// for input, audio, graphics and 2-D drawing.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "engine/fake/recording_drivers.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    host.setBundleFolder(root.pathOf("bundle"));
    host.setDocumentsFolder(root.pathOf("documents"));
    root.makeFolder("bundle");
    root.makeFolder("documents");
    host.setNow(1.0);
  }
  ~EngineTest() override { stopEverything(); }

  // The parts of a good start: the real core parts and the fakes.
  Vesk::EngineParts fakeDriverParts() {
    Vesk::EngineParts parts;
    parts.input = {[] { return 0; }, [this] { return &input; }, {}};
    parts.audio = {[] { return 0; }, [this] { return &audio; }, {}};
    parts.graphics = {[] { return 0; }, [this] { return &graphics; }, {}};
    parts.graphics2d = {[] { return 0; }, [this] { return &graphics2d; }, {}};
    return parts;
  }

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

  Vesk::Platform::TemporaryFolder root;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installed{host};
  CallLog log;
  FakeInput input{log};
  FakeAudio audio{log};
  FakeGraphics graphics{log};
  FakeGraphics2d graphics2d{log};
  int32_t startCode = -1;
};
