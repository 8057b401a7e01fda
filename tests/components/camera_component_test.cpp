#include "components/camera_component.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "core/event_words.h"
#include "core/printed.h"
#include "world/weak_entity_ref.h"
#include "font_fixture.h"

namespace {

using Vesk::ComponentCamera;
using Vesk::Entity;
using Vesk::Event;
using Vesk::Rect;
using Vesk::Vector3;

// Half-extents of the viewport, worked out from the rule: without a turn
// hx = 320 / zx + 0.5 ax (2 - zx), hy = 480 / zy + 0.5 ay (2 - zy); at exactly
// 90 degrees hx = (480 / zx + ay (2 - zx)) / 2, hy = (320 / zy + ax (2 - zy)) / 2.
TEST(CameraViewport, ZoomRotationAndMarginsSizeTheRectangle) {
  struct Case {
    float zoom, rotation, ax, ay;
    float hx, hy;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 320, 480},    {2, 0, 0, 0, 160, 240},    {0.5f, 0, 0, 0, 640, 960},
      {1, 90, 0, 0, 240, 160},   {2, 90, 0, 0, 120, 80},    {0.5f, 90, 0, 0, 480, 320},
      {1, 89.9f, 0, 0, 320, 480}, {1, 270, 0, 0, 320, 480}, {2, 270, 0, 0, 160, 240},
      {1, 0, 20, 44, 330, 502},  {2, 0, 20, 44, 160, 240},  {0.5f, 0, 20, 44, 655, 993},
      {1, 90, 20, 44, 262, 170}, {2, 90, 20, 44, 120, 80},  {0.5f, 90, 20, 44, 513, 335},
      {0.5f, 89.9f, 20, 44, 655, 993},
      // A zoom of 0 counts as 1 instead of dividing by zero.
      {0, 0, 0, 0, 320, 480},    {0, 90, 20, 44, 262, 170},
  };
  for (const Case& c : cases) {
    const Rect r = Vesk::cameraLocalViewport(Vector3(c.zoom, c.zoom, 1.0f), c.rotation, c.ax, c.ay);
    const std::string trace = "zoom " + std::to_string(c.zoom) + " rotation " + std::to_string(c.rotation) +
                              " margins " + std::to_string(c.ax) + ", " + std::to_string(c.ay);
    EXPECT_EQ(r.topLeft, Vector3(-c.hx, c.hy, 0.0f)) << trace;
    EXPECT_EQ(r.bottomRight, Vector3(c.hx, -c.hy, 0.0f)) << trace;
  }
  // The axes zoom apart.
  const Rect r = Vesk::cameraLocalViewport(Vector3(2.0f, 0.5f, 1.0f), 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(r.bottomRight, Vector3(160.0f, -960.0f, 0.0f));
}

class Cameras : public FontWorld {
 protected:
  ComponentCamera* camera(const std::string& name, const std::string& children, float x = 0, float y = 0) {
    Entity* entity = load("<Entity name=\"" + name + "\"><Position><Vector x=\"" + std::to_string(x) + "\" y=\"" +
                          std::to_string(y) + "\"/></Position><Components><Camera>" + children +
                          "</Camera></Components></Entity>");
    return componentOf<ComponentCamera>(entity);
  }
  // The engine's seats as the engine keeps them: weak references.
  void installSeats() {
    Vesk::CameraSeats seats;
    seats.activeCamera = [this] { return active.get(); };
    seats.setActiveCamera = [this](Entity* entity) { active = entity; };
    seats.hudCamera = [this] { return hud.get(); };
    seats.setHudCamera = [this](Entity* entity) { hud = entity; };
    Vesk::setCameraSeats(seats);
  }
  Vesk::WeakEntityRef active;
  Vesk::WeakEntityRef hud;
};

TEST_F(Cameras, ACameraWithoutSettingsAnswersItsDefaults) {
  Entity* entity = camera("eye", "")->getEntity();
  Event question;
  entity->emit("onGetZoom", &question);
  ASSERT_TRUE(question.isAnswered());
  EXPECT_EQ(*question.pointer<const Vector3>(Vesk::Event::DATA1), Vector3(1.0f));
  float answer = -1.0f;
  entity->emit("onGetRotation", &answer);
  EXPECT_EQ(answer, 0.0f);
  entity->emit("onGetAlpha", &answer);
  EXPECT_EQ(answer, 1.0f);
  entity->emit("onGetZoomX", &answer);
  EXPECT_EQ(answer, 1.0f);
}

TEST_F(Cameras, SettersChangeWhatTheQuestionsAnswer) {
  Entity* entity = camera("eye", "")->getEntity();
  Event question;
  entity->emit("onGetZoom", &question);
  const Vector3* held = question.pointer<const Vector3>(Vesk::Event::DATA1);
  entity->emit("onSetZoom", Vector3(2.0f, 3.0f, 4.0f));
  EXPECT_EQ(*held, Vector3(2.0f, 3.0f, 4.0f));  // the answer points into the camera
  float answer = 0.0f;
  entity->emit("onGetZoomY", &answer);
  EXPECT_EQ(answer, 3.0f);
  entity->emit("onSetRotation", 90.0f);
  entity->emit("onGetRotation", &answer);
  EXPECT_EQ(answer, 90.0f);
  entity->emit("onSetAlpha", 0.25f);
  entity->emit("onGetAlpha", &answer);
  EXPECT_EQ(answer, 0.25f);
  Event empty;
  entity->emit("onSetZoom", &empty);  // a null vector changes nothing
  EXPECT_EQ(*held, Vector3(2.0f, 3.0f, 4.0f));
}

TEST_F(Cameras, XmlGivesZoomAndRotation) {
  EXPECT_EQ(camera("a", "<Zoom><Vector x=\"2\" y=\"0.5\" z=\"1\"/></Zoom><Rotation>90</Rotation>")->getZoom(),
            Vector3(2.0f, 0.5f, 1.0f));
  EXPECT_EQ(camera("b", "<Zoom><Random><Vector x=\"3\" y=\"3\" z=\"1\"/></Random></Zoom>")->getZoom(),
            Vector3(3.0f, 3.0f, 1.0f));
  EXPECT_EQ(camera("c", "<Rotation>90</Rotation>")->getRotation(), 90.0f);
  EXPECT_EQ(camera("d", "<Rotation>north</Rotation>")->getRotation(), 0.0f);
  EXPECT_EQ(camera("e", "<Rotation/>")->getRotation(), 0.0f);
  EXPECT_EQ(camera("f", "<Zoom/>")->getZoom(), Vector3(1.0f));
}

// A rotation that is not a number is read through the XML value reader, which
// tells the author.
TEST(CameraXml, ARotationThatIsNotANumberIsTold) {
  TiXmlDocument document;
  document.Parse("<Camera><Rotation>north</Rotation></Camera>");
  ComponentCamera camera;
  const std::string told = printed([&] { camera.load(*document.RootElement()); });
  EXPECT_EQ(camera.getRotation(), 0.0f);
  EXPECT_EQ(told, "Warning: row 1, element \"Rotation\": the text is \"north\", not a number; read as 0\n");
}

// On a 640 by 1136 device the whole-pixel scale 2 leaves 44 points above and
// below: the rectangle grows by half of them at zoom 1.
TEST_F(Cameras, ViewportsUseTheDriversMarginsAndTheEntitysPosition) {
  startDrawing(640, 1136);
  ASSERT_EQ(drawing->getHeightAdjustInt(), 44.0f);
  Entity* entity = camera("eye", "", 100.0f, 50.0f)->getEntity();
  Rect local;
  Event question;
  question.setPointer(Vesk::Event::DATA1, &local);
  entity->emit("onGetLocalViewport", &question);
  EXPECT_FALSE(question.isAnswered());  // the asker reads its own rectangle
  EXPECT_EQ(local.topLeft, Vector3(-320.0f, 502.0f, 0.0f));
  EXPECT_EQ(local.bottomRight, Vector3(320.0f, -502.0f, 0.0f));
  Rect world;
  entity->emit("onGetWorldViewport", world);
  EXPECT_EQ(world.topLeft, Vector3(-220.0f, 552.0f, 0.0f));
  EXPECT_EQ(world.bottomRight, Vector3(420.0f, -452.0f, 0.0f));
  Event empty;
  entity->emit("onGetWorldViewport", &empty);  // no rectangle to fill
}

TEST_F(Cameras, ACameraTakesTheEnginesSeatsAndLeavesThemWhenItDies) {
  ComponentCamera* world = camera("world", "");
  ComponentCamera* overlay = camera("overlay", "");
  // Without an engine nothing happens.
  world->getEntity()->emit("onSetCurrentCamera");
  installSeats();
  world->getEntity()->emit("onSetCurrentCamera");
  overlay->getEntity()->emit("onSetHudCamera");
  EXPECT_EQ(active.get(), world->getEntity());
  EXPECT_EQ(hud.get(), overlay->getEntity());

  // The seats that held a destroyed camera's entity are emptied; others stay.
  Vesk::Entity* worldEntity = world->getEntity();
  overlay->getEntity()->emit("onSetCurrentCamera");
  worldEntity->emit("onSetHudCamera");
  overlay->getEntity()->deleteThis();
  EXPECT_EQ(active.get(), nullptr);
  EXPECT_EQ(hud.get(), worldEntity);
  worldEntity->deleteThis();
  EXPECT_EQ(hud.get(), nullptr);
}

// The engine may keep plain pointers: the component itself empties the seat.
TEST_F(Cameras, ADyingCameraEmptiesASeatThatKeepsAPlainPointer) {
  Entity* seat = nullptr;
  Vesk::CameraSeats seats;
  seats.activeCamera = [&] { return seat; };
  seats.setActiveCamera = [&](Entity* entity) { seat = entity; };
  Vesk::setCameraSeats(seats);
  ComponentCamera* eye = camera("eye", "");
  eye->getEntity()->emit("onSetCurrentCamera");
  ASSERT_NE(seat, nullptr);
  seat->deleteThis();
  EXPECT_EQ(seat, nullptr);
}

}  // namespace
