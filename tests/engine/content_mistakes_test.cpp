// The mistakes a content author makes in a scene, each told by one line that
// names the file and the row: a cutscene file that is not well formed, a
// switch to a scene without a folder, a number that is not a number, a box a
// component cannot use. Each
// line is written once, where the mistake is met, and not again while the
// scene plays; what the engine reads as intended stays quiet.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "scene_fixture.h"

namespace {

// One row of the table and one test case. The pointers are to string literals, so rows can be
// copied freely and nothing is freed.
struct Mistake {
  const char* name;
  const char* file;  // bundle path; null for none
  const char* contents;
  // Most rows switch to "tower", whose folder the test makes; the row that names "towr" relies on
  // that folder being absent.
  const char* scene;     // the scene switched to
  const char* expected;  // the line it prints; null: no warning or error at all
};

// Rows in the expected lines count from 1 and name the place where the reader noticed the mistake.
// An unclosed Wait on row 2 is told as 3, where the wrong end tag stands, and the Wait whose
// duration is on the line below its tag is told with the attribute's row, 3. The box rows differ
// in which sides are wrong: (300, 170) to (190, 230) fails on both axes, since 300 is right of 190
// and 170 is below 230, so one line must name both faults.
const Mistake kMistakes[] = {
    {"CutsceneEndTagOnLine3", "scenes/tower/ring.xml", "<Action name=\"ring\">\n  <Wait>\n</Action>\n", "tower",
     "Error: failed to load cutscene\nscenes/tower/ring.xml: Error reading end tag.(3)\n"},
    {"CutsceneEndTagOnLine5", "scenes/tower/ring.xml",
     "<!-- the ring -->\n<Action name=\"ring\">\n  <Wait duration=\"1\"/>\n  <Wait>\n</Action>\n", "tower",
     "Error: failed to load cutscene\nscenes/tower/ring.xml: Error reading end tag.(5)\n"},
    {"SwitchToAMissingScene", nullptr, nullptr, "towr",
     "Warning: Scene folder \"scenes/towr\" does not exist: the switch is refused (switchScene)\n"},
    {"EntityPositionNotANumber", "scenes/tower/entities/hero.xmlc",
     "<Entity name=\"hero\">\n  <Position>\n    <Vector x=\"abc\" y=\"2\"/>\n  </Position>\n</Entity>\n", "tower",
     "Warning: scenes/tower/entities/hero.xmlc row 3, element \"Vector\": attribute \"x\" is \"abc\", not a number; "
     "read as 0\n"},
    {"CopiesOfOneElementWarnOnce", "scenes/tower/entities/crowd.xmlc",
     "<MultipleEntities number=\"3\">\n  <Position><Vector x=\"left\"/></Position>\n</MultipleEntities>\n"
     "<Entity name=\"watcher\"/>\n",
     "tower",
     "Warning: scenes/tower/entities/crowd.xmlc row 2, element \"Vector\": attribute \"x\" is \"left\", not a number; "
     "read as 0\n"},
    {"CutsceneElementNotANumber", "scenes/tower/ring.xml",
     "<ActionChain name=\"ring\">\n  <Wait\n    duration=\"soon\"/>\n</ActionChain>\n", "tower",
     "Warning: scenes/tower/ring.xml row 3, element \"Wait\": attribute \"duration\" is \"soon\", not a number; "
     "read as 0\n"},
    {"TrailingTextIsQuiet", "scenes/tower/entities/hero.xmlc",
     "<Entity name=\"hero\"><Position><Vector x=\"12px\" y=\" 3\"/></Position></Entity>\n", "tower", nullptr},
    {"EmptyNumberIsQuiet", "scenes/tower/entities/hero.xmlc",
     "<Entity name=\"hero\"><Position><Vector x=\"\"/></Position></Entity>\n", "tower", nullptr},
    {"UnknownComponentIsQuiet", "scenes/tower/entities/hero.xmlc",
     "<Entity name=\"hero\"><Components><NoSuchComponent/></Components></Entity>\n", "tower", nullptr},
    {"BoxWrittenTopLeftFirstOnTheScreen", "scenes/tower/entities/wisp.xmlc",
     "<HudElement name=\"wisp\">\n  <Components>\n    <PuzzleHelper>\n"
     "      <Rect><Vector x=\"190\" y=\"170\"/><Vector x=\"300\" y=\"230\"/></Rect>\n"
     "    </PuzzleHelper>\n  </Components>\n</HudElement>\n",
     "tower",
     "Warning: PuzzleHelper of \"wisp\" cannot use the box (190, 170) to (300, 230) from "
     "scenes/tower/entities/wisp.xmlc row 4: its top is not above its bottom (y grows upward: the first corner is "
     "the one with the greater y)\n"},
    {"BoxWithItsSidesSwapped", "scenes/tower/entities/wisp.xmlc",
     "<Entity name=\"wisp\"><Components><PuzzleHelper>\n"
     "<Rect><Vector x=\"300\" y=\"170\"/><Vector x=\"190\" y=\"230\"/></Rect></PuzzleHelper></Components></Entity>\n",
     "tower",
     "Warning: PuzzleHelper of \"wisp\" cannot use the box (300, 170) to (190, 230) from "
     "scenes/tower/entities/wisp.xmlc row 2: its left is not left of its right and its top is not above its bottom "
     "(y grows upward: the first corner is the one with the greater y)\n"},
    {"BoxWithTheGreaterYFirstIsQuiet", "scenes/tower/entities/wisp.xmlc",
     "<HudElement name=\"wisp\"><Components><PuzzleHelper>"
     "<Rect><Vector x=\"190\" y=\"230\"/><Vector x=\"300\" y=\"170\"/></Rect></PuzzleHelper></Components></HudElement>\n",
     "tower", nullptr},
    {"NoBoxIsQuiet", "scenes/tower/entities/wisp.xmlc",
     "<Entity name=\"wisp\"><Components><PuzzleHelper/><CameraController/></Components></Entity>\n", "tower",
     nullptr},
};

// GoogleTest finds this by argument type when it prints a parameter; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const Mistake& mistake, std::ostream* out) { *out << mistake.name; }

// Counts occurrences that do not overlap, since each search resumes after the whole match. The
// part must not be empty: the search would resume at the same place and never end.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The scene fixture supplies the folders, the start and the captured output; the interface
// supplies the row through GetParam.
class ContentMistake : public SceneTest, public testing::WithParamInterface<Mistake> {};

TEST_P(ContentMistake, IsToldOnceWhereItIsMet) {
  const Mistake& mistake = GetParam();
  // The file has to be in the bundle before the engine starts and the scene loads, or there would
  // be no mistake to meet.
  if (mistake.file != nullptr) bundle(mistake.file, mistake.contents);
  root.makeFolder("bundle/scenes/tower");
  start();
  std::string logged = load(mistake.scene);
  // Three frames run after the load, so a line that is written again on each update is counted
  // more than once and fails the test.
  logged += printed([] {
    for (int frame = 0; frame < 3; ++frame) engine().update();
  });
  // The first check wants the exact line once; the second wants no other warning or error beside
  // it. The colon matters in the count: "Error: failed to load cutscene" counts, while "Error
  // reading end tag" in the same message does not, so a cutscene row still totals 1.
  if (mistake.expected != nullptr) {
    EXPECT_EQ(occurrences(logged, mistake.expected), 1U) << logged;
    EXPECT_EQ(occurrences(logged, "Warning: ") + occurrences(logged, "Error: "), 1U) << logged;
  } else {
    EXPECT_EQ(logged.find("Warning: "), std::string::npos) << logged;
    EXPECT_EQ(logged.find("Error: "), std::string::npos) << logged;
  }
}

// The row's name becomes the end of the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scene, ContentMistake, testing::ValuesIn(kMistakes),
                         [](const testing::TestParamInfo<Mistake>& each) { return std::string(each.param.name); });

}  // namespace
