// Tab-separated tables: rows, cells, quotes, line ends and the cell readers.
#include "services/spreadsheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundle_fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Reads the table back through its public getters, asking for the column count row by row since
// rows may differ in length. getCell() takes the column before the row.
Rows cellsOf(const Vesk::Spreadsheet& table) {
  Rows rows(table.getRowCount());
  for (unsigned row = 0; row < rows.size(); ++row) {
    for (unsigned column = 0; column < table.getColumnCount(row); ++column) {
      std::string cell;
      EXPECT_TRUE(table.getCell(cell, column, row));
      rows[row].push_back(cell);
    }
  }
  return rows;
}

// Takes a string_view so that a text with a zero byte inside reaches parse() at its full length.
Rows parsed(std::string_view text) {
  Vesk::Spreadsheet table(3, 4);
  table.parse(text);
  return cellsOf(table);
}

TEST(Spreadsheet, RowsAndCells) {
  struct Case {
    const char* name;
    std::string_view text;
    Rows expected;
  };
  // A leading tab makes an empty first cell, but a tab at a line's end adds none. A quote within a
  // cell opens a quoted stretch, so the tab in q\"r\ts no longer separates. The zero-byte row
  // gives its length of 7, as the literal would otherwise end before the zero and test nothing.
  const Case cases[] = {
      {"two rows", "a\tb\nc\td\n", {{"a", "b"}, {"c", "d"}}},
      {"empty cell between tabs", "a\t\tb", {{"a", "", "b"}}},
      {"tab at the end adds no cell", "a\tb\t\nc", {{"a", "b"}, {"c"}}},
      {"leading tab is an empty cell", "\tb", {{"", "b"}}},
      {"CR LF", "a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
      {"CR alone", "a\rb", {{"a"}, {"b"}}},
      {"empty lines and leading blanks dropped", "\n\r\na\n\n\r\n   b\n \n", {{"a"}, {"b"}}},
      {"quoted tab and line break stay", "\"x\ty\"\t\"1\n2\"\tz\n", {{"x\ty", "1\n2"}, {"z"}}},
      {"quotes: outer dropped, doubled made single", "\"x\"\"y\"\tz", {{"x\"y", "z"}}},
      {"three quotes become one", "\"a\"\"\"b\"", {{"a\"b"}}},
      {"a lone inner quote stays and opens quotes", "q\"r\ts", {{"q\"r\ts"}}},
      {"lone quote", "\"", {{""}}},
      {"ends at a zero byte", std::string_view("a\tb\0c\td", 7), {{"a", "b"}}},
      {"empty text", "", {}},
      {"blanks only", " \n \r\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.expected) << c.name;
}

TEST(Spreadsheet, CellReadersOutsideTheTable) {
  Vesk::Spreadsheet table(0, 0);
  table.parse("a\tb\n\tc");
  // Filled beforehand to show that a failed getCell() empties the string instead of leaving the
  // old value.
  std::string cell = "left over";
  EXPECT_FALSE(table.getCell(cell, 2, 0));
  EXPECT_EQ(cell, "");
  EXPECT_FALSE(table.getCell(cell, 0, 2));
  EXPECT_TRUE(table.isEmpty(0, 1));
  EXPECT_FALSE(table.isEmpty(1, 1));
  // Cells outside the table count as empty, so isEmpty() alone can't tell them from blank ones.
  EXPECT_TRUE(table.isEmpty(5, 0));
  EXPECT_TRUE(table.isEmpty(0, 9));
  EXPECT_EQ(table.getColumnCount(7), 0u);
  // Row 2 doesn't exist, and addCell() refuses instead of creating it. In row 1 the cell goes to
  // the end, with its outer quotes dropped.
  EXPECT_FALSE(table.addCell("x", 2));
  EXPECT_TRUE(table.addCell("\"x\"", 1));
  EXPECT_EQ(cellsOf(table), (Rows{{"a", "b"}, {"", "c", "x"}}));
}

class SpreadsheetFiles : public BundleTest {};

TEST_F(SpreadsheetFiles, LoadsThroughTheFileSystem) {
  bundleFile("locales/strings.tsv", "key\tEnglish\r\nhello\tHello\r\n");
  Vesk::Spreadsheet table(3, 112);
  EXPECT_TRUE(table.load("locales/strings.tsv"));
  EXPECT_EQ(cellsOf(table), (Rows{{"key", "English"}, {"hello", "Hello"}}));

  Vesk::Spreadsheet missing(3, 112);
  testing::internal::CaptureStdout();
  // A missing file still returns true; what shows the failure is the warning and the row count of
  // 0.
  EXPECT_TRUE(missing.load("locales/none.tsv"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: Table \"locales/none.tsv\" not loaded: the file is missing or unreadable\n");
  EXPECT_EQ(missing.getRowCount(), 0u);

  // A file of nothing but line breaks is readable yet yields no rows, which brings a different
  // warning from that of a missing file.
  bundleFile("locales/empty.tsv", "\r\n\n");
  Vesk::Spreadsheet empty(3, 112);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(empty.load("locales/empty.tsv"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: Table \"locales/empty.tsv\" is damaged: it holds no rows\n");
}

}  // namespace
