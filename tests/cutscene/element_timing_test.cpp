// The clock of an element instance: when it is active, past its end and
// finished, and how far it has progressed along each easing curve; and the
// settings record that an element shares with its running copies.
#include <cmath>
#include <limits>
#include <string>

#include "cutscene/action.h"
#include "cutscene/flow_elements.h"
#include "cutscene_fixture.h"

namespace {

using Vesk::CutsceneWait;
using Vesk::ElementInstance;
using Vesk::InterpolationFunction;

float nanCurve(const float&, const float&, float) { return std::numeric_limits<float>::quiet_NaN(); }
float risingInfinity(const float&, const float&, float) { return std::numeric_limits<float>::infinity(); }

struct TimingCase {
  const char* curve;
  InterpolationFunction function;
  float delay;
  float duration;
  float time;
  bool active;
  bool pastEnd;
  bool finished;
  float progress;
};

// Progress values worked by hand from the curves of core/interpolation.h
// at the fraction f = (time - delay) / duration:
//   sin, halfsin: sin(f pi / 2); at f = 0.5 that is sin(pi / 4) = 0.7071068.
//   cos: 1 - cos(f pi / 2 + pi / 32); at f = 0.5, 1 - cos(0.8835729) = 0.3656067;
//        at f = 1, 1 + sin(pi / 32) = 1.098 is capped to 1.
//   log: log10(10 f); at f = 0.5 that is log10(5) = 0.69897; at f = 0.05,
//        log10(0.5) = -0.30103 (kept); at f = 0, -infinity reads 0.
const TimingCase kCases[] = {
    {"linear", Vesk::interpolate, 1, 2, 0.5f, false, false, false, 0.0f},
    {"linear", Vesk::interpolate, 1, 2, 1.0f, true, false, false, 0.0f},
    {"linear", Vesk::interpolate, 1, 2, 2.0f, true, false, false, 0.5f},
    {"linear", Vesk::interpolate, 1, 2, 3.0f, true, false, false, 1.0f},
    {"linear", Vesk::interpolate, 1, 2, 3.5f, false, true, true, 0.0f},
    {"linear", Vesk::interpolate, 3, 0, 0.0f, true, false, false, 1.0f},
    {"linear", Vesk::interpolate, 3, 0, 3.0f, true, false, false, 1.0f},
    {"linear", Vesk::interpolate, 3, 0, 3.5f, true, false, true, 1.0f},
    {"sin", Vesk::SinInterpolate, 0, 2, 1.0f, true, false, false, 0.7071068f},
    {"halfsin", Vesk::HalfSinInterpolate, 0, 2, 1.0f, true, false, false, 0.7071068f},
    {"cos", Vesk::CosInterpolate, 0, 2, 1.0f, true, false, false, 0.3656067f},
    {"cos", Vesk::CosInterpolate, 0, 2, 2.0f, true, false, false, 1.0f},
    {"log", Vesk::LogInterpolate, 1, 2, 1.0f, true, false, false, 0.0f},
    {"log", Vesk::LogInterpolate, 0, 2, 0.1f, true, false, false, -0.30103f},
    {"log", Vesk::LogInterpolate, 0, 2, 1.0f, true, false, false, 0.69897f},
    {"log", Vesk::LogInterpolate, 0, 0, 5.0f, true, false, true, 1.0f},
    {"NaN", nanCurve, 0, 2, 1.0f, true, false, false, 1.0f},
    {"+infinity", risingInfinity, 0, 2, 1.0f, true, false, false, 1.0f},
};

class ElementTiming : public cutscene_test::CutsceneWorld {
 protected:
  // A wait element of one action, and a running copy at the given time.
  std::unique_ptr<ElementInstance> copyAt(CutsceneWait& element, float time) {
    std::unique_ptr<ElementInstance> instance = element.createInstance(nullptr);
    instance->process(time);
    return instance;
  }
};

TEST_F(ElementTiming, ActiveSpanProgressAndFinishForEveryCurve) {
  Vesk::CutsceneAction action(cutscene.get());
  for (const TimingCase& c : kCases) {
    CutsceneWait element(&action);
    element.setDelay(c.delay);
    element.setDuration(c.duration);
    element.getWritableSettings().interpolation = c.function;
    const auto instance = copyAt(element, c.time);
    const std::string label = std::string(c.curve) + " delay " + std::to_string(c.delay) + " duration " +
                              std::to_string(c.duration) + " time " + std::to_string(c.time);
    EXPECT_EQ(instance->isActive(), c.active) << label;
    EXPECT_EQ(instance->isPastEnd(), c.pastEnd) << label;
    EXPECT_NEAR(instance->getProgress(), c.progress, 1e-6) << label;
    EXPECT_EQ(instance->isFinished(), c.finished) << label;
  }
}

TEST_F(ElementTiming, FinishedLatchesAndRestartBeginsTheSpanAgain) {
  Vesk::CutsceneAction action(cutscene.get());
  CutsceneWait element(&action);
  element.setDelay(1);
  element.setDuration(2);
  auto instance = copyAt(element, 4);
  EXPECT_TRUE(instance->isFinished());
  instance->restart();  // time = delay
  EXPECT_TRUE(instance->isActive());
  EXPECT_EQ(instance->getActiveTime(), 0.0f);
  EXPECT_TRUE(instance->isFinished());
}

// An infinite duration or delay holds the element (and so its action) open;
// NaN is refused and the earlier value stays.
TEST_F(ElementTiming, InfiniteSpansHoldTheElementOpenAndNaNIsRefused) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  Vesk::CutsceneAction action(cutscene.get());
  CutsceneWait element(&action);
  element.setDuration(2);
  element.setDelay(1);
  const std::string out = printed([&] {
    element.setDuration(std::nanf(""));
    element.setDelay(std::nanf(""));
  });
  EXPECT_EQ(element.getDuration(), 2.0f);
  EXPECT_EQ(element.getDelay(), 1.0f);
  EXPECT_NE(out.find("Warning: cutscene element \"\": duration nan refused"), std::string::npos) << out;
  EXPECT_NE(out.find("Warning: cutscene element \"\": delay nan refused"), std::string::npos) << out;

  element.setDuration(kInfinity);
  EXPECT_EQ(element.getDuration(), kInfinity);
  auto endless = copyAt(element, 1e30f);
  EXPECT_TRUE(endless->isActive());
  EXPECT_FALSE(endless->isPastEnd());
  EXPECT_FALSE(endless->isFinished());
  EXPECT_EQ(endless->getProgress(), 0.0f);

  element.setDuration(2);
  element.setDelay(kInfinity);
  EXPECT_EQ(element.getDelay(), kInfinity);
  auto waiting = copyAt(element, 1e30f);
  EXPECT_FALSE(waiting->isActive());
  EXPECT_FALSE(waiting->isPastEnd());
  EXPECT_FALSE(waiting->isFinished());
}

TEST_F(ElementTiming, SettingsAreSharedWithRunningCopiesAndCopiedOnWrite) {
  Vesk::CutsceneAction action(cutscene.get());
  CutsceneWait element(&action);
  element.setDuration(2);
  const auto running = element.createInstance(nullptr);
  EXPECT_EQ(element.getShare().holders(), 2);

  element.setDuration(5);  // a fresh record for the element
  EXPECT_EQ(running->getDuration(), 2.0f);
  EXPECT_EQ(element.getShare().holders(), 1);
  const auto later = element.createInstance(nullptr);
  EXPECT_EQ(later->getDuration(), 5.0f);

  element.setName("w");
  EXPECT_EQ(element.getShare().holders(), 1);
  EXPECT_EQ(element.getName(), "w");
  EXPECT_EQ(later->getDuration(), 5.0f);
}

}  // namespace
