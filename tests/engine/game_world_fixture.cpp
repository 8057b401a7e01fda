#include "game_world_fixture.h"

#include <GLES/gl.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <lua.hpp>
#include <memory>
#include <utility>

#include "drivers/audio_driver.h"
#include "engine/engine.h"
#include "drivers/graphics2d_driver.h"
#include "drivers/graphics_driver.h"
#include "drivers/input_driver.h"
#include "world/entity_manager.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"
#include "services/time_manager.h"
#include "game/component_types.h"
#include "game/poi_manager.h"
#include "platform/host/input_file.h"

namespace game_test {

using Vesk::Event;
using Vesk::Vector3;

namespace {

// Six significant digits at most, which hides the float's rounding: 0.15f is 0.150000006 as a
// double but prints as 0.15.
std::string number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// Where the Lua function of the running world writes; one world at a time.
std::vector<std::string>* recordedNotices = nullptr;

// record(name, count, ...): one line of the name and the count arguments,
// each as tostring gives it (nil included).
int recordCall(lua_State* state) {
  std::string line = luaL_checkstring(state, 1);
  // The count comes from select('#', ...) in the Lua helper, so nil arguments are counted as well,
  // even at the end.
  const int count = static_cast<int>(luaL_checkinteger(state, 2));
  lua_getglobal(state, "tostring");
  for (int i = 1; i <= count; ++i) {
    // A call takes the function off the stack, so each round calls a copy and leaves tostring in
    // place for the next. Argument i sits at index 2 + i, behind the name and the count.
    lua_pushvalue(state, -1);
    lua_pushvalue(state, 2 + i);
    lua_call(state, 1, 1);
    // Copied into the line before the pop, because Lua's text is only sure to live while it is on
    // the stack.
    line += std::string(" ") + lua_tostring(state, -1);
    lua_pop(state, 1);
  }
  lua_pop(state, 1);
  if (recordedNotices != nullptr) recordedNotices->push_back(line);
  return 0;
}

// The helpers the engine's own Lua texts call, and the recorded notices.
constexpr const char* kPrelude = R"(
scene = scene or {}
function safeCall(f, ...) if f ~= nil then return f(...) end end
tolua.rawget = function(object, key)
  local peer = object and tolua.getpeer(object)
  return peer and rawget(peer, key)
end
function notifyEntity(...) recordCall('notifyEntity', select('#', ...), ...) end
)";

}  // namespace

// The type marked on a word decides how it is printed: a vector, a text, an entity as @ and its
// name, or a rectangle as its two corners with a colon between. A word with none of these marks is
// read as a float. Pointers are followed here, so what they point to must still exist, as it does
// while the event is being sent.
std::string describeWord(const Event& event, Event::Word word) {
  const void* type = event.markedType(word);
  if (type == Vesk::eventWordType<Vector3>()) return describe(*event.pointer<Vector3>(word));
  if (type == Vesk::eventWordType<std::string>()) return *event.pointer<std::string>(word);
  if (type == Vesk::eventWordType<Vesk::Entity>()) return "@" + event.pointer<Vesk::Entity>(word)->getName();
  if (type == Vesk::eventWordType<Vesk::Rect>()) {
    const Vesk::Rect& rect = *event.pointer<Vesk::Rect>(word);
    return describe(rect.topLeft) + ":" + describe(rect.bottomRight);
  }
  return number(Vesk::wordToFloat(event.at(word)));
}

// ---- Responder

void Responder::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  // Connects the names asked for before the responder had an entity; connect() skipped them then.
  // The base class has to store the entity first, or connect() would skip them again.
  for (Listener& listener : listeners) connect(listener);
}

// Gives one listener for each name, so that hear() and answer() for the same event share it: the
// event is then both written down and answered.
Responder::Listener& Responder::listenerFor(const char* name) {
  for (Listener& listener : listeners) {
    if (listener.name == name) return listener;
  }
  Listener& made = listeners.emplace_back();
  made.owner = this;
  made.name = name;
  connect(made);
  return made;
}

void Responder::connect(Listener& listener) {
  // The signal gets the listener's address, so listeners must not move its elements as it grows.
  if (getEntity() != nullptr) listener.connection.connect(getEntitySignal(listener.name), &listener, &Listener::heard);
}

// Writes the line before it responds, so the text shows the event as it arrived and not the
// answer. Words that are zero and unmarked are left off the end, but the first is always printed:
// 0, 0, 0 gives "name 0" and 0, 3, 0 gives "name 0 3".
void Responder::Listener::heard(void* data) {
  Event& event = *static_cast<Event*>(data);
  if (records) {
    std::string line = name;
    int last = 0;
    for (int w = 0; w < 3; ++w) {
      const auto word = static_cast<Event::Word>(w);
      if (event.at(word) != 0 || event.markedType(word) != nullptr) last = w;
    }
    for (int w = 0; w <= last; ++w) line += " " + describeWord(event, static_cast<Event::Word>(w));
    owner->heardLines.push_back(line);
    // Reads the first word as a float whatever its mark, so lastNumber() makes sense only for
    // events that carry a number there.
    owner->lastNumbers[name] = Vesk::wordToFloat(event.data1);
  }
  if (respond) respond(event);
}

Responder& Responder::hear(std::initializer_list<const char*> names) {
  for (const char* name : names) listenerFor(name).records = true;
  return *this;
}

Responder& Responder::answer(const char* question, float value) {
  return answer(question, [value](Event& event) { event.answer(Vesk::floatToWord(value)); });
}

Responder& Responder::answer(const char* question, const Vector3& value) {
  // The event carries a pointer that the asker reads after this call, so the vector is copied into
  // the responder, where it outlives the argument.
  Vector3* kept = &keptVectors.emplace_back(value);
  return answer(question, [kept](Event& event) { event.answer(kept); });
}

Responder& Responder::answer(const char* question, Answer how) {
  // A second answer to the same question replaces the first; whether the event is written down
  // stays as it was.
  listenerFor(question).respond = std::move(how);
  return *this;
}

Responder& Responder::actAsSprite() {
  hear({"onSetAlpha", "onSetScale", "onSetScaleY", "onSetRotation", "onSetAnimation"});
  answer("onGetAlpha", [this](Event& event) { event.answer(Vesk::floatToWord(alpha)); });
  // The alpha last set is the one answered next, so a component that reads alpha, changes it and
  // sends it back sees its own result.
  listenerFor("onSetAlpha").respond = [this](Event& event) { alpha = Vesk::wordToFloat(event.data1); };
  return *this;
}

Responder& Responder::actAsFollow() {
  hear({"onSetFollowOffset", "onSetFollow"});
  // Answers with the address of followOffset, so the asker reads the live value and can also
  // change it through the pointer.
  answer("onGetFollowOffset", [this](Event& event) { event.answer(&followOffset); });
  listenerFor("onSetFollowOffset").respond = [this](Event& event) {
    if (const Vector3* offset = event.pointer<Vector3>(Event::DATA1)) followOffset = *offset;
  };
  // Only the offset in the second word is kept; the target's name just appears in the recorded
  // line. Without a vector there the old offset stays.
  listenerFor("onSetFollow").respond = [this](Event& event) {
    if (const Vector3* offset = event.pointer<Vector3>(Event::DATA2)) followOffset = *offset;
  };
  return *this;
}

Responder& Responder::actAsNodeWalker() {
  hear({"onSetTravelSpeed"});
  // The walker writes x and y into data1 and data2 without the marker.
  answer("onGetForwardPoint", [this](Event& event) {
    event.data1 = Vesk::floatToWord(forwardPoint.x);
    event.data2 = Vesk::floatToWord(forwardPoint.y);
  });
  answer("onGetTravelSpeed", [this](Event& event) { event.answer(Vesk::floatToWord(travelSpeed)); });
  listenerFor("onSetTravelSpeed").respond = [this](Event& event) { travelSpeed = Vesk::wordToFloat(event.data1); };
  return *this;
}

Responder& Responder::actAsCamera() {
  // The asker brings its own rectangle in the first word and has it filled in; the event isn't
  // marked as answered.
  return answer("onGetLocalViewport", [this](Event& event) {
    if (Vesk::Rect* rect = event.pointer<Vesk::Rect>(Event::DATA1)) *rect = viewport;
  });
}

// Matches the whole name: "onSetScale" finds "onSetScale 1,1,1" but not "onSetScaleY 2", because a
// space must follow.
std::vector<std::string> Responder::linesOf(const std::string& name) const {
  std::vector<std::string> found;
  for (const std::string& line : heardLines) {
    if (line == name || line.rfind(name + " ", 0) == 0) found.push_back(line);
  }
  return found;
}

std::vector<std::string> Responder::take() { return std::exchange(heardLines, {}); }

float Responder::lastNumber(const std::string& name) const {
  const auto found = lastNumbers.find(name);
  // NaN for a name not heard yet: it equals no number, so a comparison fails instead of passing on
  // a made-up 0.
  return found != lastNumbers.end() ? found->second : std::numeric_limits<float>::quiet_NaN();
}

// ---- GameWorld

GameWorld::GameWorld() {
  host.setBundleFolder(root.pathOf("bundle"));
  host.setDocumentsFolder(root.pathOf("documents"));
  root.makeFolder("bundle");
  root.makeFolder("documents");
  host.setNow(100.0);
}

GameWorld::~GameWorld() = default;

std::vector<FMOD::Studio::NamedEvent> GameWorld::sounds() const {
  std::vector<FMOD::Studio::NamedEvent> events;
  uint32_t id = 0;
  for (const char* path : {"event:/game/hum", "event:/game/hum_high"}) {
    FMOD::Studio::NamedEvent hum = FMOD::Studio::eventNamed(path, 4000, true);
    hum.definition.fadeOutMs = 200;
    // Each event's parameter gets its own id: {1, 9} for the first and {2, 9} for the second.
    hum.definition.parameters = {{"pan", {++id, 9u}, 0.0f, 1.0f, 0.5f, 0.0f}};
    events.push_back(hum);
  }
  return events;
}

void GameWorld::SetUp() {
  recordedNotices = &scriptCalls;
  // The file is empty and only has to exist; its contents come from the bank registered under the
  // same path. Both, and the bank source, must be in place before the engine starts.
  root.write("bundle/sounds/Game.bank", "");
  banks.add(root.pathOf("bundle/sounds/Game.bank"), FMOD::Studio::bankOf("game", sounds()));
  Vesk::DriverAudio::setBankSource(&banks);
  int32_t started = -1;
  // The start-up output is held back and shown only if starting fails.
  const std::string log = printed([&] { started = Vesk::Engine::initialise("Orren Vale"); });
  ASSERT_EQ(started, 0) << log;
  Vesk::DriverAudio::getSingleton()->update();  // the scanned bank finishes loading
  registerComponentTypes(Vesk::EntityManager::getSingleton()->getComponentFactory());
  POIManager::create();
  lua_State* state = Vesk::LuaManager::getSingleton()->getState();
  lua_register(state, "recordCall", &recordCall);
  run(kPrelude);
}

void GameWorld::TearDown() {
  // The engine stops first, while the bank source and the list of notices are still there for
  // anything that stopping sets off. The list's pointer is cleared at the end, because the list
  // goes away with this world.
  printed([] { Vesk::Engine::stopAll(); });
  POIManager::destroy();
  Vesk::DriverAudio::setBankSource(nullptr);
  recordedNotices = nullptr;
}

Vesk::Entity* GameWorld::camera(const Vesk::Vector3& position) {
  Vesk::Entity* made = entity("camera", position);
  add("Camera", *made);
  send(*made, "onSetCurrentCamera");
  return made;
}

Vesk::Vector3 GameWorld::onScreen(Vesk::Vector3 world) {
  // Converts in place, so the point is taken by value and the caller's vector stays as it was.
  Vesk::Engine::getSingleton()->worldToScreen(world);
  return world;
}

Vesk::Vector3 GameWorld::inWorld(Vesk::Vector3 screen) {
  Vesk::Engine::getSingleton()->screenToWorld(screen);
  return screen;
}

void GameWorld::tick() {
  Vesk::EntityManager::DispatchScope scope;
  Vesk::Engine::getSingleton()->update();
}

Vesk::Entity* GameWorld::entity(const char* name, const Vector3& position, bool hud) {
  Vesk::Entity* made = Vesk::EntityManager::getSingleton()->createEntity(name);
  EXPECT_NE(made, nullptr) << name;
  // The failure noted above doesn't end the test, so the caller has to be ready for null.
  if (made == nullptr) return nullptr;
  made->setHudElement(hud);
  made->setPosition(position, false);
  return made;
}

Vesk::Entity* GameWorld::load(const std::string& entityFileText) {
  TiXmlDocument document;
  document.Parse(entityFileText.c_str());
  EXPECT_FALSE(document.Error()) << document.ErrorDesc();
  Vesk::Entity* last = nullptr;
  printed([&] { last = Vesk::EntityManager::getSingleton()->loadEntities(document, "test.xml"); });
  return last;
}

Vesk::Component* GameWorld::add(const char* type, Vesk::Entity& owner, const std::string& xml) {
  std::unique_ptr<Vesk::Component> component = Vesk::EntityManager::getSingleton()->createComponent(type);
  // A type that isn't registered gives null without a failure, so the caller has to check when it
  // matters.
  if (!component) return nullptr;
  if (!xml.empty()) {
    TiXmlDocument document;
    document.Parse(xml.c_str());
    EXPECT_FALSE(document.Error()) << document.ErrorDesc();
    // Settings are loaded before the component is attached, so it already has them when it gets
    // its entity.
    if (const TiXmlElement* element = document.RootElement()) component->load(*element);
  }
  // Taken before the move leaves the unique_ptr empty. The entity owns the component from then on,
  // and the pointer is good as long as it does.
  Vesk::Component* attached = component.get();
  owner.addComponent(std::move(component));
  return attached;
}

Responder& GameWorld::responder(Vesk::Entity& owner) {
  auto made = std::make_unique<Responder>();
  Responder& attached = *made;
  owner.addComponent(std::move(made));
  return attached;
}

void GameWorld::destroy(Vesk::Entity* doomed) {
  printed([&] { Vesk::EntityManager::getSingleton()->destroyEntity(doomed); });
}

Event GameWorld::numbers(float a, float b, float c) {
  Event record;
  record.data1 = Vesk::floatToWord(a);
  record.data2 = Vesk::floatToWord(b);
  record.data3 = Vesk::floatToWord(c);
  return record;
}

// The record is the function's own copy. Listeners write their answers into it, and the caller
// gets it back with those answers while the record passed in stays unchanged.
Event GameWorld::send(Vesk::Entity& target, const char* name, Event record) {
  target.emit(name, &record);
  return record;
}

float GameWorld::ask(Vesk::Entity& target, const char* question) {
  const Event answered = send(target, question);
  // NaN when nobody answered, so that "no answer" can't be mistaken for an answer of 0.
  return answered.isAnswered() ? Vesk::wordToFloat(answered.data1) : std::numeric_limits<float>::quiet_NaN();
}

// One step without the rest of the engine's update: the clock moves first, so listeners see the
// new running time. The step they get is scaled, 0.1 s at a time scale of 0.5 being 0.05, and
// isn't limited here. A dt of 0 still sends both events. Both share one record, so what an
// "onUpdate" listener writes into it reaches "onLateUpdate".
void GameWorld::frame(float dt) {
  Vesk::TimeManager* time = Vesk::TimeManager::getSingleton();
  host.advance(dt);
  time->update();
  Event step;
  step.data1 = Vesk::floatToWord(dt * time->getTimeScale());
  Vesk::EntityManager::DispatchScope scope;
  Vesk::EventManager* events = Vesk::EventManager::getSingleton();
  events->emitGlobalEvent("onUpdate", &step);
  events->emitGlobalEvent("onLateUpdate", &step);
}

void GameWorld::frames(int count, float dt) {
  for (int i = 0; i < count; ++i) frame(dt);
}

// Moves the host's clock but sends no event; components get their turn in the next frame().
void GameWorld::passTime(double seconds) { host.advance(seconds); }

float GameWorld::runningTime() const { return Vesk::TimeManager::getSingleton()->getRunningTimeInSeconds(); }

std::vector<Vesk::t_RenderItem> GameWorld::render() {
  Vesk::DriverGraphics2d* drawing = Vesk::DriverGraphics2d::getSingleton();
  {
    Vesk::EntityManager::DispatchScope scope;
    Event none;
    Vesk::EventManager::getSingleton()->emitGlobalEvent("onRender", &none);
  }
  // Copied before the flush, so the caller gets the items just as "onRender" queued them.
  std::vector<Vesk::t_RenderItem> items = drawing->getQueuedItems();
  drawing->flushRenderQueue();
  return items;
}

void GameWorld::drawOverlay() {
  Vesk::DriverGraphics::getSingleton()->beginFrame(Vector3(1.0f));
  // White everywhere first, so a pixel the overlay didn't touch reads 255 in all four channels.
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  Vesk::DriverGraphics2d* drawing = Vesk::DriverGraphics2d::getSingleton();
  drawing->beginOverlay(Vector3(1.0f));
  {
    Vesk::EntityManager::DispatchScope scope;
    Event none;
    Vesk::EventManager::getSingleton()->emitGlobalEvent("onOverlayRender", &none);
  }
  drawing->flushRenderQueue();
}

Vesk::Colour GameWorld::pixel(int32_t x, int32_t y) {
  uint8_t p[4] = {};
  const auto height = static_cast<int32_t>(Vesk::DriverGraphics::getSingleton()->getHeight());
  // OpenGL counts rows from the bottom while y counts from the top: with a height of 480, y = 0
  // reads row 479.
  glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2], p[3]};
}

void GameWorld::touch(Vesk::Platform::TouchPhase phase, float x, float y) {
  const Vesk::Platform::Touch finger{1, phase, x, y, 1};
  Vesk::EntityManager::DispatchScope scope;
  Vesk::DriverInput::getSingleton()->handleTouches({&finger, 1});
}

void GameWorld::play(const char* inputScript, int frameCount) {
  // The touches the hosts hand in, to the input driver as the shell does.
  class DriverTouches final : public Vesk::Platform::InputSink {
   public:
    void touchesChanged(std::span<const Vesk::Platform::Touch> touches) override {
      Vesk::EntityManager::DispatchScope scope;
      Vesk::DriverInput::getSingleton()->handleTouches(touches);
    }
    void touchesCancelled() override { Vesk::DriverInput::getSingleton()->cancelTouches(); }
    void acceleration(const Vector3& sample) override { Vesk::DriverInput::getSingleton()->onAccelerometer(sample); }
    void textTyped(const std::string&) override {}
    void returnPressed() override {}
    void resignActive() override {}
    void becomeActive() override {}
  };
  auto file = Vesk::Platform::parseInputFile(inputScript, "script");
  ASSERT_TRUE(file.ok()) << file.error;
  Vesk::Platform::InputFilePlayer player(std::move(file.records));
  DriverTouches sink;
  for (int i = 0; i < frameCount; ++i) {
    // Runs between two frames, hence not before the first: it comes after one frame's touches were
    // used and before the next ones arrive.
    if (i > 0) Vesk::DriverInput::getSingleton()->update();
    // Handed in before the frame, so components meet this frame's input in the same step.
    player.deliverFrame(static_cast<uint64_t>(i), sink);
    frame();
  }
}

// Hands over the lines and leaves the list empty. The list itself stays where it is, so
// recordedNotices still points to it.
std::vector<std::string> GameWorld::notices() { return std::exchange(scriptCalls, {}); }

void GameWorld::run(const std::string& code) {
  lua_State* state = Vesk::LuaManager::getSingleton()->getState();
  if (luaL_dostring(state, code.c_str()) != 0) {
    // The error text is reported as a test failure and then popped, which leaves the Lua stack as
    // it was.
    ADD_FAILURE() << lua_tostring(state, -1);
    lua_pop(state, 1);
  }
}

// Gives the value as Lua's tostring writes it, so a missing global reads "nil". Unlike run(), a
// mistake doesn't fail the test but comes back as text starting with "error: ". Compiling and
// calling each leave a single message on the stack when they fail, so one pop is enough either
// way.
std::string GameWorld::eval(const std::string& expression) {
  lua_State* state = Vesk::LuaManager::getSingleton()->getState();
  const std::string code = "return tostring(" + expression + ")";
  if (luaL_loadstring(state, code.c_str()) != 0 || lua_pcall(state, 0, 1, 0) != 0) {
    std::string error = std::string("error: ") + lua_tostring(state, -1);
    lua_pop(state, 1);
    return error;
  }
  std::string value = lua_tostring(state, -1);
  lua_pop(state, 1);
  return value;
}

}  // namespace game_test
