#include "core/rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using Vesk::Rect;
using Vesk::Vector3;

void expectVector(const Vector3& actual, const Vector3& expected) {
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
  EXPECT_EQ(actual.z, expected.z);
}

// Left 0, top 10, right 10, bottom 0: a valid box with y upward.
const Rect kBox(0, 10, 0, 10, 0, 0);

TEST(Rect, ContainsIsInclusiveEitherWayUp) {
  struct Case { Rect box; Vector3 point; bool inside; };
  const Rect upsideDown(0, 0, 0, 10, 10, 0);  // top below bottom
  const Case cases[] = {
      {kBox, {5, 5, 99}, true},  {kBox, {0, 0, 0}, true},    {kBox, {10, 10, 0}, true},
      {kBox, {-1, 5, 0}, false}, {kBox, {5, 10.5f, 0}, false}, {kBox, {NAN, 5, 0}, false},
      {upsideDown, {5, 5, 0}, true}, {upsideDown, {5, 11, 0}, false},
      {Rect(10, 10, 0, 0, 0, 0), {5, 5, 0}, false},  // left beyond right holds nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.box.contains(c.point), c.inside) << c.point.x << ", " << c.point.y;
    // The codes form finds no side for NaN and so calls it inside.
    Rect::Outcodes codes{};
    EXPECT_EQ(c.box.contains(c.point, codes), c.inside || std::isnan(c.point.x))
        << c.point.x << ", " << c.point.y;
  }
}

TEST(Rect, OutcodesNameTheSidesInOrder) {
  struct Case { Rect box; Vector3 point; Rect::Outcodes codes; };
  const Rect upsideDown(0, 0, 0, 10, 10, 0);
  const Rect leftBeyondRight(10, 10, 0, 0, 0, 0);
  const Case cases[] = {
      {kBox, {5, 5, 0}, {0, 0}},    {kBox, {-1, 11, 0}, {1, 2}}, {kBox, {11, -1, 0}, {3, 4}},
      {kBox, {5, 11, 0}, {2, 0}},   {kBox, {-1, 5, 0}, {1, 0}},  {kBox, {5, -1, 0}, {4, 0}},
      {upsideDown, {5, -1, 0}, {2, 0}}, {upsideDown, {5, 11, 0}, {4, 0}},
      // Between the sides of an inverted box: both x codes; a third code
      // (above) has no room and is dropped.
      {leftBeyondRight, {5, 5, 0}, {1, 3}}, {leftBeyondRight, {5, 11, 0}, {1, 3}},
  };
  for (const Case& c : cases) {
    Rect::Outcodes codes{7, 7};
    const bool inside = c.box.contains(c.point, codes);
    EXPECT_EQ(codes, c.codes) << c.point.x << ", " << c.point.y;
    EXPECT_EQ(inside, c.codes[0] == 0) << c.point.x << ", " << c.point.y;
  }
}

TEST(Rect, SegmentsAreDecidedOnOutcodes) {
  struct Case { Vector3 a; Vector3 b; bool hits; };
  const Case cases[] = {
      {{-1, 5, 0}, {11, 5, 0}, true},    // across left to right
      {{5, 11, 0}, {5, -1, 0}, true},    // across top to bottom
      {{-1, 11, 0}, {11, -1, 0}, false}, // corner to corner: a is above and left
      {{11, -1, 0}, {-1, 11, 0}, true},  // the same diagonal the other way
      {{5, 5, 0}, {20, 5, 0}, true},     // one end inside
      {{2, 2, 0}, {8, 8, 0}, false},     // both ends inside
      {{-1, 2, 0}, {-5, 8, 0}, false},   // both ends left
      {{-1, 20, 0}, {20, -1, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kBox.intersectsSegment(c.a, c.b), c.hits)
        << "(" << c.a.x << ", " << c.a.y << ") to (" << c.b.x << ", " << c.b.y << ")";
  }
}

TEST(Rect, ValidityAndEquality) {
  EXPECT_FALSE(Rect().isValid());
  EXPECT_TRUE(kBox.isValid());
  EXPECT_FALSE(Rect(0, 0, 0, 10, 10, 0).isValid());
  EXPECT_FALSE(Rect(0, 10, 0, 0, 0, 0).isValid());
  EXPECT_TRUE(Rect(Vector3(0, 10, 0), Vector3(10, 0, 0)) == kBox);
  EXPECT_FALSE(Rect(0, 10, 0, 10, 0, 1) == kBox);  // z counts
}

TEST(Rect, MovingAndResizing) {
  Rect moved(0, 10, 1, 10, 0, 2);
  moved.move({5, -5, 100});
  EXPECT_EQ(moved, Rect(5, 5, 1, 15, -5, 2));

  Rect placed(0, 10, 1, 10, 0, 3);
  placed.setPosition({100, 200, 5});
  EXPECT_EQ(placed, Rect(100, 200, 5, 110, 190, 7));

  Rect extended = kBox;
  extended.extend(4, 6);
  EXPECT_EQ(extended, Rect(-2, 13, 0, 12, -3, 0));
  Rect byBox = kBox;
  byBox.extend(Rect(0, 6, 0, 4, 0, 0));
  EXPECT_EQ(byBox, extended);
  byBox.retract(Rect(0, 6, 0, 4, 0, 0));
  EXPECT_EQ(byBox, kBox);

  Rect scaled(0, 10, 1, 10, 0, 9);
  scaled.scale(2, 0.5f);
  EXPECT_EQ(scaled, Rect(-5, 7.5f, 1, 15, 2.5f, 1));  // both z become topLeft.z

  expectVector(Rect(0, 10, 3, 4, 2, 8).getCentre(), {2, 6, 3});
}

TEST(Rect, RandomPointDrawsXThenYThenZBetweenTheCorners) {
  // Each axis spans 2^31, so a draw r lands exactly on r (rounded to float):
  // the point shows the three draws and which corner holds the smaller value.
  constexpr float kSpan = 2147483648.0f;
  std::srand(42345);
  const int r1 = std::rand();
  const int r2 = std::rand();
  const int r3 = std::rand();
  const int r4 = std::rand();
  std::srand(42345);
  const Rect box(0, kSpan, -kSpan, kSpan, 0, 0);
  const Vector3 p = box.getRandomPointInside();
  EXPECT_EQ(p.x, static_cast<float>(r1));
  EXPECT_EQ(p.y, static_cast<float>(r2));
  EXPECT_EQ(p.z, static_cast<float>(r3) - kSpan);
  EXPECT_EQ(std::rand(), r4);
}

}  // namespace
