// Glyphs of an outline font (a TrueType or OpenType file, read and rendered
// with anti-aliasing by FreeType) for a chosen set of characters, and the
// character sets that lists and tables name.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "font_writer.h"

namespace FontWriter {

// The characters at a pixel size (FreeType's size, the em square's height),
// in code point order. Each glyph's box is FreeType's rendered bitmap,
// placed by its bearing below the line's top (the font's ascender at this
// size); the line is the ascender plus the descender high; the advance is
// FreeType's hinted advance. A glyph without ink gets a blank box of one
// pixel. Throws std::runtime_error naming the font file when it cannot be
// read, and naming every character it has no glyph for, or that lies beyond
// U+FFFF.
GlyphSet outlineGlyphs(const std::string& fontPath, int pixelSize, const std::set<uint32_t>& characters);

// The characters of a UTF-8 text, line breaks and other control characters
// left out. Throws std::runtime_error when the text is not UTF-8 (a broken or
// overlong sequence, a surrogate half, a code past U+10FFFF).
std::set<uint32_t> charactersOfText(const std::string& utf8);

// The characters of every cell below the header in the column whose header
// cell is column, in a tab-separated table text. Throws std::runtime_error
// when no header cell is column.
std::set<uint32_t> charactersOfTableColumn(const std::string& table, const std::string& column);

// "PATH.tsv:COLUMN" names a column of a table file, any other source a text
// file of characters. Throws std::runtime_error naming the file when it
// cannot be read, or what is wrong with it.
std::set<uint32_t> charactersOfSource(const std::string& source);

}  // namespace FontWriter
