// Vesk.Event, Vesk.EventManager and Vesk.LuaManager as scripts see them, in a
// state made as at a scene load.
#include <string>

#include "core/connection.h"
#include "core/event.h"
#include "core/event_words.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"
#include "cutscene/script_fixture.h"

namespace {

using Vesk::Event;
using Vesk::EventManager;

// Engine listeners on global events: "onQuestion" remembers the record it was
// given and answers with 42; "onText" reads data1 as a string object.
struct Answerer {
  void onQuestion(void* data) {
    auto* event = static_cast<Event*>(data);
    // Copied before answer() overwrites the record, so seen keeps the words as they were fired
    // while the sender's record ends up holding the answer.
    seen = *event;
    event->answer(42);
    ++calls;
  }
  void onText(void* data) {
    auto* event = static_cast<Event*>(data);
    seen = *event;
    const std::string* text = event->pointer<std::string>(Vesk::Event::DATA1);
    seenText = text != nullptr ? *text : "<none>";
    ++calls;
  }
  Event seen;
  std::string seenText;
  int calls = 0;
  Vesk::TConnection<Answerer> question;
  Vesk::TConnection<Answerer> textConnection;
};

// Connects one Answerer to the global signals "onQuestion" and "onText" for the length of a test,
// so that what a script emits can be compared with what an engine listener receives.
class EventScriptTest : public EngineScriptTest {
 protected:
  EventScriptTest() {
    EventManager* events = EventManager::getSingleton();
    answerer.question.connect(events->getSignal("onQuestion"), &answerer, &Answerer::onQuestion);
    answerer.textConnection.connect(events->getSignal("onText"), &answerer, &Answerer::onText);
  }
  // Runs before the answerer member and the base fixture are destroyed, so no signal is left
  // pointing at a listener that is gone.
  ~EventScriptTest() override {
    answerer.question.disconnect();
    answerer.textConnection.disconnect();
  }

  Answerer answerer;
};

struct Case {
  const char* code;
  const char* expected;
};

// A written number is rounded to a float, cut to a whole number, wrapped to 32 bits and
// sign-extended into the 64-bit word; reading turns the word back into a float. Floats near 2^32
// lie 512 apart, so 2^32 + 512 survives rounding and wraps to 512, while 2^32 + 5 rounds to 2^32
// and wraps to 0.
TEST_F(EventScriptTest, WordsReadAsFloatsAndWriteAsWrappedIntegers) {
  const Case cases[] = {
      {"e.data1, e.data2, e.numRecipients", "0, 0, 0"},
      {"(function() e.data1 = 3.9 e.data2 = -3.9 e.numRecipients = 0/0 return e.data1, e.data2 end)()",
       "3, 1.844674407371e+19"},  // -3 stored as 0xff..fd reads as 2^64
      {"(function() e.data2 = -1 return e.data2 == 2^64 end)()", "true"},
      {"(function() e.data1 = 2^32 + 512 return e.data1 end)()", "512"},  // wraps
      {"(function() e.data1 = 2^32 + 5 return e.data1 end)()", "0"},     // the float is 2^32
      {"(function() e.data1 = 16777217 return e.data1 end)()", "16777216"},
      {"Vesk.Event.PARAM_GIVEN, e.PARAM_GIVEN == 13451038226118606848", "1.3451038226119e+19, true"},
      {"(function() e.data1 = 'x' end)()",
       "error: invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n"},
      {"Vesk.Event.data1", "error: invalid 'self' in accessing variable 'data1'"},
  };
  // One record serves all the rows and is never reset, so the engine checks at the end see the
  // last successful write to each word: 16777217 for data1, -1 for data2 and NaN for
  // numRecipients. The refused 'x' leaves data1 as it was.
  ASSERT_EQ(run("e = Vesk.Event()"), "");
  for (const Case& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;

  // What the engine holds after the writes above.
  ASSERT_EQ(run("Vesk.EventManager:getSingleton():emitGlobalEvent('onQuestion', e)"), "");
  EXPECT_EQ(answerer.seen.data1, 16777216u);  // through the float
  EXPECT_EQ(answerer.seen.data2, 0xffffffffffffffffu);
  EXPECT_EQ(answerer.seen.numRecipients, 0u);  // NaN wrote 0
}

// The pattern is handed to scripts as a signed integer that itself passes through a float, so its
// low bits can be lost. Near 1036831949 floats lie 64 apart, which gives 1036831936; the patterns
// of 1, -1 and -2 have enough trailing zero bits to come through exactly.
TEST_F(EventScriptTest, PackAndUnpackFloatPatterns) {
  const Case cases[] = {
      {"Vesk.Event:pack_float(1), Vesk.Event:pack_float(-1)", "1065353216, -1082130432"},
      {"Vesk.Event:pack_float(0.1)", "1036831936"},  // 1036831949 rounded to a float
      {"Vesk.Event:unpack_float(1065353216), Vesk.Event:unpack_float(Vesk.Event:pack_float(-2))", "1, -2"},
      {"Vesk.Event:unpack_float(3212836864)", "-1"},  // 0xbf800000 wraps to a signed pattern
      {"Vesk.Event.pack_float(1)",
       "error: error in function 'pack_float'.\n     argument #1 is 'number'; 'Vesk::Event' expected.\n"},
      {"Vesk.Event:unpack_float()",
       "error: error in function 'unpack_float'.\n     argument #2 is '[no object]'; 'number' expected.\n"},
      {"Vesk.Event:new(1)", "error: error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;
}

TEST_F(EventScriptTest, ScriptRecordsReachEngineListeners) {
  ASSERT_EQ(run("q = Vesk.Event() q.data1 = 7 Vesk.EventManager:getSingleton():emitGlobalEvent('onQuestion', q)"), "");
  EXPECT_EQ(answerer.seen.data1, 7u);
  // The listener works on the script's own record, not on a copy: answer(42) puts 42 in data1 and
  // marks data2 with PARAM_GIVEN.
  EXPECT_EQ(eval("q.data2 == Vesk.Event.PARAM_GIVEN, q.data1"), "true, 42");
  // No listener, no signal: nothing happens.
  EXPECT_EQ(run("Vesk.EventManager:getSingleton():emitGlobalEvent('onNobody', q)"), "");
  EXPECT_EQ(answerer.calls, 1);
}

TEST_F(EventScriptTest, TextEmitsCarryAStringObject) {
  const Case cases[] = {
      {"'onText', 'hello'", "hello"},
      {"'onText', 5", "5"},  // the text form comes first and takes numbers
      {"'onText', 0.1", "0.10000000149012"},
      {"'onText', nil", ""},
  };
  for (const Case& c : cases) {
    // Each row's code is the argument list itself, pasted between the parentheses of the call.
    ASSERT_EQ(run(std::string("Vesk.EventManager:getSingleton():emitGlobalEvent(") + c.code + ")"), "") << c.code;
    EXPECT_EQ(answerer.seenText, c.expected) << c.code;
    EXPECT_EQ(answerer.seen.data2, 0u) << c.code;
  }
  EXPECT_EQ(run("Vesk.EventManager:getSingleton():emitGlobalEvent(nil, 'x')"), "");
  EXPECT_EQ(run("Vesk.EventManager:getSingleton():emitGlobalEvent(nil, Vesk.Event())"), "");
  // Only the four rows reached a listener; both emits with a nil name were dropped without a
  // script error.
  EXPECT_EQ(answerer.calls, 4);
  // A table fits neither the text form nor the record form, and the error comes from the record
  // form.
  EXPECT_EQ(eval("Vesk.EventManager:getSingleton():emitGlobalEvent('onQuestion', {})"),
            "error: error in function 'emitGlobalEvent'.\n     argument #3 is 'table'; 'Vesk::Event' expected.\n");
  EXPECT_EQ(eval("Vesk.EventManager.getSingleton()"),
            "error: error in function 'getSingleton'.\n     argument #1 is '[no object]'; 'Vesk::EventManager' "
            "expected.\n");
}

TEST_F(EventScriptTest, ComponentSignalsAreFoundNotMade) {
  EXPECT_EQ(eval("Vesk.EventManager:getSingleton():findComponentSignal(nil, 'onTouch')"), "nil");
  // The engine call makes the signal that the script lookup just failed to find. The same lookup
  // then succeeds, which shows that looking alone creates nothing.
  EventManager::getSingleton()->getObjectSignal(nullptr, "onTouch");
  EXPECT_EQ(eval("tolua.type(Vesk.EventManager:getSingleton():findComponentSignal(nil, 'onTouch'))"), "Vesk::Signal");
  EXPECT_EQ(eval("Vesk.EventManager:getSingleton():findComponentSignal(nil, nil)"), "nil");
}

TEST_F(EventScriptTest, ReadOnlyWordsStayInThePeer) {
  EXPECT_EQ(run("e = Vesk.Event() e.PARAM_GIVEN = 1"), "");
  // The write made an entry that belongs to e alone and hides the constant there; the class still
  // gives the real value.
  EXPECT_EQ(eval("e.PARAM_GIVEN, Vesk.Event.PARAM_GIVEN"), "1, 1.3451038226119e+19");
}

}  // namespace

// An engine listener that hands the fire to a script function, as components
// do, and one after it that answers.
struct ScriptCaller {
  void onFired(void* /*data*/) {
    // Captures what is printed during the script call, since the refusal to delete shows up as
    // printed text and not as a result the caller could check.
    testing::internal::CaptureStdout();
    Vesk::LuaManager::getSingleton()->callFunction("onFired", "");
    logged += testing::internal::GetCapturedStdout();
  }
  std::string logged;
  Vesk::TConnection<ScriptCaller> connection;
};

// Tries to delete a record from inside its own fire, once through the class's collector entry and
// once through the metatable's __gc. The attempt must be refused, the later listener must still be
// able to write its answer, and the same deletion must work after the fire.
TEST_F(EventScriptTest, ARecordDeletedWhileItIsFiredIsRefusedAndLaterFreedOnce) {
  EventManager* events = EventManager::getSingleton();
  ScriptCaller caller;
  caller.connection.connect(events->getSignal("onFired"), &caller, &ScriptCaller::onFired);
  // Connected after the caller, so the answer is written once the script has already tried to
  // delete the record.
  answerer.question.connect(events->getSignal("onFired"), &answerer, &Answerer::onQuestion);
  const Case deletions[] = {
      {"Vesk.Event['.collector'](record)", "Vesk.Event: the record of \"onFired\" is being fired and cannot be deleted"},
      {"getmetatable(record).__gc(record)", "Vesk.Event: the record of \"onFired\" is being fired and cannot be deleted"},
  };
  for (const Case& c : deletions) {
    // onFired appends, so text left from the previous row could satisfy the search below.
    caller.logged.clear();
    ASSERT_EQ(run(std::string("function onFired() ") + c.code + " end record = Vesk.Event() record.data1 = 7"), "");
    ASSERT_EQ(run("Vesk.EventManager:getSingleton():emitGlobalEvent('onFired', record)"), "");
    EXPECT_NE(caller.logged.find(c.expected), std::string::npos) << c.code << ": " << caller.logged;
    // The 42 proves that the record outlived the attempt and that the fire went on to the second
    // listener.
    EXPECT_EQ(eval("record.data1, record.data2 == Vesk.Event.PARAM_GIVEN"), "42, true") << c.code;
    // Once the fire is over the deletion frees the record once and detaches it.
    ASSERT_EQ(run(c.code), "") << c.code;
    EXPECT_EQ(eval("record.data1"), "error: invalid 'self' in accessing variable 'data1'") << c.code;
    // Drops the last reference and forces a collection, so the collector meets the userdata whose
    // record is already freed and must not free it again.
    ASSERT_EQ(run("record = nil collectgarbage('collect')"), "");
  }
  // Puts the shared connection back on the signal the fixture's constructor chose.
  answerer.question.connect(events->getSignal("onQuestion"), &answerer, &Answerer::onQuestion);
}
