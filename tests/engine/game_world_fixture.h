// The world every game-component test runs in: the real engine, started over
// a fake host with all its real drivers and managers, with a few recording
// seams. Derive a test from GameWorld and use:
//
//   Entities   entity("gate", {0, 10, 0}) makes a bare named entity (hud: a
//              HUD element); add("Laser", *e, "<Laser entity='t'/>") makes a
//              component of any registered type by name, loads its XML and
//              attaches it, and returns it typed (add<ComponentLaser>(...));
//              load(xml) reads entity-file text (named entities become the
//              scripts' scene.<name>). Every engine and game type
//              is registered, in the factory's order. destroy(e) destroys.
//   Responders responder(*e) attaches a Responder: it stands for the engine
//              components a game component talks to. It records the events
//              it is told to hear (hear({...})) as lines such as
//              "onSetAlpha 0.15", "onSetScale 1.2,1.2,1.2" or "onSetTarget
//              door @eye" (a zeroed record reads "name 0"), and answers
//              questions with what the test gives it (answer(...)).
//              actAsSprite(), actAsFollow(), actAsNodeWalker() and
//              actAsCamera() set it up to hear and answer what those engine
//              components do.
//   Events     send(*e, "onSetRanges", numbers(300, 100)); pointing(&name,
//              &offset) marks pointer words as the engine's emitters do.
//              ask(*e, "onIsOpen") returns the answered float (NaN when
//              nobody answers).
//   Time       The clock is the fake host's. frame(dt) moves it on by dt,
//              updates the time manager and emits "onUpdate" and
//              "onLateUpdate" with exactly dt times the time scale; passTime(s)
//              only moves the clock. tick() runs the engine's own frame tick
//              once instead (its step is the clock's millisecond step).
//   Drawing    render() emits "onRender" and returns the 2-D driver's queued
//              items (real driver over a headless EGL view), queue emptied.
//              What draws at once (drawLine) queues nothing: drawOverlay()
//              runs the overlay pass as the engine does (the view cleared to
//              white, "onOverlayRender", the queue flushed) and pixel(x, y)
//              reads the view at a logical screen point (y down; one pixel a
//              point).
//   Input      touch(phase, x, y) hands the real input driver a touch of
//              finger 1 at logical screen points. play(script, count) plays
//              count frames of an input-file script through the hosts'
//              player: each frame the driver's update (after the first),
//              the frame's input, then frame().
//   Audio      The real audio driver over a bank of sounds() (override it
//              to give other events); kitCalls("EventInstance::stop") lists
//              the audio kit's calls recorded since start-up or kit.clear().
//   Scripts    The real Lua manager with every script unit. Calls of
//              "notifyEntity" are recorded with all their arguments, nils
//              included ("notifyEntity gate onGateOpened"); notices() takes
//              them. run(code) runs Lua, eval(expression) gives tostring of
//              its value.
//   Spaces     camera(position) makes a "Camera" entity the engine's world
//              camera; onScreen(world) and inWorld(screen) convert as HUD
//              and world entities do (without a camera, the engine leaves
//              screen points as they are and mirrors world y about 480).
//
// Everything stops in the engine's order at the end of each test (the last
// part made first), entities before the drivers, so components still find
// them while they die.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/printed.h"
#include "core/rect.h"
#include "core/vector3.h"
#include "drivers/graphics2d_records.h"
#include "engine/fake/recording_drivers.h"
#include "platform/audiokit/studio/call_recording.h"
#include "platform/audiokit/studio/registered_banks.h"
#include "platform/gl/egl/egl_headless.h"
#include "platform/gl/gl_context.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"
#include "platform/host/input_sink.h"
#include "world/component.h"
#include "world/entity.h"

namespace game_test {

// One word as a Responder shows it: what a marked pointer points at (a
// vector as "x,y,z", a text as itself, an entity as "@name"), else the low
// 32 bits as a float (%g).
std::string describeWord(const Vesk::Event& event, Vesk::Event::Word word);

// Stands for engine components on its entity. Connect before the component
// under test sends (hear and answer connect at once when attached, else when
// attached).
class Responder : public Vesk::Component {
 public:
  using Answer = std::function<void(Vesk::Event&)>;

  void setEntity(Vesk::Entity* entity) override;

  // Records each event of these names as a line: the name and data1, then
  // data2 and data3 unless they are zero from there on, each described.
  Responder& hear(std::initializer_list<const char*> names);
  // Answers the question: a float in data1, or the address of a kept copy of
  // the vector (or rect), with PARAM_GIVEN; or as the function writes it.
  Responder& answer(const char* question, float value);
  Responder& answer(const char* question, const Vesk::Vector3& value);
  Responder& answer(const char* question, Answer how);

  // Part of what the engine components answer and take (the sets are heard;
  // the values answered are the fields below, which the sets change).
  Responder& actAsSprite();      // alpha, scale, rotation, animation
  Responder& actAsFollow();      // "onGetFollowOffset", "onSetFollowOffset", "onSetFollow"
  Responder& actAsNodeWalker();  // "onGetForwardPoint", travel speed
  Responder& actAsCamera();      // "onGetLocalViewport" fills its Rect with viewport

  // The lines heard so far, and those heard of one name; take() empties.
  const std::vector<std::string>& lines() const { return heardLines; }
  std::vector<std::string> linesOf(const std::string& name) const;
  std::vector<std::string> take();
  // The last data1 of that name as a float; NaN when never heard.
  float lastNumber(const std::string& name) const;

  float alpha = 1.0f;
  Vesk::Vector3 followOffset;
  Vesk::Vector3 forwardPoint;
  float travelSpeed = 0.0f;
  Vesk::Rect viewport{-160.0f, 240.0f, 0.0f, 160.0f, -240.0f, 0.0f};

 private:
  struct Listener {
    Responder* owner = nullptr;
    std::string name;
    bool records = false;
    Answer respond;
    Vesk::TConnection<Listener> connection;
    void heard(void* data);
  };
  Listener& listenerFor(const char* name);
  void connect(Listener& listener);

  std::deque<Listener> listeners;
  std::deque<Vesk::Vector3> keptVectors;
  std::vector<std::string> heardLines;
  std::map<std::string, float> lastNumbers;
};

class GameWorld : public testing::Test {
 protected:
  GameWorld();
  ~GameWorld() override;
  void SetUp() override;
  void TearDown() override;

  // The events of the test bank; the default has "event:/game/hum" and
  // "event:/game/hum_high" (looping, with a "pan" parameter from 0 to 1).
  virtual std::vector<FMOD::Studio::NamedEvent> sounds() const;

  // ---- entities (borrowed; the entity manager owns them)
  Vesk::Entity* entity(const char* name, const Vesk::Vector3& position = {}, bool hud = false);
  Vesk::Entity* load(const std::string& entityFileText);
  // A component of the registered type, its XML loaded (none for empty
  // text), attached to the entity; null when the type is unknown.
  Vesk::Component* add(const char* type, Vesk::Entity& owner, const std::string& xml = "");
  template <typename T>
  T* add(const char* type, Vesk::Entity& owner, const std::string& xml = "") {
    T* typed = dynamic_cast<T*>(add(type, owner, xml));
    EXPECT_NE(typed, nullptr) << type;
    return typed;
  }
  // The first component of that class on the entity; null when none.
  template <typename T>
  static T* componentOf(const Vesk::Entity& owner) {
    for (const auto& component : owner.getComponents()) {
      if (auto* typed = dynamic_cast<T*>(component.get())) return typed;
    }
    return nullptr;
  }
  Responder& responder(Vesk::Entity& owner);
  void destroy(Vesk::Entity* doomed);

  // ---- events
  static Vesk::Event numbers(float a, float b = 0.0f, float c = 0.0f);
  template <typename T>
  static Vesk::Event pointing(T* first) {
    Vesk::Event record;
    record.setPointer(Vesk::Event::DATA1, first);
    return record;
  }
  template <typename T, typename U>
  static Vesk::Event pointing(T* first, U* second) {
    Vesk::Event record = pointing(first);
    record.setPointer(Vesk::Event::DATA2, second);
    return record;
  }
  // Emits to the entity's own signal as the engine does; the record after.
  Vesk::Event send(Vesk::Entity& target, const char* name, Vesk::Event record = {});
  // The float answered to the question; NaN when unanswered.
  float ask(Vesk::Entity& target, const char* question);

  // ---- spaces
  // A camera entity named "camera" at the position, made the world camera.
  Vesk::Entity* camera(const Vesk::Vector3& position);
  static Vesk::Vector3 onScreen(Vesk::Vector3 world);
  static Vesk::Vector3 inWorld(Vesk::Vector3 screen);

  // ---- time
  void frame(float dt = 1.0f / 60.0f);
  void tick();
  void frames(int count, float dt = 1.0f / 60.0f);
  void passTime(double seconds);
  // The time manager's running time, in seconds since start-up.
  float runningTime() const;

  // ---- drawing, input, audio, scripts
  std::vector<Vesk::t_RenderItem> render();
  void drawOverlay();
  static Vesk::Colour pixel(int32_t x, int32_t y);
  void touch(Vesk::Platform::TouchPhase phase, float x, float y);
  void play(const char* inputScript, int frameCount);
  std::vector<std::string> kitCalls(std::string_view prefix = {}) const { return kit.texts(prefix); }
  std::vector<std::string> notices();
  void run(const std::string& code);
  std::string eval(const std::string& expression);

  Vesk::Platform::TemporaryFolder root;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installedHost{host};
  Vesk::Platform::EglHeadlessView view{320, 480};
  Vesk::Platform::ScopedGlView installedView{view};
  FMOD::Studio::RegisteredBanks banks;
  FMOD::Studio::CallRecording kit;
  // The recorded script calls, in order (notices() takes them).
  std::vector<std::string> scriptCalls;
};

}  // namespace game_test
