#include <gmock/gmock.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/attack_line.h"
#include "services/time_manager.h"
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
  const Case cases[] = {{0.0f, 25}, {0.05f, 25}, {0.3f, 76}, {1.0f, 128}, {3.0f, 128}};
  for (const Case& c : cases) EXPECT_EQ(Line::alphaOf(c.intensity), c.alpha) << c.intensity;
}

TEST_F(AttackLineTest, SwellsToThePeakThenThinsAwayAndDrawsOnlyMeanwhile) {
  EXPECT_TRUE(render().empty());
  attack("L");
  EXPECT_EQ(line->getAttackState(), Line::EXPANDING);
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

// The line is black at alpha 128 over the white view: half the white shows.
bool isLine(const Vesk::Colour& c) { return c.r >= 110 && c.r <= 145 && c.g == c.r && c.b == c.r; }
bool isWhite(const Vesk::Colour& c) { return c.r == 255 && c.g == 255 && c.b == 255; }

struct Point {
  int32_t x;
  int32_t y;
};

// The rub entity stands at (160, 240) on the screen. Each direction draws the
// line through it and its anchor across the whole screen, about 35 points
// wide after 0.1 s of swelling.
TEST_F(AttackLineTest, DrawsTheLineThroughTheRubEntityAndItsAnchorAcrossTheScreen) {
  struct Case {
    const char* direction;
    std::vector<Point> onLine;
    std::vector<Point> offLine;
  };
  const Case cases[] = {
      // L and R: horizontal, y 240.
      {"L", {{2, 240}, {160, 240}, {317, 240}, {160, 225}, {160, 255}}, {{160, 200}, {160, 280}, {40, 100}}},
      {"R", {{2, 240}, {317, 240}}, {{160, 200}, {160, 280}}},
      // T: leaning 0.15 across for 0.85 down: x = 160 - 0.15 / 0.85 (y - 240).
      {"T", {{142, 340}, {178, 140}, {124, 440}}, {{190, 340}, {130, 140}, {2, 240}, {317, 240}}},
  };
  drawOverlay();
  EXPECT_TRUE(isWhite(pixel(160, 240)));
  for (const Case& c : cases) {
    attack(c.direction);
    frame(0.1f);
    drawOverlay();
    for (const Point& p : c.onLine) EXPECT_TRUE(isLine(pixel(p.x, p.y))) << c.direction << " " << p.x << "," << p.y;
    for (const Point& p : c.offLine) EXPECT_TRUE(isWhite(pixel(p.x, p.y))) << c.direction << " " << p.x << "," << p.y;
    // Thinned away in short frames (the next attack starts from the width
    // left, a few points below 0): idle, nothing drawn.
    for (int i = 0; i < 60 && line->getAttackState() != Line::IDLE; ++i) frame();
    ASSERT_EQ(line->getAttackState(), Line::IDLE) << c.direction;
    drawOverlay();
    EXPECT_TRUE(isWhite(pixel(160, 240))) << c.direction;
  }
}

TEST_F(AttackLineTest, ATimeScaleOfZeroFreezesTheLine) {
  attack("L");
  frame(0.1f);
  Vesk::TimeManager::getSingleton()->setTimeScale(0.0f);
  frames(5, 0.1f);
  EXPECT_FLOAT_EQ(line->getLineWidth(), 35.0f);
  EXPECT_EQ(line->getAttackState(), Line::EXPANDING);
  drawOverlay();
  EXPECT_TRUE(isLine(pixel(160, 225)));
  Vesk::TimeManager::getSingleton()->setTimeScale(1.0f);
  frame(0.1f);
  EXPECT_EQ(line->getAttackState(), Line::CONTRACTING);
}

// Only a one-letter text sets the anchor: after a "T" attack, texts of two
// letters, of another letter or empty draw the same steep line again.
TEST_F(AttackLineTest, TextsOtherThanOneKnownLetterKeepTheAnchor) {
  const auto swellAndFade = [this](const std::string& direction) {
    attack(direction);
    frame(0.1f);
    drawOverlay();
    const bool steep = isLine(pixel(142, 340)) && isLine(pixel(178, 140)) && isWhite(pixel(2, 240));
    for (int i = 0; i < 60 && line->getAttackState() != Line::IDLE; ++i) frame();
    return steep;
  };
  ASSERT_TRUE(swellAndFade("T"));
  for (const char* text : {"LT", "RR", "X", ""}) EXPECT_TRUE(swellAndFade(text)) << '"' << text << '"';
  EXPECT_FALSE(swellAndFade("L"));
}

// The anchor stays where the attack put it while the line follows the rub
// entity: moved 60 down, the line through (160, 300) and (159, 240) turns
// steep.
TEST_F(AttackLineTest, ARubEntityMovedAfterTheAttackTurnsTheLine) {
  attack("L");
  frame(0.1f);
  rub->setPosition({160.0f, 300.0f, 0.0f}, true);
  drawOverlay();
  EXPECT_TRUE(isLine(pixel(160, 300)));
  EXPECT_TRUE(isLine(pixel(157, 100)));  // x = 160 - (300 - y) / 60
  EXPECT_TRUE(isLine(pixel(163, 460)));
  EXPECT_TRUE(isWhite(pixel(40, 240)));
  EXPECT_TRUE(isWhite(pixel(280, 240)));
}

TEST_F(AttackLineTest, AMissingOrDestroyedRubEntityStartsAndDrawsNothing) {
  Vesk::Entity* bare = entity("bare");
  ComponentAttackLine* unnamed = nullptr;
  const std::string log = printed([&] { unnamed = add<ComponentAttackLine>("AttackLine", *bare, "<AttackLine/>"); });
  EXPECT_THAT(log, HasSubstr("AttackLine: the element has no \"rub\" attribute"));
  std::string left = "L";
  send(*bare, "onAttack", pointing(&left));
  EXPECT_EQ(unnamed->getAttackState(), Line::IDLE);
  destroy(rub);
  attack("T");
  EXPECT_EQ(line->getAttackState(), Line::IDLE);
  frame();
  EXPECT_TRUE(render().empty());
  drawOverlay();
  EXPECT_TRUE(isWhite(pixel(160, 240)));
}

}  // namespace
}  // namespace game_test
