// What reading the Lua text of a save table takes: how deep its table
// constructors nest, and at most how many bytes of Lua heap the bundle's
// table.unserialize needs to read the text table.serialize writes (the text
// itself, the copy of it in which it finds where strings end, the tables and
// strings it makes, and its work on the longest string). Strings and
// comments are passed over as Lua's lexer passes them.
#pragma once

#include <cstddef>
#include <string_view>

namespace Vesk {

struct TableTextCost {
  std::size_t deepestNesting = 0;
  std::size_t readingBytes = 0;
};

TableTextCost tableTextCost(std::string_view text);

}  // namespace Vesk
