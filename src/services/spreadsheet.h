// Tables of text cells read from tab-separated files ("locales/strings.tsv",
// "locales/dialog.tsv"). A row ends at a line break, cells are separated by
// tabs, and double quotes protect tabs and line breaks inside a cell. Rows may
// have different numbers of cells. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A table of text cells by column and row, both counted from 0.
class SpreadsheetInterface {
 public:
  // The cell's text and true; an empty text and false when the row or the
  // column lies outside the table.
  virtual bool getCell(std::string& out, unsigned column, unsigned row) const = 0;
  // True when the cell is missing or holds no text.
  virtual bool isEmpty(unsigned column, unsigned row) const = 0;
  virtual unsigned getRowCount() const = 0;
  // The cells of that row; 0 for a row outside the table.
  virtual unsigned getColumnCount(unsigned row) const = 0;

 protected:
  ~SpreadsheetInterface() = default;
};

namespace Vesk {

class Spreadsheet final : public SpreadsheetInterface {
 public:
  // Capacity hints only: rows to reserve and cells to reserve per row.
  Spreadsheet(int rowsToReserve, int cellsPerRow);

  // Reads the file through the file-system driver's cache and appends its
  // rows; a missing file adds nothing. Always true.
  bool load(const std::string& path);
  // Appends the rows of a table text, which ends at its last byte or at a
  // zero byte.
  void parse(std::string_view text);
  // Cleans the cell's text (outer quotes dropped, doubled quotes made single)
  // and appends it to the row; false (nothing added) when the row does not
  // exist.
  bool addCell(std::string_view text, unsigned row);

  bool getCell(std::string& out, unsigned column, unsigned row) const override;
  bool isEmpty(unsigned column, unsigned row) const override;
  unsigned getRowCount() const override;
  unsigned getColumnCount(unsigned row) const override;

 private:
  int cellsPerRow;
  std::vector<std::vector<std::string>> rows;
};

}  // namespace Vesk
