// Bitmap-font text: every glyph quad of a font is computed once, when the font
// is registered, so drawing a character is one array draw. In the overlay
// pass, where all component text is drawn, glyphs that fall outside the view
// are neither copied into the queue nor drawn: a line runs
// along the pen's x, so the part of it that can show is one stretch of pen
// positions, found from the matrices and a box that holds every glyph.
#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>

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

// Column-major, as GL keeps them: a times b.
void multiply(const float* a, const float* b, float* out) {
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
      out[column * 4 + row] = sum;
    }
  }
}

// Clip space reaches from -1 to 1; the margin keeps a glyph on the edge.
constexpr float kClipReach = 1.01f;

// Narrows [low, high] to the pen positions p at which a box spanning
// [scale * p + least, scale * p + most] on one clip axis meets the view.
void narrowPen(float scale, float least, float most, float& low, float& high) {
  if (std::isnan(scale) || std::isnan(least) || std::isnan(most)) return;
  if (scale == 0.0f) {
    if (most < -kClipReach || least > kClipReach) high = -std::numeric_limits<float>::infinity();
    return;
  }
  float from = (-kClipReach - most) / scale;
  float to = (kClipReach - least) / scale;
  if (scale < 0.0f) std::swap(from, to);
  low = std::max(low, from);
  high = std::min(high, to);
}

// The least and most of a * x + b * y over the box [left, right] x [top, bottom].
void boxRange(float a, float b, float left, float right, float top, float bottom, float& least, float& most) {
  least = std::min(a * left, a * right) + std::min(b * top, b * bottom);
  most = std::max(a * left, a * right) + std::max(b * top, b * bottom);
}

// The advance of one code point; those beyond 16 bits draw nothing and keep
// the pen.
inline float advanceOf(const float* advances, wchar_t c) {
  return static_cast<uint32_t>(c) <= 0xFFFFu ? advances[static_cast<uint32_t>(c) & 0xFFFFu] : 0.0f;
}

// Moves at and pen over whole blocks of characters that end before the pen
// reaches low, stopping before a block that holds the end of the text or a
// code point beyond 16 bits. The eight sums of a block run side by side, so
// a line of millions of glyphs is passed over at the speed of its loads
// (whole-number advances, as fonts have them, add up exactly in any order).
void skipBlocks(const wchar_t* text, const float* advances, float low, std::size_t& at, float& pen) {
  constexpr std::size_t kBlock = 64;
  constexpr std::size_t kLanes = 8;
  for (;;) {
    const wchar_t* block = text + at;
    float sums[kLanes] = {};
    for (std::size_t i = 0; i < kBlock; i += kLanes) {
      for (std::size_t lane = 0; lane < kLanes; ++lane) {
        const auto c = static_cast<uint32_t>(block[i + lane]);
        // Nothing is read past the end of the text.
        if (c - 1u >= 0xFFFFu) return;
        sums[lane] += advances[c];
      }
    }
    const float next =
        pen + (((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7])));
    if (!(next < low)) return;
    pen = next;
    at += kBlock;
  }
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
  glyphAdvances[slot] = std::make_unique<float[]>(kGlyphCount);
  const float pageWidth = static_cast<float>(getTextureWidth(font.texture));
  const float pageHeight = static_cast<float>(getTextureHeight(font.texture));
  glBindTexture(GL_TEXTURE_2D, font.texture);
  for (std::size_t c = 0; c < kGlyphCount; ++c) {
    buildGlyphQuad(font.glyphs[c], pageWidth, pageHeight, glyphPositions[slot].get() + c * kPositionFloats,
                   glyphUVs[slot].get() + c * kUVFloats);
  }
  t_GlyphSpan span{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                   std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), false};
  for (std::size_t c = 0; c < kGlyphCount; ++c) {
    const float* quad = glyphPositions[slot].get() + c * kPositionFloats;
    for (std::size_t corner = 0; corner < kPositionFloats; corner += 3) {
      span.left = std::min(span.left, quad[corner]);
      span.right = std::max(span.right, quad[corner]);
      span.top = std::min(span.top, quad[corner + 1]);
      span.bottom = std::max(span.bottom, quad[corner + 1]);
    }
    const t_Glyph& glyph = font.glyphs[c];
    glyphAdvances[slot][c] = glyph.xadvance - glyph.xoffset;
    // NaN too: the pen may then be anywhere.
    if (!(glyphAdvances[slot][c] >= 0.0f)) span.backwards = true;
  }
  glyphSpans[slot] = span;
  font.slot = fontCount;
  ++fontCount;
}

void DriverGraphics2d::moveToText(const Vector3& position, const Vector3& pivot, float rotation, float scaleX,
                                  float scaleY) {
  glTranslatef(position.x, position.y, position.z);
  glTranslatef(pivot.x, pivot.y, 0.0f);
  glRotatef(-rotation, 0.0f, 0.0f, 1.0f);
  glTranslatef(-pivot.x, -pivot.y, 0.0f);
  glScalef(scaleX, overlayPass ? scaleY : -scaleY, 1.0f);
}

DriverGraphics2d::t_TextRun DriverGraphics2d::visibleRun(const t_FontGlyphs& font, const wchar_t* text) const {
  t_TextRun run;
  if (!hasSlot(font) || !overlayPass) {
    run.end = std::wcslen(text);
    return run;
  }
  const auto slot = static_cast<std::size_t>(font.slot);
  float modelView[16];
  float projection[16];
  float clip[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  multiply(projection, modelView, clip);
  // A projection with depth or perspective: everything may show.
  if (clip[3] != 0.0f || clip[7] != 0.0f || clip[15] != 1.0f) {
    run.end = std::wcslen(text);
    return run;
  }
  const t_GlyphSpan& span = glyphSpans[slot];
  float low = -std::numeric_limits<float>::infinity();
  float high = std::numeric_limits<float>::infinity();
  float least = 0.0f;
  float most = 0.0f;
  boxRange(clip[0], clip[4], span.left, span.right, span.top, span.bottom, least, most);
  narrowPen(clip[0], least + clip[12], most + clip[12], low, high);
  boxRange(clip[1], clip[5], span.left, span.right, span.top, span.bottom, least, most);
  narrowPen(clip[1], least + clip[13], most + clip[13], low, high);

  // The walks stop at the end themselves: a long text is not measured.
  const float* advances = glyphAdvances[slot].get();
  std::size_t at = 0;
  float pen = 0.0f;
  if (!span.backwards) skipBlocks(text, advances, low, at, pen);
  for (; text[at] != 0 && !(pen >= low); ++at) pen += advanceOf(advances, text[at]);
  run.first = at;
  run.pen = pen;
  // A pen that may move back can bring later glyphs into the view.
  const float last = span.backwards ? std::numeric_limits<float>::infinity() : high;
  for (; text[at] != 0 && !(pen > last); ++at) pen += advanceOf(advances, text[at]);
  run.end = at;
  return run;
}

void DriverGraphics2d::queueText(const t_FontGlyphs& font, const wchar_t* text, const Vector3& position,
                                 const Vector3& scale, const Colour& colour, const Vector3& pivot, float rotation) {
  if (colour.a == 0 || text == nullptr || text[0] == 0) return;
  glPushMatrix();
  moveToText(position, pivot, rotation, scale.x, scale.y);
  const t_TextRun run = visibleRun(font, text);
  glPopMatrix();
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
  item.uB = run.pen;
  item.font = &font;
  item.text = static_cast<uint32_t>(queuedTexts.size());
  item.rotation = rotation;
  item.flags = kItemText | kItemLinear;
  queuedTexts.emplace_back(text + run.first, run.end - run.first);
  queue(item);
}

void DriverGraphics2d::drawQueuedText(const t_RenderItem& item) {
  const t_FontGlyphs& font = *item.font;
  glBindTexture(GL_TEXTURE_2D, font.texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  setGlColour(item.colour);
  glPushMatrix();
  moveToText(Vector3(item.ax, item.ay, item.z), Vector3(item.bx, item.by, item.bz), item.rotation, item.uA, item.vA);
  const std::wstring& text = queuedTexts[item.text];
  drawGlyphs(font, text.c_str(), t_TextRun{0, text.size(), item.uB});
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
  moveToText(position, pivot, rotation, scale.x, scale.y);
  drawGlyphs(font, text, visibleRun(font, text));
  glPopMatrix();
}

void DriverGraphics2d::drawGlyphs(const t_FontGlyphs& font, const wchar_t* text, const t_TextRun& run) {
  if (!hasSlot(font)) return;
  const auto slot = static_cast<std::size_t>(font.slot);
  if (run.pen != 0.0f) glTranslatef(run.pen, 0.0f, 0.0f);
  for (std::size_t at = run.first; at < run.end; ++at) {
    const wchar_t c = text[at];
    if (c < 0 || c > 0xFFFF) continue;
    const auto index = static_cast<std::size_t>(c);
    drawTriangleStrip(glyphPositions[slot].get() + index * kPositionFloats, kPositionFloats,
                      glyphUVs[slot].get() + index * kUVFloats);
    ++glyphsDrawn;
    glTranslatef(glyphAdvances[slot][index], 0.0f, 0.0f);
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
