// The gesture listeners driven through the input driver: rub and trace
// sequences against their point lists (with points cleared mid-gesture and a
// path of one point), and the device shake from the driver's detection.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "touch_world_fixture.h"
#include "components/gesture_listeners.h"

namespace {

using touch_test::TouchWorld;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using Vesk::Entity;
using Vesk::Event;
using Vesk::Vector3;
using Vesk::Platform::TouchPhase;

// A finger step: the phase and the logical point; "clear" empties the points.
struct Step {
  TouchPhase phase;
  float x;
  float y = 100.0f;
  bool clear = false;
};

const Step kClear{TouchPhase::Stationary, 0.0f, 0.0f, true};

class Gestures : public TouchWorld {
 protected:
  // An entity with one listener of the type, its points at (x, 100), range 10.
  Entity* listener(const char* type, const std::vector<float>& xs, const char* name = "pad") {
    Entity* owner = entity("HudElement", name, 0.0f, 0.0f, std::string("<") + type + "/>");
    for (const float x : xs) {
      Vector3 point(x, 100.0f, 0.0f);
      Event record;
      record.setPointer(Event::DATA1, &point);
      owner->emit("onAddPoint", &record);
    }
    owner->emit("onSetTraceRange", 10.0f);
    notices();
    return owner;
  }
  void play(Entity* owner, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      if (step.clear) {
        owner->emit("onClearPoints");
      } else if (step.phase == TouchPhase::Ended) {
        up(step.x, step.y);
      } else {
        touch(step.phase, step.x, step.y);
      }
    }
  }
};

constexpr TouchPhase kDown = TouchPhase::Began;
constexpr TouchPhase kMove = TouchPhase::Moved;
constexpr TouchPhase kUp = TouchPhase::Ended;
constexpr float kEmpty = 150.0f;

struct Sequence {
  const char* what;
  std::vector<Step> steps;
  std::vector<std::string> notices;
};

// Points 0 to 3 at x 20, 100, 200 and 300.
TEST_F(Gestures, RubSequences) {
  const Sequence sequences[] = {
      {"leaving point 2 is a loss", {{kDown, 200}, {kMove, kEmpty}, {kUp, kEmpty}},
       {"pad onRubStart 2", "pad onRubLost", "pad onRubEnd -1"}},
      {"leaving point 0 is none", {{kDown, 20}, {kMove, kEmpty}, {kUp, kEmpty}},
       {"pad onRubStart 0", "pad onRubEnd -1"}},
      {"from 0 onto 3 and back", {{kDown, 20}, {kMove, 300}, {kMove, 20}, {kUp, 20}},
       {"pad onRubStart 0", "pad onRub 3", "pad onRub 0", "pad onRubEnd 0"}},
      {"moving within range of one point", {{kDown, 100}, {kMove, 105}, {kMove, 91}, {kUp, 91}},
       {"pad onRubStart 1", "pad onRubEnd 1"}},
      {"a press on no point starts no rub", {{kDown, kEmpty}, {kMove, 100}, {kUp, 100}}, {}},
      {"back onto a point after a loss", {{kDown, 100}, {kMove, kEmpty}, {kMove, 200}, {kUp, 200}},
       {"pad onRubStart 1", "pad onRubLost", "pad onRub 2", "pad onRubEnd 2"}},
  };
  Entity* pad = listener("RubListener", {20, 100, 200, 300});
  for (const Sequence& sequence : sequences) {
    play(pad, sequence.steps);
    EXPECT_THAT(notices(), ElementsAreArray(sequence.notices)) << sequence.what;
  }
}

TEST_F(Gestures, RubOverlappingPointsGoToTheFirstAndPointsClearedMidRubAreOff) {
  Entity* pad = listener("RubListener", {100, 105, 200});
  play(pad, {{kDown, 103}});
  EXPECT_THAT(notices(), ElementsAre("pad onRubStart 0"));
  // The index held is outside the list once the points are gone.
  play(pad, {{kMove, 200}});
  notices();
  play(pad, {kClear, {kMove, 200}, {kUp, 200}});
  EXPECT_THAT(notices(), ElementsAre("pad onRubLost", "pad onRubEnd -1"));
}

TEST_F(Gestures, EachRubIsAlsoSentToTheEntity) {
  Entity* pad = listener("RubListener", {20, 100});
  int rubs = 0;
  struct Counter {
    void onRub(void*) { ++*count; }
    int* count;
  } counter{&rubs};
  Vesk::TConnection<Counter> connection;
  connection.connect(Vesk::EventManager::getSingleton()->getObjectSignal(pad, "onRub"), &counter, &Counter::onRub);
  play(pad, {{kDown, 20}, {kMove, 100}, {kMove, 20}, {kMove, 22}, {kUp, 22}});
  EXPECT_EQ(rubs, 2);
}

TEST_F(Gestures, TraceSequences) {
  const Sequence sequences[] = {
      {"in order", {{kDown, 20}, {kMove, 100}, {kMove, 200}, {kMove, 200}, {kUp, 200}},
       {"pad onStartTrace 0", "pad onSuccessfulTrace 1"}},
      {"within range of the point reached", {{kDown, 25}, {kMove, 15}, {kMove, 100}, {kMove, 95}, {kUp, 95}},
       {"pad onStartTrace 0", "pad onFailedTrace 1"}},
      {"skipping a point", {{kDown, 20}, {kMove, 200}, {kUp, 200}}, {"pad onStartTrace 0", "pad onFailedTrace 0"}},
      {"leaving the path", {{kDown, 20}, {kMove, 100}, {kMove, kEmpty}, {kUp, kEmpty}},
       {"pad onStartTrace 0", "pad onFailedTrace 1"}},
      {"a press off the first point", {{kDown, 100}, {kMove, 200}, {kUp, 200}}, {}},
      {"a release with no trace", {{kDown, kEmpty}, {kUp, kEmpty}}, {}},
  };
  Entity* pad = listener("TraceListener", {20, 100, 200});
  for (const Sequence& sequence : sequences) {
    play(pad, sequence.steps);
    EXPECT_THAT(notices(), ElementsAreArray(sequence.notices)) << sequence.what;
  }
}

TEST_F(Gestures, ShortPathsAndPointsClearedMidTrace) {
  Entity* pair = listener("TraceListener", {20, 100}, "pair");
  play(pair, {{kDown, 20}, {kMove, 100}, {kUp, 100}});
  EXPECT_THAT(notices(), ElementsAre("pair onStartTrace 0", "pair onSuccessfulTrace 0"));
  printed([&] { entities->destroyEntity(pair); });

  // A path of one point has no next point: it can only fail.
  Entity* single = listener("TraceListener", {20}, "single");
  play(single, {{kDown, 20}, {kMove, 21}, {kMove, kEmpty}, {kUp, kEmpty}});
  EXPECT_THAT(notices(), ElementsAre("single onStartTrace 0", "single onFailedTrace 0"));
  printed([&] { entities->destroyEntity(single); });

  Entity* cleared = listener("TraceListener", {20, 100, 200}, "cleared");
  auto* trace = componentOf<Vesk::ComponentTraceListener>(cleared);
  play(cleared, {{kDown, 20}, {kMove, 100}, kClear});
  EXPECT_EQ(trace->getProgress(), 1);
  play(cleared, {{kMove, 100}});  // the point reached is gone: off the path
  EXPECT_EQ(trace->getProgress(), -1);
  play(cleared, {{kUp, 100}});
  EXPECT_THAT(notices(), ElementsAre("cleared onStartTrace 0", "cleared onFailedTrace 1"));
}

TEST_F(Gestures, PointEventsTakeOnlyMarkedVectors) {
  Entity* pad = listener("TraceListener", {20});
  Event record;
  record.data1 = Vesk::floatToWord(5.0f);
  pad->emit("onAddPoint", &record);
  EXPECT_EQ(componentOf<Vesk::ComponentTraceListener>(pad)->getPoints().size(), 1u);
}

TEST_F(Gestures, ShakeThroughTheInputDriversDetection) {
  entity("HudElement", "jar", 0.0f, 0.0f, "<ShakeListener/>");
  notices();
  input->onAccelerometer(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_THAT(notices(), IsEmpty());
  input->onAccelerometer(Vector3(1.0f, 1.0f, 0.5f));  // 1.5 g: not yet
  input->onAccelerometer(Vector3(2.0f, 0.0f, 1.0f));
  EXPECT_THAT(notices(), ElementsAre("jar onShakeStart"));
  for (int i = 0; i < 10; ++i) input->onAccelerometer(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_THAT(notices(), ElementsAre("jar onShakeStop"));
}

}  // namespace
