/*
 * Sets up the 2-D driver and its screen fit, opens the overlay pass and draws lines and per-corner
 * rectangles at once through GL client arrays. initialise creates the driver, then loads the white
 * texture the untextured shapes use and computes the fit, whose margins beginOverlay later turns
 * into a projection. The immediate draws share the recorded texture, filter and GL colour with the
 * queued quads, so each of them must leave those records true to what GL holds.
 */
#include "drivers/graphics2d_driver.h"

#include <GLES/gl.h>

#include <cmath>

#include "core/log.h"
#include "drivers/graphics_driver.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"

namespace Vesk {

DriverGraphics2d::DriverGraphics2d() {
  if (EventManager* events = EventManager::getSingleton()) {
    luaLoadedConnection.connect(events->getSignal("onLuaLoaded"), this, &DriverGraphics2d::onLuaLoaded);
  }
}

// The Lua manager may not exist at this point, hence the null test.
DriverGraphics2d::~DriverGraphics2d() {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->detachObject(this);
}

void DriverGraphics2d::onLuaLoaded(void* /*data*/) {
  LuaManager* lua = LuaManager::getSingleton();
  if (lua == nullptr) return;
  lua->registerUnit("driver_graphics2d");
  lua->setGlobalNumber("screenWidth", getDeviceWidth());
  lua->setGlobalNumber("screenHeight", getDeviceHeight());
}

int32_t DriverGraphics2d::initialise() {
  DriverGraphics2d* driver = create();
  driver->defaultTexture = driver->loadTexture("textures/white.png");
  driver->updateScreenFit();
  log(LOG_DEBUG, "Vesk::DriverGraphics2d::initialise() OK!\n");
  return 0;
}

// Without a graphics driver the logical width stands in; with the height doing the same,
// scaleFactor comes out as 1 and both margins as 0.
float DriverGraphics2d::getDeviceWidth() const {
  const DriverGraphics* graphics = DriverGraphics::getSingleton();
  return graphics != nullptr ? graphics->getWidth() : getScreenWidth();
}

float DriverGraphics2d::getDeviceHeight() const {
  const DriverGraphics* graphics = DriverGraphics::getSingleton();
  return graphics != nullptr ? graphics->getHeight() : getScreenHeight();
}

void DriverGraphics2d::updateScreenFit() {
  const float w = getDeviceWidth();
  const float h = getDeviceHeight();
  scaleFactorInt = DriverGraphics::wholePixelScale(w, h);
  widthAdjustInt = (w / scaleFactorInt - getScreenWidth()) * 0.5f;
  heightAdjustInt = (h / scaleFactorInt - getScreenHeight()) * 0.5f;
  // The axis with more room to spare gets the margin and the other fixes the scale. For a 768 by
  // 1024 device and a whole-pixel scale of 2 the spare margins are 32 and 16, so scaleFactor is
  // 1024 / 480 = 2.133 and widthAdjust is (360 - 320) / 2 = 20 logical points.
  if (widthAdjustInt > heightAdjustInt) {
    scaleFactor = h / getScreenHeight();
    widthAdjust = (w / scaleFactor - getScreenWidth()) * 0.5f;
    heightAdjust = 0.0f;
  } else {
    scaleFactor = w / getScreenWidth();
    heightAdjust = (h / scaleFactor - getScreenHeight()) * 0.5f;
    widthAdjust = 0.0f;
  }
}

void DriverGraphics2d::setClearColour(const Colour& colour) {
  clearColour = colour;
  glClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
}

void DriverGraphics2d::setClearColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  setClearColour(Colour(r, g, b, a));
}

void DriverGraphics2d::setClearBackBuffer(bool clear) {
  if (DriverGraphics* graphics = DriverGraphics::getSingleton()) graphics->setClearBackBuffer(clear);
}

void DriverGraphics2d::setAlphaFactor(float factor) { alphaFactor = factor > 1.0f ? 1.0f : factor; }

// The queue is shared by both passes and is not drawn here, so world items must be flushed before
// this call or they would come out under the overlay's projection and alpha.
void DriverGraphics2d::beginOverlay(const Vector3& zoom, float hudCameraAlpha) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  setAlphaFactor(hudCameraAlpha);
  // Bottom is given as the larger y, which makes y grow downward; the margins widen the view to
  // fill the device.
  glOrthof(-widthAdjust, getScreenWidth() + widthAdjust, getScreenHeight() + heightAdjust, -heightAdjust, -1000.0f,
           1000.0f);
  const float centreX = getScreenWidth() / 2.0f;
  const float centreY = getScreenHeight() / 2.0f;
  // GL applies the last move to a vertex first: centre to origin, scale, then back. With zoom.x 2,
  // x = 200 lands at 160 + 40 * 2 = 240, while 160 stays put.
  glTranslatef(centreX, centreY, 0.0f);
  glScalef(zoom.x, zoom.y, 1.0f);
  glTranslatef(-centreX, -centreY, 0.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  overlayPass = true;
}

// Binds without testing currentTexture, because the flush binds textures without recording them
// there. A textured quad that follows needs setupTexturedQuadGX again.
void DriverGraphics2d::useDefaultTexture() {
  glBindTexture(GL_TEXTURE_2D, defaultTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  currentTexture = defaultTexture;
  currentFilter = GL_NEAREST;
}

void DriverGraphics2d::setGlColour(const Colour& colour) {
  // An empty glColour equals no colour, so the call then goes through.
  if (glColour == colour) return;
  glColor4ub(colour.r, colour.g, colour.b, colour.a);
  glColour = colour;
}

void DriverGraphics2d::drawLine(const Vector3& from, const Vector3& to, const Colour& colour, float width) {
  useDefaultTexture();
  // Both ends take from.z; to.z is ignored.
  const GLfloat vertices[] = {from.x, from.y, from.z, to.x, to.y, from.z};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, vertices);
  setGlColour(colour);
  glLineWidth(width);
  glDrawArrays(GL_LINES, 0, 2);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void DriverGraphics2d::drawRect(const Vector3& from, const Vector3& to, const std::array<Colour, 4>& colours) {
  useDefaultTexture();
  // Strip order 0, 2, 1, 3 of the corners (from.x, from.y), (to.x, from.y),
  // (from.x, to.y), (to.x, to.y).
  static constexpr int kStripOrder[4] = {0, 2, 1, 3};
  const GLfloat cornerX[4] = {from.x, to.x, from.x, to.x};
  const GLfloat cornerY[4] = {from.y, from.y, to.y, to.y};
  const GLfloat cornerU[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  const GLfloat cornerV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  GLfloat vertices[12];
  GLfloat uvs[8];
  GLfloat rgba[16];
  for (int i = 0; i < 4; ++i) {
    // For i = 1 the corner is 2: (from.x, to.y) with texture coordinates (0, 1) and colours[2] go
    // into the second vertex.
    const int corner = kStripOrder[i];
    vertices[i * 3] = cornerX[corner];
    vertices[i * 3 + 1] = cornerY[corner];
    vertices[i * 3 + 2] = from.z;
    uvs[i * 2] = cornerU[corner];
    uvs[i * 2 + 1] = cornerV[corner];
    const Colour& c = colours[static_cast<std::size_t>(corner)];
    rgba[i * 4] = c.r / 255.0f;
    rgba[i * 4 + 1] = c.g / 255.0f;
    rgba[i * 4 + 2] = c.b / 255.0f;
    rgba[i * 4 + 3] = c.a / 255.0f;
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, vertices);
  glTexCoordPointer(2, GL_FLOAT, 0, uvs);
  glColorPointer(4, GL_FLOAT, 0, rgba);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  // Without this, setGlColour could skip a colour that GL no longer holds.
  glColour.reset();
  // The arrays are locals, so GL must not read these pointers in a later draw.
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace Vesk
