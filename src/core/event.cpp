/*
 * Reports a word that Event::pointer refused; the name is printed by length because a string_view
 * need not end in a zero.
 */
#include "core/event.h"

#include "core/log.h"

namespace Vesk {

void Event::warnWrongKind(Word w) const {
  const std::string_view event = name.empty() ? std::string_view("(unnamed)") : name;
  log(LOG_WARNING, "event \"%.*s\": data%d does not hold an address of the kind its handler reads; ignored\n",
      static_cast<int>(event.size()), event.data(), static_cast<int>(w) + 1);
}

}  // namespace Vesk
