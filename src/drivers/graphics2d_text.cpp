// Bitmap-font text: every glyph quad of a font is computed once, when the font
// is registered, so drawing a character is one array draw.
#include <GLES/gl.h>

#include <cwchar>

#include "core/log.h"
#include "drivers/graphics2d_driver.h"

namespace Vesk {

namespace {

constexpr std::size_t kPositionFloats = 12;  // four vertices (x, y, z)
constexpr std::size_t kUVFloats = 8;         // four (u, v)

// Fills one glyph's quad in a space whose y grows downward, as a triangle
// strip. A texture size of 0 (a page that failed to load) gives edges of 0
// rather than infinities.
void buildGlyphQuad(const t_Glyph& g, float pageWidth, float pageHeight, float* position, float* uv) {
  if (g.w <= 0.0f) {
    const float box[kPositionFloats] = {0, 10, 0, 10, 10, 0, 0, 0, 0, 10, 0, 0};
    const float whole[kUVFloats] = {0, 1, 1, 1, 0, 0, 1, 0};
    std::copy(box, box + kPositionFloats, position);
    std::copy(whole, whole + kUVFloats, uv);
    return;
  }
  const float du = pageWidth > 0.0f ? g.w / pageWidth : 0.0f;
  const float dv = pageHeight > 0.0f ? g.h / pageHeight : 0.0f;
  const float left = g.xoffset;
  const float right = g.xoffset + g.w;
  const float top = g.yoffset;
  const float bottom = g.yoffset + g.h;
  const float quad[kPositionFloats] = {left, bottom, 0, right, bottom, 0, left, top, 0, right, top, 0};
  const float texture[kUVFloats] = {g.u,      1.0f - g.v + dv, g.u + du, 1.0f - g.v + dv,
                                    g.u,      1.0f - g.v,      g.u + du, 1.0f - g.v};
  std::copy(quad, quad + kPositionFloats, position);
  std::copy(texture, texture + kUVFloats, uv);
}

}  // namespace

bool DriverGraphics2d::hasSlot(const t_FontGlyphs& font) const {
  return font.slot >= 0 && font.slot < fontCount && font.glyphs.size() >= kGlyphCount;
}

void DriverGraphics2d::registerFont(t_FontGlyphs& font) {
  if (fontCount >= kMaxFonts) {
    font.slot = -1;
    log(LOG_ERROR, "DriverGraphics2d::registerFont: all %d font slots are taken; the font draws nothing\n",
        kMaxFonts);
    return;
  }
  if (font.glyphs.size() < kGlyphCount) font.glyphs.resize(kGlyphCount);
  const auto slot = static_cast<std::size_t>(fontCount);
  glyphPositions[slot] = std::make_unique<float[]>(kGlyphCount * kPositionFloats);
  glyphUVs[slot] = std::make_unique<float[]>(kGlyphCount * kUVFloats);
  const float pageWidth = static_cast<float>(getTextureWidth(font.texture));
  const float pageHeight = static_cast<float>(getTextureHeight(font.texture));
  glBindTexture(GL_TEXTURE_2D, font.texture);
  for (std::size_t c = 0; c < kGlyphCount; ++c) {
    buildGlyphQuad(font.glyphs[c], pageWidth, pageHeight, glyphPositions[slot].get() + c * kPositionFloats,
                   glyphUVs[slot].get() + c * kUVFloats);
  }
  font.slot = fontCount;
  ++fontCount;
}

void DriverGraphics2d::queueText(const t_FontGlyphs& font, const wchar_t* text, const Vector3& position,
                                 const Vector3& scale, const Colour& colour, const Vector3& pivot, float rotation) {
  if (colour.a == 0 || text == nullptr || text[0] == 0) return;
  t_RenderItem item;
  item.ax = position.x;
  item.ay = position.y;
  item.z = position.z;
  item.bx = pivot.x;
  item.by = pivot.y;
  item.bz = pivot.z;
  item.colour = colour;
  item.uA = scale.x;
  item.vA = scale.y;
  item.font = &font;
  item.text = static_cast<uint32_t>(queuedTexts.size());
  item.rotation = rotation;
  item.flags = kItemText | kItemLinear;
  queuedTexts.emplace_back(text);
  queue(item);
}

void DriverGraphics2d::drawQueuedText(const t_RenderItem& item) {
  const t_FontGlyphs& font = *item.font;
  glBindTexture(GL_TEXTURE_2D, font.texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  setGlColour(item.colour);
  glPushMatrix();
  glTranslatef(item.ax, item.ay, item.z);
  glTranslatef(item.bx, item.by, 0.0f);
  glRotatef(-item.rotation, 0.0f, 0.0f, 1.0f);
  glTranslatef(-item.bx, -item.by, 0.0f);
  glScalef(item.uA, overlayPass ? item.vA : -item.vA, 1.0f);
  drawGlyphs(font, queuedTexts[item.text].c_str());
  glPopMatrix();
}

void DriverGraphics2d::drawText(const t_FontGlyphs& font, const wchar_t* text, const Vector3& position,
                                const Vector3& scale, const Colour& colour, const Vector3& pivot, float rotation) {
  if (text == nullptr) return;
  glBindTexture(GL_TEXTURE_2D, font.texture);
  setGlColour(colour);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPushMatrix();
  glTranslatef(position.x, position.y, position.z);
  glTranslatef(pivot.x, pivot.y, 0.0f);
  glRotatef(-rotation, 0.0f, 0.0f, 1.0f);
  glTranslatef(-pivot.x, -pivot.y, 0.0f);
  glScalef(scale.x, overlayPass ? scale.y : -scale.y, scale.z);
  drawGlyphs(font, text);
  glPopMatrix();
}

void DriverGraphics2d::drawGlyphs(const t_FontGlyphs& font, const wchar_t* text) {
  if (!hasSlot(font)) return;
  const auto slot = static_cast<std::size_t>(font.slot);
  for (const wchar_t* c = text; *c != 0; ++c) {
    if (*c < 0 || *c > 0xFFFF) continue;
    const auto index = static_cast<std::size_t>(*c);
    drawTriangleStrip(glyphPositions[slot].get() + index * kPositionFloats, kPositionFloats,
                      glyphUVs[slot].get() + index * kUVFloats);
    const t_Glyph& glyph = font.glyphs[index];
    glTranslatef(glyph.xadvance - glyph.xoffset, 0.0f, 0.0f);
  }
}

void DriverGraphics2d::drawTriangleStrip(const float* vertices, int32_t floatCount, const float* uvs) {
  if (vertices == nullptr || uvs == nullptr || floatCount < 3) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, vertices);
  glTexCoordPointer(2, GL_FLOAT, 0, uvs);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, floatCount / 3);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace Vesk
