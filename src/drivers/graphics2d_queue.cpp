// The draw queue: queued shapes and textured quads, ordered by depth (greater
// z first, equal z in call order) and drawn at the pass's end.
#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "drivers/graphics2d_driver.h"
#include "engine/numeric.h"

namespace Vesk {

namespace {

// The sort key: a NaN depth counts as the smallest, so the order stays strict
// and such an item is drawn last.
float depthKey(const t_RenderItem& item) {
  return std::isnan(item.z) ? -std::numeric_limits<float>::infinity() : item.z;
}

bool drawsBefore(const t_RenderItem& a, const t_RenderItem& b) { return depthKey(a) > depthKey(b); }

}  // namespace

void DriverGraphics2d::queue(const t_RenderItem& item) { renderQueue.push_back(item); }

std::vector<t_RenderItem> DriverGraphics2d::getQueuedItems() const {
  std::vector<t_RenderItem> ordered = renderQueue;
  std::stable_sort(ordered.begin(), ordered.end(), drawsBefore);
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
  glColor4ub(colour.r, colour.g, colour.b, colour.a);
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

void DriverGraphics2d::flushRenderQueue() {
  std::stable_sort(renderQueue.begin(), renderQueue.end(), drawsBefore);
  std::optional<uint32_t> lastTexture;
  lastFlushTextureBinds = 0;
  for (t_RenderItem& item : renderQueue) {
    item.colour.a = truncateClamped<uint8_t>(alphaFactor * static_cast<float>(item.colour.a));
    if (item.flags & kItemText) {
      drawQueuedText(item);
      lastTexture = item.font->texture;
      ++lastFlushTextureBinds;
      continue;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (lastTexture != item.texture) {
      glBindTexture(GL_TEXTURE_2D, item.texture);
      ++lastFlushTextureBinds;
      lastTexture = item.texture;
    }
    drawQueuedQuad(item);
  }
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  renderQueue.clear();
  queuedTexts.clear();
}

void DriverGraphics2d::drawQueuedQuad(const t_RenderItem& item) {
  if (item.flags & kItemNearest) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  } else if (item.flags & kItemLinear) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  glColor4ub(item.colour.r, item.colour.g, item.colour.b, item.colour.a);

  const float hx = (item.bx - item.ax) / 2.0f;
  const float hy = (item.by - item.ay) / 2.0f;
  const float centreX = item.ax + hx;
  const float centreY = item.ay + hy;
  // Interleaved position and texture coordinate: corner A carries (uA, vA),
  // corner B (uB, vB).
  const GLfloat strip[20] = {
      -hx, hy,  item.z, item.uA, item.vB,  //
      -hx, -hy, item.z, item.uA, item.vA,  //
      hx,  hy,  item.z, item.uB, item.vB,  //
      hx,  -hy, item.z, item.uB, item.vA,
  };
  glVertexPointer(3, GL_FLOAT, 5 * sizeof(GLfloat), strip);
  glTexCoordPointer(2, GL_FLOAT, 5 * sizeof(GLfloat), strip + 3);

  glPushMatrix();
  glTranslatef(centreX, centreY, 0.0f);
  if (item.rotation != 0.0f) {
    const float sign = overlayPass ? -1.0f : 1.0f;
    glTranslatef(sign * item.pivotX, sign * item.pivotY, 0.0f);
    glRotatef(item.rotation, 0.0f, 0.0f, 1.0f);
    glTranslatef(-sign * item.pivotX, -sign * item.pivotY, 0.0f);
  }
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glPopMatrix();
}

}  // namespace Vesk
