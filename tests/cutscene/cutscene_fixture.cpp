/*
 * Builds a small world in which tests run cutscenes and read back what happened as lines of text.
 * Signals on an entity reach a fake component that answers from its fields and writes sets to one
 * process-wide journal; probe elements and Lua notices write to the same journal, so the order
 * across all three sources is kept. A test loads XML, starts a thread, steps frames and takes the
 * lines. The journal and the frame counter are static and outlive a test, so each new world resets
 * them.
 */
#include "cutscene_fixture.h"

#include <lua.hpp>
#include <tinyxml.h>

#include <cstdio>

#include "core/event.h"
#include "core/event_words.h"
#include "cutscene/action.h"
#include "services/lua_manager.h"
#include "world/entity_manager.h"
#include "world/position_manager.h"

namespace cutscene_test {

using Vesk::Event;
using Vesk::Vector3;

namespace {

std::string number(float value) {
  // %g keeps six significant digits and drops trailing zeros, so 2.5f gives "2.5" and 10.0f gives
  // "10"; expected journal lines must be written that way.
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

std::string vector(const Vector3& v) { return number(v.x) + "," + number(v.y) + "," + number(v.z); }

// Signal handlers receive an untyped pointer, and this cast checks nothing: it holds only for
// signals that are emitted with an Event.
Event& eventOf(void* data) { return *static_cast<Event*>(data); }

int journalFromLua(lua_State* state) {
  // luaL_checkstring also accepts a number, and raises a Lua error for other types, in which case
  // nothing is noted.
  note(luaL_checkstring(state, 1));
  return 0;
}

// The script functions the cutscene system calls, journalling what they hear.
constexpr const char* kNotices = R"(
function notifyAction(name, event)
  journal('notifyAction ' .. name .. ' ' .. event)
  if onAction then onAction(name, event) end
end
function notifyThread(name, event)
  journal('notifyThread ' .. name .. ' ' .. event)
  if onThread then onThread(name, event) end
end
function printStack() journal('printStack') end
function safeCall(f, ...)
  if f == nil then journal('safeCall nil') return end
  return f(...)
end
)";

class ProbeInstance : public Vesk::ElementInstanceOf<Vesk::CutsceneElement::Settings> {
 public:
  using ElementInstanceOf::ElementInstanceOf;

  // Notes first, then runs the base step so that the element's clock still advances; without that
  // call the probe's time would stand still.
  void process(float dt) override {
    say("process");
    ElementInstance::process(dt);
  }
  void sendActions() override { say("send"); }
  void finish() override { say("finish"); }

 private:
  void say(const char* verb) const {
    // The counter moves on after a frame's sends, so a process and a send of the same frame carry
    // the same number, starting at @0.
    note(std::string(verb) + " " + getElement()->getName() + " @" + std::to_string(frameNumber()));
  }
};

}  // namespace

std::vector<std::string>& journal() {
  static std::vector<std::string> lines;
  return lines;
}

void note(const std::string& line) { journal().push_back(line); }

int& frameNumber() {
  static int frame = 0;
  return frame;
}

std::unique_ptr<Vesk::ElementInstance> ProbeElement::createInstance(Vesk::ActionInstance* owner) {
  // Hands over the element's settings share, not a copy; a later setter on the element makes a
  // fresh record, so a running probe keeps its old values.
  return std::make_unique<ProbeInstance>(owner, this, getShare());
}

void FakeLook::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  using Handler = void (FakeLook::*)(void*);
  // The size must match the connections array in the header, because the loop below uses one index
  // for both. A new handler means raising both numbers.
  const std::array<std::pair<const char*, Handler>, 19> handlers{{
      {"onGetAlpha", &FakeLook::onGetAlpha},
      {"onSetAlpha", &FakeLook::onSetAlpha},
      {"onGetBaseAlpha", &FakeLook::onGetBaseAlpha},
      {"onSetBaseAlpha", &FakeLook::onSetBaseAlpha},
      {"onGetScale", &FakeLook::onGetScale},
      {"onSetScale", &FakeLook::onSetScale},
      {"onGetColour", &FakeLook::onGetColour},
      {"onSetColour", &FakeLook::onSetColour},
      {"onGetRotation", &FakeLook::onGetRotation},
      {"onSetRotation", &FakeLook::onSetRotation},
      {"onGetFollowOffset", &FakeLook::onGetFollowOffset},
      {"onSetFollowOffset", &FakeLook::onSetFollowOffset},
      {"onGetZoom", &FakeLook::onGetZoom},
      {"onSetZoom", &FakeLook::onSetZoom},
      {"onSetText", &FakeLook::onSetText},
      {"onSetAnimation", &FakeLook::onSetAnimation},
      {"onSetAnimationSpeed", &FakeLook::onSetAnimationSpeed},
      {"onSetAnimationLoop", &FakeLook::onSetAnimationLoop},
      {"onPositionChanged", &FakeLook::onPositionChanged},
  }};
  for (std::size_t i = 0; i < handlers.size(); ++i) {
    connections[i].connect(getEntitySignal(handlers[i].first), this, handlers[i].second);
  }
}

void FakeLook::record(const std::string& what) const { note(getEntityName() + " " + what); }

void FakeLook::onGetAlpha(void* data) {
  // With answers off the event is left untouched, so the asker falls back on its own default.
  if (answers) eventOf(data).answer(Vesk::floatToWord(alpha));
}
void FakeLook::onSetAlpha(void* data) {
  alpha = Vesk::wordToFloat(eventOf(data).data1);
  record("alpha " + number(alpha));
}
void FakeLook::onGetBaseAlpha(void* data) {
  if (answers) eventOf(data).answer(Vesk::floatToWord(baseAlpha));
}
void FakeLook::onSetBaseAlpha(void* data) {
  baseAlpha = Vesk::wordToFloat(eventOf(data).data1);
  record("baseAlpha " + number(baseAlpha));
}
void FakeLook::onGetScale(void* data) {
  if (!answers) return;
  *eventOf(data).pointer<Vector3>(Vesk::Event::DATA1) = scale;
  eventOf(data).data2 = Vesk::PARAM_GIVEN;
}
void FakeLook::onSetScale(void* data) {
  scale = *eventOf(data).pointer<const Vector3>(Vesk::Event::DATA1);
  record("scale " + vector(scale));
}
void FakeLook::onGetColour(void* data) {
  // Answers with the address of the field, so the asker reads this component's own memory, which
  // lasts as long as the component.
  if (answers) eventOf(data).answer(&colour);
}
void FakeLook::onSetColour(void* data) {
  colour = *eventOf(data).pointer<const Vesk::Colour>(Vesk::Event::DATA1);
  record("colour " + std::to_string(colour.r) + "," + std::to_string(colour.g) + "," + std::to_string(colour.b) +
         "," + std::to_string(colour.a));
}
void FakeLook::onGetRotation(void* data) {
  if (answers) eventOf(data).answer(Vesk::floatToWord(rotation));
}
void FakeLook::onSetRotation(void* data) {
  rotation = Vesk::wordToFloat(eventOf(data).data1);
  record("rotation " + number(rotation));
}
void FakeLook::onGetFollowOffset(void* data) {
  if (answers) eventOf(data).answer(&followOffset);
}
void FakeLook::onSetFollowOffset(void* data) {
  followOffset = *eventOf(data).pointer<const Vector3>(Vesk::Event::DATA1);
  record("offset " + vector(followOffset));
}
void FakeLook::onGetZoom(void* data) {
  if (answers) eventOf(data).answer(&zoom);
}
void FakeLook::onSetZoom(void* data) {
  zoom = *eventOf(data).pointer<const Vector3>(Vesk::Event::DATA1);
  record("zoom " + vector(zoom));
}
void FakeLook::onSetText(void* data) {
  const Event& event = eventOf(data);
  // Text and font are each optional: a null pointer leaves the field as it was and adds no line.
  // With both present, the text line comes before the font line.
  if (const auto* newText = event.pointer<const std::string>(Vesk::Event::DATA1)) {
    text = *newText;
    record("text " + text);
  }
  if (const auto* newFont = event.pointer<const std::string>(Vesk::Event::DATA2)) {
    font = *newFont;
    record("font " + font);
  }
}
void FakeLook::onSetAnimation(void* data) {
  if (!sprite) return;
  Event& event = eventOf(data);
  view = *event.pointer<const std::string>(Vesk::Event::DATA1);
  state = *event.pointer<const std::string>(Vesk::Event::DATA2);
  keepTime = event.data3 != 0;
  // Counting itself as a recipient shows the sender that a sprite took the animation; with sprite
  // off the count stays as it was and the element reports a failure.
  event.numRecipients += 1;
  record("animation " + view + "/" + state + (keepTime ? " keepTime" : ""));
}
void FakeLook::onSetAnimationSpeed(void* data) {
  // Can refuse the speed after the animation was accepted, which lets a test reach a failure
  // halfway: the animation line is journalled but no speed line.
  if (!sprite || !answersSpeed) return;
  animationSpeed = Vesk::wordToFloat(eventOf(data).data1);
  eventOf(data).data2 = Vesk::PARAM_GIVEN;
  record("animationSpeed " + number(animationSpeed));
}
void FakeLook::onSetAnimationLoop(void* data) {
  if (!sprite) return;
  loops = Vesk::wordToFloat(eventOf(data).data1);
  eventOf(data).data2 = Vesk::PARAM_GIVEN;
  record("loops " + number(loops));
}
void FakeLook::onPositionChanged(void* /*data*/) {
  // Reads the position from the entity, not from the event, so the line shows where the entity is
  // when the signal arrives.
  if (recordPositions) record("position " + vector(getEntity()->getPosition()));
}

CutsceneWorld::CutsceneWorld() {
  journal().clear();
  frameNumber() = 0;
  // Captures whatever the managers print while starting and drops it, keeping the test output
  // quiet.
  printed([] {
    Vesk::PositionManager::initialise();
    Vesk::EntityManager::initialise();
  });
  lua_register(state(), "journal", journalFromLua);
  EXPECT_EQ(run(kNotices), "");
  cutscene = std::make_unique<Vesk::Cutscene>();
  using Entry = Vesk::Cutscene::ElementFactory;
  cutscene->addFactory(std::make_unique<Entry>("Probe", std::make_unique<Entry::Creator<ProbeElement>>()), false);
}

CutsceneWorld::~CutsceneWorld() {
  // Members are destroyed after this body, so without the explicit reset the cutscene would
  // outlive the managers it works with. They then shut down in the reverse of their starting
  // order.
  cutscene.reset();
  Vesk::EntityManager::shutdown();
  Vesk::PositionManager::shutdown();
}

void CutsceneWorld::load(const std::string& xml) {
  TiXmlDocument document;
  document.Parse(xml.c_str());
  // A failed ASSERT returns from this function only: the test itself goes on, with nothing loaded
  // from this text.
  ASSERT_FALSE(document.Error()) << document.ErrorDesc();
  cutscene->load(document);
  cutscene->injectLuaVariables(state());
  cutscene->bind();
}

void CutsceneWorld::frame(float dt) {
  cutscene->process(dt);
  cutscene->sendActions();
  // Counted last, so during the first frame the number is still 0.
  ++frameNumber();
}

Vesk::Entity* CutsceneWorld::makeEntity(const char* name, FakeLook** look) {
  Vesk::Entity* entity = Vesk::EntityManager::getSingleton()->createEntity(name);
  auto component = std::make_unique<FakeLook>();
  // The raw pointer is taken before the move empties the unique_ptr. The entity owns the
  // component, so the pointer must not be used once the entity is destroyed.
  if (look != nullptr) *look = component.get();
  entity->addComponent(std::move(component));
  return entity;
}

std::vector<std::string> CutsceneWorld::take() {
  std::vector<std::string> lines = std::move(journal());
  // A moved-from vector is valid but its contents are unspecified; clearing it guarantees that the
  // next take starts empty.
  journal().clear();
  return lines;
}

}  // namespace cutscene_test
