// One bitmap font: the 2-D drawing driver's record (page texture, slot and a
// glyph per code point 0 to 0xFFFF) and the line height. The glyphs come from
// a font description, an XML file whose root "font" holds "common"
// (lineHeight, and scaleW and scaleH, the page size) and "chars", each child of
// which is one glyph (id, x, y, width, height, xoffset, yoffset, xadvance).
// Main thread only.
#pragma once

#include <string>

#include "drivers/font_glyphs.h"

class TiXmlElement;

class BitmapFont : public Vesk::t_FontGlyphs {
 public:
  // A font without glyphs or page.
  BitmapFont() = default;
  // Reads the description, a bundle file. One that cannot be read or holds no
  // "font" root leaves the font without glyphs, with a warning naming the
  // file.
  explicit BitmapFont(const std::string& descriptionPath);

  float lineHeight = 0.0f;

  // How far a character moves a measured line: xadvance - xoffset of the
  // glyph of its low 16 bits.
  float advanceOf(wchar_t character) const {
    const Vesk::t_Glyph& glyph = glyphs[static_cast<uint32_t>(character) & 0xFFFFu];
    return glyph.xadvance - glyph.xoffset;
  }

 private:
  // Fills the glyph table from the children of "chars", in order: a child
  // without "id" takes the id of the child before it; children before the
  // first id and ids outside 0 to 65535 are skipped; a later child of the same
  // id overwrites what it gives; an attribute it lacks keeps the entry's value.
  void readDescription(const TiXmlElement& font);
};
