/*
 * Checks how XML elements become numbers, strings, vectors, colours, curves, rectangles and
 * position handles, and what a reader leaves alone when its input is absent. Typically a test
 * parses a short text, hands the root element to one reader and compares the result with a value
 * set beforehand, so that kept and defaulted results can be told apart. The fixture owns one
 * document at a time and brings the position manager up before each of its tests and down
 * afterwards. The last tests capture printed output and check that a text with no leading number
 * is warned about once.
 */
#include "world/xml_values.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "world/position_manager.h"
#include "core/atof_cases.h"
#include "core/printed.h"

namespace {

using Vesk::Colour;
using Vesk::Vector3;

// The root element of a small document; the document lives with the test.
class XmlValues : public testing::Test {
 protected:
  // The manager must exist before a test reads positions. What its start-up prints is captured and
  // dropped, and the capture ends here because googletest allows one stdout capture at a time.
  void SetUp() override {
    testing::internal::CaptureStdout();
    Vesk::PositionManager::initialise();
    testing::internal::GetCapturedStdout();
  }
  void TearDown() override { Vesk::PositionManager::shutdown(); }

  // Each call replaces the document, which frees the former one, so an element from an earlier
  // call must not be used after the next. A parse error is reported but does not stop the test.
  const TiXmlElement* parse(const char* text) {
    document = std::make_unique<TiXmlDocument>();
    document->Parse(text);
    EXPECT_FALSE(document->Error()) << text;
    return document->RootElement();
  }

  std::unique_ptr<TiXmlDocument> document;
};

TEST_F(XmlValues, AttributesReadAsAtofAndAtoiWouldRead) {
  const TiXmlElement* e = parse(R"(<E a="2.5junk" b="" n="-7x" big="99999999999" s="text" huge="1e300"/>)");
  float f = -1;
  EXPECT_TRUE(Vesk::readAttribute(e, "a", f));
  EXPECT_EQ(f, 2.5f);  // trailing text ignored
  f = -1;
  EXPECT_FALSE(Vesk::readAttribute(e, "missing", f));
  EXPECT_FALSE(Vesk::readAttribute(nullptr, "a", f));
  EXPECT_EQ(f, -1.0f);
  EXPECT_TRUE(Vesk::readAttribute(e, "s", f));
  EXPECT_EQ(f, 0.0f);  // not a number
  // 1e300 is beyond the float range, about 3.4e38, and becomes infinity rather than the largest
  // float.
  EXPECT_TRUE(Vesk::readAttribute(e, "huge", f));
  EXPECT_EQ(f, std::numeric_limits<float>::infinity());

  int32_t i = 5;
  EXPECT_TRUE(Vesk::readAttribute(e, "n", i));
  EXPECT_EQ(i, -7);
  // 99999999999 does not fit 32 bits and is clamped to 2147483647.
  EXPECT_TRUE(Vesk::readAttribute(e, "big", i));
  EXPECT_EQ(i, std::numeric_limits<int32_t>::max());

  std::string s = "default";
  EXPECT_FALSE(Vesk::readAttribute(e, "missing", s));
  EXPECT_EQ(s, "default");
  EXPECT_EQ(Vesk::getAttribute(e, "missing", "fallback"), "fallback");
  EXPECT_EQ(Vesk::getAttribute(e, "s", "fallback"), "text");
  EXPECT_EQ(Vesk::getAttribute(nullptr, "s", "fallback"), "fallback");
  EXPECT_EQ(Vesk::countAttributes(e), 6);
  EXPECT_EQ(Vesk::countAttributes(nullptr), 0);

  // An element without text fails the read in both spellings and s keeps "default", unlike a
  // present but empty attribute, whose read succeeds. e must not be used from here on, since parse
  // replaces its document.
  EXPECT_FALSE(Vesk::readText(parse("<E/>"), s));
  EXPECT_FALSE(Vesk::readText(parse("<E></E>"), s));
  EXPECT_EQ(s, "default");
  EXPECT_TRUE(Vesk::readText(parse("<E>hello</E>"), s));
  EXPECT_EQ(s, "hello");
}

// An attribute that is present but empty is text like any other: atof and
// atoi give 0 for it, and as a name it is the empty name, not an absent one.
TEST_F(XmlValues, PresentButEmptyAttributesAreNotAbsent) {
  const TiXmlElement* e = parse(R"(<E b=""/>)");
  float f = -1;
  EXPECT_TRUE(Vesk::readAttribute(e, "b", f));
  EXPECT_EQ(f, 0.0f);
  int32_t i = 5;
  EXPECT_TRUE(Vesk::readAttribute(e, "b", i));
  EXPECT_EQ(i, 0);
  std::string s = "default";
  EXPECT_TRUE(Vesk::readAttribute(e, "b", s));
  EXPECT_EQ(s, "");
  EXPECT_EQ(Vesk::getAttribute(e, "b", "fallback"), "");
  ASSERT_NE(Vesk::attributeText(e, "b"), nullptr);
  EXPECT_EQ(Vesk::attributeText(e, "missing"), nullptr);

  struct Case { const char* xml; Colour expected; };
  // An empty channel reads as 0 while a missing one is 255: r alone gives 0, 255, 255, 255.
  const Case colours[] = {
      {R"(<C r=""/>)", Colour(0, 255, 255, 255)},
      {R"(<C r="" g="" b="" a=""/>)", Colour(0, 0, 0, 0)},
  };
  for (const Case& c : colours) {
    Colour colour(1, 2, 3, 4);
    Vesk::readColour(colour, parse(c.xml));
    EXPECT_EQ(colour, c.expected) << c.xml;
  }
  EXPECT_EQ(Vesk::readAlpha(parse(R"(<A a=""/>)")), 0.0f);
  Vector3 v(9, 9, 9);
  Vesk::readVector(v, parse(R"(<V x="" y="2"/>)"));
  EXPECT_EQ(v, Vector3(0, 2, 0));
}

TEST_F(XmlValues, VectorsColoursAndAlphas) {
  Vector3 v(9, 9, 9);
  Vesk::readVector(v, parse(R"(<V y="2" z="-3.5"/>)"));
  EXPECT_EQ(v, Vector3(0, 2, -3.5f));
  Vesk::readVector(v, nullptr);
  EXPECT_EQ(v, Vector3());

  struct Case { const char* xml; Colour expected; };
  // Channels are cut to a whole number and wrap at 256: 300 - 256 is 44, -1 becomes 255 and 12.9
  // becomes 12.
  const Case colours[] = {
      {R"(<C a="128"/>)", Colour(255, 255, 255, 128)},
      {R"(<C r="300"/>)", Colour(44, 255, 255, 255)},
      {R"(<C r="-1" g="0" b="12.9"/>)", Colour(255, 0, 12, 255)},
      {R"(<C/>)", Colour(255, 255, 255, 255)},
  };
  for (const Case& c : colours) {
    Colour colour(1, 2, 3, 4);
    Vesk::readColour(colour, parse(c.xml));
    EXPECT_EQ(colour, c.expected) << c.xml;
  }

  EXPECT_EQ(Vesk::readAlpha(parse("<A/>")), 1.0f);
  EXPECT_EQ(Vesk::readAlpha(parse(R"(<A a="0.25"/>)")), 0.25f);
  EXPECT_EQ(Vesk::readAlpha(nullptr), 1.0f);
}

TEST_F(XmlValues, CurvesByExactName) {
  Vesk::InterpolationFunction curve = Vesk::interpolate;
  Vesk::readInterpolation(curve, parse(R"(<E interpolation="sin"/>)"));
  EXPECT_EQ(curve, &Vesk::SinInterpolate);
  // A name without a match leaves the curve as it was, and so does a missing attribute, hence both
  // checks still find SinInterpolate.
  Vesk::readInterpolation(curve, parse(R"(<E interpolation="Log"/>)"));
  EXPECT_EQ(curve, &Vesk::SinInterpolate);
  Vesk::readInterpolation(curve, parse("<E/>"));
  EXPECT_EQ(curve, &Vesk::SinInterpolate);
  Vesk::readInterpolation(curve, parse(R"(<E interpolation="halfsin"/>)"));
  EXPECT_EQ(curve, &Vesk::HalfSinInterpolate);
}

TEST_F(XmlValues, RectanglesAndQuads) {
  Vesk::Rect rect(1, 1, 1, 1, 1, 1);
  // VectorUni is in fractions of 320 for x and 480 for y: 0.5 gives 160 and 240, and 1 with 0.25
  // gives 320 and 120. z is taken unscaled.
  Vesk::readRect(rect, parse(R"(<R><VectorUni x="0.5" y="0.5"/><VectorUni x="1" y="0.25" z="2"/></R>)"));
  EXPECT_EQ(rect.topLeft, Vector3(160, 240, 0));
  EXPECT_EQ(rect.bottomRight, Vector3(320, 120, 2));
  Vesk::readRect(rect, parse(R"(<R><Vector x="3" y="4"/></R>)"));
  EXPECT_EQ(rect.topLeft, Vector3(3, 4, 0));
  EXPECT_EQ(rect.bottomRight, Vector3(3, 4, 0));
  Vesk::readRect(rect, parse(R"(<R><VectorUni x="1"/><Vector x="5"/><Vector x="6"/></R>)"));
  EXPECT_EQ(rect.topLeft, Vector3(5, 0, 0));  // "Vector" before "VectorUni"
  EXPECT_EQ(rect.bottomRight, Vector3(6, 0, 0));
  // Without corners the rectangle is zeroed, where a quad without children keeps its values.
  Vesk::readRect(rect, parse("<R/>"));
  EXPECT_EQ(rect.topLeft, Vector3());
  EXPECT_EQ(rect.bottomRight, Vector3());

  Vesk::t_Quad quad{Vector3(1, 1, 1), Vector3(2, 2, 2), Colour(9, 9, 9, 9)};
  Vesk::readQuad(quad, parse("<Q/>"));
  EXPECT_EQ(quad.v1, Vector3(1, 1, 1));  // kept
  EXPECT_EQ(quad.v2, Vector3(2, 2, 2));
  EXPECT_EQ(quad.colour, Colour(9, 9, 9, 9));
  // A Colour child replaces the whole colour: the channels it lacks become 255, not the former 9.
  Vesk::readQuad(quad, parse(R"(<Q><Vector x="3"/><Vector x="4"/><Colour g="0"/></Q>)"));
  EXPECT_EQ(quad.v1, Vector3(3, 0, 0));
  EXPECT_EQ(quad.v2, Vector3(4, 0, 0));
  EXPECT_EQ(quad.colour, Colour(255, 0, 255, 255));
}

TEST_F(XmlValues, RandomVectorsStayBetweenTheOuterBounds) {
  // A fixed seed makes the draws repeat from run to run.
  std::srand(7);
  // The bounds are the first and last Vector; the middle one, with x 100 and z 0, would break the
  // checks if it were used. The second text gives the greater bound first, so the reader has to
  // order each pair. Equal bounds, as z has, give exactly that value.
  for (const char* xml : {
           R"(<P><Random><Vector x="-10" y="5" z="1"/><Vector x="100"/><Vector x="10" y="15" z="1"/></Random></P>)",
           R"(<P><Random><Vector x="10" y="15" z="1"/><Vector x="-10" y="5" z="1"/></Random></P>)"}) {
    for (int draw = 0; draw < 50; ++draw) {
      Vector3 v;
      Vesk::readVectorOrRandom(v, parse(xml));
      EXPECT_GE(v.x, -10.0f);
      EXPECT_LT(v.x, 10.0f);
      EXPECT_GE(v.y, 5.0f);
      EXPECT_LT(v.y, 15.0f);
      EXPECT_EQ(v.z, 1.0f);
    }
  }
  Vector3 single;
  Vesk::readVectorOrRandom(single, parse(R"(<P><Random><Vector x="1.5" y="2.5"/></Random></P>)"));
  EXPECT_EQ(single, Vector3(1.5f, 2.5f, 0));  // not floored here
  Vector3 kept(7, 7, 7);
  // This reader takes no VectorUni, so the vector keeps its value.
  Vesk::readVectorOrRandom(kept, parse("<P><VectorUni/></P>"));
  EXPECT_EQ(kept, Vector3(7, 7, 7));
  Vesk::readVectorOrRandom(kept, parse(R"(<P><Vector x="1"/></P>)"));
  EXPECT_EQ(kept, Vector3(1, 0, 0));
}

TEST_F(XmlValues, PositionsByPreferenceOfChild) {
  Vesk::PositionManager& positions = *Vesk::PositionManager::getSingleton();
  Vesk::PositionHandle handle;
  Vesk::readPosition(handle, parse(R"(<P><VectorUni x="0.5" y="0.5" z="3"/><Vector x="1" y="2"/></P>)"));
  EXPECT_EQ(handle.getKind(), Vesk::PositionHandle::kAnonymous);
  EXPECT_EQ(handle.get(), Vector3(1, 2, 0));  // "Vector" wins wherever it stands

  Vesk::readPosition(handle, parse(R"(<P><VectorUni x="0.5" y="0.5" z="3"/></P>)"));
  EXPECT_EQ(handle.get(), Vector3(160, 240, 3));

  // Floored means towards minus infinity: -2.2 becomes -3, where cutting the fraction would give
  // -2.
  Vesk::readPosition(handle, parse(R"(<P><Random><Vector x="1.7" y="-2.2" z="0.5"/></Random></P>)"));
  EXPECT_EQ(handle.get(), Vector3(1, -3, 0));  // floored

  // VectorRef is preferred to VectorUni, and the manager knows the name afterwards.
  Vesk::readPosition(handle, parse(R"(<P><VectorRef name="Door"/><VectorUni x="1"/></P>)"));
  EXPECT_EQ(handle.getKind(), Vesk::PositionHandle::kNamed);
  EXPECT_EQ(handle.getName(), "Door");
  EXPECT_TRUE(positions.hasPosition("Door"));
  handle.set(Vector3(4, 5, 6));

  Vesk::PositionHandle detached;
  Vesk::readPosition(detached, parse(R"(<P><VectorRef name="Door" detach="true"/></P>)"));
  EXPECT_EQ(detached.getKind(), Vesk::PositionHandle::kAnonymous);
  EXPECT_EQ(detached.get(), Vector3(4, 5, 6));
  detached.set(Vector3());
  EXPECT_EQ(handle.get(), Vector3(4, 5, 6));  // moves on its own

  // The value is compared exactly: "True" and "1" do not detach, and the handle still shares Door.
  for (const char* notDetached : {R"(<P><VectorRef name="Door" detach="True"/></P>)",
                                  R"(<P><VectorRef name="Door" detach="1"/></P>)"}) {
    Vesk::PositionHandle shared;
    Vesk::readPosition(shared, parse(notDetached));
    EXPECT_EQ(shared, handle) << notDetached;
  }

  // A reference without a name makes a fresh anonymous position. The count is compared with one
  // taken just before, because earlier handles may hold positions too.
  const std::size_t before = positions.getAnonymousCount();
  Vesk::PositionHandle unnamed;
  Vesk::readPosition(unnamed, parse("<P><VectorRef/></P>"));
  EXPECT_EQ(unnamed.getKind(), Vesk::PositionHandle::kAnonymous);
  EXPECT_EQ(positions.getAnonymousCount(), before + 1);

  Vesk::PositionHandle untouched = handle;
  Vesk::readPosition(untouched, parse("<P><Other/></P>"));
  Vesk::readPosition(untouched, nullptr);
  EXPECT_EQ(untouched, handle);
}

// A number read from a text that begins with no number is told once per
// attribute or element text, naming the file the document was loaded from,
// the row and the element; the next load of the file tells it again.
TEST_F(XmlValues, NumbersThatAreNotNumbersAreToldOncePerAttribute) {
  // The y attribute sits on its own line, so its warning must name row 3 though its element starts
  // on row 2.
  const char* text = "<Entity>\n  <Vector x=\"abc\"\n    y=\"west\" z=\"7\"/>\n  <Speed>fast</Speed>\n</Entity>\n";
  const std::string expected =
      "Warning: scenes/cave/entities/a.xml row 2, element \"Vector\": attribute \"x\" is \"abc\", not a number; "
      "read as 0\n"
      "Warning: scenes/cave/entities/a.xml row 3, element \"Vector\": attribute \"y\" is \"west\", not a number; "
      "read as 0\n"
      "Warning: scenes/cave/entities/a.xml row 4, element \"Speed\": the text is \"fast\", not a number; read as 0\n";
  // A new document is made per pass and the second must print the same warnings again, so what has
  // been told cannot outlive the document.
  for (int load = 0; load < 2; ++load) {
    TiXmlDocument named("scenes/cave/entities/a.xml");
    named.Parse(text);
    const TiXmlElement* vector = named.RootElement()->FirstChildElement("Vector");
    const TiXmlElement* speed = named.RootElement()->FirstChildElement("Speed");
    Vector3 v(9, 9, 9);
    float f = -1;
    int32_t i = -1;
    std::string name;
    // Six reads yield three warnings. Reading x again, as a float or an integer, adds none, nor
    // does reading it as a string, and Speed is told once for both number types.
    const std::string logged = printed([&] {
      Vesk::readVector(v, vector);
      Vesk::readVector(v, vector);
      Vesk::readAttribute(vector, "x", i);
      Vesk::readAttribute(vector, "x", name);
      Vesk::readText(speed, f);
      Vesk::readText(speed, i);
    });
    EXPECT_EQ(logged, expected) << "load " << load;
    EXPECT_EQ(v, Vector3(0, 0, 7));
    EXPECT_EQ(f, 0.0f);
  }
  // Parsed from a text of no file: the row alone. Only a text with no
  // leading number at all is told; an empty one reads as 0 by design.
  const struct {
    const char* xml;
    bool told;
  } cases[] = {
      {R"(<A a="half"/>)", true}, {R"(<A a="-x"/>)", true}, {R"(<A a="."/>)", true},
      {R"(<A a="px12"/>)", true}, {R"(<A a="12px"/>)", false}, {R"(<A a=" .5"/>)", false},
      {R"(<A a="-0"/>)", false},  {R"(<A a=""/>)", false},
  };
  for (const auto& c : cases) {
    const TiXmlElement* alpha = parse(c.xml);
    const std::string logged = printed([&] { Vesk::readAlpha(alpha); });
    const std::string warning = "Warning: row 1, element \"A\": attribute \"a\" is \"" +
                                std::string(Vesk::attributeText(alpha, "a")) + "\", not a number; read as 0\n";
    EXPECT_EQ(logged, c.told ? warning : "") << c.xml;
  }
}

// Attributes and texts read their numbers as atof and atoi do, and warn
// exactly when the text begins with no number, once for the attribute and
// once for the text however often each is read.
TEST(AtofReaders, XmlAttributesAndTexts) {
  for (const atof_cases::Case& c : atof_cases::kCases) {
    // No document owns this element, so the expected warnings carry neither a file nor a row.
    TiXmlElement element("Value");
    element.SetAttribute("v", c.text);
    // LinkEndChild takes over the new text node, and the element deletes it.
    element.LinkEndChild(new TiXmlText(c.text));
    float attribute = 1.0f;
    float text = 1.0f;
    int32_t integer = 1;
    int32_t textInteger = 1;
    // A failed ASSERT inside the lambda leaves the lambda alone, not the test; the checks below
    // still run.
    const std::string logged = printed([&] {
      ASSERT_TRUE(Vesk::readAttribute(&element, "v", attribute));
      ASSERT_TRUE(Vesk::readText(&element, text));
      ASSERT_TRUE(Vesk::readAttribute(&element, "v", integer));
      ASSERT_TRUE(Vesk::readText(&element, textInteger));
    });
    EXPECT_TRUE(atof_cases::same(attribute, c.atof)) << c.text << ": " << attribute;
    EXPECT_TRUE(atof_cases::same(text, c.atof)) << c.text << ": " << text;
    EXPECT_EQ(integer, c.atoi) << c.text;
    EXPECT_EQ(textInteger, c.atoi) << c.text;
    const std::string attributeWarning =
        "Warning: element \"Value\": attribute \"v\" is \"" + std::string(c.text) + "\", not a number; read as 0\n";
    const std::string textWarning = "Warning: element \"Value\": the text is \"" + std::string(c.text) +
                                    "\", not a number; read as 0\n";
    // The attribute is read first, so its warning comes first; the integer reads that follow add
    // nothing.
    EXPECT_EQ(logged, c.strtod ? "" : attributeWarning + textWarning) << c.text;
  }
}

}  // namespace
