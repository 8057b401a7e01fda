/*
 * Checks the event manager, its signals and the records it fires. Tests connect small listener
 * structs to global or per-object signals, emit by name, and compare what the listeners recorded.
 * The later tests turn to the record alone: floats packed into its words, and addresses that read
 * back only as the type they were stored with. The manager is one shared instance, started and
 * shut down around each test of the Events fixture, so signal pointers and connections belong to
 * the manager that was running when they were made.
 */
#include "services/event_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/connection.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/vector3.h"

namespace {

using Vesk::Event;
using Vesk::EventManager;
using Vesk::TConnection;

class Events : public testing::Test {
 protected:
  // Start-up runs under a capture so that a test can compare its log later, which also keeps the
  // line out of the test output.
  void SetUp() override {
    testing::internal::CaptureStdout();
    EXPECT_EQ(EventManager::initialise(), 0);
    std::fflush(stdout);
    initialiseLog = testing::internal::GetCapturedStdout();
    manager = EventManager::getSingleton();
  }
  void TearDown() override { EventManager::shutdown(); }

  std::string initialiseLog;
  EventManager* manager = nullptr;
};

// Records every event it receives and optionally answers questions.
struct Recorder {
  // Copies of the records as they stood when the handler was entered. A later listener's answer
  // does not change them.
  std::vector<Event> seen;
  std::vector<std::string> texts;  // data1 read as a string address
  bool answers = false;
  uint64_t answer = 0;
  TConnection<Recorder> connection;

  void handle(void* data) {
    auto* event = static_cast<Event*>(data);
    // The copy is taken before this recorder answers, so an answer seen in it came from an earlier
    // listener.
    seen.push_back(*event);
    if (answers) event->answer(answer);
  }
  void readText(void* data) {
    auto* event = static_cast<Event*>(data);
    seen.push_back(*event);
    // The text itself is copied while the handler runs, because the address in data1 belongs to
    // the emitter and need not outlive the call.
    if (const auto* text = event->pointer<const std::string>(Vesk::Event::DATA1)) texts.push_back(*text);
  }
};

TEST_F(Events, InitialiseMakesTheSingletonAndLogs) {
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(initialiseLog, "Debug: EventManager::initialise() OK!\n");
  EventManager::shutdown();
  EXPECT_EQ(EventManager::getSingleton(), nullptr);
}

TEST_F(Events, SignalsAreCreatedOnceAndKeepTheirAddress) {
  int objectA = 0, objectB = 0;
  Vesk::Signal* global = manager->getSignal("onUpdate");
  Vesk::Signal* object = manager->getObjectSignal(&objectA, "onSetAlpha");
  EXPECT_EQ(manager->getSignal(std::string("onUpdate")), global);
  EXPECT_EQ(manager->getObjectSignal(&objectA, "onSetAlpha"), object);
  EXPECT_EQ(manager->findComponentSignal(&objectA, "onSetAlpha"), object);
  EXPECT_NE(manager->getObjectSignal(&objectB, "onSetAlpha"), object);
  EXPECT_NE(manager->getObjectSignal(&objectA, "onGetAlpha"), object);

  Recorder recorder;
  recorder.connection.connect(global, &recorder, &Recorder::handle);
  // A thousand more signals, 500 global and 500 on one object, make the manager's storage grow.
  // Callers keep signal pointers and connections across such growth, so the addresses must stay
  // the same and the listener connected before it must still be reached.
  for (int i = 0; i < 500; ++i) {
    manager->getSignal("onName" + std::to_string(i));
    manager->getObjectSignal(&objectA, "onName" + std::to_string(i));
  }
  EXPECT_EQ(manager->getSignal("onUpdate"), global);
  EXPECT_EQ(manager->getObjectSignal(&objectA, "onSetAlpha"), object);
  Event event;
  manager->emitGlobalEvent("onUpdate", &event);
  EXPECT_EQ(recorder.seen.size(), 1u);
}

// The emits use near misses: a name nobody asked for, a name that merely begins with a known one,
// a known object with another name, and a known name on another object. None may reach a listener
// or leave a signal behind.
TEST_F(Events, EmitsReachOnlyExistingSignalsAndCreateNone) {
  int object = 0, stranger = 0;
  Recorder global, own;
  global.connection.connect(manager->getSignal("onRender"), &global, &Recorder::handle);
  own.connection.connect(manager->getObjectSignal(&object, "onSetScale"), &own, &Recorder::handle);

  Event event;
  manager->emitGlobalEvent("onNeverAsked", &event);
  manager->emitGlobalEvent("onRenderText", &event);
  manager->emitObjectEvent(&object, "onSetColour", &event);
  manager->emitObjectEvent(&stranger, "onSetScale", &event);
  manager->emitObjectEvent(&object, "onRender", &event);  // a global name, not the object's
  EXPECT_TRUE(global.seen.empty());
  EXPECT_TRUE(own.seen.empty());
  EXPECT_EQ(manager->findComponentSignal(&object, "onSetColour"), nullptr);
  EXPECT_EQ(manager->findComponentSignal(&stranger, "onSetScale"), nullptr);
  // getSignal creates on demand, unlike an emit, so this call makes the signal, and it starts
  // without listeners.
  EXPECT_EQ(manager->getSignal("onNeverAsked")->size(), 0u);

  manager->emitGlobalEvent("onRender", &event);
  manager->emitObjectEvent(&object, "onSetScale", &event);
  EXPECT_EQ(global.seen.size(), 1u);
  EXPECT_EQ(own.seen.size(), 1u);
}

TEST_F(Events, AKeptEventNameReachesTheSignalOfItsTextUnderEveryManager) {
  int object = 0, other = 0;
  Vesk::EventName name("onSetAlpha");
  Event event;
  // The lambda captures manager by reference, so after the restart below the same lambda and the
  // same kept name work against the new manager.
  auto emit = [&](const void* target) {
    if (Vesk::Signal* signal = manager->findComponentSignal(target, name)) manager->fireSignal(*signal, name, &event);
  };
  // Emitted before anyone listens: it reaches the signal made later.
  emit(&object);
  EXPECT_EQ(manager->findComponentSignal(&object, "onSetAlpha"), nullptr) << "an emit creates no signal";
  Recorder own, stranger;
  own.connection.connect(manager->getObjectSignal(&object, "onSetAlpha"), &own, &Recorder::handle);
  // This name has the kept one as its beginning and sits on the other object, so matching by
  // prefix would show up as a record in stranger.
  stranger.connection.connect(manager->getObjectSignal(&other, "onSetAlphaNow"), &stranger, &Recorder::handle);
  emit(&object);
  emit(&other);
  ASSERT_EQ(own.seen.size(), 1u);
  EXPECT_EQ(own.seen[0].name, "onSetAlpha");
  EXPECT_TRUE(stranger.seen.empty());
  // Both connections are undone while the manager that owns their signals is still there.
  own.connection.disconnect();
  stranger.connection.disconnect();

  // A later manager numbers its names afresh; the kept name follows it.
  EventManager::shutdown();
  testing::internal::CaptureStdout();
  ASSERT_EQ(EventManager::initialise(), 0);
  testing::internal::GetCapturedStdout();
  manager = EventManager::getSingleton();
  Recorder later;
  // Another name is asked for first, so that onSetAlpha does not get the first place among the new
  // manager's names. A number kept from the old manager could then lead to the wrong signal.
  manager->getObjectSignal(&object, "onFirstNameOfThisManager");
  later.connection.connect(manager->getObjectSignal(&object, "onSetAlpha"), &later, &Recorder::handle);
  emit(&object);
  EXPECT_EQ(later.seen.size(), 1u);
}

TEST_F(Events, QuestionsTakeTheLastAnswerAndCallEveryListener) {
  int entity = 0;
  Vesk::Signal* question = manager->getObjectSignal(&entity, "onGetAlpha");
  Recorder first, silent, last;
  first.answers = true;
  first.answer = Vesk::floatToWord(0.25f);
  last.answers = true;
  last.answer = Vesk::floatToWord(0.75f);
  // Listeners run in the order they connect: 0.25 is answered first, 0.75 overwrites it, and
  // silent then sees a record that is already answered.
  first.connection.connect(question, &first, &Recorder::handle);
  last.connection.connect(question, &last, &Recorder::handle);
  silent.connection.connect(question, &silent, &Recorder::handle);

  Event ask;
  manager->emitObjectEvent(&entity, "onGetAlpha", &ask);
  ASSERT_TRUE(ask.isAnswered());
  EXPECT_EQ(Vesk::wordToFloat(ask.data1), 0.75f);
  EXPECT_EQ(ask.numRecipients, 0u) << "the machinery never counts recipients";
  EXPECT_EQ(silent.seen.size(), 1u) << "listeners after an answer are still called";
  EXPECT_TRUE(silent.seen[0].isAnswered());

  // With both answering listeners gone, silent is still called, but the record comes back without
  // the answer marker in data2.
  last.connection.disconnect();
  first.connection.disconnect();
  Event unanswered;
  manager->emitObjectEvent(&entity, "onGetAlpha", &unanswered);
  EXPECT_EQ(unanswered.data2, 0u);
  EXPECT_FALSE(unanswered.isAnswered());
}

TEST_F(Events, TextEmitPassesTheAddressOfACopy) {
  Recorder recorder;
  recorder.connection.connect(manager->getSignal("onKeyReleased"), &recorder, &Recorder::readText);
  const char text[] = "return";
  manager->emitGlobalEvent("onKeyReleased", text);
  ASSERT_EQ(recorder.texts, std::vector<std::string>{"return"});
  const Event& seen = recorder.seen[0];
  // data1 holds the address of a string made for the emit, not that of the caller's characters.
  EXPECT_NE(seen.data1, reinterpret_cast<uintptr_t>(text));
  EXPECT_EQ(seen.data2, 0u);
  EXPECT_EQ(seen.data3, 0u);
  EXPECT_EQ(seen.numRecipients, 0u);
}

// A listener that emits another event from inside its handler.
struct Relay {
  // The manager and the shared call log are borrowed, so both must outlive the relay.
  EventManager* manager;
  std::string* calls;
  TConnection<Relay> connection;
  void onOuter(void*) {
    *calls += "outer(";
    Event inner;
    manager->emitGlobalEvent("onInner", &inner);
    *calls += ")";
  }
  void onInner(void*) { *calls += "inner"; }
};

// The log shows the order: the outer handler writes "outer(", its emit runs the inner handler at
// once, which writes "inner", and only then does the outer one write ")". A queued emit would give
// "outer()inner".
TEST_F(Events, NestedEmitsRunInsideTheOuterHandler) {
  std::string calls;
  Relay outer{manager, &calls, {}}, inner{manager, &calls, {}};
  outer.connection.connect(manager->getSignal("onOuter"), &outer, &Relay::onOuter);
  inner.connection.connect(manager->getSignal("onInner"), &inner, &Relay::onInner);
  Event event;
  manager->emitGlobalEvent("onOuter", &event);
  EXPECT_EQ(calls, "outer(inner)");
}

TEST_F(Events, ClearObjectSignalsDropsOnlyObjectSignals) {
  int a = 0, b = 0;
  manager->getObjectSignal(&a, "onSetAlpha");
  manager->getObjectSignal(&b, "onArrivedAt");
  Vesk::Signal* global = manager->getSignal("onSceneEnd");
  manager->clearObjectSignals();
  EXPECT_EQ(manager->findComponentSignal(&a, "onSetAlpha"), nullptr);
  EXPECT_EQ(manager->findComponentSignal(&b, "onArrivedAt"), nullptr);
  // The same address as before shows that the global signal was kept and not made again.
  EXPECT_EQ(manager->getSignal("onSceneEnd"), global);
}

TEST(EventWords, FloatsTravelInTheLowHalf) {
  struct Case { float value; uint64_t word; };
  // The word is the float's own bit pattern: 1.0 is 0x3f800000, and the sign sets the top bit of
  // the low 32, giving 0xbf800000 for -1.0. The comparisons are made on words because -0.0 equals
  // 0.0 as a float, while their words differ.
  const Case cases[] = {{1.0f, 0x3f800000u}, {-1.0f, 0xbf800000u}, {0.0f, 0u}, {-0.0f, 0x80000000u}};
  for (const Case& c : cases) {
    EXPECT_EQ(Vesk::floatToWord(c.value), c.word) << c.value;
    EXPECT_EQ(Vesk::floatToWord(Vesk::wordToFloat(c.word)), c.word) << c.value;
    EXPECT_EQ(Vesk::floatToWord(Vesk::wordToFloat(c.word | 0xdeadbeef00000000u)), c.word)
        << "the high half is ignored";
  }
}

// Reads word w of the record as a T and gives what was read and the log.
template <typename T>
std::pair<T*, std::string> readLogged(const Event& record, Event::Word w) {
  testing::internal::CaptureStdout();
  // The read happens inside the capture because a refused read reports itself on stdout, and the
  // caller wants both results together.
  T* read = record.pointer<T>(w);
  std::fflush(stdout);
  return {read, testing::internal::GetCapturedStdout()};
}

TEST(EventWords, AnAddressReadsBackOnlyAsItsTypeWhileTheWordHoldsIt) {
  std::string text = "door";
  Event record;
  record.setPointer(Event::DATA1, &text);
  EXPECT_EQ(readLogged<std::string>(record, Event::DATA1).first, &text);
  EXPECT_EQ(readLogged<const std::string>(record, Event::DATA1).first, &text) << "cv is ignored";

  const std::string kWrongKind = "Warning: event \"(unnamed)\": data1 does not hold an address of the kind its "
                                 "handler reads; ignored\n";
  // The pointer type is spelled out because a bare nullptr would make the pair hold a
  // std::nullptr_t.
  EXPECT_EQ(readLogged<Vesk::Vector3>(record, Event::DATA1), std::make_pair<Vesk::Vector3*>(nullptr, kWrongKind));

  record.data1 = 12345;  // a number written over the address, as a script does
  EXPECT_EQ(readLogged<std::string>(record, Event::DATA1), std::make_pair<std::string*>(nullptr, kWrongKind));
  // Writing the word directly leaves the type noted by setPointer behind, but it counts only while
  // the word still holds the stored address.
  EXPECT_EQ(record.markedType(Event::DATA1), nullptr);

  record.data1 = 0;  // nothing given: no warning
  EXPECT_EQ(readLogged<std::string>(record, Event::DATA1), std::make_pair<std::string*>(nullptr, std::string()));

  // Only setPointer and answer note a type here; a plain assignment does not, so even a correct
  // address is refused.
  record.data2 = reinterpret_cast<uintptr_t>(&text);  // the right address, but unmarked
  EXPECT_EQ(readLogged<std::string>(record, Event::DATA2).first, nullptr);
}

TEST(EventWords, AnAnswerIsReadOnlyWithTheMarkerAndItsType) {
  Vesk::Vector3 zoom(2, 2, 1);
  Event record;
  record.setPointer(Event::DATA1, &zoom);
  // setPointer stores the address and its type but not the marker that makes it an answer.
  EXPECT_EQ(record.answered<Vesk::Vector3>(), nullptr) << "no PARAM_GIVEN";
  record.answer(&zoom);
  EXPECT_EQ(record.answered<const Vesk::Vector3>(), &zoom);
  // A number answer replaces the address, so reading it as a vector must not give back the old
  // pointer.
  record.answer(Vesk::floatToWord(2.0f));
  EXPECT_EQ(record.answered<const Vesk::Vector3>(), nullptr) << "a number answer";
}

TEST_F(Events, AWrongKindOfWordIsAWarningNamingTheEvent) {
  struct Reader {
    TConnection<Reader> connection;
    std::vector<const std::string*> read;
    void onSetText(void* data) { read.push_back(static_cast<Event*>(data)->pointer<const std::string>(Event::DATA1)); }
  } reader;
  reader.connection.connect(manager->getSignal("onSetText"), &reader, &Reader::onSetText);
  Event record;
  // A plain number has no noted type, so the handler gets null and the warning carries the name
  // the emit put on the record.
  record.data1 = 12345;
  testing::internal::CaptureStdout();
  manager->emitGlobalEvent("onSetText", &record);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: event \"onSetText\": data1 does not hold an address of the kind its handler reads; ignored\n");
  // The handler still ran once; a refused word does not stop the event from being delivered.
  EXPECT_EQ(reader.read, std::vector<const std::string*>{nullptr});
  EXPECT_TRUE(record.name.empty()) << "the name lives only while the record is fired";
}

}  // namespace
