#include "services/spreadsheet.h"

#include "core/log.h"

#include <algorithm>
#include <utility>

#include "services/file_system.h"

namespace Vesk {

namespace {

// Line breaks and blanks between rows; tabs are not skipped, they start a row
// with an empty cell.
std::size_t skipBetweenRows(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == '\n' || text[at] == '\r' || text[at] == ' ')) ++at;
  return at;
}

// The end of the cell that starts at `at`: the first tab or line break
// outside double quotes, or the end of the text.
std::size_t cellEnd(std::string_view text, std::size_t at) {
  bool quoted = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == '\t' || c == '\n' || c == '\r')) {
      break;
    }
  }
  return at;
}

}  // namespace

Spreadsheet::Spreadsheet(int rowsToReserve, int cellsToReserve) : cellsPerRow(std::max(cellsToReserve, 0)) {
  rows.reserve(static_cast<std::size_t>(std::max(rowsToReserve, 0)));
}

bool Spreadsheet::load(const std::string& path) {
  DriverFileSystem* files = DriverFileSystem::getSingleton();
  const t_FileEntry* entry = files != nullptr ? files->loadResource(path.c_str(), false) : nullptr;
  if (entry == nullptr) {
    log(LOG_WARNING, "Table \"%s\" not loaded: the file is missing or unreadable\n", path.c_str());
    return true;
  }
  parse(std::string_view(reinterpret_cast<const char*>(entry->data), entry->size));
  if (rows.empty()) log(LOG_WARNING, "Table \"%s\" is damaged: it holds no rows\n", path.c_str());
  return true;
}

void Spreadsheet::parse(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  // Empty lines before the first row are dropped like the ones between rows.
  std::size_t at = skipBetweenRows(text, 0);
  while (at < text.size()) {
    // The row's own line ends at its first line break; a quoted cell may run
    // past it, and then the row ends after that cell.
    const std::size_t lineEnd = std::min(text.find_first_of("\r\n", at), text.size());
    rows.emplace_back().reserve(static_cast<std::size_t>(cellsPerRow));
    const auto row = static_cast<unsigned>(rows.size() - 1);
    while (at < lineEnd) {
      const std::size_t end = cellEnd(text, at);
      addCell(text.substr(at, end - at), row);
      at = end + 1;
    }
    at = skipBetweenRows(text, std::min(at, text.size()));
  }
}

bool Spreadsheet::addCell(std::string_view text, unsigned row) {
  if (row >= rows.size()) return false;
  std::string cell(text);
  if (!cell.empty() && cell.back() == '"') cell.pop_back();
  if (!cell.empty() && cell.front() == '"') cell.erase(0, 1);
  for (std::size_t pair = cell.find("\"\""); pair != std::string::npos; pair = cell.find("\"\"", pair)) {
    cell.erase(pair, 1);
  }
  rows[row].push_back(std::move(cell));
  return true;
}

bool Spreadsheet::getCell(std::string& out, unsigned column, unsigned row) const {
  if (row >= rows.size() || column >= rows[row].size()) {
    out.clear();
    return false;
  }
  out = rows[row][column];
  return true;
}

bool Spreadsheet::isEmpty(unsigned column, unsigned row) const {
  return row >= rows.size() || column >= rows[row].size() || rows[row][column].empty();
}

unsigned Spreadsheet::getRowCount() const { return static_cast<unsigned>(rows.size()); }

unsigned Spreadsheet::getColumnCount(unsigned row) const {
  return row < rows.size() ? static_cast<unsigned>(rows[row].size()) : 0;
}

}  // namespace Vesk
