/*
 * Reads XML from the engine's file system into a TiXmlDocument through three overloads that hand
 * on to one another: the document's own value gives the name, the name gives the file entry, and
 * the entry's bytes are parsed. Failures found before parsing are put on the document as TinyXML
 * errors, so callers read them like parse errors.
 */
#include "engine/xml_document.h"

#include <cstring>

#include "drivers/file_system.h"

namespace Vesk {

namespace {

// TinyXML keeps the first error set on a document, so an old one must be cleared or it would hide
// this one.
void fail(TiXmlDocument& document, int error) {
  document.ClearError();
  document.SetError(error, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
}

}  // namespace

bool loadXmlDocument(TiXmlDocument& document, TiXmlEncoding encoding) {
  const std::string fileName = document.ValueStr();
  return loadXmlDocument(document, fileName, encoding);
}

bool loadXmlDocument(TiXmlDocument& document, const std::string& fileName, TiXmlEncoding encoding) {
  document.SetValue(fileName);
  DriverFileSystem* files = DriverFileSystem::getSingleton();
  const t_FileEntry* entry = files != nullptr ? files->loadResource(fileName.c_str(), false) : nullptr;
  return loadXmlDocument(document, entry, encoding);
}

bool loadXmlDocument(TiXmlDocument& document, const t_FileEntry* entry, TiXmlEncoding encoding) {
  document.Clear();
  if (entry == nullptr || entry->data == nullptr) {
    fail(document, TiXmlBase::TIXML_ERROR_OPENING_FILE);
    return false;
  }
  if (entry->size == 0) {
    fail(document, TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
    return false;
  }

  const char* text = reinterpret_cast<const char*>(entry->data);
  const void* nul = std::memchr(text, 0, entry->size);
  const std::size_t length = nul != nullptr ? static_cast<const char*>(nul) - text : entry->size;
  std::string normalised;
  normalised.reserve(length);
  // CR LF and a lone CR both become one LF: "a\r\nb\rc" turns into "a\nb\nc".
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] != '\r') {
      normalised += text[i];
    } else {
      normalised += '\n';
      if (i + 1 < length && text[i + 1] == '\n') ++i;
    }
  }
  document.Parse(normalised.c_str(), nullptr, encoding);
  return !document.Error();
}

}  // namespace Vesk
