#include "core/signal.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/functor.h"

namespace {

using Vesk::Signal;
using Vesk::TConnection;

// A listener that records its name in a shared log and then runs its action.
struct Listener {
  std::string name;
  std::string* calls = nullptr;
  std::function<void()> action;
  bool deleteSelf = false;
  TConnection<Listener> connection;
  TConnection<Listener> second;

  void handle(void*) {
    *calls += name;
    if (deleteSelf) {
      delete this;  // its connection disconnects on the way out
      return;
    }
    if (action) action();
  }
};

// Four listeners A..D connected in order, plus E and F left unconnected for
// the cases to use.
struct Board {
  Board() {
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
      auto* listener = new Listener{name, &calls, {}, false, {}, {}};
      listeners.push_back(listener);
      owned.emplace_back(listener);
    }
    for (char name : {'A', 'B', 'C', 'D'}) connect(at(name));
  }

  void connect(Listener& l) { l.connection.connect(&signal, &l, &Listener::handle); }

  std::string fire() {
    calls.clear();
    signal.fire(nullptr);
    return calls;
  }

  Listener& at(char name) { return *listeners[name - 'A']; }

  // Hands ownership of a listener to itself (it deletes itself when called).
  void makeSelfDeleting(char name) {
    at(name).deleteSelf = true;
    owned[name - 'A'].release();
  }

  std::string calls;
  Signal signal;  // declared before the listeners: they disconnect from it
  std::vector<Listener*> listeners;
  std::vector<std::unique_ptr<Listener>> owned;
};

TEST(SignalFire, ChangesDuringAFireFollowTheIndexRule) {
  struct Case {
    const char* what;
    std::function<void(Board&)> arrange;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"no change", [](Board&) {}, "ABCD", "ABCD"},
      {"B disconnects itself: C moves into its slot and is skipped once",
       [](Board& f) { f.at('B').action = [&f] { f.at('B').connection.disconnect(); }; },
       "ABD", "ACD"},
      {"B deletes itself during its call",
       [](Board& f) { f.makeSelfDeleting('B'); }, "ABD", "ACD"},
      {"B disconnects A before it: C is skipped once",
       [](Board& f) { f.at('B').action = [&f] { f.at('A').connection.disconnect(); }; },
       "ABD", "BCD"},
      {"B disconnects C behind it",
       [](Board& f) { f.at('B').action = [&f] { f.at('C').connection.disconnect(); }; },
       "ABD", "ABD"},
      {"B connects E: E runs in the same fire; reconnecting replaces it",
       [](Board& f) { f.at('B').action = [&f] { f.connect(f.at('E')); }; },
       "ABCDE", "ABCDE"},
      {"E, connected during the fire, connects F, which also runs; then each "
       "reconnect moves its target to the end",
       [](Board& f) {
         f.at('D').action = [&f] { f.connect(f.at('E')); };
         f.at('E').action = [&f] { f.connect(f.at('F')); };
       },
       "ABCDEF", "ABCDFE"},
      {"D disconnects everyone, itself included",
       [](Board& f) {
         f.at('D').action = [&f] {
           for (char n : {'A', 'B', 'C', 'D'}) f.at(n).connection.disconnect();
         };
       },
       "ABCD", ""},
  };
  for (const Case& c : cases) {
    Board board;
    c.arrange(board);
    EXPECT_EQ(board.fire(), c.first) << c.what;
    EXPECT_EQ(board.fire(), c.second) << c.what;
  }
}

TEST(SignalFire, NestedFiresOfTheSameSignalRunEveryDelegate) {
  Board board;
  // A fires the signal again from inside the outer fire.
  int depth = 0;
  board.at('A').action = [&] {
    if (depth > 0) return;
    ++depth;
    board.signal.fire(nullptr);
    --depth;
  };
  // C removes itself in the inner fire, which then skips D (moved into C's
  // slot); the outer fire carries on by its own index and reaches D.
  board.at('C').action = [&] { board.at('C').connection.disconnect(); };
  EXPECT_EQ(board.fire(), "A" "ABC" "BD");
  EXPECT_EQ(board.fire(), "A" "ABD" "BD");
}

// A delegate that records when it is destroyed.
class CountingDelegate final : public Vesk::TFunctor {
 public:
  CountingDelegate(const void* object, std::function<void()> action, int* destroyedCount)
      : target(object), onCall(std::move(action)), destroyed(destroyedCount) {}
  ~CountingDelegate() override { ++*destroyed; }
  void call(void*) override { onCall(); }
  const void* getTarget() const override { return target; }

 private:
  const void* target;
  std::function<void()> onCall;
  int* destroyed;
};

struct Target {};

TEST(Signal, DelegatesRemovedDuringAFireLiveUntilTheOutermostFireReturns) {
  Signal signal;
  int destroyed = 0;
  int depth = 0;
  Target self;
  const Vesk::TSpecificFunctor<Target> probe(&self, nullptr);
  signal.connect(std::make_unique<CountingDelegate>(&self, [&] {
    ++depth;
    if (depth == 1) signal.fire(nullptr);  // nested fire of the same signal
    if (depth == 2) {
      signal.disconnect(probe);
      EXPECT_EQ(signal.size(), 0u);
      EXPECT_EQ(destroyed, 0) << "freed under its own call";
    }
    if (depth == 1) {
      EXPECT_EQ(destroyed, 0) << "freed before the outer fire returned";
    }
  }, &destroyed));
  signal.fire(nullptr);
  EXPECT_EQ(destroyed, 1);

  Target other;
  signal.connect(std::make_unique<CountingDelegate>(&other, [] {}, &destroyed));
  signal.disconnect(Vesk::TSpecificFunctor<Target>(&other, nullptr));
  EXPECT_EQ(destroyed, 2) << "a removal outside a fire frees at once";
}

TEST(SignalFire, DisconnectRemovesEveryDelegateOfTheTarget) {
  Board board;
  Listener& a = board.at('A');
  // A holds two connections on the signal; dropping either drops both.
  a.second.connect(&board.signal, &a, &Listener::handle);
  EXPECT_EQ(board.fire(), "ABCDA");
  a.second.disconnect();
  EXPECT_EQ(board.fire(), "BCD");
  a.connection.disconnect();  // its delegate is already gone: changes nothing
  EXPECT_EQ(board.fire(), "BCD");

  TConnection<Listener> unconnected;
  unconnected.disconnect();
  EXPECT_EQ(board.fire(), "BCD");

  board.owned[2].reset();  // destroying C disconnects it
  EXPECT_EQ(board.fire(), "BD");
}

// Removals outside a fire leave holes that a later pass closes: the order,
// the count and the index rule of a fire that follows are those of a list
// that shrank at once.
TEST(SignalFire, ManyRemovalsOutsideAFireKeepTheOrderAndTheIndexRule) {
  Signal signal;
  std::string calls;
  std::vector<std::unique_ptr<Listener>> listeners;
  for (char name = 'a'; name <= 'z'; ++name) {
    listeners.emplace_back(new Listener{std::string(1, name), &calls, {}, false, {}, {}});
    listeners.back()->connection.connect(&signal, listeners.back().get(), &Listener::handle);
  }
  auto fire = [&] {
    calls.clear();
    signal.fire(nullptr);
    return calls;
  };
  // Every third from the end, then the first two.
  for (int i = 25; i >= 0; i -= 3) listeners[static_cast<std::size_t>(i)]->connection.disconnect();
  listeners[0]->connection.disconnect();
  listeners[1]->connection.disconnect();
  EXPECT_EQ(signal.size(), 16u);
  listeners[2]->second.connect(&signal, listeners[2].get(), &Listener::handle);  // c twice, at the end
  // d removes itself during the fire: f moves into its place and is skipped.
  listeners[3]->action = [&] { listeners[3]->connection.disconnect(); };
  EXPECT_EQ(fire(), "cdgijlmoprsuvxyc");
  EXPECT_EQ(fire(), "cfgijlmoprsuvxyc");
  listeners[2]->second.disconnect();  // both of c's delegates go
  for (int i = 4; i < 26; ++i) listeners[static_cast<std::size_t>(i)]->connection.disconnect();
  EXPECT_EQ(signal.size(), 0u);
  EXPECT_EQ(fire(), "");
}

TEST(SignalFire, ReconnectingMovesTheTargetToTheNewSignal) {
  Signal other;  // outlives the board's listeners
  Board board;
  Listener& b = board.at('B');
  b.connection.connect(&other, &b, &Listener::handle);
  EXPECT_EQ(board.fire(), "ACD");
  board.calls.clear();
  other.fire(nullptr);
  EXPECT_EQ(board.calls, "B");
  b.connection.disconnect();
  EXPECT_EQ(other.size(), 0u);
}

// For a listener whose memory must outlive its listening: one call takes it
// out of every signal, during a fire by the same index rule as a disconnect.
TEST(SignalFire, DisconnectEverywhereTakesTheTargetOutOfEverySignal) {
  Signal other;  // outlives the board's listeners
  Board board;
  Listener& b = board.at('B');
  b.second.connect(&other, &b, &Listener::handle);
  board.at('A').action = [&] { Signal::disconnectEverywhere(&b); };
  EXPECT_EQ(board.fire(), "ACD");
  board.at('A').action = nullptr;
  board.calls.clear();
  other.fire(nullptr);
  EXPECT_EQ(board.calls, "");
  // Its connections still name the signals and disconnect nothing there.
  b.connection.disconnect();
  b.second.disconnect();
  EXPECT_EQ(board.fire(), "ACD");

  // A signal destroyed while it still holds a target's delegate is forgotten.
  Listener& d = board.at('D');
  auto gone = std::make_unique<Signal>();
  gone->connect(std::make_unique<Vesk::TSpecificFunctor<Listener>>(&d, &Listener::handle));
  gone.reset();
  Signal::disconnectEverywhere(&d);
  EXPECT_EQ(board.fire(), "AC");
  Signal::disconnectEverywhere(&d);  // known nowhere now: changes nothing
  EXPECT_EQ(board.fire(), "AC");
}

TEST(Signal, FirePassesTheDataThrough) {
  struct Taker {
    void* seen = nullptr;
    void take(void* data) { seen = data; }
  } taker;
  Signal signal;
  TConnection<Taker> connection;
  connection.connect(&signal, &taker, &Taker::take);
  int payload = 0;
  signal.fire(&payload);
  EXPECT_EQ(taker.seen, &payload);
}

}  // namespace
