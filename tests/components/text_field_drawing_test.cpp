// The text field drawn over the frame where the host asks for it: the
// picture worked out from the field, and its pixels on real Mesa in the demo
// font.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "components/text_field_component.h"
#include "font_fixture.h"
#include "platform/host/text_field.h"
#include "source_folder.h"

namespace {

using Vesk::Colour;
using Vesk::ComponentTextField;
using Vesk::FieldPicture;
using Vesk::Vector3;
using Vesk::Platform::FieldBorder;
using Vesk::Platform::TextField;
using Vesk::Platform::textFieldLayer;

// A font of 5-pixel advances and lines 10 pixels high.
Vector3 fixedMeasure(const std::wstring& text) { return Vector3(5.0f * static_cast<float>(text.size()), 10.0f, 0.0f); }

TEST(FieldPicture, TextPlaceholderCaretAndFit) {
  struct Case {
    const char* what;
    float width, height, scale, alpha;
    const char* text;
    bool focused, secure;
    FieldBorder border;
    std::wstring shown;
    Vector3 textPosition;
    float textScale;
    Colour colour;
    Vector3 caret;  // position; (0, 0, 0) for none
  };
  const Colour black(0, 0, 0, 255);
  const Colour grey(178, 178, 178, 255);
  const Case cases[] = {
      {"text from the inset, centred", 100, 30, 1, 1, "abc", false, false, FieldBorder::RoundedRect, L"abc",
       {16, 30, 0}, 1, black, {}},
      {"the caret after it while focused", 100, 30, 1, 1, "abc", true, false, FieldBorder::RoundedRect, L"abc",
       {16, 30, 0}, 1, black, {31, 30, 0}},
      {"empty: the placeholder, greyed, the caret before it", 100, 30, 1, 1, "", true, false, FieldBorder::None,
       L"name", {16, 30, 0}, 1, grey, {16, 30, 0}},
      {"a password shows asterisks", 100, 30, 1, 1, "p\xC3\xA9n", false, true, FieldBorder::RoundedRect, L"***",
       {16, 30, 0}, 1, black, {}},
      // 40 wide: 27 points of room beside the insets and the caret.
      {"too long: its head is cut", 40, 30, 1, 1, "abcdefghij", true, false, FieldBorder::RoundedRect, L"fghij",
       {16, 30, 0}, 1, black, {41, 30, 0}},
      {"too tall: scaled down to the frame", 100, 15, 2, 1, "ab", false, false, FieldBorder::RoundedRect, L"ab",
       {16, 20, 0}, 1.5f, black, {}},
      {"scaled where it fits", 100, 30, 2, 1, "ab", true, false, FieldBorder::RoundedRect, L"ab", {16, 25, 0}, 2,
       black, {36, 25, 0}},
      {"the field's alpha", 100, 30, 1, 0.8f, "ab", false, false, FieldBorder::RoundedRect, L"ab", {16, 30, 0}, 1,
       Colour(0, 0, 0, 204), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextField field({10.0f, 20.0f, c.width, c.height});
    field.setText(c.text);
    field.setPlaceholder("name");
    field.setSecureTextEntry(c.secure);
    field.setBorder(c.border);
    field.setAlpha(c.alpha);
    field.setRotation(-std::numbers::pi_v<float> / 2.0f);
    if (c.focused) field.becomeFirstResponder();
    const FieldPicture picture = Vesk::pictureField(field, fixedMeasure, c.scale);
    EXPECT_EQ(picture.centre, Vector3(10.0f + c.width / 2.0f, 20.0f + c.height / 2.0f, 0.0f));
    EXPECT_EQ(picture.rotation, -std::numbers::pi_v<float> / 2.0f);
    EXPECT_EQ(picture.box, c.border != FieldBorder::None);
    EXPECT_EQ(picture.boxPosition, Vector3(10.0f, 20.0f, 0.0f));
    EXPECT_EQ(picture.boxSize, Vector3(c.width, c.height, 0.0f));
    EXPECT_EQ(picture.boxColour, Colour(255, 255, 255, static_cast<uint8_t>(c.alpha == 1 ? 255 : 204)));
    EXPECT_EQ(picture.text, c.shown);
    EXPECT_EQ(picture.textPosition, c.textPosition);
    EXPECT_EQ(picture.textScale, c.textScale);
    EXPECT_EQ(picture.textColour, c.colour);
    EXPECT_EQ(picture.caret, c.focused);
    if (c.focused) {
      EXPECT_EQ(picture.caretPosition, c.caret);
      EXPECT_EQ(picture.caretSize, Vector3(1.0f, 10.0f * c.textScale, 0.0f));
    }
    field.resignFirstResponder();
  }
}

// A long text is neither cut in the field nor measured whole for its picture:
// only the end that shows is, a character at a time.
TEST(FieldPicture, ALongTextKeepsWholeAndOnlyItsShownEndIsMeasured) {
  const std::string long_a(20000, 'a');
  std::string acutes;
  for (int i = 0; i < 10000; ++i) acutes += "\xC3\xA9";
  struct Case {
    const char* what;
    std::string text;
    bool secure;
    std::wstring shown;
  };
  const Case cases[] = {
      {"plain", long_a + "xyz", false, L"aaxyz"},
      {"a password", long_a + "xyz", true, L"*****"},
      {"two-byte characters", acutes + "end", false, L"\u00e9\u00e9end"},
      {"a stray continuation byte stands for itself", long_a + "\x80xyz", false, L"a\u0080xyz"},
      {"cut at a NUL as it decodes", "abc" + std::string(1, '\0') + long_a, false, L"abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextField field({10.0f, 20.0f, 40.0f, 30.0f});  // 27 points of room: five characters
    field.setText(c.text);
    field.setSecureTextEntry(c.secure);
    field.becomeFirstResponder();
    int measured = 0;
    const auto counting = [&measured](const std::wstring& text) {
      ++measured;
      return fixedMeasure(text);
    };
    const FieldPicture picture = Vesk::pictureField(field, counting, 1.0f);
    EXPECT_EQ(picture.text, c.shown);
    EXPECT_LE(measured, 10);
    EXPECT_EQ(field.getText(), c.text);
    field.resignFirstResponder();
  }

  // Typed a character at a time, three megabytes stay whole too.
  TextField typedInto({10.0f, 20.0f, 40.0f, 30.0f});
  typedInto.becomeFirstResponder();
  const std::string typed(3000000, 'b');
  textFieldLayer().typeText(typed);
  EXPECT_EQ(typedInto.getText().size(), typed.size());
  typedInto.resignFirstResponder();
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A pixel of the frame read back: lit when any channel shows, ink where the
// field's black text or caret lies on its white box.
struct Pixels {
  std::vector<unsigned char> rgba = std::vector<unsigned char>(320 * 480 * 4);
  const unsigned char* at(int x, int y) const { return &rgba[static_cast<std::size_t>(((479 - y) * 320 + x) * 4)]; }
  bool lit(int x, int y) const { return at(x, y)[0] > 30 || at(x, y)[1] > 30 || at(x, y)[2] > 30; }
  bool white(int x, int y) const { return at(x, y)[0] > 220 && at(x, y)[1] > 220 && at(x, y)[2] > 220; }
};

struct Box {
  int left = 320, top = 480, right = -1, bottom = -1;  // inclusive
  void add(int x, int y) {
    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  }
  bool empty() const { return right < left; }
  // "left,top right,bottom", for messages.
  friend std::string edges(const Box& box) {
    return std::to_string(box.left) + "," + std::to_string(box.top) + " " + std::to_string(box.right) + "," +
           std::to_string(box.bottom);
  }
  bool within(int x0, int y0, int x1, int y1) const { return left >= x0 && right < x1 && top >= y0 && bottom < y1; }
};

// The demo font stands in for the engine's "conduit_itc", in which fields
// draw.
class DrawnFields : public FontWorld {
 protected:
  void SetUp() override {
    FontWorld::SetUp();
    const std::string demoFonts = sourceFolder() + "/data/fonts/";
    bundleFile("fonts/conduit_itc.fnt", readFile(demoFonts + "vale_pixel.fnt"));
    bundleFile("fonts/conduit_itc_0.png", readFile(demoFonts + "vale_pixel_0.png"));
    startDrawing(320, 480);
    textFieldLayer().setDrawnOverFrame(true);
  }
  void TearDown() override {
    textFieldLayer().setDrawnOverFrame(false);
    FontWorld::TearDown();
  }

  ComponentTextField* shownField(const std::string& name, const std::string& children, float x, float y,
                                 const std::string& text) {
    Vesk::Entity* entity = load("<HudElement name=\"" + name + "\"><Position><Vector x=\"" + std::to_string(x) +
                                "\" y=\"" + std::to_string(y) + "\"/></Position><Components><TextField width=\"150\" " +
                                "height=\"30\">" + children + "</TextField></Components></HudElement>");
    std::string typed = text;
    entity->emit("onSetText", typed);
    quietly([entity] { entity->emit("onShow"); });
    return componentOf<ComponentTextField>(entity);
  }

  // One frame: the overlay text pass drawn and read back.
  Pixels frame() {
    Vesk::DriverGraphics::getSingleton()->beginFrame(Vector3(1.0f));
    drawing->beginOverlay(Vector3(1.0f));
    quietly([this] { emitGlobal("onOverlayRenderText"); });
    drawing->flushRenderQueue();
    Pixels pixels;
    glReadPixels(0, 0, 320, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba.data());
    drawing->endOverlay();
    return pixels;
  }

  static Box litBox(const Pixels& pixels) {
    Box box;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (pixels.lit(x, y)) box.add(x, y);
      }
    }
    return box;
  }
  static Box inkBox(const Pixels& pixels, const Box& inside) {
    Box box;
    for (int y = inside.top; y <= inside.bottom; ++y) {
      for (int x = inside.left; x <= inside.right; ++x) {
        if (!pixels.white(x, y)) box.add(x, y);
      }
    }
    return box;
  }
};

// A portrait field on a phone sits at (25, 130), 150 by 30.
TEST_F(DrawnFields, AFocusedFieldShowsItsTextAndCaretInsideItsRectangle) {
  ComponentTextField* component = shownField("name", "<Portrait/>", 0, 0, "Wren");
  ASSERT_TRUE(component->getField()->isFirstResponder());
  const Pixels pixels = frame();

  const Box lit = litBox(pixels);
  EXPECT_EQ(edges(lit), "25,130 174,159");
  const Box ink = inkBox(pixels, lit);
  ASSERT_FALSE(ink.empty());
  // From the 6-point inset, in the 11-pixel line centred in the 30 rows
  // (its top at 130 + 9.5, snapped to 139).
  EXPECT_TRUE(ink.within(31, 139, 174 - 6, 150)) << edges(ink);
  EXPECT_LE(ink.left, 32);
  // The caret: the ink's last column, dark down the whole line, right after
  // the text's advance.
  const float advance = fonts->measureText("conduit_itc", L"Wren").x;
  EXPECT_EQ(ink.right, 31 + static_cast<int>(advance));
  int caretRows = 0;
  for (int y = 139; y < 150; ++y) caretRows += pixels.white(ink.right, y) ? 0 : 1;
  EXPECT_EQ(caretRows, 11);
  // The column before it is part of the text's trailing blank.
  int beforeCaret = 0;
  for (int y = 139; y < 150; ++y) beforeCaret += pixels.white(ink.right - 1, y) ? 0 : 1;
  EXPECT_EQ(beforeCaret, 0);
}

// A landscape field turns a quarter counter-clockwise about its centre, as
// the native field's -pi/2 does: from (100, 200), 150 by 30, it shows 30 wide
// and 150 tall about (175, 215), its text reading upward, the caret above it.
TEST_F(DrawnFields, ALandscapeFieldIsTurnedAboutItsCentre) {
  shownField("name", "", 100, 200, "Wren");
  const Pixels pixels = frame();
  const Box lit = litBox(pixels);
  EXPECT_EQ(edges(lit), "160,140 189,289");
  const Box ink = inkBox(pixels, lit);
  ASSERT_FALSE(ink.empty());
  EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);
  EXPECT_GE(ink.bottom, 289 - 8);  // the text starts near the bottom
  int caretColumns = 0;
  for (int x = lit.left; x <= lit.right; ++x) caretColumns += pixels.white(x, ink.top) ? 0 : 1;
  EXPECT_EQ(caretColumns, 11);
}

TEST_F(DrawnFields, NothingIsDrawnHiddenOrWhereTheHostDrawsNoFields) {
  ComponentTextField* component = shownField("name", "<Portrait/>", 0, 0, "Wren");
  component->getEntity()->emit("onHide");
  EXPECT_TRUE(litBox(frame()).empty());
  component->getEntity()->emit("onShow");
  textFieldLayer().setDrawnOverFrame(false);
  EXPECT_TRUE(litBox(frame()).empty());
}

}  // namespace
