/*
 * Tests a store of positions and the handles that read and write its points. A named point is made
 * once and shared by every handle to that name, while a nameless request makes a new point each
 * time; point files add named points, rounded down, without replacing existing ones. Standard
 * output is captured around the loads, because the messages about superseded and incomplete
 * records, or their absence, are part of the result.
 */
#include "world/position_manager.h"

#include <gtest/gtest.h>

#include "services/bundle_fixture.h"

#include <cstdio>
#include <string>

namespace {

using Vesk::PositionHandle;
using Vesk::PositionManager;
using Vesk::Vector3;

class Positions : public BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    testing::internal::CaptureStdout();
    EXPECT_EQ(PositionManager::initialise(), 0);
    // Moves what is still in the stdio buffer into the capture before it is read.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Debug: PositionManager::initialise() OK!\n");
    positions = PositionManager::getSingleton();
  }
  void TearDown() override {
    PositionManager::shutdown();
    BundleTest::TearDown();
  }

  // Parses text straight from memory and returns what was printed; the file name passed along is
  // only a label that shows up in warnings.
  std::string load(const char* text, const std::string& source = "") {
    testing::internal::CaptureStdout();
    positions->loadPointText(text, source, "positions.pnt");
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  PositionManager* positions = nullptr;
};

TEST_F(Positions, AnEmptyHandleReadsZeroAndWritesNothing) {
  const PositionHandle empty;
  EXPECT_FALSE(empty.isSet());
  EXPECT_EQ(empty.get(), Vector3());
  EXPECT_EQ(empty->x, 0.0f);
  EXPECT_EQ(empty.getName(), "");
  EXPECT_EQ(empty.point(), nullptr);
  EXPECT_FALSE(empty.set(Vector3(1, 2, 3)));
  // Reads again after the refused write, to show that the zero an empty handle returns was not
  // changed by it.
  EXPECT_EQ(empty.get(), Vector3());
}

TEST_F(Positions, NamedPointsAreSharedAndAnonymousOnesAreNew) {
  const PositionHandle a = positions->getNamedPosition("Gate");
  // Gate already exists from the line above, so the position (9, 9, 9) given here is ignored.
  const PositionHandle b = positions->getPosition("Gate", Vector3(9, 9, 9));
  EXPECT_EQ(a.getKind(), PositionHandle::kNamed);
  EXPECT_EQ(a.get(), Vector3());  // made on demand at (0, 0, 0)
  // The handle is const but the point behind it is not, so the write is seen through b as well.
  a.set(Vector3(1, 2, 3));
  EXPECT_EQ(b.get(), Vector3(1, 2, 3));
  EXPECT_EQ(b.getName(), "Gate");
  ASSERT_NE(positions->findPoint("Gate"), nullptr);
  EXPECT_EQ(positions->findPoint("Gate")->sourceName, "");

  const PositionHandle first = positions->getPosition("", Vector3(4, 5, 6));
  const PositionHandle second = positions->getPosition("", Vector3(4, 5, 6));
  EXPECT_EQ(first.getKind(), PositionHandle::kAnonymous);
  EXPECT_EQ(first.get(), Vector3(4, 5, 6));
  // The coordinates match, yet the handles differ: comparison goes by the point, not by its value.
  EXPECT_NE(first, second);
  EXPECT_EQ(first.getName(), "");
  EXPECT_EQ(positions->getAnonymousCount(), 2u);

  positions->clear();
  EXPECT_FALSE(positions->hasPosition("Gate"));
  EXPECT_EQ(positions->getAnonymousCount(), 0u);
}

TEST_F(Positions, PointFilesFloorAndTheFirstDefinitionWins) {
  const PositionHandle early = positions->getNamedPosition("Early");  // before the file
  // The records mix a tab, double spaces, a carriage return, an exponent and a plus sign, and the
  // last one has no newline; all of them must parse.
  const std::string printed = load(
      "Door 10.7 -3.2 0\n"
      "\tLamp  1e2 +4 -0.5\r\n"
      "Door 1 1 1\n"
      "Early 5 5 5",
      "package");
  EXPECT_EQ(printed, "\"Door\" point superseded\n\"Early\" point superseded\n");
  // Rounding goes down, not toward zero: -3.2 becomes -4, and Lamp's -0.5 becomes -1 where cutting
  // off the fraction would give 0.
  EXPECT_EQ(positions->getNamedPosition("Door").get(), Vector3(10, -4, 0));
  EXPECT_EQ(positions->getNamedPosition("Lamp").get(), Vector3(100, 4, -1));
  EXPECT_EQ(early.get(), Vector3());  // stays where it was made
  EXPECT_EQ(positions->findPoint("Door")->sourceName, "package");
  EXPECT_EQ(positions->findPoint("Early")->sourceName, "");

  EXPECT_EQ(load("Door 2 2 2\n"), "\"Door\" point superseded\n");  // across files too
}

TEST_F(Positions, AnIncompleteRecordEndsTheReading) {
  // A is complete and kept. B fails at "five", and since reading stops there, C is lost although
  // its own record is well formed.
  std::string printed = load("A 1 2 3 B 4 five 6 C 7 8 9");
  EXPECT_NE(printed.find("Warning: "), std::string::npos);
  EXPECT_NE(printed.find("\"positions.pnt\""), std::string::npos);
  EXPECT_NE(printed.find("\"B\""), std::string::npos);
  EXPECT_TRUE(positions->hasPosition("A"));
  EXPECT_FALSE(positions->hasPosition("B"));
  EXPECT_FALSE(positions->hasPosition("C"));

  printed = load("D 1 2");  // the text ends inside a record
  EXPECT_NE(printed.find("\"D\""), std::string::npos);
  EXPECT_FALSE(positions->hasPosition("D"));
  // Text that ends between records, even with no record at all, is not an error and prints
  // nothing.
  EXPECT_EQ(load(""), "");
  EXPECT_EQ(load(" \n\t "), "");
}

TEST_F(Positions, PointFilesComeFromTheBundle) {
  bundleFile("scenes/park/positions.pnt", "Bench 3.5 4.5 0\nGate -1 -1 -1\n");
  // The cached copy carries a trailing NUL, which must count as the end of the text; taken as the
  // start of another record it would cause a warning, and the output is expected to be empty.
  files->loadResource("scenes/park/positions.pnt", false);  // cached as text first: a NUL at its end
  testing::internal::CaptureStdout();
  positions->loadPointFile("scenes/park/positions.pnt", "");
  // A missing file, an empty name and a null name are all passed over without a message.
  positions->loadPointFile("scenes/park/missing.pnt", "");
  positions->loadPointFile("", "");
  positions->loadPointFile(nullptr, "");
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(positions->getNamedPosition("Bench").get(), Vector3(3, 4, 0));
  EXPECT_EQ(positions->getNamedPosition("Gate").get(), Vector3(-1, -1, -1));
}

}  // namespace
