/*
 * Checks the row of squares drawn between the component's owner and the entity it is interested
 * in. A test sends messages to the owner, then looks at the component's getters or at squares(),
 * which turns the queued render items into centres, sides and alphas. SetUp places the two
 * entities 40 units apart along x but sets no interest, so a test that expects squares calls
 * interestIn() first.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "game/sight_line.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

// A queued square: its centre and side.
struct Square {
  float x, y, side;
  uint8_t alpha;
};

class SightLineTest : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    owner = entity("eye", Vesk::Vector3(0.0f, 0.0f, -1.0f));
    target = entity("target", Vesk::Vector3(40.0f, 0.0f, -1.0f));
    line = add<ComponentSightLine>("SightLine", *owner);
  }
  // The a and b points of an item are taken as opposite corners: the centre is their midpoint and
  // the side their distance in x. The height is not measured.
  std::vector<Square> squares() {
    std::vector<Square> found;
    for (const Vesk::t_RenderItem& item : render()) {
      found.push_back({(item.ax + item.bx) / 2.0f, (item.ay + item.by) / 2.0f, std::fabs(item.bx - item.ax),
                       item.colour.a});
    }
    return found;
  }
  void interestIn(Vesk::Entity* entity) { send(*owner, "onSetInterest", pointing(entity)); }

  Vesk::Entity* owner = nullptr;
  Vesk::Entity* target = nullptr;
  ComponentSightLine* line = nullptr;
};

TEST_F(SightLineTest, DrawsEvenlySpacedSquaresStrictlyBetweenTheTwo) {
  EXPECT_TRUE(squares().empty());  // no interest yet
  interestIn(target);
  const std::vector<Square> drawn = squares();
  ASSERT_EQ(drawn.size(), 3u);
  // Three squares split the 40 units into four gaps of 40 / (3 + 1) = 10, so neither end gets a
  // square.
  const float expected[] = {10.0f, 20.0f, 30.0f};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(drawn[i].x, expected[i]);
    EXPECT_FLOAT_EQ(drawn[i].y, 0.0f);
    EXPECT_FLOAT_EQ(drawn[i].side, 2.0f);
    EXPECT_EQ(drawn[i].alpha, 255);
  }
  const std::vector<Vesk::t_RenderItem> items = render();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].z, -1.0f);  // the depth is the centre's
  EXPECT_EQ(items[0].colour, Vesk::Colour(255, 255, 255, 255));
}

TEST_F(SightLineTest, CountsAndSizesFromScriptsConvertAndAreCapped) {
  struct Case {
    const char* event;
    float value;
    uint32_t count;
    uint32_t size;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A row sends one value; the other column holds the default, 3 squares or size 2. Fractions are
  // cut off, negatives and NaN become 0. 1e30 is beyond uint32_t, where a plain C++ cast is
  // undefined, so the cap must apply before the conversion.
  const Case cases[] = {
      {"onSetSquareCount", 2.9f, 2, 2},
      {"onSetSquareCount", -1.0f, 0, 2},
      {"onSetSquareCount", nan, 0, 2},
      {"onSetSquareCount", 1e30f, ComponentSightLine::kMaxSquareCount, 2},
      {"onSetSquareSize", 5.0f, 3, 5},
      {"onSetSquareSize", -3.0f, 3, 0},
      {"onSetSquareSize", 1e30f, 3, ComponentSightLine::kMaxSquareSize},
  };
  for (const Case& c : cases) {
    Vesk::Entity* fresh = entity("fresh");
    auto* sight = add<ComponentSightLine>("SightLine", *fresh);
    send(*fresh, c.event, numbers(c.value));
    EXPECT_EQ(sight->getSquareCount(), c.count) << c.event << " " << c.value;
    EXPECT_EQ(sight->getSquareSize(), c.size) << c.event << " " << c.value;
    destroy(fresh);
  }
}

TEST_F(SightLineTest, SquareSidesAreEvenAndAHugeCountDrawsOnlyTheCap) {
  interestIn(target);
  // Odd sizes draw one smaller: 5 as 4, 1 as 0. A square of side 0 is still queued, otherwise
  // at(0) would throw.
  send(*owner, "onSetSquareSize", numbers(5.0f));
  EXPECT_FLOAT_EQ(squares().at(0).side, 4.0f);
  send(*owner, "onSetSquareSize", numbers(1.0f));
  EXPECT_FLOAT_EQ(squares().at(0).side, 0.0f);
  send(*owner, "onSetSquareCount", numbers(0.0f));
  EXPECT_TRUE(squares().empty());
  send(*owner, "onSetSquareCount", numbers(4e9f));
  EXPECT_EQ(squares().size(), ComponentSightLine::kMaxSquareCount);
}

TEST_F(SightLineTest, AlphaIsKeptAsSentAndDrawnByItsLowEightBits) {
  interestIn(target);
  struct Case {
    float alpha;
    uint8_t channel;
  };
  // The channel is alpha * 255 cut to a whole number, then its low eight bits: 0.5 gives 127,
  // while 1.5 gives 382 and so 382 - 256 = 126.
  const Case cases[] = {{0.5f, 127}, {1.0f, 255}, {1.5f, 126}};
  for (const Case& c : cases) {
    send(*owner, "onSetAlpha", numbers(c.alpha));
    EXPECT_EQ(ask(*owner, "onGetAlpha"), c.alpha);
    EXPECT_EQ(squares().at(0).alpha, c.channel) << c.alpha;
  }
  send(*owner, "onSetAlpha", numbers(0.0f));
  EXPECT_TRUE(squares().empty());  // the driver queues nothing transparent
}

TEST_F(SightLineTest, NothingIsDrawnAtNoDistanceOrWithoutALivingInterest) {
  interestIn(owner);
  EXPECT_TRUE(squares().empty());
  Vesk::Entity* twin = entity("twin", Vesk::Vector3(0.0f, 0.0f, -1.0f));
  interestIn(twin);
  EXPECT_TRUE(squares().empty());
  interestIn(target);
  EXPECT_EQ(squares().size(), 3u);
  interestIn(nullptr);
  EXPECT_TRUE(squares().empty());
  // Set again so that the destruction, not the null message above, is what clears the interest.
  interestIn(target);
  destroy(target);
  EXPECT_EQ(line->getInterest(), nullptr);
  EXPECT_TRUE(squares().empty());
}

// A HUD end is drawn where it lies in the world.
TEST_F(SightLineTest, AHudInterestIsConvertedToTheWorld) {
  camera(Vesk::Vector3(50.0f, 30.0f, 0.0f));
  // The badge sits on the screen where world point (0, 40) appears under the moved camera. With
  // the owner at (0, 0), the middle square lies halfway, at (0, 20).
  Vesk::Entity* badge = entity("badge", onScreen(Vesk::Vector3(0.0f, 40.0f, -1.0f)), true);
  interestIn(badge);
  const std::vector<Square> drawn = squares();
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_NEAR(drawn[1].x, 0.0f, 1e-4f);
  EXPECT_NEAR(drawn[1].y, 20.0f, 1e-4f);
}

}  // namespace
}  // namespace game_test
