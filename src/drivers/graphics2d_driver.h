// The 2-D drawing driver: PNG textures, the fit of the logical screen of 320 by
// 480 points to the device, and the drawing of lines, rectangles, quads,
// textured quads and bitmap-font text. Textured quads, solid rectangles, quads
// and text are queued and drawn at the end of their pass (the world pass opened
// by the graphics driver's beginFrame, the overlay pass by beginOverlay):
// greater depth first, equal depth in call order. Lines and per-corner
// rectangles are drawn at once. World pass: y grows upward; overlay pass:
// (0, 0) is the top-left of the logical screen and y grows downward. No depth
// test: what is drawn later covers what was drawn earlier. Needs a current GL
// context (the graphics driver's). Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/colour.h"
#include "core/connection.h"
#include "core/quad.h"
#include "core/singleton.h"
#include "core/vector3.h"
#include "drivers/font_glyphs.h"
#include "drivers/graphics2d_records.h"

namespace Vesk {

class DriverGraphics2d : public Singleton<DriverGraphics2d> {
 public:
  // GL filter names as setupTexturedQuadGX takes them.
  static constexpr int32_t kFilterNearest = 0x2600;  // GL_NEAREST
  static constexpr int32_t kFilterLinear = 0x2601;   // GL_LINEAR
  static constexpr int32_t kMaxFonts = 16;

  // Makes the driver (replacing an earlier one), listens for "onLuaLoaded"
  // when an event manager exists (which must then outlive the driver), loads
  // "textures/white.png" as the default texture (a failure leaves kNoTexture
  // and is no start-up failure), fits the screen; always 0. Needs the graphics
  // driver.
  static int32_t initialise();
  ~DriverGraphics2d();

  // Textures. loadTexture reads a PNG of the bundle into a new GL texture and
  // returns its id, or kNoTexture (with a warning naming the file) when the
  // file is missing or not a PNG that converts to 8-bit RGBA.
  uint32_t loadTexture(const std::string& path);
  // Deletes the GL texture and its record; an id without a record deletes only
  // the GL name.
  void deleteTexture(uint32_t id);
  // The recorded size in pixels; 0 for an id without a record.
  uint32_t getTextureWidth(uint32_t id) const;
  uint32_t getTextureHeight(uint32_t id) const;

  // The stored clear colour. The frame is always cleared to opaque black by the
  // graphics driver, so this sets only the GL clear colour and the report.
  void setClearColour(const Colour& colour);
  void setClearColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  Colour getClearColour() const { return clearColour; }
  // Forwards to the graphics driver.
  void setClearBackBuffer(bool clear);

  // Drawn at once, under everything queued in the same pass; the alpha factor
  // does not apply. Both leave the default texture current.
  void drawLine(const Vector3& from, const Vector3& to, const Colour& colour, float width);
  // Corner colours in the order (from.x, from.y), (to.x, from.y), (from.x,
  // to.y), (to.x, to.y).
  void drawRect(const Vector3& from, const Vector3& to, const std::array<Colour, 4>& colours);

  // Queued; nothing is queued when the colour's alpha is 0. from.z (v1.z for
  // the quad) is the depth.
  void drawRectSolid(const Vector3& from, const Vector3& to, const Colour& colour);
  void drawQuad(const t_Quad& quad);
  // Sets the GL colour at once and keeps texture, colour and filter for the
  // following textured quads.
  void setupTexturedQuadGX(uint32_t texture, const Colour& colour, int32_t filter = kFilterNearest);
  // One corner at position, the other at position + size; uv1 and uv2 (x, y
  // used) show at the top-left and bottom-right corner as seen on the screen,
  // v counted from the bottom of the image. rotation in degrees about the centre
  // moved by the pivot (x, y). Nothing is queued when the current colour's
  // alpha is 0.
  void drawTexturedQuad(const Vector3& position, const Vector3& size, const Vector3& uv1, const Vector3& uv2,
                        const Vector3& pivot, float rotation);

  // Fonts. registerFont gives the font the next of the 16 slots and computes
  // its glyph quads; a 17th font gets no slot (an error line; its text draws
  // nothing).
  void registerFont(t_FontGlyphs& font);
  // Queues the text, code points ending with 0; the characters are copied (in
  // the overlay pass only those that can show in the view as its matrices
  // stand now, those before them kept as the pen's start). The font is borrowed and must outlive the
  // pass. Nothing is queued when the colour's alpha is 0 or the text is empty.
  // Scale: x and y used.
  void queueText(const t_FontGlyphs& font, const wchar_t* text, const Vector3& position, const Vector3& scale,
                 const Colour& colour, const Vector3& pivot, float rotation);
  // Draws the text at once with nearest filtering; in the overlay pass glyphs
  // outside the view are passed over.
  void drawText(const t_FontGlyphs& font, const wchar_t* text, const Vector3& position, const Vector3& scale,
                const Colour& colour, const Vector3& pivot, float rotation);
  // One triangle strip of floatCount / 3 vertices (x, y, z) with texture
  // coordinates (u, v).
  void drawTriangleStrip(const float* vertices, int32_t floatCount, const float* uvs);

  // Passes. beginOverlay opens the overlay pass with the HUD camera's zoom
  // (about the screen's centre) and alpha; flushRenderQueue draws and empties
  // the queue; endOverlay ends the overlay pass.
  void beginOverlay(const Vector3& zoom, float hudCameraAlpha = 1.0f);
  void flushRenderQueue();
  void endOverlay() { overlayPass = false; }
  bool isOverlayPass() const { return overlayPass; }
  // The current camera's alpha, multiplied into every queued item's alpha at
  // the flush; values above 1 count as 1.
  void setAlphaFactor(float factor);
  float getAlphaFactor() const { return alphaFactor; }

  // The queued items in drawing order (a copy); empty outside a pass.
  std::vector<t_RenderItem> getQueuedItems() const;
  // The copied text of a queued text item; valid until the next flush.
  const std::wstring& getQueuedText(const t_RenderItem& item) const { return queuedTexts.at(item.text); }
  // How many times the last flush bound a texture.
  uint32_t getLastFlushTextureBinds() const { return lastFlushTextureBinds; }
  // Glyph quads drawn since the driver was made.
  uint64_t getGlyphsDrawn() const { return glyphsDrawn; }

  // Screen fit, from the graphics driver's device size (computed once).
  void updateScreenFit();
  static constexpr float getScreenWidth() { return 320.0f; }
  static constexpr float getScreenHeight() { return 480.0f; }
  float getWidthAdjust() const { return widthAdjust; }
  float getHeightAdjust() const { return heightAdjust; }
  float getScaleFactor() const { return scaleFactor; }
  float getWidthAdjustInt() const { return widthAdjustInt; }
  float getHeightAdjustInt() const { return heightAdjustInt; }
  float getScaleFactorInt() const { return scaleFactorInt; }
  float getDeviceWidth() const;
  float getDeviceHeight() const;

  void setDebugMode(bool on) { debugMode = on; }
  bool getDebugMode() const { return debugMode; }

  uint32_t getDefaultTexture() const { return defaultTexture; }
  uint32_t getCurrentTexture() const { return currentTexture; }

 private:
  friend class Singleton<DriverGraphics2d>;
  DriverGraphics2d();

  // Registers the 2-D drawing script API into each new Lua state and sets the
  // globals "screenWidth" and "screenHeight" (device pixels).
  void onLuaLoaded(void* data);

  // Binds the default texture with nearest filtering and makes it current.
  void useDefaultTexture();
  void queue(const t_RenderItem& item);
  // The flush's runs of quads (see graphics2d_queue.cpp).
  void setQueuedFilter(uint32_t flags);
  void appendQueuedQuad(const t_RenderItem& item);
  void drawQuadRun();
  // Binds the font's page texture itself.
  void drawQueuedText(const t_RenderItem& item);
  // The moves of a text's glyphs from the current matrix: to the position,
  // turned about the pivot, scaled (y turned over in the world pass).
  void moveToText(const Vector3& position, const Vector3& pivot, float rotation, float scaleX, float scaleY);
  // The glyphs [first, end) of a text that can show in the view under the
  // current matrices (with the text's moves made), and the pen's x before
  // first; the whole text outside the overlay pass and when the matrices are
  // no flat projection.
  struct t_TextRun {
    std::size_t first = 0;
    std::size_t end = 0;
    float pen = 0.0f;
  };
  t_TextRun visibleRun(const t_FontGlyphs& font, const wchar_t* text) const;
  // The glyph loop over [first, end): one strip per drawable code point, the
  // pen moved after it.
  void drawGlyphs(const t_FontGlyphs& font, const wchar_t* text, const t_TextRun& run);
  bool hasSlot(const t_FontGlyphs& font) const;
  void setGlColour(const Colour& colour);

  std::map<uint32_t, t_Texture> textures;
  uint32_t defaultTexture = kNoTexture;
  uint32_t currentTexture = kNoTexture;
  int32_t currentFilter = -1;
  Colour currentColour;
  // GL's current colour as this driver last set it; empty when unknown (a
  // draw with a colour array leaves it undefined). Every colour this driver
  // gives GL goes through setGlColour, which skips a call that would change
  // nothing.
  std::optional<Colour> glColour;
  std::array<std::unique_ptr<float[]>, kMaxFonts> glyphPositions;  // 12 floats a glyph
  std::array<std::unique_ptr<float[]>, kMaxFonts> glyphUVs;        // 8 floats a glyph
  // Per font: each glyph's advance, and the box that holds every glyph's
  // quad at the pen (with whether any advance moves the pen back).
  struct t_GlyphSpan {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    bool backwards = false;
  };
  std::array<std::unique_ptr<float[]>, kMaxFonts> glyphAdvances;
  std::array<t_GlyphSpan, kMaxFonts> glyphSpans;
  int32_t fontCount = 0;
  uint64_t glyphsDrawn = 0;
  bool overlayPass = false;
  Colour clearColour;
  float alphaFactor = 1.0f;
  bool debugMode = false;
  float widthAdjust = 0.0f;
  float heightAdjust = 0.0f;
  float scaleFactor = 1.0f;
  float widthAdjustInt = 0.0f;
  float heightAdjustInt = 0.0f;
  float scaleFactorInt = 1.0f;
  // The queue in call order; the flush draws it by depth.
  std::vector<t_RenderItem> renderQueue;
  // The flush's drawing order (keys naming the items' places); kept between
  // flushes so a steady frame allocates nothing.
  std::vector<uint64_t> drawOrder;
  std::vector<std::wstring> queuedTexts;
  // The run of quads being gathered by the flush: its first quadRunLength
  // vertices, four a quad in strip order, drawn as the triangles 0 1 2 and
  // 2 1 3 of each quad through quadIndices (grown to the longest run so
  // far). The storage is kept between flushes so a steady frame allocates
  // nothing.
  struct t_RunVertex {
    float x, y, z, u, v;
    Colour colour;
  };
  std::vector<t_RunVertex> quadRun;
  std::size_t quadRunLength = 0;
  std::vector<uint16_t> quadIndices;
  uint32_t lastFlushTextureBinds = 0;
  TConnection<DriverGraphics2d> luaLoadedConnection;
};

}  // namespace Vesk
