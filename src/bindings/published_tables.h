// Included by the units of the two tables that scripts can make
// (locale_strings.pkg, character_dialog.pkg), after tolua++.h. Their
// constructor entries mark a new table as made by a script, and their
// "delete" and collector delete only such tables: the game's own table is
// refused with a warning, so it is never deleted twice. Deleting a table
// withdraws its publication and detaches its script handles (its destructor).
#pragma once

#include <tolua++.h>

#include "services/locale_strings.h"
#include "world/character_dialog.h"

#undef Mtolua_new
#define Mtolua_new(EXP) ::Vesk::ScriptApi::madeByScript(new EXP)
#undef Mtolua_delete
#define Mtolua_delete(EXP) ::Vesk::ScriptApi::deleteIfMadeByScript(EXP)

namespace Vesk::ScriptApi {

template <typename Table>
Table* madeByScript(Table* table) {
  table->markMadeByScript();
  return table;
}

void deleteIfMadeByScript(LocaleStrings* table);
void deleteIfMadeByScript(CharacterDialog* table);

}  // namespace Vesk::ScriptApi
