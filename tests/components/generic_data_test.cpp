// The "GenericData" component: the Lua text built from its XML, the table
// real Lua reads back as scene.<name>.data, and XML that tries to break out
// of its strings or keys.
#include <gmock/gmock.h>
#include <tinyxml.h>

#include <string>

#include "touch_world_fixture.h"
#include "components/generic_data_component.h"
#include "core/lua_text.h"
#include "core/atof_cases.h"

namespace {

using touch_test::TouchWorld;

class GenericData : public TouchWorld {
 protected:
  // The table constructor of the element's children.
  static std::string tableOf(const std::string& xml) {
    TiXmlDocument document;
    document.Parse(xml.c_str());
    EXPECT_FALSE(document.Error()) << document.ErrorDesc();
    Vesk::LuaText text;
    Vesk::appendDataTable(text, *document.RootElement());
    return text.str();
  }
  // A named entity whose GenericData holds the XML children.
  void withData(const std::string& name, const std::string& children) {
    entity("Entity", name, 0.0f, 0.0f, "<GenericData>" + children + "</GenericData>");
  }
};

TEST_F(GenericData, TheLuaTextOfASmallElement) {
  struct Case {
    const char* xml;
    const char* text;
  };
  const Case cases[] = {
      {"<G><speed>2.5</speed><flag/><item>1</item><item>2</item></G>", "{flag=true,item={1,2},speed=2.5}"},
      {"<G><label>door</label></G>", "{label=\"door\"}"},
      {"<G/>", "{}"},
      {"<G><Colour r=\"10\"/></G>", "{Colour=Vesk.Colour(10,255,255,255)}"},
      {"<G><b>12abc</b><a> -0.5x</a><c>abc</c></G>", "{a=-0.5,b=12,c=\"abc\"}"},
      {"<G><big>1234567</big><tiny>0.000012345</tiny><e>1e3</e></G>", "{big=1.23457e+06,e=1000,tiny=1.2345e-05}"},
      // Whatever strtod reads is a number: hexadecimal, infinities (also
      // beyond the double range) and not-a-number, written as Lua reads them.
      {"<G><a>0x10</a><b>0x1Ap1z</b><c> -0X8</c><d>0x</d></G>", "{a=16,b=52,c=-8,d=0}"},
      {"<G><a>inf</a><b>-Infinity</b><c>1e999</c><d>nan</d><e>Nancy</e><f>-nan(7)</f></G>",
       "{a=1/0,b=-1/0,c=1/0,d=0/0,e=0/0,f=0/0}"},
      {"<G><a>in</a><b>x1</b><c>.e1</c></G>", "{a=\"in\",b=\"x1\",c=\".e1\"}"},
      {"<G><b>1</b><B>2</B><_x>3</_x></G>", "{B=2,_x=3,b=1}"},  // byte order
      {"<G><outer><part>1</part><part><deep/></part></outer></G>", "{outer={part={1,{deep=true}}}}"},
      {"<G><my-key>1</my-key><end>2</end><in>3</in><a.b>4</a.b></G>",
       "{[\"a.b\"]=4,[\"end\"]=2,[\"in\"]=3,[\"my-key\"]=1}"},
  };
  for (const Case& c : cases) EXPECT_EQ(tableOf(c.xml), c.text) << c.xml;
}

TEST_F(GenericData, RealLuaReadsTheTableBack) {
  withData("crate",
           "<speed>2.5</speed><flag/><item>1</item><item>two</item><Colour r=\"10\" a=\"7\"/>"
           "<nested><name>lid</name></nested><odd-name>x</odd-name>");
  EXPECT_EQ(eval("scene.crate.data.speed"), "2.5");
  EXPECT_EQ(eval("scene.crate.data.flag"), "true");
  EXPECT_EQ(eval("#scene.crate.data.item .. ' ' .. scene.crate.data.item[1] .. ' ' .. scene.crate.data.item[2]"),
            "2 1 two");
  EXPECT_EQ(eval("type(scene.crate.data.item[1])"), "number");
  EXPECT_EQ(eval("scene.crate.data.Colour.r .. ',' .. scene.crate.data.Colour.g .. ',' .. scene.crate.data.Colour.a"),
            "10,255,7");
  EXPECT_EQ(eval("scene.crate.data.nested.name"), "lid");
  withData("odd", "<hex>0x10</hex><far>inf</far><none>nan</none>");
  EXPECT_EQ(eval("scene.odd.data.hex"), "16");
  EXPECT_EQ(eval("scene.odd.data.far == math.huge"), "true");
  EXPECT_EQ(eval("scene.odd.data.none ~= scene.odd.data.none"), "true");
  EXPECT_EQ(eval("scene.crate.data['odd-name']"), "x");
}

TEST_F(GenericData, TextFromTheFileCannotBreakOutOfItsString) {
  // Quotes, backslashes, newlines and long-bracket closers stay text.
  const std::string attack = R"(<a>x" os.exit(1) --</a><b>\" ; injected = 1 --</b><c>line&#10;injected = 2</c><d>]] injected = 3 --[[</d>)";
  withData("chest", attack);
  EXPECT_EQ(eval("scene.chest.data.a"), "x\" os.exit(1) --");
  EXPECT_EQ(eval("scene.chest.data.b"), "\\\" ; injected = 1 --");
  EXPECT_EQ(eval("scene.chest.data.c"), "line\ninjected = 2");
  EXPECT_EQ(eval("scene.chest.data.d"), "]] injected = 3 --[[");
  EXPECT_EQ(eval("injected"), "nil");
}

TEST_F(GenericData, AnEntityNameThatIsNoIdentifierStillGetsItsData) {
  withData("old chest", "<n>1</n>");
  EXPECT_EQ(eval("scene['old chest'].data.n"), "1");
}

// The numbers of its data are read as strtod does.
TEST(AtofReaders, NumbersGenericDataHandsToTheScripts) {
  for (const atof_cases::Case& c : atof_cases::kCases) {
    TiXmlElement data("GenericData");
    TiXmlElement child("v");
    child.LinkEndChild(new TiXmlText(c.text));
    data.InsertEndChild(child);
    Vesk::LuaText table;
    Vesk::appendDataTable(table, data);
    EXPECT_EQ(table.str(), std::string("{v=") + c.lua + "}") << c.text;
  }
}

}  // namespace
