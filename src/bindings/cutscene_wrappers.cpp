#include "bindings/cutscene_wrappers.h"

#include <tinyxml.h>

#include <memory>

namespace Vesk::ScriptApi {

bool loadNamedDocument(Cutscene* self, const std::string& name) {
  const TiXmlDocument document(name);
  return self->load(document);
}

bool addFactoryEntry(Cutscene* self, Cutscene::ElementFactory* entry, bool replace) {
  return self->addFactory(std::unique_ptr<Cutscene::ElementFactory>(entry), replace);
}

}  // namespace Vesk::ScriptApi
