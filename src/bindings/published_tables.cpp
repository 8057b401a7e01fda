/*
 * Deletes a table on a script's request only if it carries the script-made mark; one template
 * serves both table types.
 */
#include "bindings/published_tables.h"

#include "core/log.h"

namespace Vesk::ScriptApi {

namespace {

template <typename Table>
void deleteTable(Table* table, const char* className) {
  if (table == nullptr) return;
  // Reads the table, so the null test must stay first.
  if (!table->isMadeByScript()) {
    log(LOG_WARNING, "%s: the game's own table is not deleted by scripts\n", className);
    return;
  }
  delete table;
}

}  // namespace

void deleteIfMadeByScript(LocaleStrings* table) { deleteTable(table, "LocaleStrings"); }
void deleteIfMadeByScript(CharacterDialog* table) { deleteTable(table, "CharacterDialog"); }

}  // namespace Vesk::ScriptApi
