#include "components/text_box_component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "components/text_layout.h"
#include "core/event_words.h"
#include "font_fixture.h"

namespace {

using Vesk::ComponentTextBox;
using Vesk::Entity;
using Vesk::Event;
using Vesk::Vector3;
using Lines = std::vector<std::wstring>;

// Ten pixels a character, spaces included.
float tenEach(wchar_t) { return 10.0f; }

TEST(TextBreaking, LinesBreakAtSpacesByWidth) {
  struct Case {
    const wchar_t* text;
    float width;
    Lines lines;
  };
  const Case cases[] = {
      {L"ab cd ef", 100, {L"ab cd ef"}},                        // fits, spaces and all
      {L"abcd efgh ijkl", 100, {L"abcd efgh", L"ijkl"}},         // 90, then the third word
      {L"abcdefghijklm abc", 100, {L"abcdefghijklm", L"abc"}},   // 130 overflows alone
      {L"abcdefghijklm", 100, {L"abcdefghijklm"}},               // one word, no space
      {L"abcd efgh ijkl mnop", 90, {L"abcd efgh", L"ijkl mnop"}},
      {L" abcd efgh ijkl", 100, {L" abcd efgh", L"ijkl"}},       // a leading space stays
      {L"abcd  efgh", 40, {L"abcd", L"", L"efgh"}},              // a doubled space at a cut
      {L"", 100, {L""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Vesk::breakAtSpaces(c.text, c.width, 1.0f, tenEach), c.lines)
        << testing::PrintToString(std::wstring(c.text));
  }
}

// Widths that fall again (a negative advance) or a negative scale make every
// cut of a line count, not only those before the line got too wide.
TEST(TextBreaking, ShrinkingWidthsStillGiveTheLongestFittingStart) {
  // "<" moves back 30 pixels, every other character ten forward.
  const auto withBackstep = [](wchar_t character) { return character == L'<' ? -30.0f : 10.0f; };
  struct Case {
    const wchar_t* text;
    float width;
    float scale;
    Lines lines;
  };
  const Case cases[] = {
      {L"abcd ef<<< gh ijklmn", 50, 1, {L"abcd ef<<< gh", L"ijklmn"}},  // 80; 40, -20, 10 at the spaces
      {L"abcd ef<<< gh ijklmn", 50, 0.5f, {L"abcd ef<<< gh ijklmn"}},  // 60 x 0.5 fits
      {L"ab cd ef", -50, -1, {L"ab cd ef"}},                           // -80 is not wider than -50
      {L"ab cd ef", -85, -1, {L"ab", L"cd", L"ef"}},                    // every start is wider
      {L"ab cd ef", 10, std::nanf(""), {L"ab cd ef"}},                  // NaN is never wider
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Vesk::breakAtSpaces(c.text, c.width, c.scale, withBackstep), c.lines)
        << testing::PrintToString(std::wstring(c.text)) << " " << c.width << " " << c.scale;
  }
}

// The breaking used to measure every candidate line from its start: cubic in
// the text for a narrow box. Counted in characters measured, it is linear.
TEST(TextBreaking, WorkIsLinearInTheText) {
  std::wstring words;
  for (int i = 0; i < 2000; ++i) words += L"word" + std::to_wstring(i % 10) + L" ";
  std::wstring megabyte;
  while (megabyte.size() < (1u << 20)) megabyte += L"a few words in a long text ";
  struct Case {
    const std::wstring* text;
    float width;
  };
  const Case cases[] = {{&words, 1.0f}, {&words, 60.0f}, {&megabyte, 300.0f}, {&megabyte, 1e9f}};
  for (const Case& c : cases) {
    std::size_t measured = 0;
    const auto counting = [&measured](wchar_t) {
      ++measured;
      return 10.0f;
    };
    const Lines lines = Vesk::breakAtSpaces(*c.text, c.width, 1.0f, counting);
    EXPECT_LE(measured, 3 * c.text->size()) << c.width;
    std::size_t characters = 0;
    for (const std::wstring& line : lines) characters += line.size() + 1;
    EXPECT_EQ(characters, c.text->size() + 1) << c.width;  // every character kept but the cut spaces
  }
}

TEST(TextBreaking, JapaneseLinesSplitAtTheSeparators) {
  struct Case {
    const wchar_t* text;
    bool anchoredLeft;
    Lines lines;
  };
  const Case cases[] = {
      {L"A;B;C", false, {L"A", L"B", L"C"}},
      {L"A~B;C", false, {L"AB", L"C"}},  // centred: "~" dropped
      {L"A~B;C", true, {L"A", L"BC"}},   // left: a "~" splits, ";" dropped
      {L"A;B;C", true, {L"A", L"B", L"C"}},
      {L";A;", true, {L"", L"A", L""}},  // empty pieces are kept
      {L"one long line without separators", true, {L"one long line without separators"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Vesk::splitJapaneseLines(c.text, c.anchoredLeft), c.lines);
}

// Letters and spaces advance 10 pixels; lines are 20 high.
class TextBoxes : public FontWorld {
 protected:
  void SetUp() override {
    FontWorld::SetUp();
    fixedFont("fixed", 10.0f, 10.0f, 20.0f);
  }
  ComponentTextBox* box(const std::string& children, bool hud = true) {
    const char* element = hud ? "HudElement" : "Entity";
    Entity* entity = load("<" + std::string(element) + " name=\"b" + std::to_string(++made) +
                          "\"><Position><Vector x=\"100\" y=\"50\"/></Position><Components><TextBox>"
                          "<Font>fixed</Font>" + children + "</TextBox></Components></" + element + ">");
    return componentOf<ComponentTextBox>(entity);
  }
  static std::vector<float> ys(const ComponentTextBox& component) {
    std::vector<float> out;
    for (const Vector3& offset : component.getLineOffsets()) out.push_back(offset.y);
    return out;
  }
  void japanese() {
    Vesk::TextServices services;
    services.isJapanese = [] { return true; };
    Vesk::setTextServices(services);
  }
  int made = 0;
};

TEST_F(TextBoxes, LinesStackOneStepApart) {
  // Line spacing: line height x scale.y - 3, a step of spacing + 2.
  ComponentTextBox* component = box("<String>abcd efgh ijkl</String><Anchor x=\"0.5\" y=\"0.5\"/>");
  EXPECT_EQ(component->getLines(), (Lines{L"abcd efgh", L"ijkl"}));
  EXPECT_EQ(component->getLineSpacing(), 17.0f);
  ASSERT_EQ(component->getLineOffsets().size(), 2u);
  EXPECT_EQ(component->getLineOffsets()[0], Vector3(-45, -10, 0));
  EXPECT_EQ(component->getLineOffsets()[1], Vector3(-20, 9, 0));

  ComponentTextBox* narrow = box("<String>abcd efgh ijkl</String><Width>40</Width><Scale x=\"1\" y=\"2\"/>");
  EXPECT_EQ(narrow->getLines(), (Lines{L"abcd", L"efgh", L"ijkl"}));
  EXPECT_EQ(ys(*narrow), (std::vector<float>{0, 39, 78}));
}

TEST_F(TextBoxes, TheFontScaleWidensTheMeasureAndTheStep) {
  ComponentTextBox* component = box("");
  Entity* entity = component->getEntity();
  entity->emit("onSetFontScale", 2.0f);
  std::string text = "abcd efgh ijkl";
  entity->emit("onSetText", text);
  // Each word is 80 wide at font scale 2, two of them 180: one word a line.
  EXPECT_EQ(component->getLines(), (Lines{L"abcd", L"efgh", L"ijkl"}));
  // Spacing 2 x (20 x 2) x 1 - 3 = 77; step 77 / 2 + 2 = 40.5, floored.
  EXPECT_EQ(component->getLineSpacing(), 77.0f);
  EXPECT_EQ(ys(*component), (std::vector<float>{0, 40, 81}));

  entity->emit("onSetFontScale", 0.0f);
  entity->emit("onSetText", text);
  EXPECT_EQ(component->getLines(), (Lines{L"abcd efgh ijkl"}));  // measures 0: fits
  for (const Vector3& offset : component->getLineOffsets()) EXPECT_TRUE(std::isfinite(offset.y));
}

// The style events the box shares with the "Text" component reach the box's
// own text: a new scale re-places its lines, a new text breaks them again.
TEST_F(TextBoxes, StyleEventsReachTheLines) {
  fixedFont("wide", 20.0f, 20.0f, 30.0f);
  ComponentTextBox* component = box("<String>abcd efgh ijkl</String><Anchor x=\"0.5\" y=\"0.5\"/>");
  Entity* entity = component->getEntity();
  entity->emit("onSetScaleY", 2.0f);
  // Not broken again: the same lines and spacing, offsets of scale.y 2.
  EXPECT_EQ(component->getLines(), (Lines{L"abcd efgh", L"ijkl"}));
  EXPECT_EQ(component->getLineOffsets(), (std::vector<Vector3>{{-45, -20, 0}, {-20, -1, 0}}));
  EXPECT_EQ(entity->getScale(), Vector3(1.0f, 2.0f, 1.0f));
  entity->emit("onSetFontScale", 3.0f);
  EXPECT_EQ(component->getFontScale(), 3.0f);
  EXPECT_EQ(component->getLineOffsets(), (std::vector<Vector3>{{-45, -20, 0}, {-20, -1, 0}}));
  entity->emit("onSetFontScale", 1.0f);

  // A font alone leaves the lines; the next text is broken in it.
  Event fontOnly;
  std::string wide = "wide";
  fontOnly.setPointer(Vesk::Event::DATA2, &wide);
  entity->emit("onSetText", &fontOnly);
  EXPECT_EQ(component->getFont(), "wide");
  EXPECT_EQ(component->getLines(), (Lines{L"abcd efgh", L"ijkl"}));
  std::string text = "abcd efgh";
  entity->emit("onSetText", text);
  EXPECT_EQ(component->getLines(), (Lines{L"abcd", L"efgh"}));  // 180 wide in "wide"
  EXPECT_EQ(component->getLineSpacing(), 57.0f);                 // 30 x 2 - 3

  float answer = 0.0f;
  entity->emit("onSetAlpha", 0.5f);
  EXPECT_EQ(component->getColour().a, 127);
  entity->emit("onGetAlpha", &answer);
  EXPECT_FLOAT_EQ(answer, 127.0f / 255.0f);
  entity->emit("onSetRotation", 33.0f);
  entity->emit("onGetRotation", &answer);
  EXPECT_EQ(answer, 33.0f);
}

TEST_F(TextBoxes, JapaneseTextSplitsAtSeparatorsAndCentresShortBlocks) {
  japanese();
  // Centred: a block of three sits half a step (19 / 2) lower, floored.
  ComponentTextBox* centred = box("<String>A;B;C</String><Anchor x=\"0.5\" y=\"0\"/>");
  EXPECT_EQ(centred->getLines(), (Lines{L"A", L"B", L"C"}));
  EXPECT_EQ(ys(*centred), (std::vector<float>{9, 28, 47}));
  EXPECT_EQ(centred->getLineOffsets()[0].x, -5.0f);
  ComponentTextBox* five = box("<String>A;B;C;D;E</String><Anchor x=\"0.5\" y=\"0\"/>");
  EXPECT_EQ(ys(*five).front(), 0.0f);

  // Anchored left: two more pixels of spacing, and "~" splits.
  ComponentTextBox* left = box("<String>A~B;C</String>");
  EXPECT_EQ(left->getLines(), (Lines{L"A", L"BC"}));
  EXPECT_EQ(left->getLineSpacing(), 19.0f);
  EXPECT_EQ(ys(*left), (std::vector<float>{0, 21}));
  // Width plays no part.
  ComponentTextBox* wide = box("<String>abcd efgh ijkl mnop</String><Width>20</Width>");
  EXPECT_EQ(wide->getLines(), (Lines{L"abcd efgh ijkl mnop"}));
}

// On a "_2x" screen the width is kept in text units: points / scale.x.
TEST_F(TextBoxes, TheWidthFollowsTheScaleInPoints) {
  startDrawing(640, 960);
  fixedFont("fixed", 10.0f, 10.0f, 20.0f, "_2x");
  ComponentTextBox* component = box("<Width>100</Width><Scale x=\"1\" y=\"1\"/>");
  Entity* entity = component->getEntity();
  EXPECT_EQ(component->getScale(), Vector3(0.5f, 0.5f, 0.0f));  // the Scale element has no z
  float answer = 0.0f;
  entity->emit("onGetTextWidth", &answer);
  EXPECT_EQ(answer, 200.0f);
  entity->emit("onSetScaleX", 2.0f);  // scale.x 1: the same 100 points are 100 units
  EXPECT_EQ(component->getWidth(), 100.0f);
  entity->emit("onSetScale", Vector3(0.5f, 1.0f, 1.0f));
  EXPECT_EQ(component->getWidth(), 400.0f);
  EXPECT_EQ(entity->getScale(), Vector3(0.5f, 1.0f, 1.0f));
  entity->emit("onSetTextWidth", 50.0f);
  EXPECT_EQ(component->getWidth(), 200.0f);
  entity->emit("onSetScaleX", 0.0f);  // no division by zero
  EXPECT_TRUE(std::isfinite(component->getWidth()));
  entity->emit("onSetTextWidth", 50.0f);
  EXPECT_TRUE(std::isfinite(component->getWidth()));
}

TEST_F(TextBoxes, EveryLineIsDrawnAtItsOffset) {
  startDrawing(320, 480);
  Vesk::EntityManager::Services services;
  services.worldToScreen = [](Vector3& p) { p = Vector3(p.x + 1000.0f, 480.0f - p.y, p.z); };
  entities->setServices(services);
  ComponentTextBox* component =
      box("<String>abcd efgh ijkl</String><Anchor x=\"0.5\" y=\"0\"/><Colour a=\"200\"/><Rotation>3</Rotation>",
          false);
  Entity* entity = component->getEntity();
  entity->emit("onSetRenderAlpha", 0.5f);
  emitGlobal("onOverlayRenderText");
  const std::vector<Vesk::t_RenderItem> items = drawing->getQueuedItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(drawing->getQueuedText(items[0]), L"abcd efgh");
  EXPECT_EQ(drawing->getQueuedText(items[1]), L"ijkl");
  // The world entity at (100, 50) is at (1100, 430) on the screen.
  EXPECT_EQ(Vector3(items[0].ax, items[0].ay, items[0].z), Vector3(1055, 430, 0));
  EXPECT_EQ(Vector3(items[1].ax, items[1].ay, items[1].z), Vector3(1080, 449, 0));
  EXPECT_EQ(Vector3(items[1].bx, items[1].by, items[1].bz), Vector3(20, -19, 0));
  EXPECT_EQ(items[0].colour.a, 100);
  EXPECT_EQ(component->getColour().a, 200);
  EXPECT_EQ(items[0].rotation, 3.0f);  // no camera rotation without an engine
  drawing->flushRenderQueue();

  entity->emit("onSetRenderAlpha", 0.0f);
  emitGlobal("onOverlayRenderText");
  EXPECT_TRUE(drawing->getQueuedItems().empty());

  Event question;
  entity->emit("onGetTextBox", &question);
  EXPECT_EQ(question.pointer<ComponentTextBox>(Vesk::Event::DATA1), component);
}

}  // namespace
