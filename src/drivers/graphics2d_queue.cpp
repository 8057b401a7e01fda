// The draw queue: queued shapes and textured quads, ordered by depth (greater
// z first, equal z in call order) and drawn at the pass's end.
#include <GLES/gl.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/numeric.h"
#include "drivers/graphics2d_driver.h"

namespace Vesk {

namespace {

// The sort key: a NaN depth counts as the smallest, so the order stays strict
// and such an item is drawn last.
float depthKey(const t_RenderItem& item) {
  return std::isnan(item.z) ? -std::numeric_limits<float>::infinity() : item.z;
}

// Greater depth first, equal depth in call order, as one integer: the depth's
// bits made to order as the float does (-0 as +0), inverted so that greater
// comes first, above the item's place in the queue. A plain sort of these
// keys orders as a stable sort by depth would, and moves no items.
uint64_t drawOrderKey(const t_RenderItem& item, std::size_t place) {
  float depth = depthKey(item);
  if (depth == 0.0f) depth = 0.0f;
  const uint32_t bits = std::bit_cast<uint32_t>(depth);
  const uint32_t ascending = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
  return (static_cast<uint64_t>(~ascending) << 32) | static_cast<uint32_t>(place);
}

// The items' keys in drawing order; the low word of each is the item's place.
// Keys made in call order are often in order already (equal depths, or depths
// queued back to front), which one pass tells.
void orderForDrawing(const std::vector<t_RenderItem>& items, std::vector<uint64_t>& order) {
  order.resize(items.size());
  for (std::size_t place = 0; place < items.size(); ++place) order[place] = drawOrderKey(items[place], place);
  if (!std::is_sorted(order.begin(), order.end())) std::sort(order.begin(), order.end());
}

std::size_t placeOf(uint64_t key) { return static_cast<std::size_t>(key & 0xFFFFFFFFu); }

// No filter set since the last bind.
constexpr uint32_t kNoRun = ~0u;

// The most vertices one run draws: 16-bit indices count them.
constexpr std::size_t kMaxRunVertices = 65536;

}  // namespace

void DriverGraphics2d::queue(const t_RenderItem& item) {
  renderQueue.push_back(item);
  renderQueue.back().sequence = static_cast<uint32_t>(renderQueue.size());
}

std::vector<t_RenderItem> DriverGraphics2d::getQueuedItems() const {
  std::vector<uint64_t> order;
  orderForDrawing(renderQueue, order);
  std::vector<t_RenderItem> ordered;
  ordered.reserve(order.size());
  for (const uint64_t key : order) ordered.push_back(renderQueue[placeOf(key)]);
  return ordered;
}

void DriverGraphics2d::drawRectSolid(const Vector3& from, const Vector3& to, const Colour& colour) {
  if (colour.a == 0) return;
  t_RenderItem item;
  item.ax = from.x;
  item.ay = to.y;
  item.z = from.z;
  item.bx = to.x;
  item.by = from.y;
  item.bz = from.z;
  item.colour = colour;
  item.uB = 1.0f;
  item.vB = 1.0f;
  item.texture = defaultTexture;
  item.flags = kItemNearest;
  queue(item);
}

void DriverGraphics2d::drawQuad(const t_Quad& quad) {
  if (quad.colour.a == 0) return;
  t_RenderItem item;
  item.ax = quad.v1.x;
  item.ay = quad.v2.y;
  item.z = quad.v1.z;
  item.bx = quad.v2.x;
  item.by = quad.v1.y;
  item.colour = quad.colour;
  item.uB = 1.0f;
  item.vB = 1.0f;
  item.texture = defaultTexture;
  item.flags = kItemNearest;
  queue(item);
}

void DriverGraphics2d::setupTexturedQuadGX(uint32_t texture, const Colour& colour, int32_t filter) {
  setGlColour(colour);
  currentColour = colour;
  currentTexture = texture;
  currentFilter = filter;
}

void DriverGraphics2d::drawTexturedQuad(const Vector3& position, const Vector3& size, const Vector3& uv1,
                                        const Vector3& uv2, const Vector3& pivot, float rotation) {
  if (currentColour.a == 0) return;
  t_RenderItem item;
  item.z = position.z;
  item.bz = position.z;
  if (overlayPass) {
    item.ax = position.x + size.x;
    item.ay = position.y;
    item.bx = position.x;
    item.by = position.y + size.y;
    item.uA = uv2.x;
    item.vA = 1.0f - uv1.y;
    item.uB = uv1.x;
    item.vB = 1.0f - uv2.y;
  } else {
    item.ax = position.x;
    item.ay = position.y + size.y;
    item.bx = position.x + size.x;
    item.by = position.y;
    item.uA = uv1.x;
    item.vA = 1.0f - uv1.y;
    item.uB = uv2.x;
    item.vB = 1.0f - uv2.y;
  }
  item.colour = currentColour;
  item.texture = currentTexture;
  item.flags = currentFilter == kFilterNearest ? kItemNearest : kItemLinear;
  item.rotation = rotation;
  item.pivotX = pivot.x;
  item.pivotY = pivot.y;
  queue(item);
}

// Quads are drawn in runs: consecutive quad items with the same texture and
// filter become one triangle list whose vertices are moved on the CPU by the
// same steps the matrix would take (translate to the centre, then the pivot
// turn), with the colour per vertex. Items keep their order; a text item or a
// change of texture or filter ends a run.
void DriverGraphics2d::flushRenderQueue() {
  orderForDrawing(renderQueue, drawOrder);
  std::optional<uint32_t> lastTexture;
  uint32_t runFlags = kNoRun;
  lastFlushTextureBinds = 0;
  quadRunLength = 0;
  for (const uint64_t key : drawOrder) {
    t_RenderItem& item = renderQueue[placeOf(key)];
    item.colour.a = truncateClamped<uint8_t>(alphaFactor * static_cast<float>(item.colour.a));
    if (item.flags & kItemText) {
      drawQuadRun();
      drawQueuedText(item);
      lastTexture = item.font->texture;
      runFlags = kNoRun;  // the text set its own filter
      ++lastFlushTextureBinds;
      continue;
    }
    const uint32_t filterFlags = item.flags & (kItemNearest | kItemLinear);
    if (lastTexture != item.texture || runFlags != filterFlags) {
      drawQuadRun();
      if (lastTexture != item.texture) {
        glBindTexture(GL_TEXTURE_2D, item.texture);
        ++lastFlushTextureBinds;
        lastTexture = item.texture;
      }
      setQueuedFilter(filterFlags);
      runFlags = filterFlags;
    }
    appendQueuedQuad(item);
  }
  drawQuadRun();
  renderQueue.clear();
  queuedTexts.clear();
}

void DriverGraphics2d::setQueuedFilter(uint32_t flags) {
  if (flags & kItemNearest) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  } else if (flags & kItemLinear) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
}

void DriverGraphics2d::appendQueuedQuad(const t_RenderItem& item) {
  const float hx = (item.bx - item.ax) / 2.0f;
  const float hy = (item.by - item.ay) / 2.0f;
  const float centreX = item.ax + hx;
  const float centreY = item.ay + hy;
  // Corners relative to the centre in strip order; corner A carries (uA, vA),
  // corner B (uB, vB).
  float cornerX[4] = {-hx, -hx, hx, hx};
  float cornerY[4] = {hy, -hy, hy, -hy};
  if (item.rotation != 0.0f) {
    // translate(pivot), rotate, translate(-pivot); the overlay pass turns
    // about the mirrored pivot.
    const float sign = overlayPass ? -1.0f : 1.0f;
    const float px = sign * item.pivotX;
    const float py = sign * item.pivotY;
    const double radians = static_cast<double>(item.rotation) * 3.14159265358979323846 / 180.0;
    const auto c = static_cast<float>(std::cos(radians));
    const auto sn = static_cast<float>(std::sin(radians));
    for (int i = 0; i < 4; ++i) {
      const float x = cornerX[i] - px;
      const float y = cornerY[i] - py;
      cornerX[i] = c * x - sn * y + px;
      cornerY[i] = sn * x + c * y + py;
    }
  }
  // A run's vertices are counted by 16-bit indices.
  if (quadRunLength + 4 > kMaxRunVertices) drawQuadRun();
  if (quadRun.size() < quadRunLength + 4) quadRun.resize(std::max<std::size_t>(64, 2 * (quadRunLength + 4)));
  t_RunVertex* vertex = &quadRun[quadRunLength];
  vertex[0] = {centreX + cornerX[0], centreY + cornerY[0], item.z, item.uA, item.vB, item.colour};
  vertex[1] = {centreX + cornerX[1], centreY + cornerY[1], item.z, item.uA, item.vA, item.colour};
  vertex[2] = {centreX + cornerX[2], centreY + cornerY[2], item.z, item.uB, item.vB, item.colour};
  vertex[3] = {centreX + cornerX[3], centreY + cornerY[3], item.z, item.uB, item.vA, item.colour};
  quadRunLength += 4;
}

void DriverGraphics2d::drawQuadRun() {
  if (quadRunLength == 0) return;
  const std::size_t indexCount = quadRunLength / 4 * 6;
  for (std::size_t quad = quadIndices.size() / 6; quadIndices.size() < indexCount; ++quad) {
    const auto first = static_cast<uint16_t>(quad * 4);
    for (const uint16_t corner : {0, 1, 2, 2, 1, 3}) quadIndices.push_back(static_cast<uint16_t>(first + corner));
  }
  const GLsizei stride = sizeof(t_RunVertex);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, stride, &quadRun.front().x);
  glTexCoordPointer(2, GL_FLOAT, stride, &quadRun.front().u);
  glColorPointer(4, GL_UNSIGNED_BYTE, stride, &quadRun.front().colour);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, quadIndices.data());
  glColour.reset();
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  // The current colour is left as the last quad's, as drawing them one by one
  // would leave it.
  setGlColour(quadRun[quadRunLength - 1].colour);
  quadRunLength = 0;
}

}  // namespace Vesk
