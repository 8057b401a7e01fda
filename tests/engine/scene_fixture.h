// A temporary bundle and Documents folder, the engine started over them with
// recording fakes for the device drivers, and the game state pushed. Scripts
// of a test bundle report through trace(text) (defined by the common script
// "scenes/common/0_trace.lua" that every bundle gets), which reaches the call
// log as "trace <text>" in order with the fakes' calls and the scene events.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/event_words.h"
#include "core/printed.h"
#include "engine/engine.h"
#include "engine/fake/fake_engine_world.h"
#include "engine/script_state.h"

class SceneTest : public ::testing::Test, protected FakeEngineWorld {
 protected:
  SceneTest() {
    bundle("config.txt", "luaext lua\n");
    // With the helpers that the engine's own Lua texts call.
    bundle("scenes/common/0_trace.lua",
           "function trace(text) Vesk.EventManager:getSingleton():emitGlobalEvent('onTrace', text) end\n"
           "function safeCall(f, ...) if f ~= nil then return f(...) end end\n"
           "tolua.rawget = function(object, key) local peer = object and tolua.getpeer(object) "
           "return peer and rawget(peer, key) end\n");
  }
  ~SceneTest() override { stop(); }

  void bundle(const std::string& path, const std::string& contents) { root.write("bundle/" + path, contents); }

  // Starts the engine and pushes the game state; returns what was logged.
  std::string start() {
    return printed([&] {
      EXPECT_EQ(Vesk::Engine::initialise("Orren Vale", fakeDriverParts()), 0);
      state = std::make_unique<ScriptState>();
      engine().pushState(state.get());
      traceConnection.connect(Vesk::EventManager::getSingleton()->getSignal("onTrace"), this, &SceneTest::onTrace);
      recorder = std::make_unique<EventRecorder>(log, std::vector<std::string>{"onSceneEnd", "onSceneLoaded"});
    });
  }

  void stop() {
    recorder.reset();
    traceConnection.disconnect();
    state.reset();
    Vesk::Engine::stopAll();
  }

  // Requests the scene (allowing a save) and runs the frame that loads it;
  // returns what was logged.
  std::string load(const std::string& scene) {
    return printed([&] {
      engine().switchScene(scene, false);
      engine().update();
    });
  }

  // The calls of the scene switch itself: the traces, the scene events and
  // the audio calls other than the frame's update.
  std::vector<std::string> loadCalls() const {
    std::vector<std::string> calls;
    const auto startsWith = [](const std::string& call, const char* prefix) { return call.rfind(prefix, 0) == 0; };
    for (const std::string& call : log.calls) {
      const bool audioOfTheLoad = startsWith(call, "audio.") && !startsWith(call, "audio.update");
      if (startsWith(call, "trace ") || startsWith(call, "event ") || audioOfTheLoad) calls.push_back(call);
    }
    return calls;
  }

  static Vesk::Engine& engine() { return *Vesk::Engine::getSingleton(); }

  void onTrace(void* data) {
    const auto* record = static_cast<const Vesk::Event*>(data);
    const std::string* text = record->pointer<const std::string>(Vesk::Event::DATA1);
    log.add("trace " + (text != nullptr ? *text : std::string("?")));
  }

  std::unique_ptr<ScriptState> state;
  std::unique_ptr<EventRecorder> recorder;
  Vesk::TConnection<SceneTest> traceConnection;
};
