/*
 * Draws with OpenGL ES into windowless EGL views and reads the pixels back. A view creates
 * contexts; each must be made current before its framebuffer is created or drawn to, because GL
 * calls act on the current context. Sizes and present counts belong to the individual view.
 */
#include "platform/gl/egl/egl_headless.h"

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Vesk::Platform::EglHeadlessView;
using Vesk::Platform::GlContext;

TEST(EglHeadless, ContextsDrawIntoAFramebufferOfTheViewsSize) {
  EglHeadlessView small(8, 4);
  EglHeadlessView large(64, 32);
  std::unique_ptr<GlContext> first = small.createContext();
  std::unique_ptr<GlContext> second = large.createContext();
  ASSERT_NE(first, nullptr) << "no EGL context on this machine";
  ASSERT_NE(second, nullptr);
  // No framebuffer exists until createFramebuffer, so the width is still 0.
  EXPECT_EQ(first->framebufferWidth(), 0);

  ASSERT_TRUE(first->makeCurrent());
  EXPECT_EQ(first->createFramebuffer(), static_cast<uint32_t>(GL_FRAMEBUFFER_COMPLETE_OES));
  EXPECT_EQ(first->framebufferWidth(), 8);
  EXPECT_EQ(first->framebufferHeight(), 4);
  ASSERT_TRUE(second->makeCurrent());
  EXPECT_EQ(second->createFramebuffer(), static_cast<uint32_t>(GL_FRAMEBUFFER_COMPLETE_OES));
  EXPECT_EQ(second->framebufferWidth(), 64);

  // Red everywhere, then green on GL's row 0 only: the read-back starts there.
  ASSERT_TRUE(first->makeCurrent());
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // glClear respects the scissor box, so the second clear colours one row of 8 pixels.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 8, 1);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  const std::vector<uint8_t> pixels = first->readPixels();
  ASSERT_EQ(pixels.size(), 8u * 4u * 4u);
  // A row takes 8 * 4 = 32 bytes, so offset 0 is the first pixel of row 0, green, and offset 32
  // that of row 1, still red.
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 32, pixels.begin() + 36), (std::vector<uint8_t>{255, 0, 0, 255}));

  first->present();
  first->present();
  EXPECT_EQ(small.presentCount(), 2);
  EXPECT_EQ(large.presentCount(), 0);
}

// Destroying one context must leave the others usable, including whatever EGL state they share.
TEST(EglHeadless, AContextOutlivesTheOtherContextsOfTheProcess) {
  EglHeadlessView view(4, 4);
  std::unique_ptr<GlContext> kept = view.createContext();
  ASSERT_NE(kept, nullptr);
  ASSERT_TRUE(kept->makeCurrent());
  kept->createFramebuffer();
  view.createContext().reset();  // made and destroyed beside it
  // Made current again before drawing, as creating and destroying the neighbour may have changed
  // the current context.
  ASSERT_TRUE(kept->makeCurrent());
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Pixels are RGBA, so index 2 is the blue of the first one.
  EXPECT_EQ(kept->readPixels()[2], 255);
}

}  // namespace
