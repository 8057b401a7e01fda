#include "services/xml_document.h"

#include <cstring>
#include <string_view>

#include "core/log.h"
#include "services/file_system.h"

namespace Vesk {

namespace {

constexpr std::size_t kLongestUtf8Sequence = 4;

void fail(TiXmlDocument& document, int error) {
  document.ClearError();
  document.SetError(error, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
}

// The deepest element nesting of the text, counted without recursion: comments,
// CDATA sections, declarations and quoted attribute values are skipped. Stops
// counting once the depth passes the limit.
std::size_t elementDepth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t position = 0;
  const auto skipPast = [&](std::string_view end) {
    const std::size_t found = text.find(end, position);
    position = found == std::string_view::npos ? text.size() : found + end.size();
  };
  while (depth <= limit) {
    position = text.find('<', position);
    if (position == std::string_view::npos) break;
    const std::string_view rest = text.substr(position);
    if (rest.starts_with("<!--")) {
      skipPast("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      skipPast("]]>");
    } else if (rest.starts_with("<!") || rest.starts_with("<?")) {
      skipPast(">");
    } else if (rest.starts_with("</")) {
      if (depth > 0) --depth;
      skipPast(">");
    } else {
      ++depth;
      char quote = 0;
      char last = 0;
      for (++position; position < text.size(); ++position) {
        const char c = text[position];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
        last = c;
      }
      if (last == '/' && depth > 0) --depth;
      ++position;
    }
  }
  return depth;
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
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] != '\r') {
      normalised += text[i];
    } else {
      normalised += '\n';
      if (i + 1 < length && text[i + 1] == '\n') ++i;
    }
  }
  // The parser recurses once per nested element, so a deep document would
  // overflow the stack.
  if (elementDepth(normalised, kMaxXmlDepth) > kMaxXmlDepth) {
    log(LOG_ERROR, "XML file \"%s\" nests elements deeper than %zu levels\n", document.Value(), kMaxXmlDepth);
    fail(document, TiXmlBase::TIXML_ERROR_PARSING_ELEMENT);
    return false;
  }
  // The parser steps over a UTF-8 sequence by its lead byte's length without
  // looking for the end, so a lead byte among the last bytes would take it
  // past the terminator: the longest sequence's worth of NULs stops it.
  normalised.append(kLongestUtf8Sequence, '\0');
  document.Parse(normalised.c_str(), nullptr, encoding);
  return !document.Error();
}

}  // namespace Vesk
