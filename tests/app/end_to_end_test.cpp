// The demo adventure run headless with its scripted input (data/demo-input.txt):
// the title's play button, the walk across the meadow, the button and the rub
// that open the gate, the grove's cutscene, shake, drag and pinch. The log
// lines come in order, three frames match the stored screenshots, the
// progress saved on the way is restored at the next start, two runs give
// the same pixels and the same log, and the sound the run writes (--audio)
// is heard where the demo's events play and silent where none does, the
// same bytes twice. The same adventure in Japanese (the user's language list
// says "ja") logs the same lines in order, with the title and the greeting in
// Japanese, and its title frame, which holds the intro's text box, matches
// its stored screenshot.
//
// The stored images beside this file are regenerated from the top of the
// checkout after scripts/test (which builds into build/test), one line each:
//   build/test/app/orren-vale --headless --frames 10 --input data/demo-input.txt --documents "$(mktemp -d)" --screenshot "$PWD/tests/app/demo_title.png"
//   build/test/app/orren-vale --headless --frames 165 --input data/demo-input.txt --documents "$(mktemp -d)" --screenshot "$PWD/tests/app/demo_meadow.png"
//   build/test/app/orren-vale --headless --frames 390 --input data/demo-input.txt --documents "$(mktemp -d)" --screenshot "$PWD/tests/app/demo_grove.png"
//   LANGUAGE=ja build/test/app/orren-vale --headless --frames 10 --input data/demo-input.txt --documents "$(mktemp -d)" --screenshot "$PWD/tests/app/demo_title_ja.png"
// and checked by eye: the title with tonight's moon (the headless calendar
// starts on 2000-01-01, a waning crescent), the play button and "Good night,
// Ada"; the meadow with the gate lifted, the rainbow over the stone, the
// signpost and the walker before the gate; the grove with the caption "Touch
// the grove awake", the fog moved right, the groove lit under the log on its
// third notch, the petals pinched apart and the wisp inside its box (x 190
// to 300, y 170 to 230); the Japanese title with
// "オレン・ヴェイル", the intro in three centred lines broken where its
// table cell has ";" (the block half a line lower than three lines would
// start, where four would sit centred), "はじめる" on the button and
// "おやすみ、Ada" under it, every character drawn with its glyph.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <vector>

#include "demo_sounds.h"
#include "drivers/png_image.h"
#include "platform/audiokit/studio/mixer.h"
#include "program_fixture.h"
#include "source_folder.h"

namespace {

using testing::HasSubstr;

// After the name is typed, before play is tapped.
constexpr int kTitleFrames = 10;
constexpr int kMeadowFrames = 165;
constexpr int kAdventureFrames = 390;

// The adventure's log lines, in the order they come, in English.
const std::vector<std::string> kAdventureLines = {
    "Debug: Loading scene: scenes/titlescreen\n",
    "Title: Orren Vale\n",
    "Tonight's moon: waning crescent\n",
    "The traveller is Ada\n",
    "Play pressed: to the meadow\n",
    "Debug: Loading scene: scenes/meadow\n",
    "Meadow: The meadow\n",
    "The walker reaches node 4\n",
    "The button sinks\n",
    "The stone is warm: the rainbow shines\n",
    "The gate lifts\n",
    "The gate is open\n",
    "The walker reaches node 5\n",
    "On to the grove\n",
    "Debug: Loading scene: scenes/grove\n",
    "Grove: the cutscene begins\n",
    "A fast stroke slashes the night (T)\n",
    "The fireflies burst into sparks\n",
    "The fog settles\n",
    "The tree shakes its leaves down\n",
    "A fast stroke slashes the night (T)\n",
    "The groove lights up under the finger\n",
    "The log rests on notch 2\n",
    "The flower opens under two fingers\n",
};

// The same lines in Japanese: the texts the scripts log come from the table.
std::vector<std::string> japaneseAdventureLines() {
  std::vector<std::string> lines = kAdventureLines;
  for (std::string& line : lines) {
    if (line == "Title: Orren Vale\n") line = "Title: オレン・ヴェイル\n";
    if (line == "Meadow: The meadow\n") line = "Meadow: 野原\n";
  }
  return lines;
}

// Every line, in order, each after the one before it.
testing::AssertionResult logsInOrder(const std::string& output, const std::vector<std::string>& lines) {
  std::size_t from = 0;
  for (const std::string& line : lines) {
    const std::size_t at = output.find(line, from);
    if (at == std::string::npos) {
      return testing::AssertionFailure() << "\"" << line << "\" after offset " << from << " in\n" << output;
    }
    from = at + line.size();
  }
  return testing::AssertionSuccess();
}

Vesk::t_RgbaImage readPng(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  Vesk::t_RgbaImage image;
  std::string error;
  EXPECT_TRUE(Vesk::decodePngRgba(bytes.data(), bytes.size(), 4096, image, error)) << path << ": " << error;
  return image;
}

std::string sourceFile(const std::string& name) { return sourceFolder() + "/tests/app/" + name; }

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

// The runs, made once for the suite: the title's and the meadow's frames,
// the whole adventure twice from no save, the Japanese title's frame and
// the whole adventure in Japanese (the six side by side, each in a Documents
// folder of its own), then a next start after the first adventure.
class EndToEnd : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = std::make_unique<Vesk::Platform::TemporaryFolder>();
    auto titleRun = std::async(std::launch::async, [] { return runDemo("title", kTitleFrames); });
    auto meadowRun = std::async(std::launch::async, [] { return runDemo("meadow", kMeadowFrames); });
    auto againRun = std::async(std::launch::async, [] { return runDemo("again", kAdventureFrames); });
    auto japaneseTitleRun =
        std::async(std::launch::async, [] { return runDemo("titleJa", kTitleFrames, "", kJapanese); });
    auto japaneseRun =
        std::async(std::launch::async, [] { return runDemo("adventureJa", kAdventureFrames, "", kJapanese); });
    adventure = runDemo("adventure", kAdventureFrames);
    title = titleRun.get();
    meadow = meadowRun.get();
    again = againRun.get();
    japaneseTitle = japaneseTitleRun.get();
    japanese = japaneseRun.get();
    next = runDemo("adventure", 40, "next");
  }
  static void TearDownTestSuite() { folder.reset(); }

  // The user's language list of a Japanese run.
  static constexpr const char* kJapanese = "LANGUAGE=ja";

  // Runs the demo for frames in the Documents folder named documentsName,
  // writing the last frame as shotName.png there (documentsName.png when
  // no name is given) and its sound as shotName.wav, with the environment's
  // words set.
  static ProgramRun runDemo(const std::string& documentsName, int frames, const std::string& shotName = "",
                            const std::string& environment = "") {
    const std::string name = shotName.empty() ? documentsName : shotName;
    return runOrrenVale(folder->pathOf(documentsName),
                        "--headless --frames " + std::to_string(frames) + " --data " + quoted(DEMO_BUNDLE) +
                            " --input " + quoted(std::string(DEMO_BUNDLE) + "/demo-input.txt") + " --screenshot " +
                            quoted(screenshot(documentsName, name)) + " --audio " + quoted(sound(documentsName, name)),
                        environment);
  }
  static std::string sound(const std::string& documentsName, const std::string& name) {
    return folder->pathOf(documentsName) + "/" + name + ".wav";
  }
  static std::string screenshot(const std::string& documentsName, const std::string& name) {
    return folder->pathOf(documentsName) + "/" + name + ".png";
  }

  static inline std::unique_ptr<Vesk::Platform::TemporaryFolder> folder;
  static inline ProgramRun title;
  static inline ProgramRun meadow;
  static inline ProgramRun adventure;
  static inline ProgramRun again;
  static inline ProgramRun next;
  static inline ProgramRun japaneseTitle;
  static inline ProgramRun japanese;
};

TEST_F(EndToEnd, TheTitleAndTheMeadowLookAsStored) {
  ASSERT_EQ(title.status, 0) << title.output;
  EXPECT_TRUE(matchesStored(screenshot("title", "title"), "demo_title.png"));
  ASSERT_EQ(meadow.status, 0) << meadow.output;
  EXPECT_TRUE(matchesStored(screenshot("meadow", "meadow"), "demo_meadow.png"));
}

TEST_F(EndToEnd, TheAdventurePlaysThroughInOrderAndEndsInTheGroveAsStored) {
  const ProgramRun& run = adventure;
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(logsInOrder(run.output, kAdventureLines));
  EXPECT_THAT(run.output, testing::Not(HasSubstr("Script error"))) << run.output;
  const std::string grove = screenshot("adventure", "adventure");
  EXPECT_THAT(run.output, HasSubstr("orren-vale: screenshot written to " + grove + "\n"));
  EXPECT_TRUE(matchesStored(grove, "demo_grove.png"));
}

// The switch to the grove saved the traveller's name and the open gate: the
// next start in the same Documents folder says so, and its play button leads
// straight to the grove.
TEST_F(EndToEnd, TheNextStartRestoresTheProgress) {
  ASSERT_EQ(next.status, 0) << next.output;
  EXPECT_THAT(next.output, HasSubstr("Progress restored: Ada opened the gate\n"));
  EXPECT_THAT(next.output, HasSubstr("Play pressed: to the grove\n"));
  EXPECT_THAT(next.output, HasSubstr("Debug: Loading scene: scenes/grove\n"));
  EXPECT_THAT(adventure.output, testing::Not(HasSubstr("Progress restored")));
}

TEST_F(EndToEnd, TwoRunsGiveTheSamePixelsAndTheSameLog) {
  ASSERT_EQ(adventure.status, 0) << adventure.output;
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(readPng(screenshot("adventure", "adventure")).pixels, readPng(screenshot("again", "again")).pixels);
  auto withoutPaths = [](std::string log) {
    return log.substr(0, log.find("orren-vale: screenshot written to"));
  };
  EXPECT_EQ(withoutPaths(adventure.output), withoutPaths(again.output));
}

// The headless run scripts/run makes (the adventure's frames with the
// demo's input) prints no warning and no error: the bundle has every file
// the engine loads by default, and nothing the adventure does warns.
TEST_F(EndToEnd, TheRunOfScriptsRunPrintsNoWarning) {
  ASSERT_EQ(adventure.status, 0) << adventure.output;
  EXPECT_THAT(adventure.output, testing::Not(HasSubstr("Warning: "))) << adventure.output;
  EXPECT_THAT(adventure.output, testing::Not(HasSubstr("Error: "))) << adventure.output;
}

TEST_F(EndToEnd, InJapaneseTheAdventurePlaysThroughInOrderAndTheTitleLooksAsStored) {
  ASSERT_EQ(japanese.status, 0) << japanese.output;
  EXPECT_TRUE(logsInOrder(japanese.output, japaneseAdventureLines()));
  for (const char* unwanted : {"Script error", "<<< Missing", "Warning: ", "Error: "}) {
    EXPECT_THAT(japanese.output, testing::Not(HasSubstr(unwanted))) << japanese.output;
  }
  ASSERT_EQ(japaneseTitle.status, 0) << japaneseTitle.output;
  EXPECT_THAT(japaneseTitle.output, HasSubstr("The traveller is Ada\n"));
  EXPECT_THAT(japaneseTitle.output, testing::Not(HasSubstr("Play pressed")));
  EXPECT_TRUE(matchesStored(screenshot("titleJa", "titleJa"), "demo_title_ja.png"));
}

// The WAV file of a run: 16-bit stereo frames at 48 kHz after a 44-byte
// header, 800 of them a frame of the game.
std::vector<int16_t> samplesOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<int16_t> samples;
  for (size_t at = 44; at + 1 < bytes.size(); at += 2) {
    samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8));
  }
  return samples;
}

TEST_F(EndToEnd, TheRunSoundsWhereItsEventsPlayAndTwoRunsWriteTheSameBytes) {
  ASSERT_EQ(adventure.status, 0) << adventure.output;
  const std::string written = sound("adventure", "adventure");
  EXPECT_THAT(adventure.output, HasSubstr("orren-vale: audio written to " + written + "\n"));
  const std::vector<int16_t> samples = samplesOf(written);
  ASSERT_EQ(samples.size(), size_t{kAdventureFrames} * 800 * 2);
  ASSERT_EQ(samples, samplesOf(sound("again", "again")));

  // Frames of the game (input at the frames demo-input.txt gives) and what
  // is heard in them: every frame of a sounding stretch has sound, every
  // sample of a silent one is 0.
  struct Stretch {
    int first, last;
    bool sounds;
    const char* what;
  };
  const Stretch stretches[] = {
      {0, 0, false, "the first frame, before the title's script begins its cue"},
      {1, 15, true, "the title theme, until play is pressed, and its last few milliseconds as it leaves"},
      {16, 32, false, "the meadow loading, nothing playing"},
      {80, 85, true, "the gate button's tap"},
      {86, 97, false, "between the tap and the rub"},
      {98, 154, true, "the rainbow's chime, then the gate lifting"},
      {155, 181, false, "the open gate, the walk on and the switch to the grove"},
      {182, kAdventureFrames - 1, true, "the harp's hum through the grove"},
  };
  for (const Stretch& stretch : stretches) {
    for (int frame = stretch.first; frame <= stretch.last; ++frame) {
      const auto begin = samples.begin() + frame * 1600;
      const bool heard = std::any_of(begin, begin + 1600, [](int16_t s) { return s != 0; });
      ASSERT_EQ(heard, stretch.sounds) << "frame " << frame << ": " << stretch.what;
    }
  }
}

// The demo sound's largest step between two of its samples, and its peak.
struct SoundSteps {
  int step = 0;
  int peak = 0;
};

SoundSteps stepsOf(DemoSounds::Sound sound) {
  const BankWriter::FsbSample sample = DemoSounds::synthesize(sound, "steps");
  SoundSteps steps;
  int before = 0;
  for (size_t at = 0; at + 1 < sample.data.data.size(); at += 2) {
    const int value = static_cast<int16_t>(sample.data.data[at] | sample.data.data[at + 1] << 8);
    if (at > 0) steps.step = std::max(steps.step, std::abs(value - before));
    steps.peak = std::max(steps.peak, std::abs(value));
    before = value;
  }
  return steps;
}

// No click: no step between two neighbouring samples of a channel is larger
// than the sounds heard at the time hold. The bound of a stretch is the sum,
// over the sounds that may sound in it at once, of what each can move the
// mix by from one sample to the next: its 22050 Hz sample's largest step
// times 22050/48000 (played at pitch 1, interpolated between neighbouring
// samples) plus its peak over the mixer's ramp (a voice entering or leaving,
// or a gain gliding, at full gain); and 1 for the rounding to 16 bits. Every
// gain on the way (instruments, instances, buses, distance) is at most 1.
TEST_F(EndToEnd, TheRunsSoundStepsNoMoreThanItsSoundsDo) {
  ASSERT_EQ(adventure.status, 0) << adventure.output;
  const std::vector<int16_t> samples = samplesOf(sound("adventure", "adventure"));
  ASSERT_EQ(samples.size(), size_t{kAdventureFrames} * 800 * 2);
  using DemoSounds::Sound;
  struct Stretch {
    int first, last;
    std::vector<Sound> sounds;
    const char* what;
  };
  const Stretch stretches[] = {
      {0, 15, {Sound::titleTheme, Sound::playButton}, "the title theme and the play button"},
      {16, 97, {Sound::birds, Sound::tap}, "the meadow's birds and the gate button's tap"},
      {98, 181, {Sound::birds, Sound::chime, Sound::gate}, "the birds, the rainbow's chime and the gate"},
      {182, kAdventureFrames - 1, {Sound::hum, Sound::rubble}, "the harp's hum and the fog's rubble"},
  };
  for (const Stretch& stretch : stretches) {
    double bound = 1.0;
    for (Sound heard : stretch.sounds) {
      const SoundSteps steps = stepsOf(heard);
      bound += steps.step * static_cast<double>(DemoSounds::kRate) / 48000.0 +
               steps.peak / static_cast<double>(FMOD::Studio::Kit::Mixer::rampFrames);
    }
    for (size_t at = std::max<size_t>(2, size_t(stretch.first) * 1600); at < size_t(stretch.last + 1) * 1600; ++at) {
      ASSERT_LE(std::abs(samples[at] - samples[at - 2]), bound)
          << "frame " << at / 1600 << ", sample " << at % 1600 / 2 << ": " << stretch.what;
    }
  }
}

// The hum, alone in the grove until the fog is dragged (frames 182 to 249),
// is the synthesizer's sum of sines: over one second of it (a whole number of
// cycles of each), each partial has its weight's amplitude (level * weight /
// 256 of the 16-bit scale, within 1 %) and less than a ten-thousandth of the
// energy lies anywhere else.
TEST_F(EndToEnd, TheGrovesHumIsItsPartialsSines) {
  ASSERT_EQ(adventure.status, 0) << adventure.output;
  const std::vector<int16_t> samples = samplesOf(sound("adventure", "adventure"));
  ASSERT_EQ(samples.size(), size_t{kAdventureFrames} * 800 * 2);
  std::vector<double> left;
  for (size_t at = 185 * 1600; at < 245 * 1600; at += 2) left.push_back(samples[at]);
  double energy = 0.0;
  for (double x : left) energy += x * x;
  double inPartials = 0.0;
  for (const DemoSounds::Partial& partial : DemoSounds::kHumPartials) {
    const double w = 2.0 * M_PI * static_cast<double>(partial.milliHertz) / 1000.0 / 48000.0;
    double s1 = 0.0, s2 = 0.0;
    for (double x : left) {
      const double s0 = x + 2.0 * std::cos(w) * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const double amplitude = 2.0 * std::sqrt(s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2) / left.size();
    const double expected = DemoSounds::kHumLevel * partial.weight / 256.0 * 32767.0 / 32768.0;
    EXPECT_NEAR(amplitude, expected, 0.01 * expected) << partial.milliHertz << " mHz";
    inPartials += amplitude * amplitude / 2.0 * static_cast<double>(left.size());
  }
  EXPECT_LT((energy - inPartials) / energy, 1e-4);
}

}  // namespace
