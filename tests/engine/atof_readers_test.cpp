// The readers whose formats are defined by atof, atoi or strtod read a text as
// that C function does in the C locale, whatever the process locale is: the
// readings themselves, the XML value readers (attributes and element texts,
// which every component setting and a sprite's "Frame" go through), the save
// file's float entries, and the numbers that GenericData and a cutscene
// "Event" hand to the scripts.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "components/generic_data_component.h"
#include "core/lua_text.h"
#include "core/numeric.h"
#include "cutscene/flow_elements.h"
#include "services/persistent_data.h"
#include "world/xml_values.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr float kFloatMax = std::numeric_limits<float>::max();

struct Case {
  const char* text;
  std::optional<double> strtod;  // none: the text begins with no number
  float atof;                    // atof's value stored in a float
  int32_t atoi;
  const char* lua;  // the number as a script gets it; with no number, the quoted text
};

// Expected values as the C library gives them (glibc, C locale); floats are
// the nearest to the double, as a conversion in C rounds.
const Case kCases[] = {
    {"2.5abc", 2.5, 2.5f, 2, "2.5"},
    {"abc", std::nullopt, 0.0f, 0, "\"abc\""},
    {" 7", 7.0, 7.0f, 7, "7"},
    {"1e3", 1000.0, 1000.0f, 1, "1000"},
    {"0x10", 16.0, 16.0f, 0, "16"},
    {"0x1p-2", 0.25, 0.25f, 0, "0.25"},
    {"1e-400", 0.0, 0.0f, 1, "0"},
    {"-1e-400", -0.0, -0.0f, -1, "-0"},
    {"1e400", kInf, static_cast<float>(kInf), 1, "1/0"},
    {"INF", kInf, static_cast<float>(kInf), 0, "1/0"},
    {"nan", kNan, static_cast<float>(kNan), 0, "0/0"},
    // Just above the largest float it still rounds to it; halfway to 2^128
    // it is an infinity.
    {"3.4028235e38", 3.4028235e38, kFloatMax, 3, "3.40282e+38"},
    {"-3.4028236e38", -3.4028236e38, -static_cast<float>(kInf), -3, "-3.40282e+38"},
    // atoi is undefined beyond the 32-bit range: clamped.
    {"-99999999999", -99999999999.0, -99999999999.0f, INT32_MIN, "-1e+11"},
};

// Equal, -0 told from 0, and NaN equal to NaN.
bool same(double a, double b) { return std::isnan(a) ? std::isnan(b) : std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
bool same(float a, float b) { return std::isnan(a) ? std::isnan(b) : std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

TEST(AtofReaders, TheReadingsAreTheCLibrarys) {
  for (const Case& c : kCases) {
    const std::optional<double> read = Vesk::strtodNumber(c.text);
    EXPECT_EQ(read.has_value(), c.strtod.has_value()) << c.text;
    if (read && c.strtod) {
      EXPECT_TRUE(same(*read, *c.strtod)) << c.text << ": " << *read;
    }
    EXPECT_TRUE(same(Vesk::atofFloat(c.text), c.atof)) << c.text << ": " << Vesk::atofFloat(c.text);
    EXPECT_EQ(Vesk::atoiClamped(c.text), c.atoi) << c.text;
  }
  EXPECT_EQ(Vesk::strtodNumber(nullptr), std::nullopt);
  EXPECT_EQ(Vesk::atofFloat(nullptr), 0.0f);
  EXPECT_EQ(Vesk::atoiClamped(nullptr), 0);
}

TEST(AtofReaders, XmlAttributesAndTexts) {
  for (const Case& c : kCases) {
    TiXmlElement element("Value");
    element.SetAttribute("v", c.text);
    element.LinkEndChild(new TiXmlText(c.text));
    float attribute = 1.0f;
    float text = 1.0f;
    ASSERT_TRUE(Vesk::readAttribute(&element, "v", attribute));
    ASSERT_TRUE(Vesk::readText(&element, text));
    EXPECT_TRUE(same(attribute, c.atof)) << c.text << ": " << attribute;
    EXPECT_TRUE(same(text, c.atof)) << c.text << ": " << text;
    int32_t integer = 1;
    int32_t textInteger = 1;
    ASSERT_TRUE(Vesk::readAttribute(&element, "v", integer));
    ASSERT_TRUE(Vesk::readText(&element, textInteger));
    EXPECT_EQ(integer, c.atoi) << c.text;
    EXPECT_EQ(textInteger, c.atoi) << c.text;
  }
}

TEST(AtofReaders, SaveFileFloatEntries) {
  Vesk::PersistentData::initialise();
  Vesk::PersistentData& store = *Vesk::PersistentData::getSingleton();
  for (const Case& c : kCases) {
    const std::string payload = std::string("\x01" "s" "\x01" "\x03" "k=") + c.text + "\x03";
    const auto* bytes = reinterpret_cast<const uint8_t*>(payload.data());
    std::string error;
    ASSERT_TRUE(store.deserialize(bytes, bytes + payload.size(), error)) << c.text << ": " << error;
    ASSERT_TRUE(store.hasFloat("k")) << c.text;
    EXPECT_TRUE(same(store.getFloat("k"), c.atof)) << c.text << ": " << store.getFloat("k");
  }
  Vesk::PersistentData::shutdown();
}

TEST(AtofReaders, NumbersHandedToTheScripts) {
  for (const Case& c : kCases) {
    TiXmlElement data("GenericData");
    TiXmlElement child("v");
    child.LinkEndChild(new TiXmlText(c.text));
    data.InsertEndChild(child);
    Vesk::LuaText table;
    Vesk::appendDataTable(table, data);
    EXPECT_EQ(table.str(), std::string("{v=") + c.lua + "}") << c.text;
    EXPECT_EQ(Vesk::CutsceneEvent::buildArguments({{"v", c.text}}), std::string("{v=") + c.lua + "}") << c.text;
  }
}

}  // namespace
