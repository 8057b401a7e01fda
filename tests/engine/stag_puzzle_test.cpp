/*
 * Checks what the puzzle component stores, first from its XML element and then from messages sent
 * to its entity. The settings tests compare the getters with defaults and with a partly filled
 * element. The message tests send entities, vectors and numbers and read them back, including
 * after an entity is destroyed. Triangles are the exception to plain storing: a distance and a
 * bearing are worked out when the message arrives, from the triangle centre known at that moment,
 * so the order of those messages matters.
 */
#include <gmock/gmock.h>

#include "game/stag_puzzle.h"
#include "game_world_fixture.h"

namespace game_test {
namespace {

using Vesk::Colour;
using Vesk::Vector3;

class StagPuzzleTest : public GameWorld {};

TEST_F(StagPuzzleTest, AnEmptyElementKeepsTheDefaults) {
  Vesk::Entity* stag = load(
      "<Entity name=\"stag\"><Components><StagPuzzle/></Components></Entity>");
  ASSERT_NE(stag, nullptr);
  const auto* puzzle = componentOf<ComponentStagPuzzle>(*stag);
  ASSERT_NE(puzzle, nullptr);
  // The default maximum alpha is below the default minimum, so code that uses the pair cannot
  // assume that the maximum is the larger one.
  EXPECT_EQ(puzzle->getMaxAlpha(), 0.0f);
  EXPECT_EQ(puzzle->getMinAlpha(), 1.0f);
  EXPECT_EQ(puzzle->getMaxDistance(), 30.0f);
  EXPECT_EQ(puzzle->getMinDistance(), 15.0f);
  EXPECT_EQ(puzzle->getNotifyRange(), -1.0f);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(puzzle->getBlot(i).first, Colour(140, 170, 171, 255));
    EXPECT_EQ(puzzle->getBlot(i).second, Colour(140, 170, 171, 255));
    EXPECT_EQ(puzzle->getBlot(i).centre, Colour(255, 55, 55, 255));
    EXPECT_EQ(puzzle->getBlot(i).distance, 500.0f);
  }
}

TEST_F(StagPuzzleTest, ReadsItsSettings) {
  Vesk::Entity* stag = entity("stag");
  // Two kinds of gap are tested. A colour element that is present takes 255 for a channel it
  // leaves out, so r="9" alone gives (9, 255, 255, 255). A colour element that is absent keeps the
  // whole default, as the left colour of the second blot does.
  const auto* puzzle = add<ComponentStagPuzzle>("StagPuzzle", *stag, R"(
    <StagPuzzle>
      <MaxAlpha>0.8</MaxAlpha><MinAlpha>0.1</MinAlpha><MaxDistance>60</MaxDistance>
      <MinDistance>5</MinDistance><NotifyRange>12</NotifyRange>
      <Blot1><Left r="1" g="2" b="3"/><Right r="4" g="5" b="6" a="7"/><Distance>250</Distance></Blot1>
      <Blot2><Center r="9"/></Blot2>
      <Blot3><Top g="10"/><Bottom b="11"/><Left r="99"/><Distance>75</Distance></Blot3>
    </StagPuzzle>)");
  EXPECT_EQ(puzzle->getMaxAlpha(), 0.8f);
  EXPECT_EQ(puzzle->getMinAlpha(), 0.1f);
  EXPECT_EQ(puzzle->getMaxDistance(), 60.0f);
  EXPECT_EQ(puzzle->getMinDistance(), 5.0f);
  EXPECT_EQ(puzzle->getNotifyRange(), 12.0f);
  EXPECT_EQ(puzzle->getBlot(0).first, Colour(1, 2, 3, 255));
  EXPECT_EQ(puzzle->getBlot(0).second, Colour(4, 5, 6, 7));
  EXPECT_EQ(puzzle->getBlot(0).centre, Colour(255, 55, 55, 255));
  EXPECT_EQ(puzzle->getBlot(0).distance, 250.0f);
  EXPECT_EQ(puzzle->getBlot(1).centre, Colour(9, 255, 255, 255));
  EXPECT_EQ(puzzle->getBlot(1).first, Colour(140, 170, 171, 255));
  // The third blot has a top and a bottom; a "Left" there is not read.
  EXPECT_EQ(puzzle->getBlot(2).first, Colour(255, 10, 255, 255));
  EXPECT_EQ(puzzle->getBlot(2).second, Colour(255, 255, 11, 255));
  EXPECT_EQ(puzzle->getBlot(2).distance, 75.0f);
}

TEST_F(StagPuzzleTest, RecordsWhatTheScriptsSendAndHoldsEntitiesWeakly) {
  Vesk::Entity* stag = entity("stag");
  auto* puzzle = add<ComponentStagPuzzle>("StagPuzzle", *stag);
  Vesk::Entity* ursula = entity("ursula");
  Vesk::Entity* camera = entity("camera");
  Vesk::Entity* blot = entity("blot2");
  // The messages carry the addresses of these vectors, so both must stay alive while they are
  // sent.
  Vector3 centre(1.0f, 2.0f, 3.0f);
  Vector3 statue(4.0f, 5.0f, 6.0f);
  send(*stag, "onSetUrsula", pointing(ursula));
  send(*stag, "onSetCamera", pointing(camera));
  send(*stag, "onSetBlot2", pointing(blot));
  send(*stag, "onSetCenter", pointing(&centre));
  send(*stag, "onSetStatuePosition", pointing(&statue));
  send(*stag, "onSetStagStage", numbers(2.9f));
  send(*stag, "onSetNotifyRange", numbers(33.0f));
  Vesk::Event song;
  // The value needs more than 32 bits, so a song handle narrowed anywhere on its way to getSong()
  // would fail the comparison.
  song.data1 = 0x1234567890ull;
  send(*stag, "onSetSong", song);
  EXPECT_EQ(puzzle->getUrsula(), ursula);
  EXPECT_EQ(puzzle->getCamera(), camera);
  // Message names count the blots from 1 and the getter from 0: onSetBlot2 fills index 1 and
  // leaves index 0 null.
  EXPECT_EQ(puzzle->getBlotEntity(1), blot);
  EXPECT_EQ(puzzle->getBlotEntity(0), nullptr);
  EXPECT_EQ(puzzle->getCentre(), centre);
  EXPECT_EQ(puzzle->getStatuePosition(), statue);
  EXPECT_EQ(puzzle->getStage(), 2);
  EXPECT_EQ(puzzle->getNotifyRange(), 33.0f);
  EXPECT_EQ(puzzle->getSong(), 0x1234567890ull);
  destroy(camera);
  EXPECT_EQ(puzzle->getCamera(), nullptr);
  // A number where a vector belongs leaves the vector.
  send(*stag, "onSetCenter", numbers(7.0f));
  EXPECT_EQ(puzzle->getCentre(), centre);
  // NaN has no integer value, so it is stored as stage 0 instead of leaving the earlier 2 in
  // place.
  send(*stag, "onSetStagStage", numbers(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(puzzle->getStage(), 0);
  // Neither the messages above nor two frames of updating may send the scripts a notice.
  frames(2);
  EXPECT_TRUE(notices().empty());
}

// The bearing is the heading of the way from the triangle to the triangle
// centre, mirrored left to right, plus 90 degrees.
TEST_F(StagPuzzleTest, TrianglesKeepTheirBearingAndDistanceFromTheCentre) {
  Vesk::Entity* stag = entity("stag");
  auto* puzzle = add<ComponentStagPuzzle>("StagPuzzle", *stag);
  Vesk::Entity* first = entity("t1", Vector3(0.0f, -30.0f, 0.0f));
  Vesk::Entity* second = entity("t2", Vector3(40.0f, 0.0f, 0.0f));
  // Sent before the centre: measured from (0, 0, 0).
  send(*stag, "onSetTriangle1", pointing(first));
  EXPECT_EQ(puzzle->getTriangle(0).entity.get(), first);
  EXPECT_FLOAT_EQ(puzzle->getTriangle(0).distance, 30.0f);
  // (0, 30) mirrored is (0, 30): heading 180, plus 90.
  EXPECT_NEAR(puzzle->getTriangle(0).bearing, 270.0f, 1e-3f);
  Vector3 centre(40.0f, 30.0f, 0.0f);
  send(*stag, "onSetTriangleCenter", pointing(&centre));
  // From (40, 0) to the new centre (40, 30) is (0, 30) again, so the result equals that of the
  // first triangle although both points have moved.
  send(*stag, "onSetTriangle2", pointing(second));
  EXPECT_FLOAT_EQ(puzzle->getTriangle(1).distance, 30.0f);
  EXPECT_NEAR(puzzle->getTriangle(1).bearing, 270.0f, 1e-3f);
  // The entity of the first triangle is sent once more under another number, to show that it is
  // now measured from the new centre.
  send(*stag, "onSetTriangle3", pointing(first));
  // To the centre: (40, 60), mirrored (-40, 60), length 72.11.
  EXPECT_NEAR(puzzle->getTriangle(2).distance, 72.111f, 1e-3f);
  // The expected bearing is built by the rule itself: x changes sign, the vector is normalized,
  // and 90 is added to its heading.
  Vector3 mirrored(-40.0f, 60.0f, 0.0f);
  mirrored.normalize();
  EXPECT_FLOAT_EQ(puzzle->getTriangle(2).bearing, mirrored.degrees() + 90.0f);
}

}  // namespace
}  // namespace game_test
