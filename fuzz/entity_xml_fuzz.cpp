// Entity files over arbitrary bytes: parsed and loaded into the running
// engine as a scene's entity file is, then cleared again.
#include <tinyxml.h>

#include <cstdint>
#include <string>

#include "services/xml_document.h"
#include "world/entity_manager.h"
#include "fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWorld::get().bundleFile("scenes/fuzz/entities/fuzz.xml", data, size);
  Vesk::EntityManager* entities = Vesk::EntityManager::getSingleton();
  TiXmlDocument document;
  if (Vesk::loadXmlDocument(document, "scenes/fuzz/entities/fuzz.xml", TIXML_ENCODING_UTF8)) {
    entities->loadEntities(document, "scenes/fuzz/entities/fuzz.xml");
  }
  entities->clear();
  return 0;
}
