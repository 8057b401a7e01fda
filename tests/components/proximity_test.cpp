// Scale-near and fade-near: the blend between the thresholds, the ranges
// reported once each, the axis mask, the followed entity, the question of the
// unclamped alpha, and thresholds or distances that would divide by zero or
// are no number.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "component_world_fixture.h"
#include "components/scale_and_fade_near.h"
#include "core/connection.h"

namespace {

using Strings = std::vector<std::string>;
using Vesk::Entity;
using Vesk::Vector3;

constexpr float kPi = 3.14159265358979f;
// Used as a coordinate, it makes the whole distance no number, and each ordering comparison with
// such a distance is false.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Records what the entity is told: "onSetAlpha" floats and "onSetScale"
// vectors.
struct LookRecorder {
  // Connects to the signals of this one entity, so the events of others are not recorded. Values
  // sent before the call are missed, which one test below makes use of.
  void listen(Entity& entity) {
    auto* events = Vesk::EventManager::getSingleton();
    alphaConnection.connect(events->getObjectSignal(&entity, "onSetAlpha"), this, &LookRecorder::onSetAlpha);
    scaleConnection.connect(events->getObjectSignal(&entity, "onSetScale"), this, &LookRecorder::onSetScale);
  }
  // The float's bits travel in the event's data1 word and are turned back here, without a numeric
  // conversion.
  void onSetAlpha(void* data) { alphas.push_back(Vesk::wordToFloat(static_cast<Vesk::Event*>(data)->data1)); }
  // The event carries a pointer to the scale, so the vector is copied at once instead of being
  // kept by address. On null the ASSERT returns from the handler before the copy.
  void onSetScale(void* data) {
    const auto* scale = static_cast<Vesk::Event*>(data)->pointer<const Vector3>(Vesk::Event::DATA1);
    ASSERT_NE(scale, nullptr);
    scales.push_back(*scale);
  }
  std::vector<float> alphas;
  std::vector<Vector3> scales;
  Vesk::TConnection<LookRecorder> alphaConnection;
  Vesk::TConnection<LookRecorder> scaleConnection;
};

// near + (far - near) sin(t pi / 2), t linear in the squared distance.
float eased(float nearValue, float farValue, float d, float nearSquared, float farSquared) {
  // Here d is a squared distance. For d = 225 between 100 and 400, t is 125 / 300 = 0.417 and the
  // sine 0.609, so values 0.2 and 0.8 give 0.565. Nothing clamps t, which lets the tests of the
  // unclamped question use the same formula.
  const float t = (d - nearSquared) / (farSquared - nearSquared);
  return nearValue + (farValue - nearValue) * std::sin(t * kPi / 2.0f);
}

// Fixture for one watched entity, called "moth" in most tests. A test places it, runs lateUpdate()
// and then compares two records: the range notices that reach the script, and the alphas or scales
// that reach the recorder.
class Proximity : public ComponentWorld {
 protected:
  // The recorder is a member and is still there after this method, so its connections are cut
  // before the base class takes down the world they lead into.
  void TearDown() override {
    recorder.alphaConnection.disconnect();
    recorder.scaleConnection.disconnect();
    ComponentWorld::TearDown();
  }
  // The recorder starts listening once the entity exists, so the lists hold what frames and events
  // send afterwards.
  Entity* watchedEntity(const std::string& component, float x, float y, float z = 0.0f) {
    Entity* entity = entityAt("moth", x, y, component, z);
    recorder.listen(*entity);
    return entity;
  }
  static void sendFloat(Entity& entity, const char* event, float value) {
    Vesk::Event record;
    record.data1 = Vesk::floatToWord(value);
    entity.emit(event, &record);
  }
  LookRecorder recorder;
};

// Measured from the origin, the squared thresholds are 100 and 400, the numbers passed to eased()
// in the tests.
constexpr const char* kFade =
    "<FadeNear><Vector x=\"0\" y=\"0\" z=\"0\"/><Near><Distance>10</Distance><Alpha>0.2</Alpha></Near>"
    "<Far><Distance>20</Distance><Alpha>0.8</Alpha></Far></FadeNear>";

// Without Near and Far both distances are 0, the near alpha is 0 and the far alpha 1, so a
// distance above 0 already counts as far.
TEST_F(Proximity, FadeNearWithOnlyDefaultsIsFarAnywhereButOnThePoint) {
  Entity* moth = watchedEntity("<FadeNear><Vector x=\"5\" y=\"5\"/></FadeNear>", 50.0f, 0.0f);
  lateUpdate();
  moth->setPosition(Vector3(-3.0f, 900.0f, 0.0f), false);
  lateUpdate();
  lateUpdate();
  // The range is reported when it changes, but the alpha is sent in each of the three frames.
  // Calling notices() also empties the list, so later checks see new notices alone.
  EXPECT_EQ(notices(), Strings{"moth onFar"});
  EXPECT_EQ(recorder.alphas, (std::vector<float>{1.0f, 1.0f, 1.0f}));
  // Exactly on the point both thresholds (0) are equal: the near value.
  moth->setPosition(Vector3(5.0f, 5.0f, 0.0f), false);
  lateUpdate();
  EXPECT_EQ(notices(), Strings{"moth onMidRange"});
  EXPECT_EQ(recorder.alphas.back(), 0.0f);
}

TEST_F(Proximity, FadeNearBlendsBetweenTheSquaredThresholds) {
  struct Case {
    const char* what;
    float distance;
    const char* notice;
    float alpha;
  };
  // Both thresholds belong to the middle range: onNear needs a distance below 10 and onFar one
  // above 20.
  const Case cases[] = {
      {"d = 225: t = 125 / 300", 15.0f, "moth onMidRange", eased(0.2f, 0.8f, 225.0f, 100.0f, 400.0f)},
      {"at the near distance: t = 0", 10.0f, "moth onMidRange", 0.2f},
      {"at the far distance: t = 1", 20.0f, "moth onMidRange", 0.8f},
      {"inside the near distance", 9.0f, "moth onNear", 0.2f},
      {"beyond the far distance", 21.0f, "moth onFar", 0.8f},
  };
  // Shares of 0.6 and 0.8 in x and y keep the intended distance: 15 becomes (9, 12), and 81 + 144
  // = 225.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The distance lies in x and y; z never counts.
    Entity* moth = watchedEntity(kFade, c.distance * 0.6f, c.distance * 0.8f, 40.0f);
    lateUpdate();
    EXPECT_EQ(notices(), Strings{c.notice});
    ASSERT_EQ(recorder.alphas.size(), 1u);
    EXPECT_NEAR(recorder.alphas[0], c.alpha, 1e-5f);
    recorder.alphas.clear();
    // The next case makes a new entity under the same name, so this one has to go first.
    entities->destroyEntity(moth);
  }
}

// The moth stays far away throughout, so its alpha does not change. Sending it just on change
// would leave the late listener without a value.
TEST_F(Proximity, FadeNearReachesAListenerThatCameAfterItsFirstFrames) {
  Entity* moth = entityAt("moth", 50.0f, 0.0f, kFade);
  lateUpdate();
  lateUpdate();
  recorder.listen(*moth);
  lateUpdate();
  EXPECT_EQ(recorder.alphas, (std::vector<float>{0.8f}));
}

TEST_F(Proximity, FadeNearReportsEachRangeOnceOnTheWayIn) {
  Entity* moth = watchedEntity(kFade, 100.0f, 0.0f);
  // 100 and 30 are far, 18, 15 and 12 lie in the middle, 5 and 1 are near: seven frames and seven
  // alphas, but three notices.
  for (float x : {100.0f, 30.0f, 18.0f, 15.0f, 12.0f, 5.0f, 1.0f}) {
    moth->setPosition(Vector3(x, 0.0f, 0.0f), false);
    lateUpdate();
  }
  EXPECT_EQ(notices(), (Strings{"moth onFar", "moth onMidRange", "moth onNear"}));
  EXPECT_EQ(recorder.alphas.size(), 7u);
}

TEST_F(Proximity, TheQuestionIsNotHeldToTheNearAndFarValues) {
  // The moth stands exactly on the point, z included, so the squared distance is 0 and lies below
  // the near threshold of 100.
  Entity* moth = watchedEntity(
      "<FadeNear><Vector x=\"0\" y=\"0\" z=\"30\"/><Near><Distance>10</Distance><Alpha>0.5</Alpha></Near>"
      "<Far><Distance>20</Distance><Alpha>1</Alpha></Far></FadeNear>",
      0.0f, 0.0f, 30.0f);
  float alpha = -1.0f;
  // The answer is written straight into the float passed as the event's data; no Event record is
  // used for this question.
  moth->emit("onGetFadeNearAlpha", &alpha);
  // t = -100 / 300: 0.5 + 0.5 sin(-pi / 6) = 0.25.
  EXPECT_NEAR(alpha, 0.25f, 1e-6f);
  // The question measures z too, with no mask.
  moth->setPosition(Vector3(0.0f, 0.0f, 0.0f), false);
  moth->emit("onGetFadeNearAlpha", &alpha);
  // The distance is now 30 in z alone: t = 800 / 300 = 2.67 is past the far end, the sine comes
  // back down to -0.866 and the alpha is about 0.067.
  EXPECT_NEAR(alpha, eased(0.5f, 1.0f, 900.0f, 100.0f, 400.0f), 1e-5f);
}

TEST_F(Proximity, FadeNearFollowsANamedEntityLookedUpEveryFrame) {
  Entity* moth = watchedEntity(
      "<FadeNear entity=\"lamp\"><Near><Distance>10</Distance></Near><Far><Distance>20</Distance></Far></FadeNear>",
      0.0f, 0.0f);
  lateUpdate();
  EXPECT_TRUE(recorder.alphas.empty()) << "no lamp: nothing is sent";
  // The lamp is made after the component that names it and is still found, because the lookup is
  // repeated in each frame.
  Entity* lamp = entityAt("lamp", 5.0f, 0.0f);
  lateUpdate();
  EXPECT_EQ(notices(), Strings{"moth onNear"});
  lamp->setPosition(Vector3(50.0f, 0.0f, 0.0f), false);
  lateUpdate();
  EXPECT_EQ(notices(), Strings{"moth onFar"});
  EXPECT_EQ(recorder.alphas, (std::vector<float>{0.0f, 1.0f}));
  float alpha = -1.0f;
  moth->emit("onGetFadeNearAlpha", &alpha);
  // t = 2400 / 300 = 8 makes the sine's angle two whole turns, so the answer is about 0 although
  // the last frame sent the far alpha 1.
  EXPECT_NEAR(alpha, eased(0.0f, 1.0f, 2500.0f, 100.0f, 400.0f), 1e-5f);

  entities->destroyEntity(lamp);
  lateUpdate();
  // Reset to a value that no answer here would give, so that a question left unanswered shows.
  alpha = -1.0f;
  moth->emit("onGetFadeNearAlpha", &alpha);
  EXPECT_EQ(alpha, -1.0f) << "no lamp: unanswered";
  EXPECT_EQ(recorder.alphas.size(), 2u);

  entityAt("torch", 0.0f, 15.0f);
  std::string torch = "torch";
  Vesk::Event record;
  // The event points at the local string, which has to stay alive until emit returns.
  record.setPointer(Vesk::Event::DATA1, &torch);
  moth->emit("onSetFollowEntityName", &record);
  lateUpdate();
  // The torch is 15 away, between the thresholds, which shows that the new name replaced the old
  // one and that following goes on.
  EXPECT_EQ(notices(), Strings{"moth onMidRange"});
  // A Vector in the file wins over "entity".
  Entity* fixed = entityAt("fixed", 0.0f, 0.0f, "<FadeNear entity=\"torch\"><Vector x=\"100\"/></FadeNear>");
  lateUpdate();
  EXPECT_EQ(componentOf<Vesk::ComponentFadeNear>(fixed)->getPoint(), Vector3(100.0f, 0.0f, 0.0f));
}

TEST_F(Proximity, EventsSetTheThresholdsAndAlphasAndSwitchItOff) {
  // The empty Vector puts the point at the origin, and Disabled keeps the component from sending
  // an alpha in the first frame.
  Entity* moth = watchedEntity("<FadeNear><Vector/><Disabled/></FadeNear>", 15.0f, 0.0f);
  lateUpdate();
  EXPECT_TRUE(recorder.alphas.empty());
  // Events give plain distances, not squares: 10 and 20 become the 100 and 400 used in the check.
  // They are accepted while the component is still off.
  sendFloat(*moth, "onSetNearDistance", 10.0f);
  sendFloat(*moth, "onSetFarDistance", 20.0f);
  sendFloat(*moth, "onSetNearAlpha", 0.4f);
  sendFloat(*moth, "onSetFarAlpha", 0.6f);
  moth->emit("onEnableFadeNear");
  lateUpdate();
  ASSERT_EQ(recorder.alphas.size(), 1u);
  EXPECT_NEAR(recorder.alphas[0], eased(0.4f, 0.6f, 225.0f, 100.0f, 400.0f), 1e-5f);
  moth->emit("onDisableFadeNear");
  lateUpdate();
  // The count staying at 1 shows that the frame after switching off sent nothing.
  EXPECT_EQ(recorder.alphas.size(), 1u);
  EXPECT_EQ(notices(), Strings{"moth onMidRange"});
}

TEST_F(Proximity, ScaleNearBlendsXAndYAndGivesZZeroInTheMiddle) {
  constexpr const char* kScale =
      "<ScaleNear><Vector x=\"0\" y=\"0\"/>"
      "<Near><Distance>10</Distance><Vector x=\"2\" y=\"3\" z=\"4\"/></Near>"
      "<Far><Distance>20</Distance><Vector x=\"1\" y=\"1\" z=\"5\"/></Far></ScaleNear>";
  struct Case {
    const char* what;
    float x;
    Vector3 scale;
  };
  // At 15 the sine is 0.609, so x is 2 - 0.609 = 1.391 and y is 3 - 2 * 0.609 = 1.782. The z is
  // not blended between 4 and 5 but becomes 0.
  const Case cases[] = {
      {"near keeps its z", 5.0f, {2.0f, 3.0f, 4.0f}},
      {"far keeps its z", 25.0f, {1.0f, 1.0f, 5.0f}},
      {"middle: z is 0", 15.0f,
       {eased(2.0f, 1.0f, 225.0f, 100.0f, 400.0f), eased(3.0f, 1.0f, 225.0f, 100.0f, 400.0f), 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entity* moth = watchedEntity(kScale, c.x, 0.0f, 70.0f);
    lateUpdate();
    ASSERT_EQ(recorder.scales.size(), 1u);
    EXPECT_NEAR(recorder.scales[0].x, c.scale.x, 1e-5f);
    EXPECT_NEAR(recorder.scales[0].y, c.scale.y, 1e-5f);
    // Compared exactly, because z is either taken over unchanged or set to 0 and never calculated.
    EXPECT_EQ(recorder.scales[0].z, c.scale.z);
    // The point takes the entity's z.
    EXPECT_EQ(componentOf<Vesk::ComponentScaleNear>(moth)->getPoint().z, 70.0f);
    recorder.scales.clear();
    entities->destroyEntity(moth);
  }
}

TEST_F(Proximity, OnlyTheNamedAxesCount) {
  struct Case {
    const char* only;
    int32_t axes;
    Vector3 at;
    bool near;
  };
  // The mask adds 1 for x, 2 for y and 4 for z. In "Xz-y" the capital X and the dash are ignored,
  // leaving 4 + 2 = 6. With no axis counted the distance is 0, so the entity is near wherever it
  // stands.
  const Case cases[] = {
      {"x", 1, {5.0f, 500.0f, 0.0f}, true},
      {"x", 1, {50.0f, 0.0f, 0.0f}, false},
      {"y", 2, {500.0f, 5.0f, 0.0f}, true},
      {"Xz-y", 6, {500.0f, 5.0f, 0.0f}, true},
      {"", 0, {500.0f, 5.0f, 0.0f}, true},  // present but empty: no axis counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.only);
    // The entity is 9 off in z, which must not count even when the mask names z: with y = 5 it
    // would make 25 + 81 = 106, over the near threshold of 100.
    Entity* moth = watchedEntity(std::string("<FadeNear only=\"") + c.only +
                                     "\"><Vector/><Near><Distance>10</Distance></Near><Far><Distance>20</Distance>"
                                     "</Far></FadeNear><ScaleNear only=\"" +
                                     c.only + "\"><Near><Distance>10</Distance><Vector x=\"3\" y=\"3\"/></Near>"
                                              "<Far><Distance>20</Distance></Far></ScaleNear>",
                                 c.at.x, c.at.y, 9.0f);
    EXPECT_EQ(componentOf<Vesk::ComponentFadeNear>(moth)->getAxes(), c.axes);
    lateUpdate();
    // Both components see the same range, yet one notice arrives: fade-near reports it and
    // scale-near stays silent.
    EXPECT_EQ(notices(), Strings{c.near ? "moth onNear" : "moth onFar"});
    ASSERT_EQ(recorder.scales.size(), 1u);
    EXPECT_EQ(recorder.scales[0].x, c.near ? 3.0f : 1.0f);
    recorder.scales.clear();
    recorder.alphas.clear();
    entities->destroyEntity(moth);
  }
}

TEST_F(Proximity, EqualThresholdsAndDistancesOfNoNumberGiveTheNearValue) {
  struct Case {
    const char* what;
    Vector3 at;
  };
  // At distance 10 the blend would be 0 / 0. A distance that is no number is neither below the
  // near threshold nor above the far one, so it too ends in the middle range.
  const Case cases[] = {{"exactly at the one threshold", {0.0f, 10.0f, 0.0f}}, {"no number", {kNaN, 0.0f, 0.0f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entity* moth = watchedEntity(
        "<FadeNear><Vector/><Near><Distance>10</Distance><Alpha>0.3</Alpha></Near><Far><Distance>10</Distance>"
        "</Far></FadeNear><ScaleNear><Near><Distance>10</Distance><Vector x=\"2\" y=\"2\"/></Near>"
        "<Far><Distance>10</Distance></Far></ScaleNear>",
        c.at.x, c.at.y);
    lateUpdate();
    ASSERT_EQ(recorder.alphas.size(), 1u);
    EXPECT_EQ(recorder.alphas[0], 0.3f);
    ASSERT_EQ(recorder.scales.size(), 1u);
    // The z of 0 marks the middle range; the near range would have kept the z of the near scale.
    EXPECT_EQ(recorder.scales[0], Vector3(2.0f, 2.0f, 0.0f));
    float alpha = -1.0f;
    moth->emit("onGetFadeNearAlpha", &alpha);
    EXPECT_EQ(alpha, 0.3f);
    // Empties the notices of this case without checking them, so they do not run into the next
    // one.
    notices();
    recorder.alphas.clear();
    recorder.scales.clear();
    entities->destroyEntity(moth);
  }
}

TEST_F(Proximity, ScaleNearCanBeSwitchedOffAndOn) {
  // Without Near and Far both distances are 0 and both scales 1, so at x = 5 the entity is far and
  // gets (1, 1, 1), z included. One of the three frames runs while the component is on.
  Entity* moth = watchedEntity("<ScaleNear><Disabled/></ScaleNear>", 5.0f, 0.0f);
  lateUpdate();
  EXPECT_TRUE(recorder.scales.empty());
  moth->emit("onEnableScaleNear");
  lateUpdate();
  moth->emit("onDisableScaleNear");
  lateUpdate();
  EXPECT_EQ(recorder.scales, (std::vector<Vector3>{Vector3(1.0f, 1.0f, 1.0f)}));
}

}  // namespace

namespace {

TEST_F(Proximity, AScriptThatDestroysTheEntityOnItsNoticeEndsTheFrame) {
  // Wraps the recording function instead of replacing it, so the notice is stored before the
  // entity is deleted in the middle of its own update.
  run(R"(
    local record = notifyEntity
    function notifyEntity(name, event, ...)
      record(name, event, ...)
      if event == 'onNear' then scene[name]:deleteThis() end
    end)");
  entityAt("moth", 0.0f, 0.0f, kFade);
  lateUpdate();
  EXPECT_EQ(notices(), Strings{"moth onNear"});
  EXPECT_EQ(entities->findEntity("moth"), nullptr);
  // A second frame shows that nothing of the destroyed entity is still called.
  lateUpdate();
  EXPECT_EQ(notices(), Strings{});
}

// Inside a frame's dispatch, as the engine holds one: B is destroyed by A's
// notice and freed after the event, but hears nothing more of it; C still does.
TEST_F(Proximity, AnEntityDestroyedByAnotherOnesNoticeHearsNoMoreOfTheFrame) {
  run(R"(
    local record = notifyEntity
    function notifyEntity(name, event, ...)
      record(name, event, ...)
      if name == 'A' then scene.B:deleteThis() end
    end)");
  // All three are 100 away and thus far, so each would report onFar in this one frame. A is made
  // first and its notice comes before B's turn.
  for (const char* name : {"A", "B", "C"}) entityAt(name, 100.0f, 0.0f, kFade);
  {
    // Lasts for this block alone, so that it has ended, and B has been freed, before the checks
    // below.
    const Vesk::EntityManager::DispatchScope frame;
    lateUpdate();
  }
  EXPECT_EQ(notices(), (Strings{"A onFar", "C onFar"}));
  EXPECT_EQ(entities->findEntity("B"), nullptr);
}

}  // namespace
