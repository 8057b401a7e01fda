// The event-listener component's sprite box: a listener without a Rect is
// hit where its entity's sprite was last drawn, scaled for presses, and
// crossed by segments through that box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "components/event_listener.h"
#include "drivers/png_image.h"
#include "drivers/input_driver.h"
#include "world/event_listener_manager.h"
#include "sprite_fixture.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using Vesk::Vector3;

// Draws a 40 by 20 sprite and checks presses, segments and debug drawing against the box that the
// drawing leaves behind. SetUp brings up the entities, the input driver and the router; button()
// then builds a listening entity and draws one frame, which must happen before its bounds are
// read. press() sends a point to the router and returns the text printed meanwhile, where a notice
// is "notify", the entity and the event, split by tabs. The router keeps the last clicked entity
// between presses.
constexpr const char* kButton = "sheet 64 32\nanimation up\nframe 100 rect 0 0 40 20\n";

class EventListenerSprite : public SpriteWorld {
 protected:
  void SetUp() override {
    SpriteWorld::SetUp();
    writeSprite("button", kButton);
    withEntities();
    // A fatal assertion inside withEntities() only returns from that helper, so without this check
    // the next line could use entities that were not set up.
    if (HasFatalFailure()) return;
    Vesk::registerComponentEventListener(entities->getComponentFactory());
    printed([] {
      Vesk::DriverInput::initialise();
      Vesk::EventListenerManager::initialise();
    });
    router = Vesk::EventListenerManager::getSingleton();
  }
  void TearDown() override {
    // The entities go first: destroying one takes its listener out of the router, so the router
    // must still be there. The input driver, started before the router, is stopped after it.
    Vesk::EntityManager::shutdown();
    Vesk::EventListenerManager::shutdown();
    Vesk::DriverInput::shutdown();
    SpriteWorld::TearDown();
  }

  // A HUD button with the sprite and a listener of these settings, drawn once.
  Vesk::Entity* button(const std::string& settings = "") {
    Vesk::Entity* entity =
        spriteEntity("button", "<Sprite><Type>button</Type><State>up</State></Sprite>", Vector3(100, 100, 0), true);
    TiXmlDocument document;
    document.Parse(("<EventListener>" + settings + "</EventListener>").c_str());
    auto listener = entities->createComponent("EventListener");
    listener->load(*document.RootElement());
    // Added after the sprite from the XML, so it becomes component 1, which listenerOf() counts
    // on.
    entity->addComponent(std::move(listener));
    frame(0.0f);
    return entity;
  }
  static Vesk::ComponentEventListener& listenerOf(Vesk::Entity& entity) {
    // The entity must have its sprite first and its listener second, as button() makes it.
    return *dynamic_cast<Vesk::ComponentEventListener*>(entity.getComponents().at(1).get());
  }
  std::string press(const Vector3& point) {
    return printed([&] { router->fakeButtonPressed(point); });
  }

  Vesk::EventListenerManager* router = nullptr;
};

TEST_F(EventListenerSprite, APressInsideTheDrawnSpriteIsAClick) {
  Vesk::Entity* entity = button();
  const Vesk::Rect bounds = spriteOf(*entity).getBounds();
  // With an empty box the centre would lie on the edge, and the two presses below would prove
  // little.
  ASSERT_GT(bounds.bottomRight.x - bounds.topLeft.x, 0.0f);
  EXPECT_THAT(press(bounds.getCentre()), HasSubstr("notify\tbutton\tonClick"));
  EXPECT_EQ(router->getLastClickedEntity(), entity);
  // One unit past the right edge is a miss, and a miss also clears the last clicked entity.
  EXPECT_THAT(press(Vector3(bounds.bottomRight.x + 1, bounds.getCentre().y, 0)), Not(HasSubstr("onClick")));
  EXPECT_EQ(router->getLastClickedEntity(), nullptr);
}

TEST_F(EventListenerSprite, ScaleWidensTheSpriteBoxForPressesOnly) {
  Vesk::Entity* entity = button("<Scale><Vector x=\"2\" y=\"2\" z=\"1\"/></Scale>");
  const Vesk::Rect bounds = spriteOf(*entity).getBounds();
  // Doubling a box 40 wide adds 20 on each side when it grows from its centre, so a point 5 past
  // the right edge is a hit.
  const Vector3 beside(bounds.bottomRight.x + 5, bounds.getCentre().y, 0);  // inside the doubled box
  EXPECT_THAT(press(beside), HasSubstr("notify\tbutton\tonClick"));
  Vesk::ComponentEventListener& listener = listenerOf(*entity);
  // The same x that took the press is missed by a vertical segment, because crossings use the
  // unscaled box.
  EXPECT_FALSE(listener.intersectsSegment(Vector3(beside.x, 0, 0), Vector3(beside.x, 400, 0)));
  EXPECT_TRUE(listener.intersectsSegment(Vector3(bounds.getCentre().x, 0, 0), Vector3(bounds.getCentre().x, 400, 0)));
}

TEST_F(EventListenerSprite, DebugModeDrawsOnlyRectListenersInTheOverlayPass) {
  // Placed at the origin, so the Rect's offsets are also its screen coordinates: x 10 to 30, y 10
  // to 20.
  Vesk::Entity* door = spriteEntity("door", "<Sprite><Type>button</Type><State>up</State></Sprite>", {}, true);
  TiXmlDocument document;
  document.Parse("<EventListener><Rect><Vector x=\"10\" y=\"10\"/><Vector x=\"30\" y=\"20\"/></Rect></EventListener>");
  auto listener = entities->createComponent("EventListener");
  listener->load(*document.RootElement());
  door->addComponent(std::move(listener));
  button();  // a sprite-box listener: draws nothing
  Vesk::Signal* overlay = events->getSignal("onOverlayRender");
  // Counted while debug mode is off, so the last check can show that both listeners disconnect
  // again.
  const std::size_t before = overlay->size();

  Vesk::Event on;
  on.data1 = 1;
  events->emitGlobalEvent("onDebugMode", &on);
  EXPECT_EQ(overlay->size(), before + 2);  // each listener listens; only the Rect one draws
  Vesk::DriverGraphics::getSingleton()->beginFrame(Vector3(1, 1, 1));
  drawing->beginOverlay(Vector3(1, 1, 1));
  Vesk::Event none;
  events->emitGlobalEvent("onOverlayRender", &none);
  // The rectangle is drawn at once: green at alpha 10 over the cleared black
  // frame gives green 10 (255 * 10 / 255), within 1 for GL's rounding.
  Vesk::DriverGraphics::getSingleton()->requestScreenshot("debug.png");
  Vesk::DriverGraphics::getSingleton()->endFrame();
  // The screenshot is asked for inside the frame, and its file is read once endFrame() has
  // returned.
  std::ifstream file(root.pathOf("documents/debug.png"), std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  Vesk::t_RgbaImage image;
  std::string error;
  ASSERT_TRUE(Vesk::decodePngRgba(bytes.data(), bytes.size(), 4096, image, error)) << error;
  // Four bytes a pixel, row after row: pixel(20, 15) starts at (15 * width + 20) * 4, with red at
  // index 0 and green at index 1.
  auto pixel = [&](uint32_t x, uint32_t y) { return &image.pixels[(y * image.width + x) * 4]; };
  EXPECT_EQ(pixel(20, 15)[0], 0);
  EXPECT_NEAR(pixel(20, 15)[1], 10, 1);
  EXPECT_EQ(pixel(5, 5)[1], 0);  // outside the rectangle
  Vesk::Event off;
  events->emitGlobalEvent("onDebugMode", &off);
  EXPECT_EQ(overlay->size(), before);
}

TEST_F(EventListenerSprite, WithoutAListenerAnEntityIsHitOnItsSpriteBox) {
  const char* sprite = "<Sprite><Type>button</Type><State>up</State></Sprite>";
  Vesk::Entity* hud = spriteEntity("badge", sprite, Vector3(100, 100, 0), true);
  // World entities convert the point; a shift shows that they do.
  Vesk::EntityManager::Services services;
  services.screenToWorld = [](Vector3& p) { p.x += 1000.0f; };
  entities->setServices(services);
  // The shift turns screen x 100 into world x 1100, where this entity stands.
  Vesk::Entity* world = spriteEntity("flag", sprite, Vector3(1100, 100, 0));
  frame(0.0f);
  const Vesk::Rect box = spriteOf(*hud).getBounds();
  const Vector3 centre = box.getCentre();
  const Vector3 beside(box.bottomRight.x + 1, centre.y, 0);
  // A HUD entity takes the point as given; shifted by 1000 it would miss.
  EXPECT_TRUE(hud->containsPoint(centre));
  EXPECT_FALSE(hud->containsPoint(beside));
  EXPECT_TRUE(hud->intersectsSegment(Vector3(centre.x, 0, 0), Vector3(centre.x, 400, 0)));
  EXPECT_FALSE(hud->intersectsSegment(Vector3(beside.x, 0, 0), Vector3(beside.x, 400, 0)));

  const Vesk::Rect worldBox = spriteOf(*world).getBounds();
  // Taking 1000 off gives the screen point that the shift moves back onto the centre. The centre
  // itself lands 1000 to the right and misses.
  EXPECT_TRUE(world->containsPoint(worldBox.getCentre() - Vector3(1000, 0, 0)));
  EXPECT_FALSE(world->containsPoint(worldBox.getCentre()));
  // The segment is tested as given.
  const float across = worldBox.getCentre().x;
  EXPECT_TRUE(world->intersectsSegment(Vector3(across, -1000, 0), Vector3(across, 1000, 0)));

  Vesk::Entity* bare = entities->createEntity("bare");
  // With neither a sprite nor a listener there is no box, so even a segment through the origin
  // hits nothing.
  EXPECT_FALSE(bare->containsPoint(Vector3(0, 0, 0)));
  EXPECT_FALSE(bare->intersectsSegment(Vector3(-1000, -1000, 0), Vector3(1000, 1000, 0)));
}

}  // namespace
