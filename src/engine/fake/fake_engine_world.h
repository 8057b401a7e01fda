// What engine tests start the engine over: a fake host whose bundle and
// Documents folders lie in a temporary folder of their own, and the recording
// fakes of the device drivers, all writing to one call log.
#pragma once

#include "engine/engine_parts.h"
#include "engine/fake/recording_drivers.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"

struct FakeEngineWorld {
  FakeEngineWorld() {
    host.setBundleFolder(root.pathOf("bundle"));
    host.setDocumentsFolder(root.pathOf("documents"));
    root.makeFolder("bundle");
    root.makeFolder("documents");
  }

  // The parts of a good start: the real core parts and the fakes.
  Vesk::EngineParts fakeDriverParts() {
    Vesk::EngineParts parts;
    parts.input = {[] { return 0; }, [this] { return &input; }, {}};
    parts.audio = {[] { return 0; }, [this] { return &audio; }, {}};
    parts.graphics = {[] { return 0; }, [this] { return &graphics; }, {}};
    parts.graphics2d = {[] { return 0; }, [this] { return &graphics2d; }, {}};
    return parts;
  }

  Vesk::Platform::TemporaryFolder root;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installed{host};
  CallLog log;
  FakeInput input{log};
  FakeAudio audio{log};
  FakeGraphics graphics{log};
  FakeGraphics2d graphics2d{log};
};
