// The demo adventure run headless with its scripted input (data/demo-input.txt):
// the title's play button, the walk across the meadow, the button and the rub
// that open the gate, the grove's cutscene, shake, drag and pinch. The log
// lines come in order, three frames match the stored screenshots, the
// progress saved on the way is restored at the next start, and two runs give
// the same pixels and the same log.
//
// The stored images beside this file are regenerated from the top of the
// checkout after a build in build/dev, one line each:
//   build/dev/app/orren-vale --headless --frames 15 --input data/demo-input.txt --documents "$(mktemp -d)" --screenshot "$PWD/tests/app/demo_title.png"
//   build/dev/app/orren-vale --headless --frames 290 --input data/demo-input.txt --documents "$(mktemp -d)" --screenshot "$PWD/tests/app/demo_meadow.png"
//   build/dev/app/orren-vale --headless --frames 500 --input data/demo-input.txt --documents "$(mktemp -d)" --screenshot "$PWD/tests/app/demo_grove.png"
// and checked by eye: the title with tonight's moon (the headless calendar
// starts on 2000-01-01, a waning crescent) and the play button; the meadow
// with the gate lifted, the rainbow over the stone and the walker before the
// gate; the grove with the caption "Shake the night awake", the petals
// pinched apart and the log on its third notch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "drivers/png_image.h"
#include "program_fixture.h"

namespace {

using testing::HasSubstr;

constexpr int kTitleFrames = 15;
constexpr int kMeadowFrames = 290;
constexpr int kAdventureFrames = 500;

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

// Every channel within 2 of the stored value, except at most 1% of the
// pixels. The scenes are solid quads and sprite frames on whole points,
// which Mesa's llvmpipe draws exactly; the slack is for another rasteriser
// rounding an edge row or a colour's last bit differently.
testing::AssertionResult matchesStored(const std::string& written, const std::string& stored) {
  const Vesk::t_RgbaImage actual = readPng(written);
  const Vesk::t_RgbaImage expected = readPng(sourceFile(stored));
  if (actual.width != 320u || actual.height != 480u || expected.width != actual.width ||
      expected.height != actual.height) {
    return testing::AssertionFailure() << written << " is " << actual.width << " by " << actual.height << ", "
                                       << stored << " " << expected.width << " by " << expected.height;
  }
  std::size_t differing = 0;
  for (std::size_t i = 0; i < actual.pixels.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(actual.pixels[i + c] - expected.pixels[i + c]) > 2) {
        ++differing;
        break;
      }
    }
  }
  if (differing > actual.pixels.size() / 4 / 100) {
    return testing::AssertionFailure() << differing << " pixels of " << written << " differ from " << stored;
  }
  return testing::AssertionSuccess();
}

class EndToEnd : public ProgramTest {
 protected:
  ProgramRun runDemo(int frames, const std::string& screenshot) {
    return runProgram("--headless --frames " + std::to_string(frames) + " --data " + quoted(DEMO_BUNDLE) +
                      " --input " + quoted(std::string(DEMO_BUNDLE) + "/demo-input.txt") + " --screenshot " +
                      quoted(screenshot));
  }
};

TEST_F(EndToEnd, TheAdventurePlaysThroughAsStoredAndItsProgressIsRestored) {
  const ProgramRun title = runDemo(kTitleFrames, "title.png");
  ASSERT_EQ(title.status, 0) << title.output;
  EXPECT_TRUE(matchesStored(documents() + "/title.png", "demo_title.png"));
  // A run stops without a scene switch after it, so it saves nothing: the
  // meadow's run leaves no save for the next.
  const ProgramRun meadow = runDemo(kMeadowFrames, "meadow.png");
  ASSERT_EQ(meadow.status, 0) << meadow.output;
  EXPECT_TRUE(matchesStored(documents() + "/meadow.png", "demo_meadow.png"));

  const ProgramRun run = runDemo(kAdventureFrames, "grove.png");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<std::string> inOrder = {
      "Debug: Loading scene: scenes/titlescreen\n",
      "Title: Orren Vale\n",
      "Tonight's moon: waning crescent\n",
      "Play pressed: to the meadow\n",
      "Debug: Loading scene: scenes/meadow\n",
      "Meadow: The meadow\n",
      "The walker reaches node 4\n",
      "The button sinks\n",
      "The stone is warm: the rainbow shines\n",
      "The gate lifts\n",
      "The gate is open\n",
      "The walker reaches node 6\n",
      "On to the grove\n",
      "Debug: Loading scene: scenes/grove\n",
      "Grove: the cutscene begins\n",
      "The fireflies burst into sparks\n",
      "The tree shakes its leaves down\n",
      "The log rests on notch 2\n",
      "The flower opens under two fingers\n",
  };
  std::size_t from = 0;
  for (const std::string& line : inOrder) {
    const std::size_t at = run.output.find(line, from);
    ASSERT_NE(at, std::string::npos) << "\"" << line << "\" after offset " << from << " in\n" << run.output;
    from = at + line.size();
  }
  // Nothing the adventure does warns (the start-up before its first scene
  // is the engine's own).
  const std::string played = run.output.substr(run.output.find("Debug: Loading scene: scenes/titlescreen\n"));
  for (const char* refused : {"Script error", "Warning: ", "Error: "}) {
    EXPECT_THAT(played, testing::Not(HasSubstr(refused))) << run.output;
  }
  EXPECT_THAT(run.output, HasSubstr("orren-vale: screenshot written to " + documents() + "/grove.png\n"));
  EXPECT_TRUE(matchesStored(documents() + "/grove.png", "demo_grove.png"));

  // The switch to the grove saved the open gate: the next start says so and
  // its play button leads straight to the grove.
  const ProgramRun next = runDemo(40, "next.png");
  ASSERT_EQ(next.status, 0) << next.output;
  EXPECT_THAT(next.output, HasSubstr("Progress restored: the gate stands open\n"));
  EXPECT_THAT(next.output, HasSubstr("Play pressed: to the grove\n"));
  EXPECT_THAT(next.output, HasSubstr("Debug: Loading scene: scenes/grove\n"));
}

TEST_F(EndToEnd, TwoRunsGiveTheSamePixelsAndTheSameLog) {
  const ProgramRun first = runDemo(kAdventureFrames, "first.png");
  // Each run starts from no save: the first run's save is moved away.
  ASSERT_EQ(std::rename((documents() + "/savedata.bin").c_str(), (documents() + "/first-save.bin").c_str()), 0);
  const ProgramRun second = runDemo(kAdventureFrames, "second.png");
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
  const ProgramRun run = runDemo(180, "demo.png");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, testing::Not(HasSubstr("Warning: "))) << run.output;
  EXPECT_THAT(run.output, testing::Not(HasSubstr("Error: "))) << run.output;
}

}  // namespace
