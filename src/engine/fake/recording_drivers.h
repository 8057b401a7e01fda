// Recording fakes of the drivers that face the device, for tests of the
// engine and of what runs on it: each fake adds every call it gets, with its
// arguments, to one shared call log; EventRecorder adds the global events it
// hears to the same log, so a test can check the order of everything a frame
// or a scene load did. Header-only; nothing here touches a device.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/event.h"
#include "engine/engine_drivers.h"
#include "services/event_manager.h"

// Calls in the order they were made, shared by every fake of a test.
struct CallLog {
  std::vector<std::string> calls;
  void add(std::string call) { calls.push_back(std::move(call)); }
};

// Formats with %g, which drops trailing zeros and keeps six significant digits: (1, 0.5, 0)
// becomes "1,0.5,0". Expected log lines in tests must use the same form.
inline std::string describe(const Vesk::Vector3& v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g,%g,%g", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return text;
}

// A comma is added only once text is non-empty: {"a", "b"} gives "a,b", an empty list gives "",
// and a leading empty name leaves no trace. A logged call with an empty list therefore ends in the
// space after its operation name.
inline std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

class FakeInput final : public Vesk::DriverInputInterface {
 public:
  // Keeps a reference, so the log must outlive the fake. Only update() is logged; reading a slot
  // leaves no entry.
  explicit FakeInput(CallLog& calls) : log(calls) {}
  void update() override { log.add("input.update"); }
  // The slots' positions and velocities are what the test set; other slots
  // read as zero.
  Vesk::Vector3 getControllerPosition(int32_t slot) override { return slotOf(positions, slot); }
  Vesk::Vector3 getVelocity(int32_t slot) override { return slotOf(velocities, slot); }

  std::array<Vesk::Vector3, 2> positions{};
  std::array<Vesk::Vector3, 2> velocities{};

 private:
  static Vesk::Vector3 slotOf(const std::array<Vesk::Vector3, 2>& slots, int32_t slot) {
    // The range is checked while the slot is still signed; cast first, -1 would turn into a huge
    // index.
    return slot == 0 || slot == 1 ? slots[static_cast<std::size_t>(slot)] : Vesk::Vector3();
  }
  CallLog& log;
};

class FakeAudio final : public Vesk::DriverAudioInterface {
 public:
  // Apart from stopEvent, the commands only write to the log: after fadeOutMusic, musicPlaying is
  // unchanged, and stopAllEvents leaves activeCues and playing as they were. A test that needs the
  // effect sets the fields itself.
  explicit FakeAudio(CallLog& calls) : log(calls) {}
  void update() override { log.add("audio.update"); }
  // The position tells this overload apart in the log: a listener at (1, 2, 0) gives "audio.update
  // 1,2,0", the other overload just "audio.update".
  void update(const Vesk::Vector3& listener) override { log.add("audio.update " + describe(listener)); }
  // Fills the second counter with peakMemory.
  void getMemoryUsage(int32_t* /*current*/, int32_t* peak, int32_t* /*other*/) override {
    log.add("audio.getMemoryUsage");
    // The other two counters are left untouched, so a caller that reads them must have initialised
    // them.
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
  bool isMusicPlaying() override { return musicPlaying; }
  // Copied from a set, so the cues come out sorted and without duplicates, whatever order the test
  // added them in.
  std::vector<std::string> getActiveCues() override { return {activeCues.begin(), activeCues.end()}; }
  std::map<std::string, float> getMusicParams() override { return musicParams; }
  float getMusicVolume() override { return musicVolume; }
  // A stopped instance no longer plays.
  void stopEvent(FMOD::Studio::EventInstance* instance) override {
    char text[48];
    // The text %p produces depends on the platform's C library, so an expected line should be
    // formatted the same way rather than typed in.
    std::snprintf(text, sizeof text, "audio.stopEvent %p", static_cast<void*>(instance));
    log.add(text);
    // Erasing an instance that is not in the set does nothing, but the call has been logged all
    // the same.
    playing.erase(instance);
  }
  bool isPlaying(FMOD::Studio::EventInstance* instance) override { return playing.count(instance) != 0; }

  std::set<std::string> activeCues;
  int32_t peakMemory = 0;
  bool musicPlaying = false;
  std::map<std::string, float> musicParams;
  float musicVolume = 1.0f;
  // The pointers are only compared and printed, never followed, so a test may use any distinct
  // addresses.
  std::set<FMOD::Studio::EventInstance*> playing;

 private:
  CallLog& log;
};

class FakeGraphics final : public Vesk::DriverGraphicsInterface {
 public:
  explicit FakeGraphics(CallLog& calls) : log(calls) {}
  // Builds one line from the zoom and the camera, with the optional parts last. Zoom (1, 1, 1),
  // rotation 0, alpha 1 and position (10, 20, 0) give "graphics.beginFrame 1,1,1 rotation 0 alpha
  // 1 at 10,20,0"; without a position the line ends after the alpha.
  void beginFrame(const Vesk::Vector3& zoom, const Vesk::t_FrameCamera& camera) override {
    std::string call = "graphics.beginFrame " + describe(zoom);
    char text[64];
    std::snprintf(text, sizeof text, " rotation %g alpha %g", static_cast<double>(camera.rotation),
                  static_cast<double>(camera.alpha));
    call += text;
    if (camera.position) call += " at " + describe(*camera.position);
    // The cast cuts off any fraction, so 89.6 is logged as 89.
    if (camera.entityRotation) call += " turned " + std::to_string(static_cast<int>(*camera.entityRotation));
    log.add(call);
  }
  void flush() override { log.add("graphics.flush"); }
  void endFrame() override { log.add("graphics.endFrame"); }
  bool isTakingScreenshot() const override { return takingScreenshot; }
  void setRenderStyle(const std::string& name) override { log.add("graphics.setRenderStyle " + name); }

  bool takingScreenshot = false;

 private:
  CallLog& log;
};

class FakeGraphics2d final : public Vesk::DriverGraphics2dInterface {
 public:
  explicit FakeGraphics2d(CallLog& calls) : log(calls) {}
  void flushRenderQueue() override { log.add("graphics2d.flushRenderQueue"); }
  // Zoom (2, 2, 1) with alpha 0.5 is logged as "graphics2d.beginOverlay 2,2,1 alpha 0.5".
  void beginOverlay(const Vesk::Vector3& zoom, float hudCameraAlpha) override {
    char text[32];
    std::snprintf(text, sizeof text, " alpha %g", static_cast<double>(hudCameraAlpha));
    log.add("graphics2d.beginOverlay " + describe(zoom) + text);
  }
  void endOverlay() override { log.add("graphics2d.endOverlay"); }
  float getScaleFactor() const override { return scaleFactor; }
  float getScaleFactorInt() const override { return scaleFactorInt; }

  // The two factors are independent: setting one does not round or change the other, and reading
  // either is not logged.
  float scaleFactor = 1.0f;
  float scaleFactorInt = 1.0f;

 private:
  CallLog& log;
};

// The social network: records every call as "social.<operation> <args>";
// the answers are what the test set.
class FakeSocial final : public Vesk::WebTwoPointO {
 public:
  // Questions are logged here as well as commands, so a test comparing the whole log must expect
  // them. Commands do not change the answers: login and logout leave loggedIn alone.
  explicit FakeSocial(CallLog& calls) : log(calls) {}
  void login(const std::string& user, const std::string& password) override {
    log.add("social.login " + user + " " + password);
  }
  bool isLoggedIn() override {
    log.add("social.isLoggedIn");
    return loggedIn;
  }
  void logout() override { log.add("social.logout"); }
  void publish(const std::string& text) override { log.add("social.publish " + text); }
  bool useiOSAccounts() const override {
    log.add("social.useiOSAccounts");
    return accountStore;
  }
  void requestAccountsAccess() override { log.add("social.requestAccountsAccess"); }
  void saveXAuthAccountToiOSAccountStore() override { log.add("social.saveXAuthAccountToiOSAccountStore"); }
  int32_t getiOSAccountCount() const override {
    log.add("social.getiOSAccountCount");
    return static_cast<int32_t>(accounts.size());
  }
  int32_t getActiveiOSAccountIndex() override {
    log.add("social.getActiveiOSAccountIndex");
    return activeIndex;
  }
  std::string getiOSAccountAtIndex(uint32_t index) const override {
    log.add("social.getiOSAccountAtIndex " + std::to_string(index));
    // With two accounts, index 1 gives the second and index 2 an empty string.
    return index < accounts.size() ? accounts[index] : std::string();
  }
  bool hasiOSAccount(const std::string& identifier) const override {
    log.add("social.hasiOSAccount " + identifier);
    return false;
  }
  // Only logged: activeIndex keeps the value the test set, and the index is not checked against
  // accounts.
  void setActiveiOSAccount(uint32_t index) override { log.add("social.setActiveiOSAccount " + std::to_string(index)); }

  bool loggedIn = false;
  bool accountStore = false;
  std::vector<std::string> accounts;
  // Converted to the unsigned index of getiOSAccountAtIndex, -1 becomes 4294967295, which lies
  // past the list and gives an empty string.
  int32_t activeIndex = -1;

 private:
  // Being a reference, it lets the const overrides add to the log too.
  CallLog& log;
};

// Records the global events it listens to as "event <name>", and the first
// word of the last record each brought. Destroy it before the event manager.
class EventRecorder {
 public:
  // The event manager must exist already, as its singleton is used unchecked. getSignal creates
  // missing signals, so events can be recorded before anyone else listens. A name given twice gets
  // two listeners and is logged twice per event.
  EventRecorder(CallLog& calls, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      Listener& listener = listeners.emplace_back();
      listener.log = &calls;
      listener.name = name;
      listener.connection.connect(Vesk::EventManager::getSingleton()->getSignal(name), &listener, &Listener::heard);
    }
  }
  // Returns 0 for a name not listened to or not heard yet, which cannot be told from an event
  // whose first word was 0; check the log for "event <name>" to tell them apart.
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
      // An event without a record leaves the earlier value in place. The word is copied because
      // the record may end with the emit; if it holds an address, what it points to may be gone by
      // the time a test reads it.
      if (data != nullptr) data1 = static_cast<Vesk::Event*>(data)->data1;
    }
  };

  // A deque keeps its elements in place as it grows. The connections hold each listener's address,
  // which a growing vector would invalidate.
  std::deque<Listener> listeners;
};

