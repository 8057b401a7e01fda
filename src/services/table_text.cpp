#include "services/table_text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Vesk {

namespace {

// Lua 5.1's objects on a 64-bit build: a table, a slot of its array part, a
// node of its hash part, and a string over its bytes (its header, the NUL
// after them and its slot in the string table, which holds up to two slots
// a string).
constexpr std::size_t kTableBytes = 64;
constexpr std::size_t kArraySlotBytes = 16;
constexpr std::size_t kNodeBytes = 40;
constexpr std::size_t kStringBytes = 48;
// Decoding a string's escapes builds its bytes in pieces that are joined as
// they grow: up to four times its length at once, beside the literal's copy.
constexpr std::size_t kDecodingPerByte = 4;
// The collector (its pause 120) lets the heap grow by a fifth over what is
// alive before it collects, and the reader leaves small strings behind.
constexpr std::size_t kCollectorSlackPercent = 25;
// Integer keys past this are counted in the hash part, whatever the table.
constexpr std::size_t kLargestArrayKey = std::size_t{1} << 40;

std::size_t powerOfTwoAtLeast(std::size_t count) {
  std::size_t power = 1;
  while (power < count) power <<= 1;
  return count == 0 ? 0 : power;
}

// The entries of one table constructor as Lua would place them: a key k of
// 1 or more goes to the array part while that stays at least half full, any
// other entry to the hash part.
struct Table {
  std::size_t arrayKeys = 0;
  std::size_t largestArrayKey = 0;
  std::size_t hashKeys = 0;

  void add(std::size_t integerKey) {
    if (integerKey >= 1 && integerKey <= 2 * (arrayKeys + 1) && integerKey <= kLargestArrayKey) {
      ++arrayKeys;
      largestArrayKey = std::max(largestArrayKey, integerKey);
    } else {
      ++hashKeys;
    }
  }
  // Parts grow to powers of two; while the hash part grows, its old nodes
  // stand beside the new ones.
  std::size_t bytes() const {
    return kTableBytes + kArraySlotBytes * powerOfTwoAtLeast(largestArrayKey) +
           kNodeBytes * powerOfTwoAtLeast(hashKeys) * 3 / 2;
  }
};

// Where the long bracket ("[[", "[=[", ...) that opens at `at` closes (the
// end of the text when it does not); npos when none opens there.
std::size_t longBracketEnd(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != '[') return std::string_view::npos;
  std::size_t inner = at + 1;
  while (inner < text.size() && text[inner] == '=') ++inner;
  if (inner >= text.size() || text[inner] != '[') return std::string_view::npos;
  // "]", as many "=" as the opening holds, "]".
  std::string close(inner - at + 1, '=');
  close.front() = ']';
  close.back() = ']';
  const std::size_t found = text.find(close, inner + 1);
  return found == std::string_view::npos ? text.size() : found + close.size();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class Scan {
 public:
  explicit Scan(std::string_view scanned) : text(scanned) {}

  TableTextCost run() {
    while (at < text.size()) step();
    while (!open.empty()) close();
    TableTextCost cost;
    cost.deepestNesting = deepest;
    const std::size_t masked = text.find('\\') != std::string_view::npos ? text.size() : 0;
    const std::size_t held = text.size() + masked + made;
    cost.readingBytes =
        held + held / 100 * kCollectorSlackPercent + longestLiteral + kDecodingPerByte * longestString;
    return cost;
  }

 private:
  void step() {
    const char c = text[at];
    if (entryExpected && isSpace(c)) {
      ++at;
      return;
    }
    if (entryExpected && c != '}') {
      entryExpected = false;
      if (!open.empty()) open.back().add(integerKeyAt(at));
    }
    if (c == '"' || c == '\'') {
      quotedString(c);
    } else if (c == '-' && at + 1 < text.size() && text[at + 1] == '-') {
      std::size_t end = longBracketEnd(text, at + 2);
      if (end == std::string_view::npos) end = text.find('\n', at + 2);
      at = end == std::string_view::npos ? text.size() : end;
    } else if (const std::size_t end = longBracketEnd(text, at); end != std::string_view::npos) {
      string(end - at, end - at);
      at = end;
    } else {
      if (c == '{') {
        open.emplace_back();
        deepest = std::max(deepest, open.size());
        entryExpected = true;
      } else if (c == '}') {
        if (!open.empty()) close();
        entryExpected = false;
      } else if (c == ',') {
        entryExpected = true;
      }
      ++at;
    }
  }

  // The key of the entry "[k]=" at `from` when k is an integer; 0 for any
  // other entry.
  std::size_t integerKeyAt(std::size_t from) const {
    if (text[from] != '[') return 0;
    std::size_t key = 0;
    std::size_t digit = from + 1;
    for (; digit < text.size() && isDigit(text[digit]); ++digit) {
      key = std::min(key * 10 + static_cast<std::size_t>(text[digit] - '0'), kLargestArrayKey + 1);
    }
    const bool closed = digit > from + 1 && digit < text.size() && text[digit] == ']';
    return closed ? key : 0;
  }

  // A string in quotes, escapes and all: each escape makes one byte.
  void quotedString(char quote) {
    const std::size_t first = at;
    std::size_t bytes = 0;
    for (++at; at < text.size() && text[at] != quote && text[at] != '\n'; ++at, ++bytes) {
      if (text[at] != '\\') continue;
      if (at + 1 < text.size() && isDigit(text[at + 1])) {
        for (int digits = 0; digits < 3 && at + 1 < text.size() && isDigit(text[at + 1]); ++digits) ++at;
      } else {
        ++at;
      }
    }
    ++at;
    string(std::min(at, text.size()) - first, bytes);
  }

  void string(std::size_t literalLength, std::size_t bytes) {
    made += kStringBytes + bytes;
    longestLiteral = std::max(longestLiteral, literalLength);
    longestString = std::max(longestString, bytes);
  }

  void close() {
    made += open.back().bytes();
    open.pop_back();
  }

  std::string_view text;
  std::size_t at = 0;
  std::vector<Table> open;
  bool entryExpected = false;
  std::size_t deepest = 0;
  std::size_t made = 0;
  std::size_t longestLiteral = 0;
  std::size_t longestString = 0;
};

}  // namespace

TableTextCost tableTextCost(std::string_view text) { return Scan(text).run(); }

}  // namespace Vesk
