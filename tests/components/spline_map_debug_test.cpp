// The spline map's debug drawing: node ids drawn in the world pass on
// "onRenderText" while debug mode is on, on the real Mesa GLES 1.1.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <optional>

#include "core/event.h"
#include "core/signal.h"
#include "world/spline_map.h"
#include "world/spline_map_file.h"
#include "font_fixture.h"

namespace {

using Vesk::Vector3;

class SplineMapDebug : public FontWorld {
 protected:
  void SetUp() override {
    FontWorld::SetUp();
    startDrawing(320, 480);
    demoFont("conduit_itc", 1, "");
    quietFont("conduit_itc");
    Vesk::SplineFile file;
    file.nodes = {{100, 50}, {20, 150}};
    std::string error;
    map.emplace();
    ASSERT_TRUE(map->add(file, error)) << error;
  }
  void TearDown() override {
    map.reset();
    FontWorld::TearDown();
  }

  void debugMode(uint64_t on) {
    Vesk::Event record;
    record.data1 = on;
    events->emitGlobalEvent("onDebugMode", &record);
  }

  // Draws one world pass without a camera (the world origin at the screen's
  // centre, y up) and counts the red pixels in the box of the screen, y from
  // the top.
  int32_t redPixelsAfterRenderText(int32_t x0, int32_t y0, int32_t size) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Vesk::DriverGraphics::getSingleton()->beginFrame(Vector3(1.0f));
    emitGlobal("onRenderText");
    drawing->flushRenderQueue();
    int32_t red = 0;
    for (int32_t y = y0; y < y0 + size; ++y) {
      for (int32_t x = x0; x < x0 + size; ++x) {
        uint8_t p[4] = {};
        glReadPixels(x, 479 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        if (p[0] > 100 && p[1] < 50 && p[2] < 50) ++red;
      }
    }
    return red;
  }

  std::optional<Vesk::SplineMap> map;
};

TEST_F(SplineMapDebug, NodeIdsAppearOnlyInDebugMode) {
  // Node 0 stands at (100, -50) in the world: (260, 290) on the screen.
  Vesk::Signal* renderText = events->getSignal("onRenderText");
  const std::size_t listeners = renderText->size();
  EXPECT_EQ(redPixelsAfterRenderText(255, 285, 16), 0);

  debugMode(1);
  EXPECT_EQ(renderText->size(), listeners + 1);
  EXPECT_GT(redPixelsAfterRenderText(255, 285, 16), 0);
  EXPECT_GT(redPixelsAfterRenderText(175, 385, 16), 0);  // node 1 at (180, 390)
  EXPECT_EQ(redPixelsAfterRenderText(150, 150, 16), 0);

  debugMode(1);  // a second "on" connects once
  EXPECT_EQ(renderText->size(), listeners + 1);
  debugMode(0);
  EXPECT_EQ(renderText->size(), listeners);
  EXPECT_EQ(redPixelsAfterRenderText(255, 285, 16), 0);
}

TEST_F(SplineMapDebug, AnEventWithoutRecordChangesNothing) {
  events->getSignal("onDebugMode")->fire(nullptr);
  EXPECT_EQ(redPixelsAfterRenderText(255, 285, 16), 0);
}

}  // namespace
