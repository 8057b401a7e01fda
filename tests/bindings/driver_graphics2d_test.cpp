// Vesk.DriverGraphics2d, Vesk.Colour, Vesk.Vector3 and Vesk.t_Quad as scripts
// see them, over the real drivers on a headless GL view.
#include <GLES/gl.h>

#include <optional>
#include <string>
#include <vector>

#include "bindings/bindings.h"
#include "core/connection.h"
#include "drivers/graphics2d_driver.h"
#include "drivers/graphics_driver.h"
#include "drivers/platform_driver.h"
#include "platform/gl/egl/egl_headless.h"
#include "platform/host/fake/temporary_folder.h"
#include "services/event_manager.h"
#include "services/file_system.h"
#include "services/lua_manager.h"
#include "cutscene/script_fixture.h"

namespace {

using Vesk::DriverGraphics2d;
using Vesk::t_RenderItem;

// A Lua expression list and the text it must evaluate to: the results joined by ", ", an empty
// text when there are none, or "error: " and the message when the code raises.
struct Case {
  const char* code;
  const char* expected;
};

// The drivers and managers in their start-up order over a device of the given
// size; the engine's units are registered after the 2-D drawing driver's, as
// the engine's handler runs after it.
class DrawingScriptTest : public ::testing::Test {
 protected:
  // Tests call this before anything else, because the device size differs between them. The
  // folders and the view are in place before the drivers start, and Lua comes last.
  void start(int32_t width, int32_t height) {
    host.setBundleFolder(root.path());
    host.setDocumentsFolder(root.path());
    root.write("textures/white.png", std::string());  // the default texture fails: id -1
    view.emplace(width, height);
    installedView.emplace(*view);
    testing::internal::CaptureStdout();
    Vesk::DriverFileSystem::initialise();
    Vesk::DriverPlatform::initialise();
    Vesk::EventManager::initialise();
    Vesk::DriverGraphics::initialise();
    DriverGraphics2d::initialise();
    Vesk::LuaManager::initialise();
    engine.connection.connect(Vesk::EventManager::getSingleton()->getSignal("onLuaLoaded"), &engine,
                              &EngineStandIn::onLuaLoaded);
    Vesk::LuaManager::getSingleton()->resetState();
    testing::internal::GetCapturedStdout();
    drawing = DriverGraphics2d::getSingleton();
    // These globals shorten the snippets below. They live in the Lua state, so another
    // resetState() loses them.
    ASSERT_EQ(run("d = Vesk.DriverGraphics2d:getSingleton() V = Vesk.Vector3 C = Vesk.Colour"), "");
  }

  void TearDown() override {
    engine.connection.disconnect();
    Vesk::LuaManager::shutdown();
    DriverGraphics2d::shutdown();
    Vesk::DriverGraphics::shutdown();
    Vesk::EventManager::shutdown();
    Vesk::DriverPlatform::shutdown();
    Vesk::DriverFileSystem::shutdown();
  }

  lua_State* state() const { return Vesk::LuaManager::getSingleton()->getState(); }
  std::string run(const std::string& code) { return runSnippet(state(), code); }
  std::string eval(const std::string& expressions) { return evalSnippet(state(), expressions); }
  // The cases run in order in one Lua state, so a case can rely on what an earlier one left
  // behind. A mismatch is reported with its code and the remaining cases still run.
  template <size_t N>
  void expectAll(const Case (&cases)[N]) {
    for (const Case& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;
  }

  struct EngineStandIn {
    // The state is fetched when the signal arrives, as resetState() replaces it and a pointer kept
    // from before would be stale.
    void onLuaLoaded(void* /*data*/) { registerEngineUnits(Vesk::LuaManager::getSingleton()->getState()); }
    Vesk::TConnection<EngineStandIn> connection;
  };

  Vesk::Platform::TemporaryFolder root;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installedHost{host};
  // Optional because the size is known only in start(). installedView is built from the view and
  // declared after it, so it is destroyed first.
  std::optional<Vesk::Platform::EglHeadlessView> view;
  std::optional<Vesk::Platform::ScopedGlView> installedView;
  EngineStandIn engine;
  DriverGraphics2d* drawing = nullptr;
};

TEST_F(DrawingScriptTest, ScreenGlobalsAndFitGettersOfEveryState) {
  // The 320 x 480 screen is fitted into 768 x 1024. The exact factor is the smaller of 768 / 320 =
  // 2.4 and 1024 / 480 = 2.1333, which leaves (768 / 2.1333 - 320) / 2, about 20, at the sides and
  // 0 above and below. The whole factor is 2, with margins (768 / 2 - 320) / 2 = 32 and (1024 / 2
  // - 480) / 2 = 16.
  start(768, 1024);
  const Case cases[] = {
      {"screenWidth, screenHeight", "768, 1024"},
      {"d:getDeviceWidth(), d:getDeviceHeight()", "768, 1024"},
      {"d:getScreenWidth(), d:getScreenHeight()", "320, 480"},
      {"d:getScaleFactorInt(), d:getWidthAdjustInt(), d:getHeightAdjustInt()", "2, 32, 16"},
      {"d:getScaleFactor(), d:getWidthAdjust(), d:getHeightAdjust()", "2.1333334445953, 19.999984741211, 0"},
      {"d == Vesk.DriverGraphics2d:getSingleton()", "true"},
      {"d.getScreenWidth(nil)", "error: invalid 'self' in function 'getScreenWidth'"},
  };
  expectAll(cases);
  // A second state must receive the screen globals again. The global d went with the old state, so
  // the driver is named in full.
  Vesk::LuaManager::getSingleton()->resetState();
  EXPECT_EQ(eval("screenWidth, screenHeight, Vesk.DriverGraphics2d:getSingleton():getDeviceWidth()"),
            "768, 1024, 768");
}

TEST_F(DrawingScriptTest, LinesTakeTheirWidthBeforeTheirColour) {
  start(320, 480);
  struct LineCase {
    const char* code;
    GLfloat width;
    GLfloat colour[4];
  };
  // A width left out becomes 1 and a colour left out becomes opaque white; a colour byte of 255
  // reads back from GL as 1.0.
  const LineCase cases[] = {
      {"d:drawLine(V(0, 0, 0), V(10, 0, 0))", 1.0f, {1, 1, 1, 1}},
      {"d:drawLine(V(0, 0, 0), V(10, 0, 0), 3)", 3.0f, {1, 1, 1, 1}},
      {"d:drawLine(V(0, 0, 0), V(10, 0, 0), 2, C(255, 0, 0, 255))", 2.0f, {1, 0, 0, 1}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(run(c.code), "");
    GLfloat width = 0.0f;
    GLfloat colour[4] = {};
    // drawLine leaves its width and colour behind as current GL state, so the test reads that
    // instead of pixels.
    glGetFloatv(GL_LINE_WIDTH, &width);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(width, c.width);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(colour[i], c.colour[i]) << i;
  }
  // The object counts as argument 1, so the colour standing in the width's place is argument 4.
  EXPECT_EQ(eval("d:drawLine(V(), V(), C())"),
            "error: error in function 'drawLine'.\n     argument #4 is 'Vesk::Colour'; 'number' expected.\n");
}

TEST_F(DrawingScriptTest, TexturedQuadFormsFillInTheWholeTextureAndNoPivot) {
  start(320, 480);
  // Depths 1 to 5 identify the quads, which the queue returns in the reverse of this order. The
  // first two follow the setup without a filter and come out as nearest; the setup with 9729,
  // GL_LINEAR, covers the other three.
  ASSERT_EQ(run("d:setupTexturedQuadGX(-1, C(1, 2, 3, 4))"
                "d:drawTexturedQuad(V(10, 20, 1), V(30, 40, 0))"
                "d:drawTexturedQuad(V(10, 20, 2), V(30, 40, 0), 90)"
                "d:setupTexturedQuadGX(-1, C(), 9729)"
                "d:drawTexturedQuad(V(10, 20, 3), V(30, 40, 0), 0, V(0.25, 0.75, 0))"
                "d:drawTexturedQuad(V(10, 20, 4), V(30, 40, 0), 0, V(0.25, 0.75, 0), V(0.5, 0.5, 0))"
                "d:drawTexturedQuad(V(10, 20, 5), V(30, 40, 0), 45, V(0, 1, 0), V(1, 0, 0), V(3, 4, 0))"),
            "");
  std::vector<t_RenderItem> items = drawing->getQueuedItems();
  // Stops the test on a wrong count, since the indexing below relies on five items.
  ASSERT_EQ(items.size(), 5u);
  // The item's v runs opposite to the script's: v = 1 - y, so a first corner (0.25, 0.75) gives vA
  // = 0.25. Without a second corner (uB, vB) is (1, 1), the script's (1, 0).
  struct Expected {
    float uA, vA, uB, vB, rotation, pivotX, pivotY;
    uint32_t flags;
  };
  // Drawing order: greatest depth first.
  const Expected expected[] = {
      {0, 0, 1, 1, 45, 3, 4, Vesk::kItemLinear},
      {0.25f, 0.25f, 0.5f, 0.5f, 0, 0, 0, Vesk::kItemLinear},
      {0.25f, 0.25f, 1, 1, 0, 0, 0, Vesk::kItemLinear},
      {0, 0, 1, 1, 90, 0, 0, Vesk::kItemNearest},
      {0, 0, 1, 1, 0, 0, 0, Vesk::kItemNearest},
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    const t_RenderItem& item = items[i];
    const Expected& e = expected[i];
    EXPECT_EQ(item.uA, e.uA);
    EXPECT_EQ(item.vA, e.vA);
    EXPECT_EQ(item.uB, e.uB);
    EXPECT_EQ(item.vB, e.vB);
    EXPECT_EQ(item.rotation, e.rotation);
    EXPECT_EQ(item.pivotX, e.pivotX);
    EXPECT_EQ(item.pivotY, e.pivotY);
    EXPECT_EQ(item.flags, e.flags);
    EXPECT_EQ(item.texture, Vesk::kNoTexture);
  }
  // The last item is the quad at depth 1, queued while the first setup's colour was in force.
  EXPECT_EQ(items[4].colour, Vesk::Colour(1, 2, 3, 4));
  drawing->flushRenderQueue();

  EXPECT_EQ(eval("d:drawTexturedQuad(V(), 5)"),
            "error: error in function 'drawTexturedQuad'.\n     argument #3 is 'number'; 'const Vesk::Vector3' "
            "expected.\n");
  // nil passes the vector check, so the two-corner form is chosen and then
  // refuses the nil it would read through.
  EXPECT_EQ(eval("d:drawTexturedQuad(V(), V(), 0, nil)"),
            "error: error in function 'drawTexturedQuad'.\n     argument #5 is 'nil'; 'const Vesk::Vector3' "
            "expected.\n");
}

TEST_F(DrawingScriptTest, TexturesShapesAndTheClearColour) {
  start(320, 480);
  // The order matters, as the clear colour persists between cases. Numbers are truncated and then
  // wrapped to a byte: 300 becomes 300 - 256 = 44, -1 becomes 255 and 4.9 becomes 4. The next case
  // still reads 44 after c.r = 9, so the getter hands out a copy.
  const Case cases[] = {
      {"d:getTextureWidth(12345), d:getTextureHeight(-1)", "0, 0"},
      {"(function() d:setClearColour(C(1, 2, 3, 4)) local c = d:getClearColour() return c.r, c.a end)()", "1, 4"},
      {"(function() d:setClearColour(300, 2, -1, 4.9) local c = d:getClearColour() return c.r, c.g, c.b, c.a end)()",
       "44, 2, 255, 4"},
      {"(function() local c = d:getClearColour() c.r = 9 return d:getClearColour().r end)()", "44"},
      {"d:setClearColour(1, 2, 3)",
       "error: error in function 'setClearColour'.\n     argument #2 is 'number'; 'const Vesk::Colour' expected.\n"},
      {"d:drawQuad(nil)", "error: error in function 'drawQuad'.\n     argument #2 is 'nil'; 'Vesk::t_Quad' expected.\n"},
      {"Vesk.t_Quad.new, Vesk.t_Quad.delete", "nil, nil"},
      {"Vesk.t_Quad.v1", "error: invalid 'self' in accessing variable 'v1'"},
      {"d:drawRectSolid(V(0, 0, 0), V(5, 5, 0), C(9, 9, 9, 0))", ""},
  };
  expectAll(cases);
  // The rectangle with alpha 0 in the last case queued nothing. The one below has alpha 9, so it
  // is queued, with the depth of its first vector.
  EXPECT_TRUE(drawing->getQueuedItems().empty());
  ASSERT_EQ(run("d:drawRectSolid(V(0, 0, 7), V(5, 5, 0), C(9, 9, 9, 9)) d:setDebugMode(true)"), "");
  ASSERT_EQ(drawing->getQueuedItems().size(), 1u);
  EXPECT_EQ(drawing->getQueuedItems()[0].z, 7.0f);
  EXPECT_TRUE(drawing->getDebugMode());
  drawing->flushRenderQueue();
}

// Elements 1 to 4 of the table must be colours; anything else raises the
// error of the whole table.
TEST_F(DrawingScriptTest, RectanglesTakeATableOfFourColours) {
  start(320, 480);
  Vesk::DriverGraphics::getSingleton()->beginFrame(Vesk::Vector3(1.0f));
  drawing->beginOverlay(Vesk::Vector3(1.0f));
  const std::string red = "C(255, 0, 0, 255)";
  ASSERT_EQ(run("d:drawRect(V(10, 10, 0), V(20, 20, 0), {" + red + ", " + red + ", " + red + ", " + red + "})"), "");
  uint8_t pixel[4] = {};
  // GL counts rows from the bottom, so row 15 from the top is 480 - 1 - 15 = 464. The pixel is red
  // without a flush of the queue.
  glReadPixels(15, 480 - 1 - 15, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);

  const char* badTable =
      "error: error in function 'drawRect'.\n     argument #4 is array of 'table'; array of 'const Vesk::Colour' "
      "expected.\n";
  // A short table, a wrong element, a hole and plain numbers share one message that names no
  // element. A value that is no table gets the ordinary type error instead.
  const Case cases[] = {
      {"d:drawRect(V(), V(), {C(), C(), C()})", badTable},
      {"d:drawRect(V(), V(), {C(), C(), V(), C()})", badTable},
      {"d:drawRect(V(), V(), {C(), nil, C(), C()})", badTable},
      {"d:drawRect(V(), V(), {1, 2, 3, 4})", badTable},
      {"d:drawRect(V(), V(), C())",
       "error: error in function 'drawRect'.\n     argument #4 is 'Vesk::Colour'; 'table' expected.\n"},
      {"Vesk.DriverGraphics2d.drawRect(nil, V(), V(), {C(), C(), C(), C()})",
       "error: invalid 'self' in function 'drawRect'"},
  };
  expectAll(cases);
}

TEST_F(DrawingScriptTest, TheUnitAloneGivesColoursAndVectorFields) {
  start(320, 480);
  // A state outside the Lua manager, holding only the standard libraries and this one unit. Its
  // vectors have fields but no constructor, while getSingleton still reaches the running driver.
  // expectAll would use the manager's state, hence the loop of its own.
  lua_State* bare = luaL_newstate();
  luaL_openlibs(bare);
  registerDriverGraphics2dBindings(bare);
  const Case cases[] = {
      {"Vesk.Colour(1, 2, 3, 4).g, Vesk.Colour().a, Vesk.Colour(1, 2, 3, 4) == Vesk.Colour(1, 2, 3, 4)",
       "2, 255, true"},
      {"Vesk.Vector3.new, rawget(Vesk.Vector3, '.get') ~= nil", "nil, true"},
      {"Vesk.DriverGraphics2d:getSingleton():getScreenHeight()", "480"},
  };
  for (const Case& c : cases) EXPECT_EQ(evalSnippet(bare, c.code), c.expected) << c.code;
  lua_close(bare);
}

TEST_F(DrawingScriptTest, ADestroyedDriverRaisesInvalidSelf) {
  start(320, 480);
  // The script keeps d, which must now be refused instead of reaching the destroyed driver.
  // TearDown() calls shutdown() a second time.
  DriverGraphics2d::shutdown();
  EXPECT_EQ(eval("d:getDeviceWidth()"), "error: invalid 'self' in function 'getDeviceWidth'");
  EXPECT_EQ(eval("Vesk.DriverGraphics2d:getSingleton()"), "nil");
}

}  // namespace
