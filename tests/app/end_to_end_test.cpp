// The demo bundle run headless with its scripted input: the play button is
// tapped, the log shows the switch to the meadow and the pond's touches, and
// the last frame matches the stored screenshot.
//
// The stored image, demo_meadow.png beside this file, is regenerated with
// this one line, from the top of the checkout after a build in build/dev:
//   build/dev/app/orren-vale --headless --frames 120 --input data/demo-input.txt --documents /tmp/orren-vale-documents --screenshot "$PWD/tests/app/demo_meadow.png"
// and checked by eye: the meadow (sky, grass, the tree, the pond rippling
// under a held finger, the back button).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "drivers/png_image.h"
#include "program_fixture.h"

namespace {

using testing::HasSubstr;

constexpr int kFrames = 120;

Vesk::t_RgbaImage readPng(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  Vesk::t_RgbaImage image;
  std::string error;
  EXPECT_TRUE(Vesk::decodePngRgba(bytes.data(), bytes.size(), 4096, image, error)) << path << ": " << error;
  return image;
}

std::string sourceFile(const std::string& name) {
  const char* source = std::getenv("VESK_SOURCE_DIR");
  return std::string(source != nullptr ? source : ".") + "/tests/app/" + name;
}

class EndToEnd : public ProgramTest {
 protected:
  ProgramRun runDemo(const std::string& screenshot) {
    return runProgram("--headless --frames " + std::to_string(kFrames) + " --data " + quoted(DEMO_BUNDLE) +
                      " --input " + quoted(std::string(DEMO_BUNDLE) + "/demo-input.txt") + " --screenshot " +
                      quoted(screenshot));
  }
};

TEST_F(EndToEnd, TheDemoTapsPlayAndEndsInTheMeadowAsStored) {
  const ProgramRun run = runDemo("meadow.png");
  ASSERT_EQ(run.status, 0) << run.output;

  // The scene switch, in order.
  const std::size_t title = run.output.find("Debug: Loading scene: scenes/titlescreen\n");
  const std::size_t play = run.output.find("Play pressed: to the meadow\n");
  const std::size_t meadow = run.output.find("Debug: Loading scene: scenes/meadow\n");
  ASSERT_NE(title, std::string::npos) << run.output;
  ASSERT_NE(play, std::string::npos) << run.output;
  ASSERT_NE(meadow, std::string::npos) << run.output;
  EXPECT_LT(title, play);
  EXPECT_LT(play, meadow);
  EXPECT_THAT(run.output, HasSubstr("Title: Orren Vale\n"));
  EXPECT_THAT(run.output, HasSubstr("The pond ripples (2)\n"));
  EXPECT_THAT(run.output, HasSubstr("Debug: Vesk::EventListenerManager::initialise() OK!\n"));
  EXPECT_THAT(run.output, testing::Not(HasSubstr("Script error")));
  const std::string written = documents() + "/meadow.png";
  EXPECT_THAT(run.output, HasSubstr("orren-vale: screenshot written to " + written + "\n"));

  // Every channel within 2 of the stored value, except at most 1% of the
  // pixels. The scene is solid boxes and sprite frames on whole points, which
  // Mesa's llvmpipe draws exactly; the slack is for another rasteriser
  // rounding an edge row or a colour's last bit differently.
  const Vesk::t_RgbaImage actual = readPng(written);
  const Vesk::t_RgbaImage expected = readPng(sourceFile("demo_meadow.png"));
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  ASSERT_EQ(actual.width, 320u);
  ASSERT_EQ(actual.height, 480u);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < actual.pixels.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(actual.pixels[i + c] - expected.pixels[i + c]) > 2) {
        ++differing;
        break;
      }
    }
  }
  EXPECT_LE(differing, actual.pixels.size() / 4 / 100) << differing << " pixels differ";
}

TEST_F(EndToEnd, TwoRunsGiveTheSameFrameAndTheSameLog) {
  const ProgramRun first = runDemo("first.png");
  const ProgramRun second = runDemo("second.png");
  ASSERT_EQ(first.status, 0) << first.output;
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_EQ(readPng(documents() + "/first.png").pixels, readPng(documents() + "/second.png").pixels);
  auto withoutPaths = [](std::string log) {
    return log.substr(0, log.find("orren-vale: screenshot written to"));
  };
  EXPECT_EQ(withoutPaths(first.output), withoutPaths(second.output));
}

// The headless run scripts/run makes prints no warning and no error: the
// bundle has every file the engine loads by default.
TEST_F(EndToEnd, TheRunOfScriptsRunPrintsNoWarning) {
  const ProgramRun run = runProgram("--headless --frames 180 --data " + quoted(DEMO_BUNDLE) + " --input " +
                                    quoted(std::string(DEMO_BUNDLE) + "/demo-input.txt") + " --screenshot demo.png");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, testing::Not(HasSubstr("Warning: "))) << run.output;
  EXPECT_THAT(run.output, testing::Not(HasSubstr("Error: "))) << run.output;
}

}  // namespace
