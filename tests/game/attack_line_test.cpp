/*
 * Drives an attack line through events and timed frames and checks its state, width and drawing.
 * The fixture places a rub entity and a second entity whose component names the first by
 * attribute. attack sends the event to the second entity, and later frames carry the state from
 * expanding through contracting to idle.
 */
#include <gmock/gmock.h>

#include <string>

#include "game/attack_line.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Line = ComponentAttackLine;

class AttackLineTest : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    rub = entity("rubber", {160.0f, 240.0f, 0.0f}, true);
    owner = entity("slash");
    line = add<ComponentAttackLine>("AttackLine", *owner, "<AttackLine rub='rubber'/>");
  }
  void attack(std::string direction) { send(*owner, "onAttack", pointing(&direction)); }

  Vesk::Entity* rub = nullptr;
  Vesk::Entity* owner = nullptr;
  ComponentAttackLine* line = nullptr;
};

TEST(AttackLineAlpha, IntensityIsHeldBetween25And128) {
  struct Case {
    float intensity;
    int alpha;
  };
  // 0.05 is raised to the floor and 3.0 cut to the ceiling; only 0.3 shows the scale between them.
  const Case cases[] = {{0.0f, 25}, {0.05f, 25}, {0.3f, 76}, {1.0f, 128}, {3.0f, 128}};
  for (const Case& c : cases) EXPECT_EQ(Line::alphaOf(c.intensity), c.alpha) << c.intensity;
}

TEST_F(AttackLineTest, SwellsToThePeakThenThinsAwayAndDrawsOnlyMeanwhile) {
  EXPECT_TRUE(render().empty());
  attack("L");
  EXPECT_EQ(line->getAttackState(), Line::EXPANDING);
  // The frame times add up: width 35 at 0.1, the turn by 0.2, 38 at 0.3 while thinning, and idle
  // by 0.5 with the width already below zero.
  frame(0.1f);
  EXPECT_FLOAT_EQ(line->getLineWidth(), 35.0f);
  frame(0.1f);
  EXPECT_EQ(line->getAttackState(), Line::CONTRACTING);
  frame(0.1f);
  EXPECT_FLOAT_EQ(line->getLineWidth(), 38.0f);
  frame(0.2f);
  EXPECT_EQ(line->getAttackState(), Line::IDLE);
  EXPECT_LT(line->getLineWidth(), 0.0f);
  attack("X");  // another letter keeps the anchor and still starts
  EXPECT_EQ(line->getAttackState(), Line::EXPANDING);
}

TEST_F(AttackLineTest, AMissingOrDestroyedRubEntityStartsAndDrawsNothing) {
  Vesk::Entity* bare = entity("bare");
  ComponentAttackLine* unnamed = nullptr;
  const std::string log = printed([&] { unnamed = add<ComponentAttackLine>("AttackLine", *bare, "<AttackLine/>"); });
  EXPECT_THAT(log, HasSubstr("AttackLine: the element has no \"rub\" attribute"));
  std::string left = "L";
  send(*bare, "onAttack", pointing(&left));
  EXPECT_EQ(unnamed->getAttackState(), Line::IDLE);
  // The line was set up with a living rub entity, so this covers losing it before the attack.
  destroy(rub);
  attack("T");
  EXPECT_EQ(line->getAttackState(), Line::IDLE);
  frame();
  EXPECT_TRUE(render().empty());
}

}  // namespace
}  // namespace game_test
