// Recording fakes of the drivers that face the device, for tests of the
// engine and of what runs on it: each fake adds every call it gets, with its
// arguments, to one shared call log; EventRecorder adds the global events it
// hears to the same log, so a test can check the order of everything a frame
// or a scene load did. Header-only; nothing here touches a device.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "engine/connection.h"
#include "engine/engine_drivers.h"
#include "engine/event.h"
#include "engine/event_manager.h"

// Calls in the order they were made, shared by every fake of a test.
struct CallLog {
  std::vector<std::string> calls;
  void add(std::string call) { calls.push_back(std::move(call)); }
};

inline std::string describe(const Vesk::Vector3& v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g,%g,%g", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return text;
}

inline std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

class FakeInput final : public Vesk::DriverInputInterface {
 public:
  explicit FakeInput(CallLog& calls) : log(calls) {}
  void update() override { log.add("input.update"); }

 private:
  CallLog& log;
};

class FakeAudio final : public Vesk::DriverAudioInterface {
 public:
  explicit FakeAudio(CallLog& calls) : log(calls) {}
  void update() override { log.add("audio.update"); }
  void update(const Vesk::Vector3& listener) override { log.add("audio.update " + describe(listener)); }
  // Fills the second counter with peakMemory.
  void getMemoryUsage(int32_t* /*current*/, int32_t* peak, int32_t* /*other*/) override {
    log.add("audio.getMemoryUsage");
    if (peak != nullptr) *peak = peakMemory;
  }
  void fadeOutMusic() override { log.add("audio.fadeOutMusic"); }
  bool isCueActive(std::string& cue) override {
    log.add("audio.isCueActive " + cue);
    return activeCues.count(cue) != 0;
  }
  void stopAllEvents(const std::vector<std::string>& keep) override { log.add("audio.stopAllEvents " + joined(keep)); }
  void clearBeatCallback() override { log.add("audio.clearBeatCallback"); }
  void installMusicCallback() override { log.add("audio.installMusicCallback"); }
  void unloadSounds(const std::vector<std::string>& keep) override { log.add("audio.unloadSounds " + joined(keep)); }
  void preloadSounds(const std::string& bank) override { log.add("audio.preloadSounds " + bank); }

  std::set<std::string> activeCues;
  int32_t peakMemory = 0;

 private:
  CallLog& log;
};

class FakeGraphics final : public Vesk::DriverGraphicsInterface {
 public:
  explicit FakeGraphics(CallLog& calls) : log(calls) {}
  void beginFrame(const Vesk::Vector3& zoom, const Vesk::t_FrameCamera& camera) override {
    std::string call = "graphics.beginFrame " + describe(zoom);
    char text[64];
    std::snprintf(text, sizeof text, " rotation %g alpha %g", static_cast<double>(camera.rotation),
                  static_cast<double>(camera.alpha));
    call += text;
    if (camera.position) call += " at " + describe(*camera.position);
    if (camera.entityRotation) call += " turned " + std::to_string(static_cast<int>(*camera.entityRotation));
    log.add(call);
  }
  void flush() override { log.add("graphics.flush"); }
  void endFrame() override { log.add("graphics.endFrame"); }
  bool isTakingScreenshot() const override { return takingScreenshot; }

  bool takingScreenshot = false;

 private:
  CallLog& log;
};

class FakeGraphics2d final : public Vesk::DriverGraphics2dInterface {
 public:
  explicit FakeGraphics2d(CallLog& calls) : log(calls) {}
  void flushRenderQueue() override { log.add("graphics2d.flushRenderQueue"); }
  void beginOverlay(const Vesk::Vector3& zoom, float hudCameraAlpha) override {
    char text[32];
    std::snprintf(text, sizeof text, " alpha %g", static_cast<double>(hudCameraAlpha));
    log.add("graphics2d.beginOverlay " + describe(zoom) + text);
  }
  void endOverlay() override { log.add("graphics2d.endOverlay"); }

 private:
  CallLog& log;
};

// Records the global events it listens to as "event <name>", and the first
// word of the last record each brought. Destroy it before the event manager.
class EventRecorder {
 public:
  EventRecorder(CallLog& calls, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      Listener& listener = listeners.emplace_back();
      listener.log = &calls;
      listener.name = name;
      listener.connection.connect(Vesk::EventManager::getSingleton()->getSignal(name), &listener, &Listener::heard);
    }
  }
  uint64_t lastData1(const std::string& name) const {
    for (const Listener& listener : listeners) {
      if (listener.name == name) return listener.data1;
    }
    return 0;
  }

 private:
  struct Listener {
    CallLog* log = nullptr;
    std::string name;
    uint64_t data1 = 0;
    Vesk::TConnection<Listener> connection;
    void heard(void* data) {
      log->add("event " + name);
      if (data != nullptr) data1 = static_cast<Vesk::Event*>(data)->data1;
    }
  };

  std::deque<Listener> listeners;
};

