/*
 * Fills a font's glyph table from an XML description. The constructor loads the document and
 * passes its "font" element to readDescription, which reads the page size before the glyphs
 * because their texture positions are fractions of it. The values are copied out, so nothing
 * refers to the document once the constructor returns.
 */
#include "components/bitmap_font.h"

#include <tinyxml.h>

#include "core/log.h"
#include "services/xml_document.h"
#include "world/xml_values.h"

namespace {

constexpr int32_t kLastGlyphId = 0xFFFF;

// A page size of 0 gives the edge 0 instead of a division by zero.
float fractionOf(float value, float pageSize) { return pageSize != 0.0f ? value / pageSize : 0.0f; }

}  // namespace

BitmapFont::BitmapFont(const std::string& descriptionPath) {
  TiXmlDocument document;
  if (!Vesk::loadXmlDocument(document, descriptionPath)) {
    Vesk::log(Vesk::LOG_WARNING, "BitmapFont: cannot read the font description \"%s\": %s\n",
              descriptionPath.c_str(), document.ErrorDesc());
    return;
  }
  const TiXmlElement* font = document.FirstChildElement("font");
  if (font == nullptr) {
    Vesk::log(Vesk::LOG_WARNING, "BitmapFont: the font description \"%s\" has no \"font\" element\n",
              descriptionPath.c_str());
    return;
  }
  readDescription(*font);
}

void BitmapFont::readDescription(const TiXmlElement& font) {
  float pageWidth = 0.0f;
  float pageHeight = 0.0f;
  // Without "common" the page size stays 0, so each u and v read below becomes 0 through
  // fractionOf.
  if (const TiXmlElement* common = font.FirstChildElement("common")) {
    Vesk::readAttribute(common, "lineHeight", lineHeight);
    Vesk::readAttribute(common, "scaleW", pageWidth);
    Vesk::readAttribute(common, "scaleH", pageHeight);
  }
  const TiXmlElement* chars = font.FirstChildElement("chars");
  if (chars == nullptr) return;

  int32_t id = 0;
  bool haveId = false;
  for (const TiXmlElement* child = chars->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (Vesk::readAttribute(child, "id", id)) haveId = true;
    // Guards the index into glyphs. A refused id is still remembered: after id 70000, a child
    // without an id is skipped too.
    if (!haveId || id < 0 || id > kLastGlyphId) continue;
    Vesk::t_Glyph& glyph = glyphs[static_cast<std::size_t>(id)];
    float value = 0.0f;
    if (Vesk::readAttribute(child, "x", value)) glyph.u = fractionOf(value, pageWidth);
    // V is measured from the bottom of the page, while y counts from the top: y 64 on a page 256
    // high gives (256 - 64) / 256 = 0.75.
    if (Vesk::readAttribute(child, "y", value)) glyph.v = fractionOf(pageHeight - value, pageHeight);
    Vesk::readAttribute(child, "width", glyph.w);
    Vesk::readAttribute(child, "height", glyph.h);
    Vesk::readAttribute(child, "xoffset", glyph.xoffset);
    Vesk::readAttribute(child, "yoffset", glyph.yoffset);
    Vesk::readAttribute(child, "xadvance", glyph.xadvance);
  }
}
