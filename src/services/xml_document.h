// XML documents take their text from the file-system driver's cache instead of
// opening files: every XML reader of the engine loads through these. Line ends
// are normalised (CR LF and a lone CR become LF) before parsing, so element
// rows are the same whichever line ends a file was saved with.
#pragma once

#include <tinyxml.h>

#include <cstddef>
#include <string>

namespace Vesk {

struct t_FileEntry;

// Documents nesting elements deeper than this are refused before parsing (an
// error naming the file is logged, and the error TIXML_ERROR_PARSING_ELEMENT set).
inline constexpr std::size_t kMaxXmlDepth = 256;

// Loads the bundle file named by the document's value.
bool loadXmlDocument(TiXmlDocument& document, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
// Names the document after the bundle file and loads it (text mode, cached
// until the next scene switch). A missing file sets the error
// TiXmlBase::TIXML_ERROR_OPENING_FILE ("Failed to open file").
bool loadXmlDocument(TiXmlDocument& document, const std::string& fileName,
                     TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
// Parses a loaded entry's text up to its first NUL. An entry of size 0 sets
// TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, a null one TIXML_ERROR_OPENING_FILE.
bool loadXmlDocument(TiXmlDocument& document, const t_FileEntry* entry,
                     TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

}  // namespace Vesk
