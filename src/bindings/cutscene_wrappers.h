// Hand-written parts of the cutscene manager's unit (cutscene.pkg): the load
// form that names an empty document, and the creator-entry hand-over (the
// manager owns an entry it is given). Included only by the generated unit.
#pragma once

#include <string>

#include "cutscene/cutscene.h"

namespace Vesk::ScriptApi {

// Loads an empty document named by the text: no file is read, no action
// added. True.
bool loadNamedDocument(Cutscene* self, const std::string& name);
// A null entry gives false.
bool addFactoryEntry(Cutscene* self, Cutscene::ElementFactory* entry, bool replace);

}  // namespace Vesk::ScriptApi
