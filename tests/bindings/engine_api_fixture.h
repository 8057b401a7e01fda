// The engine started over a fake host with the recording fakes for input,
// audio, graphics, 2-D drawing and the social network, in a fresh Lua state
// where the global E is Vesk.Engine:getSingleton(). Every fake call and the
// scene, package, sound and debug events land in one call log, so a test can
// check what a script call did to the engine.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/event_words.h"
#include "engine/engine.h"
#include "engine/fake/fake_engine_world.h"
#include "services/lua_manager.h"
#include "cutscene/script_fixture.h"

// Records the events that carry texts: "event onLoadScene <path> <purge>
// <save>", "event onLoadCommonPackage <path> <name>", "event onLoadSound
// <path>", "event onDebugMode <value>".
class TextEventRecorder {
 public:
  explicit TextEventRecorder(CallLog& calls) {
    listen(calls, "onLoadScene", [](const Vesk::Event& e) {
      return text(e, Vesk::Event::DATA1) + " " + std::to_string(e.data2) + " " + std::to_string(e.data3);
    });
    listen(calls, "onLoadCommonPackage", [](const Vesk::Event& e) { return text(e, Vesk::Event::DATA1) + " " + text(e, Vesk::Event::DATA2); });
    listen(calls, "onLoadSound", [](const Vesk::Event& e) { return text(e, Vesk::Event::DATA1); });
    listen(calls, "onDebugMode", [](const Vesk::Event& e) { return std::to_string(e.data1); });
  }

 private:
  using Describe = std::string (*)(const Vesk::Event&);
  struct Listener {
    CallLog* log = nullptr;
    std::string name;
    Describe describe = nullptr;
    Vesk::TConnection<Listener> connection;
    void heard(void* data) {
      const auto* record = static_cast<const Vesk::Event*>(data);
      log->add("event " + name + (record != nullptr ? " " + describe(*record) : std::string()));
    }
  };

  static std::string text(const Vesk::Event& record, Vesk::Event::Word word) {
    const auto* string = record.pointer<const std::string>(word);
    return string != nullptr ? *string : "(null)";
  }
  void listen(CallLog& calls, const char* name, Describe describe) {
    Listener& listener = listeners.emplace_back();
    listener.log = &calls;
    listener.name = name;
    listener.describe = describe;
    listener.connection.connect(Vesk::EventManager::getSingleton()->getSignal(name), &listener, &Listener::heard);
  }

  std::deque<Listener> listeners;
};

class EngineApiTest : public ::testing::Test, protected FakeEngineWorld {
 protected:
  struct Case {
    const char* code;
    const char* results;
    // What the call log gained, joined by " | ".
    const char* effect;
  };

  EngineApiTest() {
    host.setNow(1.0);
    for (const char* scene : {"cave", "lake", "7", "forest", "meadow"}) {
      root.makeFolder(std::string("bundle/scenes/") + scene);
    }
    Vesk::EngineParts parts = fakeDriverParts();
    parts.socialDriver = [this](Vesk::ConfigFile&) { return std::unique_ptr<Vesk::WebTwoPointO>(std::move(socialMade)); };
    testing::internal::CaptureStdout();
    EXPECT_EQ(Vesk::Engine::initialise("test", parts), 0);
    Vesk::LuaManager::getSingleton()->resetState();
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    events = std::make_unique<TextEventRecorder>(log);
    EXPECT_EQ(run("E = Vesk.Engine:getSingleton()"), "");
  }
  ~EngineApiTest() override {
    events.reset();
    Vesk::Engine::stopAll();
  }

  static Vesk::Engine& engine() { return *Vesk::Engine::getSingleton(); }
  lua_State* state() const { return Vesk::LuaManager::getSingleton()->getState(); }
  std::string run(const std::string& code) { return runSnippet(state(), code); }
  std::string eval(const std::string& expressions) { return evalSnippet(state(), expressions); }

  // Evaluates the code with the standard output captured; returns the
  // results and leaves what was printed in printed.
  std::string evalQuietly(const std::string& code) {
    testing::internal::CaptureStdout();
    std::string results = eval(code);
    std::fflush(stdout);
    printed = testing::internal::GetCapturedStdout();
    return results;
  }

  // Runs each case in order: its results and what it added to the call log.
  template <size_t N>
  void expectAll(const Case (&cases)[N]) {
    for (const Case& c : cases) {
      log.calls.clear();
      EXPECT_EQ(evalQuietly(c.code), c.results) << c.code;
      EXPECT_EQ(joinedCalls(), c.effect) << c.code;
    }
  }

  std::string joinedCalls() const {
    std::string text;
    for (const std::string& call : log.calls) {
      // The frame's own driver calls are not effects of a script call.
      if (call.rfind("audio.update", 0) == 0) continue;
      text += (text.empty() ? "" : " | ") + call;
    }
    return text;
  }

  // Handed to the engine when it first asks for the social driver; social
  // stays valid as long as the engine.
  std::unique_ptr<FakeSocial> socialMade = std::make_unique<FakeSocial>(log);
  FakeSocial* social = socialMade.get();
  std::unique_ptr<TextEventRecorder> events;
  std::string printed;
};
