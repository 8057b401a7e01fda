/*
 * Checks how an XML document is loaded from bundle files, by name or from a file entry, and what
 * is left in the TiXmlDocument afterwards. The tests write files with bundleFile, load them with
 * loadXmlDocument and compare error ids, rows and texts, for which rowsOf flattens the parsed tree
 * into a list. A file that was loaded once is served from the cache, so a test that writes a name
 * again and wants the new text calls files->releaseAll() first. Nesting beyond kMaxXmlDepth has to
 * be refused with an error and a logged line, and with no nodes left in the document.
 */
#include "services/xml_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundle_fixture.h"

namespace {

using Vesk::loadXmlDocument;

class XmlDocument : public BundleTest {};

// Rows of every element in document order, then the error row (0 without
// error); texts collects the text nodes.
std::vector<int> rowsOf(TiXmlDocument& document, std::string* texts = nullptr) {
  std::vector<int> rows;
  // Walks the tree without recursion: down to the first child, otherwise to the next sibling,
  // climbing while there is none. The climb from the last node reaches the document, which has
  // neither sibling nor parent, so node becomes null and the loop ends.
  for (TiXmlNode* node = document.FirstChild(); node != nullptr;) {
    if (node->ToElement() != nullptr) rows.push_back(node->Row());
    if (node->ToText() != nullptr && texts != nullptr) *texts += node->ValueStr() + "|";
    if (node->FirstChild() != nullptr) {
      node = node->FirstChild();
      continue;
    }
    while (node != nullptr && node->NextSibling() == nullptr) node = node->Parent();
    if (node != nullptr) node = node->NextSibling();
  }
  rows.push_back(document.Error() ? document.ErrorRow() : 0);
  return rows;
}

TEST_F(XmlDocument, LoadsByNameThroughTheCache) {
  bundleFile("scenes/a.xml", "<Entity Name=\"a\"/>");
  TiXmlDocument document;
  ASSERT_TRUE(loadXmlDocument(document, "scenes/a.xml"));
  EXPECT_EQ(document.ValueStr(), "scenes/a.xml");
  ASSERT_NE(document.RootElement(), nullptr);
  EXPECT_STREQ(document.RootElement()->Attribute("Name"), "a");

  // The file now differs, but without a releaseAll the second load still has to give "a": the text
  // comes from the cache.
  bundleFile("scenes/a.xml", "<Entity Name=\"changed\"/>");
  // The one-argument form takes the file name from the document's own value, set here by the
  // constructor.
  TiXmlDocument named("scenes/a.xml");
  ASSERT_TRUE(loadXmlDocument(named));
  EXPECT_STREQ(named.RootElement()->Attribute("Name"), "a");
}

TEST_F(XmlDocument, MissingAndEmptyFilesFailWithTheirErrors) {
  bundleFile("empty.xml", "");
  bundleFile("blank.xml", " \n ");
  bundleFile("good.xml", "<A/>");
  struct Case { const char* name; bool binaryFirst; int error; };
  const Case cases[] = {
      {"missing.xml", false, TiXmlBase::TIXML_ERROR_OPENING_FILE},
      {"empty.xml", true, TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY},
      {"empty.xml", false, TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY},
      {"blank.xml", false, TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY},
  };
  for (const Case& c : cases) {
    files->releaseAll();
    // Puts the empty file in the cache through loadResource before the XML load asks for it. The
    // error must be the same either way.
    if (c.binaryFirst) files->loadResource(c.name, true);
    TiXmlDocument document;
    // Fills the document first, so the failing load also has to drop the old nodes instead of
    // leaving them beside the new error.
    ASSERT_TRUE(loadXmlDocument(document, "good.xml"));
    EXPECT_FALSE(loadXmlDocument(document, c.name)) << c.name;
    EXPECT_EQ(document.ErrorId(), c.error) << c.name;
    EXPECT_EQ(document.FirstChild(), nullptr) << c.name;
  }
  TiXmlDocument document;
  EXPECT_FALSE(loadXmlDocument(document, "missing.xml"));
  EXPECT_STREQ(document.ErrorDesc(), "Failed to open file");
  // The cast picks the overload that takes an entry; a null entry gives false. The same document
  // then loads a good file, which must clear the error of the failed loads.
  EXPECT_FALSE(loadXmlDocument(document, static_cast<const Vesk::t_FileEntry*>(nullptr)));
  ASSERT_TRUE(loadXmlDocument(document, "good.xml"));
  EXPECT_FALSE(document.Error());
}

TEST_F(XmlDocument, CarriageReturnsGiveTheSameRowsAsLineFeeds) {
  const std::string lf =
      "<?xml version=\"1.0\"?>\n<Scene>\n\n  <A/>\n  <B>\n    <C/>\n  </B>\n"
      "  <D><![CDATA[one\ntwo]]></D>\n</Scene>\n";
  // </Scene> arrives while <B> is still open, so parsing fails some lines into the text and the
  // error row has something to show.
  const std::string broken = "<Scene>\n  <A/>\n\n  <B>\n</Scene>\n";
  const auto withEnds = [](std::string text, const std::string& end) {
    std::string out;
    for (char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
  };
  for (const std::string& text : {lf, broken}) {
    files->releaseAll();
    bundleFile("lf.xml", text);
    bundleFile("crlf.xml", withEnds(text, "\r\n"));
    bundleFile("cr.xml", withEnds(text, "\r"));
    TiXmlDocument expected;
    loadXmlDocument(expected, "lf.xml");
    std::string expectedTexts;
    // rows ends with the error row, so for the broken text the comparison below also covers where
    // the error is reported, not just the elements read before it.
    const std::vector<int> rows = rowsOf(expected, &expectedTexts);
    for (const char* name : {"crlf.xml", "cr.xml"}) {
      TiXmlDocument document;
      EXPECT_EQ(loadXmlDocument(document, name), !expected.Error()) << name;
      std::string texts;
      EXPECT_EQ(rowsOf(document, &texts), rows) << name;
      EXPECT_EQ(texts, expectedTexts) << name;
    }
  }
  files->releaseAll();
  bundleFile("lf.xml", lf);
  bundleFile("broken.xml", broken);
  TiXmlDocument document;
  loadXmlDocument(document, "lf.xml");
  std::string texts;
  // Scene is on row 2 because the declaration takes row 1 and is no element; the blank row 3 and
  // the closing tag on row 7 are counted but add no entry. The final 0 means no error.
  EXPECT_EQ(rowsOf(document, &texts), (std::vector<int>{2, 4, 5, 6, 8, 0}));
  EXPECT_EQ(texts, "one\ntwo|");
  loadXmlDocument(document, "broken.xml");
  EXPECT_TRUE(document.Error());
  EXPECT_GT(document.ErrorRow(), 1);
}

TEST_F(XmlDocument, TextEndsAtTheFirstNul) {
  // The length is given because a plain literal would end at the NUL: 4 bytes of "<A/>", the NUL
  // and 9 bytes of "<unclosed" make 14. Reading past the NUL would meet an unclosed tag and fail
  // the load.
  const std::string bytes("<A/>\0<unclosed", 14);
  std::vector<uint8_t> storage(bytes.begin(), bytes.end());
  storage.push_back(0);
  const Vesk::t_FileEntry entry{storage.data(), static_cast<uint32_t>(bytes.size())};
  TiXmlDocument document;
  ASSERT_TRUE(loadXmlDocument(document, &entry));
  EXPECT_EQ(document.RootElement()->ValueStr(), "A");
}

// Writes all the openings, then all the closings: a depth of 2 with "<A>" and "</A>" gives
// "<A><A></A></A>". An empty close leaves every element open.
std::string nested(std::size_t depth, const std::string& open, const std::string& close) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST_F(XmlDocument, RefusesDocumentsNestedDeeperThanTheBound) {
  const std::size_t bound = Vesk::kMaxXmlDepth;
  // 10,000 elements side by side but never deeper than level 2. A check that counted openings
  // without closings, or the tags in the comments and CDATA, would refuse it.
  std::string siblings = "<Root>";
  for (int i = 0; i < 5000; ++i) siblings += "<A/><!-- <B> --><C x=\"/>\"></C><![CDATA[<D>]]>";
  siblings += "</Root>";
  // Markup inside quotes, comments and CDATA opens nothing.
  const std::string tricky = "<?xml version=\"1.0\"?>" +
                             nested(bound - 1, "<A x='<B>' y=\"<C/>\"><!--<D>--><![CDATA[<E>]]>", "</A>");
  struct Case { const char* name; std::string text; bool loads; };
  const Case cases[] = {
      {"at_bound.xml", nested(bound, "<A>", "</A>"), true},
      {"siblings.xml", siblings, true},
      {"tricky.xml", "<R>" + tricky + "</R>", true},
      {"over_bound.xml", nested(bound + 1, "<A>", "</A>"), false},
      {"entities.xml", nested(30000, "<Entity Name=\"e\">", "</Entity>"), false},
      {"unclosed.xml", nested(40000, "<font>", ""), false},
  };
  for (const Case& c : cases) {
    bundleFile(c.name, c.text);
    TiXmlDocument document;
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadXmlDocument(document, c.name), c.loads) << c.name;
    const std::string logged = testing::internal::GetCapturedStdout();
    if (c.loads) {
      EXPECT_EQ(logged, "") << c.name;
      continue;
    }
    EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_PARSING_ELEMENT) << c.name;
    EXPECT_EQ(document.FirstChild(), nullptr) << c.name;
    // The expected message spells out 256, so a change of kMaxXmlDepth has to change this text
    // too.
    EXPECT_NE(logged.find(std::string("\"") + c.name + "\" nests elements deeper than 256 levels"),
              std::string::npos)
        << logged;
  }
}

}  // namespace
