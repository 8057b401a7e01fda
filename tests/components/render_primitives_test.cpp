// Render primitives: the quads read from the scene file, what is queued in
// which pass with which alpha, the colour and alpha events, and the quads in
// pixels on real Mesa.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "component_world_fixture.h"
#include "components/render_primitives.h"
#include "drivers/graphics_driver.h"

namespace {

using Vesk::Colour;
using Vesk::ComponentRenderPrimitives;
using Vesk::Entity;
using Vesk::t_RenderItem;
using Vesk::Vector3;

// Two quads: a red one with alpha 204 (0.8), then one that gives only its
// corners and so keeps the red.
constexpr const char* kTwoQuads =
    "<RenderPrimitives><Quads>"
    "<Quad><Vector x=\"-10\" y=\"-5\" z=\"2\"/><Vector x=\"10\" y=\"5\"/><Colour r=\"255\" g=\"0\" b=\"0\" "
    "a=\"204\"/></Quad>"
    "<Quad><Vector x=\"20\" y=\"0\"/><Vector x=\"30\" y=\"10\"/></Quad>"
    "</Quads></RenderPrimitives>";

class RenderPrimitives : public ComponentWorld {
 protected:
  static void sendFloat(Entity& entity, const char* event, float value) {
    Vesk::Event record;
    record.data1 = Vesk::floatToWord(value);
    entity.emit(event, &record);
  }
};

TEST_F(RenderPrimitives, QuadsCarryWhatTheQuadBeforeGaveAndSitOnTheEntity) {
  Entity* box = entityAt("box", 100.0f, 50.0f, kTwoQuads);
  const auto* primitives = componentOf<ComponentRenderPrimitives>(box);
  ASSERT_EQ(primitives->getQuads().size(), 2u);
  EXPECT_EQ(primitives->getQuads()[1].colour, Colour(255, 0, 0, 204));
  EXPECT_FLOAT_EQ(primitives->getAlpha(), 0.8f);

  const std::vector<t_RenderItem> items = renderedBy("onRender");
  ASSERT_EQ(items.size(), 2u);
  // Greater depth first: the first quad's z is 2.
  EXPECT_EQ(items[0].ax, 90.0f);
  EXPECT_EQ(items[0].by, 45.0f);
  EXPECT_EQ(items[0].bx, 110.0f);
  EXPECT_EQ(items[0].ay, 55.0f);
  EXPECT_EQ(items[0].z, 2.0f);
  EXPECT_EQ(items[1].ax, 120.0f);
  EXPECT_EQ(items[1].ay, 60.0f);
  // The alpha byte is the component's: 0.8 x 255 = 204.
  EXPECT_EQ(items[0].colour, Colour(255, 0, 0, 204));
  EXPECT_EQ(items[1].colour, Colour(255, 0, 0, 204));
  EXPECT_TRUE(renderedBy("onOverlayRender").empty());
}

TEST_F(RenderPrimitives, TheAlphaByteIsAlphaTimesRenderAlpha) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float alpha;
    float renderAlpha;
    uint8_t drawn;  // 0: nothing drawn
  };
  const Case cases[] = {
      {"render alpha 0.5: 127.5 truncated", 1.0f, 0.5f, 127},
      {"both full", 1.0f, 1.0f, 255},
      {"alpha 0.5 times 0.5", 0.5f, 0.5f, 63},
      {"below one step", 0.003f, 1.0f, 0},
      {"render alpha 0", 1.0f, 0.0f, 0},
      {"above 1 is full", 2.0f, 1.0f, 255},
      {"no number is nothing", kNaN, 1.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entity* box = entityAt("box", 0.0f, 0.0f, kTwoQuads);
    sendFloat(*box, "onSetAlpha", c.alpha);
    sendFloat(*box, "onSetRenderAlpha", c.renderAlpha);
    const std::vector<t_RenderItem> items = renderedBy("onRender");
    if (c.drawn == 0) {
      EXPECT_TRUE(items.empty());
    } else {
      ASSERT_EQ(items.size(), 2u);
      EXPECT_EQ(items[0].colour.a, c.drawn);
      EXPECT_EQ(items[1].colour.a, c.drawn);
    }
    entities->destroyEntity(box);
  }
}

TEST_F(RenderPrimitives, AHudEntityDrawsInTheOverlayPass) {
  load(std::string("<HudElement name=\"hud\"><Components>") + kTwoQuads + "</Components></HudElement>");
  EXPECT_TRUE(renderedBy("onRender").empty());
  drawing->beginOverlay(Vector3(1.0f));
  EXPECT_EQ(renderedBy("onOverlayRender").size(), 2u);
  drawing->endOverlay();
}

TEST_F(RenderPrimitives, ColourEventsSetEveryQuadAndAnswerTheFirst) {
  Entity* box = entityAt("box", 0.0f, 0.0f, kTwoQuads);
  const Colour blue(0, 0, 255, 17);
  Vesk::Event set;
  set.setPointer(Vesk::Event::DATA1, &blue);
  box->emit("onSetColour", &set);
  const auto* primitives = componentOf<ComponentRenderPrimitives>(box);
  EXPECT_EQ(primitives->getQuads()[0].colour, blue);
  EXPECT_EQ(primitives->getQuads()[1].colour, blue);
  // The alpha stays; the drawn alpha byte is the component's.
  EXPECT_FLOAT_EQ(primitives->getAlpha(), 0.8f);
  EXPECT_EQ(renderedBy("onRender").at(0).colour, Colour(0, 0, 255, 204));

  Vesk::Event question;
  box->emit("onGetColour", &question);
  EXPECT_EQ(question.answered<Colour>(), &primitives->getQuads()[0].colour);
  Vesk::Event alpha;
  box->emit("onGetAlpha", &alpha);
  ASSERT_TRUE(alpha.isAnswered());
  EXPECT_FLOAT_EQ(Vesk::wordToFloat(alpha.data1), 0.8f);

  // Without quads nothing is drawn and the colour question stays unanswered.
  Entity* empty = entityAt("empty", 0.0f, 0.0f, "<RenderPrimitives/>");
  Vesk::Event unanswered;
  empty->emit("onGetColour", &unanswered);
  EXPECT_FALSE(unanswered.isAnswered());
  entities->destroyEntity(box);
  EXPECT_TRUE(renderedBy("onRender").empty());
}

TEST_F(RenderPrimitives, TheQuadsReachThePixels) {
  struct Case {
    const char* what;
    float renderAlpha;
    int red;
  };
  // Blended over the black clear: red x alpha / 255, give or take GL's
  // rounding of one step.
  const Case cases[] = {{"opaque", 1.0f, 255}, {"render alpha 0.5 (byte 127)", 0.5f, 127}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A red square 40 units wide about the screen's centre, and a green one
    // to its right that gives only corners and so is red too.
    Entity* box = entityAt("box", 0.0f, 0.0f,
                           "<RenderPrimitives><Quads>"
                           "<Quad><Vector x=\"-20\" y=\"-20\"/><Vector x=\"20\" y=\"20\"/>"
                           "<Colour r=\"255\" g=\"0\" b=\"0\" a=\"255\"/></Quad>"
                           "<Quad><Vector x=\"60\" y=\"-20\"/><Vector x=\"100\" y=\"20\"/></Quad>"
                           "</Quads></RenderPrimitives>");
    sendFloat(*box, "onSetRenderAlpha", c.renderAlpha);
    Vesk::DriverGraphics::getSingleton()->beginFrame(Vector3(1.0f));
    renderedBy("onRender");
    uint8_t pixel[4] = {};
    glReadPixels(160, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_LE(std::abs(pixel[0] - c.red), 1) << static_cast<int>(pixel[0]);
    EXPECT_EQ(pixel[1], 0);
    glReadPixels(240, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_LE(std::abs(pixel[0] - c.red), 1) << "the second quad, " << static_cast<int>(pixel[0]);
    glReadPixels(200, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0) << "between the quads";
    entities->destroyEntity(box);
  }
}

}  // namespace
