/*
 * Checks an entity on its own: how each form of emit packs its arguments into an event's words,
 * how answers are read back, and how positions, screen conversion and component lifetime behave.
 * Most tests attach a Recorder, which connects to the named signals when the entity takes it over,
 * copies each event it hears and may then reply. What the entity's question returns is thus the
 * result of a full trip through emit, handler and answer. Entities own their recorders, so a
 * pointer to one is good only while its entity is allocated.
 */
#include "world/entity.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/rect.h"
#include "drivers/input_driver.h"
#include "entity_fixture.h"

namespace {

using Vesk::Colour;
using Vesk::Entity;
using Vesk::Event;
using Vesk::Vector3;
using Vesk::floatToWord;

// A word as the handler sees it: its value and the type it is marked with
// (none for a number).
struct Word {
  // Both constructors are implicit so that a table row can mix plain numbers and addresses, as in
  // "other, f2, 0".
  Word(uint64_t number) : value(number) {}
  template <typename T>
  Word(T* pointer) : value(reinterpret_cast<uintptr_t>(pointer)), type(Vesk::eventWordType<T>()) {}
  uint64_t value;
  const void* type = nullptr;
};

// Records what reaches one signal of its entity and answers when told to.
struct Recorder : Vesk::Component {
  explicit Recorder(std::vector<std::string> signalNames) : names(std::move(signalNames)) {}

  void setEntity(Entity* entity) override {
    Component::setEntity(entity);
    // There are four connections, so names past the fourth are not connected.
    for (std::size_t i = 0; i < names.size() && i < connections.size(); ++i) {
      connections[i].connect(getEntitySignal(names[i]), this, &Recorder::handle);
    }
  }
  void handle(void* data) {
    auto* event = static_cast<Event*>(data);
    // The copy is taken before the reply, so seen holds the words as they were sent and not as the
    // answer changed them.
    seen.push_back(*event);
    if (reply) reply(*event);
  }

  std::vector<std::string> names;
  std::array<Vesk::TConnection<Recorder>, 4> connections;
  std::vector<Event> seen;
  // Empty means the recorder listens without answering. A test may swap it between two emits.
  std::function<void(Event&)> reply;
};

class Entities : public entity_test::EntityWorld {
 protected:
  // The plain pointer is taken before the move, after which the entity owns the recorder. It must
  // not be used once the entity is freed.
  Recorder* attachRecorder(Entity* entity, std::vector<std::string> names) {
    auto recorder = std::make_unique<Recorder>(std::move(names));
    Recorder* attached = recorder.get();
    entity->addComponent(std::move(recorder));
    return attached;
  }
};

TEST_F(Entities, EmitFillsTheWordsOfEachShape) {
  Entity* door = entities->createEntity("door");
  Entity* other = entities->createEntity("other");
  Recorder* recorder = attachRecorder(door, {"onTest", "onSetAnimation"});
  // The table compares addresses, so these locals have to outlive the emits, and an emit that
  // passed on a copy would fail.
  std::string s1 = "one";
  std::string s2 = "two";
  const Vector3 u(1, 2, 3);
  const Vector3 w(4, 5, 6);
  const Vesk::Rect rect(0, 10, 0, 10, 0, 0);
  Colour colour(1, 2, 3, 4);
  const uint64_t f1 = floatToWord(1.5f), f2 = floatToWord(-2.0f), f3 = floatToWord(8.0f);
  float answer = 0;

  struct Case {
    const char* shape;
    std::function<void()> emit;
    Word data1, data2, data3;
  };
  // Unused words must be 0, and the address of the answer never shows up in any word. A single
  // text goes into DATA1, except for "onSetAnimation", where it is the animation in DATA2 and
  // DATA1 stays 0. For example, an entity with -2.0f gives the marked entity, the bits of -2.0f
  // and 0. A null record arrives as an empty event, not as a null pointer.
  const Case cases[] = {
      {"record", [&] { Event e{7, 8, 9, 0}; door->emit("onTest", &e); }, 7, 8, 9},
      {"null record", [&] { door->emit("onTest", static_cast<Event*>(nullptr)); }, 0, 0, 0},
      {"answer only", [&] { door->emit("onTest", &answer); }, 0, 0, 0},
      {"float", [&] { door->emit("onTest", 1.5f, &answer); }, f1, 0, 0},
      {"two floats", [&] { door->emit("onTest", 1.5f, -2.0f, &answer); }, f1, f2, 0},
      {"three floats", [&] { door->emit("onTest", 1.5f, -2.0f, 8.0f, &answer); }, f1, f2, f3},
      {"float and flag", [&] { door->emit("onTest", 1.5f, true, &answer); }, f1, 1, 0},
      {"flag", [&] { door->emit("onTest", true, &answer); }, 1, 0, 0},
      {"entity", [&] { door->emit("onTest", other, &answer); }, other, 0, 0},
      {"entity and float", [&] { door->emit("onTest", other, -2.0f, &answer); }, other, f2, 0},
      {"vector", [&] { door->emit("onTest", u, &answer); }, &u, 0, 0},
      {"text", [&] { door->emit("onTest", s1); }, &s1, 0, 0},
      {"text, animation", [&] { door->emit("onSetAnimation", s1); }, 0, &s1, 0},
      {"text and float", [&] { door->emit("onTest", s1, 1.5f); }, &s1, f1, 0},
      {"text and two floats", [&] { door->emit("onTest", s1, 1.5f, 8.0f); }, &s1, f1, f3},
      {"two texts", [&] { door->emit("onTest", s1, s2); }, &s1, &s2, 0},
      {"two texts, animation", [&] { door->emit("onSetAnimation", s1, s2); }, &s1, &s2, 0},
      {"text and vector", [&] { door->emit("onTest", s1, u); }, &s1, &u, 0},
      {"text and two vectors", [&] { door->emit("onTest", s1, u, w); }, &s1, &u, &w},
      {"entity and two vectors", [&] { door->emit("onTest", other, u, w); }, other, &u, &w},
      {"two vectors", [&] { door->emit("onTest", u, w); }, &u, &w, 0},
      {"rect", [&] { door->emit("onTest", rect); }, &rect, 0, 0},
      {"colour and flag", [&] { door->emit("onTest", static_cast<const Colour&>(colour), true); }, &colour, 1, 0},
      {"colour", [&] { door->emit("onTest", static_cast<const Colour&>(colour)); }, &colour, 0, 0},
      {"colour pointer", [&] { door->emit("onTest", &colour); }, &colour, 0, 0},
  };
  for (const Case& c : cases) {
    // Cleared for each shape, so a size of 1 proves that the emit was delivered exactly once.
    recorder->seen.clear();
    c.emit();
    ASSERT_EQ(recorder->seen.size(), 1u) << c.shape;
    const Event& e = recorder->seen[0];
    const Word* expected[] = {&c.data1, &c.data2, &c.data3};
    // The word constants count from 0 and index the expected values directly; the messages add 1
    // to match the names data1 to data3.
    for (const Event::Word word : {Event::DATA1, Event::DATA2, Event::DATA3}) {
      EXPECT_EQ(e.at(word), expected[word]->value) << c.shape << " data" << word + 1;
      EXPECT_EQ(e.markedType(word), expected[word]->type) << c.shape << " data" << word + 1;
    }
    EXPECT_EQ(e.numRecipients, 0u) << c.shape;
  }
}

TEST_F(Entities, AnswersAreReadBackOnlyWithTheMarker) {
  Entity* door = entities->createEntity("door");
  Recorder* recorder = attachRecorder(door, {"onAsk"});
  // No reply uses -1, so finding it unchanged shows that nothing was written.
  float answer = -1.0f;
  door->emit("onAsk", 3.0f, &answer);
  EXPECT_EQ(answer, -1.0f);  // nobody answers

  recorder->reply = [](Event& e) { e.data1 = floatToWord(2.5f); };
  door->emit("onAsk", 3.0f, &answer);
  EXPECT_EQ(answer, -1.0f);  // written without PARAM_GIVEN

  // A float takes up only the low 32 bits of a word. The high half is filled with ones here to
  // show that it is ignored on the way back.
  recorder->reply = [](Event& e) { e.answer(floatToWord(2.5f) | 0xFFFFFFFF00000000ULL); };
  door->emit("onAsk", 3.0f, &answer);
  EXPECT_EQ(answer, 2.5f);  // the low half only
  // The recorder still replies here, so the emit has an answer in hand and must check for null
  // before storing it.
  door->emit("onAsk", 3.0f, nullptr);  // no answer wanted: nothing written anywhere
  float other = 0;
  door->emit("onAsk", &other);
  EXPECT_EQ(other, 2.5f);
}

TEST_F(Entities, EmitReachesOnlyTheEntitysOwnSignalAndNothingOnceDestroyed) {
  Entity* door = entities->createEntity("door");
  Entity* gate = entities->createEntity("gate");
  Recorder* doorRecorder = attachRecorder(door, {"onOpen"});
  Recorder* gateRecorder = attachRecorder(gate, {"onOpen"});
  door->emit("onOpen", 1.0f);
  door->emit("onClose", 1.0f);  // no such signal: nothing happens
  EXPECT_EQ(doorRecorder->seen.size(), 1u);
  EXPECT_TRUE(gateRecorder->seen.empty());
  EXPECT_TRUE(door->hasSignal("onOpen"));
  // The emit of "onClose" above did not create the signal either: emitting looks a signal up and
  // never makes one.
  EXPECT_FALSE(door->hasSignal("onClose"));
  // Signal names are matched with case.
  EXPECT_FALSE(door->hasSignal("onopen"));

  // Holds a dispatch open so that the destroyed entity is only unlinked. Without it, door and its
  // recorder would be freed at once and the lines below would touch freed memory.
  Vesk::EntityManager::DispatchScope scope;
  entities->destroyEntity(door);
  door->emit("onOpen", 1.0f);  // unlinked: waits to be freed, hears nothing
  EXPECT_EQ(doorRecorder->seen.size(), 1u);
}

TEST_F(Entities, QuestionsGiveTheAnswerOrTheirDefault) {
  Entity* door = entities->createEntity("door");
  // With no component to answer, each question falls back to its own default: empty text, a zero
  // vector, opaque white or null.
  EXPECT_EQ(door->getAnimationName(), "");
  EXPECT_EQ(door->getAnimationType(), "");
  EXPECT_EQ(door->getText(), "");
  EXPECT_EQ(door->getScale(), Vector3());
  EXPECT_EQ(door->getColour(), Colour(255, 255, 255, 255));
  EXPECT_EQ(door->getVelocity(), Vector3());
  EXPECT_EQ(door->getCornerNoteOffset(), Vector3());
  EXPECT_FALSE(door->isPositionIcon());
  EXPECT_EQ(door->getSprite(), nullptr);

  // These are static because an answer carries only an address, which must still be valid when the
  // question reads it, and because the replies use them without capturing them.
  static const Colour kRed(255, 0, 0, 128);
  static const Vector3 kVelocity(1, 2, 3);
  static const Vector3 kOffset(-4, 5, 0);
  Recorder* sprite = attachRecorder(door, {"onGetAnimation", "onGetText", "onGetColour"});
  // One reply serves three signals and tells the questions apart by their words. A string in DATA1
  // alone receives "walk", one in DATA2 receives "hero", and an event with neither is the colour
  // question. The texts are written straight into the asker's strings; only the colour goes back
  // as an answer.
  sprite->reply = [](Event& e) {
    if (auto* name = e.pointer<std::string>(Vesk::Event::DATA1); name != nullptr && e.data2 == 0) *name = "walk";
    if (auto* sheet = e.pointer<std::string>(Vesk::Event::DATA2)) *sheet = "hero";
    if (e.data1 == 0 && e.data2 == 0) e.answer(&kRed);
  };
  Recorder* scale = attachRecorder(door, {"onGetScale"});
  // The scale is filled in through the pointer in DATA1, so this reply sets no marker.
  scale->reply = [](Event& e) { *e.pointer<Vector3>(Vesk::Event::DATA1) = Vector3(2, 2, 1); };
  Recorder* mover = attachRecorder(door, {"onGetVelocity", "onGetCornerNoteOffset", "onGetPositionIconComponent"});
  int asked = 0;
  // Replies by count: the first question gets the velocity and later ones the offset. The checks
  // below must therefore ask for the velocity first. For the position icon, any answer with an
  // address will do.
  mover->reply = [&asked](Event& e) { e.answer(++asked == 1 ? &kVelocity : &kOffset); };

  EXPECT_EQ(door->getAnimationName(), "walk");
  EXPECT_EQ(door->getAnimationType(), "hero");
  EXPECT_EQ(door->getText(), "walk");
  EXPECT_EQ(door->getScale(), Vector3(2, 2, 1));
  EXPECT_EQ(door->getColour(), kRed);
  EXPECT_EQ(door->getVelocity(), kVelocity);
  EXPECT_EQ(door->getCornerNoteOffset(), kOffset);
  EXPECT_TRUE(door->isPositionIcon());

  // A careless answer: the marker with no address.
  mover->reply = [](Event& e) { e.answer(0); };
  // The marker alone is not enough: the address has to be checked too, or this would read through
  // null.
  EXPECT_EQ(door->getVelocity(), Vector3());
}

TEST_F(Entities, PositionsAreSharedPointsAndNotify) {
  Entity* door = entities->createEntity("door");
  Recorder* recorder = attachRecorder(door, {"onPositionChanged"});
  // A new entity has no point at all, yet its position reads as the origin.
  EXPECT_FALSE(door->getPositionHandle().isSet());
  EXPECT_EQ(door->getPosition(), Vector3());

  door->setX(3.0f, false);  // first gives the entity a point at (0, 0, 0)
  EXPECT_EQ(door->getPosition(), Vector3(3, 0, 0));
  EXPECT_EQ(door->getPositionHandle().getKind(), Vesk::PositionHandle::kAnonymous);
  EXPECT_EQ(positions->getAnonymousCount(), 1u);
  EXPECT_TRUE(recorder->seen.empty());

  door->setY(4.0f);
  door->setZ(-1.0f, true);
  door->setPosition(7, 8, 9);  // always notifies
  door->setPosition(Vector3(1, 1, 1), false);
  // The three are setY, which notifies by default, setZ with true, and setPosition with three
  // numbers. The last call passes false and stays silent.
  EXPECT_EQ(recorder->seen.size(), 3u);
  EXPECT_EQ(door->getPosition(), Vector3(1, 1, 1));
  EXPECT_EQ(positions->getAnonymousCount(), 1u);  // the same point throughout

  Entity* gate = entities->createEntity("gate");
  const Vesk::PositionHandle shared = positions->getNamedPosition("Hinge");
  // From here on both entities hold the same point, so moving one moves the other without any
  // event between them.
  door->setPositionHandle(shared, false);
  gate->setPositionHandle(shared);
  gate->setPosition(Vector3(5, 6, 0));
  EXPECT_EQ(door->getPosition(), Vector3(5, 6, 0));
  EXPECT_EQ(door->getPositionHandle().getName(), "Hinge");
  EXPECT_FLOAT_EQ(door->getDistanceBetween(gate), 0.0f);
  *door->getPositionPoint() = Vector3(8, 10, 0);  // a live view of the shared point
  EXPECT_EQ(gate->getPosition(), Vector3(8, 10, 0));

  Entity* lamp = entities->createEntity("lamp");
  lamp->setPosition(Vector3(8, 13, 4));
  // The distance takes in z as well: from (8, 13, 4) to (8, 10, 0) it is the root of 9 + 16, which
  // is 5.
  EXPECT_FLOAT_EQ(lamp->getDistanceBetween(door), 5.0f);
  // A null entity gives 0, the same as one standing on the same spot.
  EXPECT_FLOAT_EQ(lamp->getDistanceBetween(nullptr), 0.0f);
}

TEST_F(Entities, ScreenAndWorldPositionsGoThroughTheEngine) {
  Vesk::EntityManager::Services services;
  // The two functions undo each other: they shift x by 160 and flip y about 240. Screen (200, 40)
  // is world (40, 200) and back.
  services.screenToWorld = [](Vector3& v) { v.x -= 160; v.y = 240 - v.y; };
  services.worldToScreen = [](Vector3& v) { v.x += 160; v.y = 240 - v.y; };
  entities->setServices(services);
  printed([] { Vesk::DriverInput::initialise(); });
  // The cursor is kept in screen coordinates.
  Vesk::DriverInput::getSingleton()->getControllerPosition(0) = Vector3(200, 40, 0);

  Entity* world = entities->createEntity("world");
  Entity* hud = entities->createEntity("hud");
  hud->setHudElement(true);
  world->setPosition(Vector3(10, 20, 0));
  hud->setPosition(Vector3(10, 20, 0));
  // A plain entity's position is in world coordinates and a HUD element's in screen coordinates,
  // so each needs converting for only one of the two questions. The HUD's (10, 20) becomes 10 -
  // 160 = -150 and 240 - 20 = 220 in the world.
  EXPECT_EQ(world->getWorldPosition(), Vector3(10, 20, 0));
  EXPECT_EQ(world->getScreenPosition(), Vector3(170, 220, 0));
  EXPECT_EQ(hud->getWorldPosition(), Vector3(-150, 220, 0));
  EXPECT_EQ(hud->getScreenPosition(), Vector3(10, 20, 0));

  // Attached after the positions were set, so it counts only the move to the cursor.
  Recorder* recorder = attachRecorder(world, {"onPositionChanged"});
  // No component here listens for this event; the entity answers it itself. World entities take
  // the converted cursor, (40, 200), and HUD elements the cursor as it is, (200, 40).
  world->emit("onMoveToCursor2d");
  hud->emit("onMoveToCursor2d");
  EXPECT_EQ(world->getPosition(), Vector3(40, 200, 0));
  EXPECT_EQ(hud->getPosition(), Vector3(200, 40, 0));
  EXPECT_EQ(recorder->seen.size(), 1u);
}

// Logs its attachment and its destruction.
struct Tracer : Vesk::Component {
  Tracer(const char* tracerName, std::vector<std::string>& journal) : label(tracerName), log(journal) {}
  // Writes during destruction, so the journal has to outlive the entity that owns this component.
  ~Tracer() override { log.push_back(std::string("delete ") + label); }
  void setEntity(Entity* entity) override {
    // The base call sets the owner, without which getEntityName below would have no entity to
    // name.
    Component::setEntity(entity);
    log.push_back(std::string("attach ") + label + " to " + getEntityName());
  }
  std::string label;
  std::vector<std::string>& log;
};

TEST_F(Entities, ComponentsAreAttachedAndDeletedInTheOrderAdded) {
  std::vector<std::string> journal;
  Entity* door = entities->createEntity("door");
  door->addComponent(std::make_unique<Tracer>("a", journal));
  door->addComponent(std::make_unique<Tracer>("b", journal));
  // A null component is ignored: it neither takes a place in the list nor gets attached.
  door->addComponent(nullptr);
  EXPECT_EQ(door->getComponents().size(), 2u);
  EXPECT_EQ(door->getComponents()[0]->getEntity(), door);
  EXPECT_EQ(door->getComponents()[0]->getEntityScriptName(), "scene.door");
  entities->destroyEntity(door);
  // The first added is the first deleted, the opposite of the order in which C++ destroys members.
  EXPECT_EQ(journal, (std::vector<std::string>{"attach a to door", "attach b to door", "delete a", "delete b"}));
}

TEST_F(Entities, NamesAndFlags) {
  // Made without the manager, an entity with a null name has an empty one; "NoName" comes only
  // from the manager.
  Entity loose(nullptr);
  EXPECT_EQ(loose.getName(), "");
  EXPECT_TRUE(loose.isAlive());
  EXPECT_FALSE(loose.isHudElement());
  loose.setAlive(false);
  EXPECT_FALSE(loose.isAlive());
  // The alive flag is separate from destruction: clearing it neither unlinks the entity nor marks
  // it as destroyed.
  EXPECT_FALSE(loose.isDestroyed());
}

}  // namespace
