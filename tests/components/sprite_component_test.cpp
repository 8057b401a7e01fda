// The sprite component on real entities: the completion notice, animation
// sounds, placement with parallax and zoom, render alpha, HUD and world
// bounds, the events it answers, checked event words, mimicking, saving and
// its factory registration.
#include "components/sprite_component.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "components/component_types.h"
#include "components/sprite_data.h"
#include "engine/component.h"
#include "engine/connection.h"
#include "sprite_fixture.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Vesk::ComponentSprite;
using Vesk::Entity;
using Vesk::Event;
using Vesk::Vector3;

// idle: two frames of 100 ms; walk: three of 100 ms, the first 32 x 16 at
// offset (4, -2); run: one frame of 50 ms. ghost: float, one frame.
constexpr const char* kHero =
    "sheet 128 64\n"
    "animation idle\nframe 100 rect 0 0 16 16\nframe 100 rect 16 0 16 16\n"
    "animation walk\nframe 100 offset 4 -2 rect 0 0 32 16\nframe 100 rect 32 0 32 16\nframe 100 rect 64 0 32 16\n"
    "animation run\nframe 50 rect 0 16 8 8\n";
constexpr const char* kGhost = "sheet 16 16\nanimation float\nframe 100 rect 0 0 16 16\n";

// Counts "onAnimationComplete" on an entity; may start another animation
// when it hears one.
struct CompletionListener {
  // `next` is copied and cleared before the emit, so it is used once. Left set, the end of the new
  // animation would start it again, and the count would keep growing.
  void onComplete(void*) {
    ++count;
    if (!next.empty() && entity != nullptr) {
      std::string animation = next;
      next.clear();
      entity->emit("onSetAnimation", animation);
    }
  }
  int count = 0;
  std::string next;
  Entity* entity = nullptr;
  Vesk::TConnection<CompletionListener> connection;
};

// A camera entity's answer to "onGetZoom".
struct ZoomAnswer : Vesk::Component {
  // The base class takes the entity first, because the signal connected below is the one of that
  // entity.
  void setEntity(Entity* entity) override {
    Component::setEntity(entity);
    connection.connect(getEntitySignal("onGetZoom"), this, &ZoomAnswer::onGetZoom);
  }
  // The answer is the address of the member, so a test can change `zoom` later and the next
  // question sees the new value.
  void onGetZoom(void* data) { static_cast<Event*>(data)->answer(&zoom); }
  Vector3 zoom{1.0f, 1.0f, 1.0f};
  Vesk::TConnection<ZoomAnswer> connection;
};

// Two sprite files, "hero" and "ghost", are written for each test, and entities are then built
// from XML that names them. Tests emit events on an entity, advance time in seconds with frame(),
// and read the result from the component, from the queued render items or from the recorded sound
// calls.
class SpriteComponentTest : public SpriteWorld {
 protected:
  void SetUp() override {
    SpriteWorld::SetUp();
    writeSprite("hero", kHero);
    writeSprite("ghost", kGhost);
    withEntities();
  }
  void TearDown() override {
    // The listener is a member and outlives this call, while its connection refers to a signal of
    // the world being taken down; it is cut while that world still stands.
    completions.connection.disconnect();
    SpriteWorld::TearDown();
  }

  // `children` follows the Type element. An empty string leaves out the State, so the sprite has
  // no animation until an event sets one.
  Entity* hero(const std::string& children = "<State>walk</State>", const Vector3& at = {}, bool hud = false) {
    return spriteEntity("hero", "<Sprite><Type>hero</Type>" + children + "</Sprite>", at, hud);
  }
  void listenForCompletion(Entity& entity) {
    completions.entity = &entity;
    completions.connection.connect(events->getObjectSignal(&entity, "onAnimationComplete"), &completions,
                                   &CompletionListener::onComplete);
  }
  static void setAnimation(Entity& entity, std::string animation) { entity.emit("onSetAnimation", animation); }

  CompletionListener completions;
};

TEST_F(SpriteComponentTest, RegistersSpriteFirstUnderItsExactName) {
  Vesk::ComponentFactoryTable table;
  Vesk::registerEngineComponentTypes(table);
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table[0]->getName(), "Sprite");
  EXPECT_NE(dynamic_cast<ComponentSprite*>(Vesk::createFromTable(table, "Sprite").get()), nullptr);
  // The lookup minds upper and lower case, so "sprite" finds nothing.
  EXPECT_EQ(Vesk::createFromTable(table, "sprite"), nullptr);
  EXPECT_EQ(Vesk::registerComponentSprite(table), 0);
}

TEST_F(SpriteComponentTest, MakesSpriteEntitiesAndCopiesSprites) {
  // The type is stored in lower case while the state stays as written, and "RUN" still finds the
  // animation "run".
  Entity* bat = entities->createSpriteEntity("bat", "Hero", "RUN");
  ASSERT_NE(bat, nullptr);
  const ComponentSprite& made = spriteOf(*bat);
  EXPECT_EQ(made.getSprite().getName(), "hero");
  EXPECT_EQ(made.getState(), "RUN");
  EXPECT_NE(made.getSprite().getAnimation(), nullptr);
  EXPECT_EQ(bat->getSprite(), &made.getSprite());

  Entity* twin = spriteEntity("twin", "<Sprite><Type>ghost</Type><State>float</State></Sprite>");
  ComponentSprite& copy = spriteOf(*twin);
  copy.getSprite().setColour(Vesk::Colour(1, 2, 3, 4));
  // The copy takes over the sprite data and the animation but keeps its own colour. The counts
  // below show that the data changed hands: hero is held by both entities, ghost by none.
  copy.copySprite(made);
  EXPECT_EQ(copy.getSprite().getAnimation(), made.getSprite().getAnimation());
  EXPECT_EQ(copy.getSprite().getColour(), Vesk::Colour(1, 2, 3, 4));
  EXPECT_EQ(sprites->getSpriteData("hero")->getRefCount(), 2);
  EXPECT_EQ(sprites->getSpriteData("ghost")->getRefCount(), 0);
}

TEST_F(SpriteComponentTest, ReportsTheEndOfAPlayOnceAnimationOnce) {
  Entity* entity = hero("<State>idle</State>");
  listenForCompletion(*entity);
  setAnimation(*entity, "walk");
  // Walk lasts 300 ms and these frames add up to a second, so a notice repeated after the end
  // would be counted.
  for (int i = 0; i < 10; ++i) frame(0.1f);
  EXPECT_EQ(completions.count, 1);

  // A listener that starts the next animation hears that one end too.
  completions.next = "run";
  setAnimation(*entity, "walk");
  for (int i = 0; i < 10; ++i) frame(0.1f);
  // One from the first walk, one from the second, and one from the run that the listener started,
  // whose 50 ms pass within the remaining frames.
  EXPECT_EQ(completions.count, 3);
  EXPECT_EQ(spriteOf(*entity).getState(), "run");
}

// "onSetAnimation" with keepTime (data3) keeps the frame and the time spent
// in it when the frame lies before the new animation's last one.
TEST_F(SpriteComponentTest, SetAnimationKeepsTheTimeWhenAskedAndTheFrameFits) {
  // The lengths lie around the limit: from frame 2, an animation of four frames still has one
  // after it, while in one of three frame 2 is the last and the animation starts over.
  writeSprite("dancer",
              "sheet 8 8\n"
              "animation eight\nframe 100\nframe 100\nframe 100\nframe 100\nframe 100\nframe 100\nframe 100\nframe 100\n"
              "animation four\nframe 100\nframe 100\nframe 100\nframe 100\n"
              "animation three\nframe 100\nframe 100\nframe 100\n");
  struct Case {
    const char* to;
    bool keepTime;
    bool namingTheSprite;
    int32_t frame;
    float time;
  };
  // From frame 2 of eight with 30 ms spent in it.
  const Case cases[] = {
      {"eight", true, false, 2, 30.0f},
      {"four", true, false, 2, 30.0f},  // last index 3
      {"three", true, false, 0, 0.0f},  // last index 2: the frame does not fit
      {"four", false, false, 0, 0.0f},
      {"four", true, true, 2, 30.0f},
      {"three", true, true, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.to) + (c.keepTime ? " keeping the time" : "") + (c.namingTheSprite ? " by name" : ""));
    Entity* entity = spriteEntity("dancer", "<Sprite><Type>dancer</Type><State>eight</State><Loop>-1</Loop></Sprite>");
    // 230 ms: frames 0 and 1 take 200, which leaves 30 ms spent in frame 2.
    frame(0.23f);
    const Vesk::Sprite& sprite = spriteOf(*entity).getSprite();
    ASSERT_EQ(sprite.getFrame(), 2);
    ASSERT_FLOAT_EQ(sprite.getTime(), 30.0f);
    std::string spriteName = "dancer";
    std::string animation = c.to;
    Event change;
    // Without a name the first word stays 0, and the change applies to the sprite the entity
    // already has.
    if (c.namingTheSprite) change.setPointer(Event::DATA1, &spriteName);
    change.setPointer(Event::DATA2, &animation);
    change.data3 = c.keepTime ? 1 : 0;
    printed([&] { entity->emit("onSetAnimation", &change); });
    // The handler counts itself as a recipient once it has accepted the event; for an event
    // without its words the number stays 0.
    EXPECT_EQ(change.numRecipients, 1u);
    EXPECT_EQ(sprite.getAnimation(), sprite.getData()->getAnimation(c.to));
    EXPECT_EQ(sprite.getFrame(), c.frame);
    EXPECT_FLOAT_EQ(sprite.getTime(), c.time);
    EXPECT_EQ(sprite.getLoop(), -1);  // the loop count is not touched
    // Destroyed so that the next case starts with a fresh "dancer" at frame 0.
    printed([&] { entities->destroyEntity(entity); });
  }
}

TEST_F(SpriteComponentTest, StartWithSoundPlaysTheLoadedStateOnce) {
  Entity* entity = hero("<State>idle</State><StartWithSound/>", Vector3(5.0f, 6.0f, 0.0f));
  // The path is made of the sprite's name and its state; the driver looks it up as
  // "event:/hero/idle".
  EXPECT_EQ(spriteOf(*entity).getSoundPath(), "ORV/hero/idle");
  EXPECT_TRUE(startedSounds().empty());  // not at load
  // Three frames but one start: the first update uses up the flag.
  for (int i = 0; i < 3; ++i) frame(0.016f);
  EXPECT_THAT(startedSounds(), ElementsAre("event:/hero/idle"));

  // Muted, the flag waits for the first update after "onUnMute".
  entities->destroyEntity(entity);
  calls.clear();
  entity = hero("<State>idle</State><StartWithSound/><Mute/>", Vector3(5.0f, 6.0f, 0.0f));
  frame(0.016f);
  EXPECT_TRUE(startedSounds().empty());
  entity->emit("onUnMute");
  frame(0.016f);
  frame(0.016f);
  EXPECT_THAT(startedSounds(), ElementsAre("event:/hero/idle"));
}

TEST_F(SpriteComponentTest, AnAnimationChangePlaysItsSound) {
  // No State here, so the only sound is the one that the event causes.
  Entity* entity = hero("", Vector3(1.0f, 2.0f, 0.0f));
  setAnimation(*entity, "walk");
  EXPECT_THAT(startedSounds(), ElementsAre("event:/hero/walk"));

  std::string suffix = "_cave";
  entity->emit("onSetSoundFolderSuffix", suffix);
  setAnimation(*entity, "walk");
  // The suffix is joined to the sprite's name, not to the animation's, and it stays for later
  // changes, also when the sprite is exchanged.
  EXPECT_EQ(spriteOf(*entity).getSoundPath(), "ORV/hero_cave/walk");

  // Another sprite named by the sender: its name as written.
  std::string ghost = "ghost";
  std::string floating = "float";
  entity->emit("onSetAnimation", ghost, floating);
  EXPECT_EQ(spriteOf(*entity).getSprite().getName(), "ghost");
  EXPECT_EQ(spriteOf(*entity).getSoundPath(), "ORV/ghost_cave/float");
  // The path of the ghost was formed, but no start for it appears; the list still holds only the
  // two walks.
  EXPECT_THAT(startedSounds(), ElementsAre("event:/hero/walk", "event:/hero_cave/walk"));

  // Muted: the animation changes, no sound; "onUnMute" lets the next play.
  calls.clear();
  entity->emit("onMute");
  entity->emit("onSetAnimation", ghost, floating);
  EXPECT_TRUE(startedSounds().empty());
  entity->emit("onUnMute");
  std::string heroName = "hero";
  std::string walk = "walk";
  entity->emit("onSetAnimation", heroName, walk);
  // Back to hero with the suffix still in force; the mute has not touched it.
  EXPECT_THAT(startedSounds(), ElementsAre("event:/hero_cave/walk"));
  EXPECT_EQ(spriteOf(*entity).getState(), "walk");

  // A missing animation still asks for its sound.
  calls.clear();
  printed([&] { setAnimation(*entity, "fly"); });
  // The lookup is compared, not a start: the path is built from the requested state even though
  // the sprite has no animation "fly".
  EXPECT_THAT(calls.texts("Studio::System::getEvent"), ElementsAre(HasSubstr("event:/hero_cave/fly")));
}

TEST_F(SpriteComponentTest, AnEntityWithoutAPointPlaysNoAnimationSound) {
  // Created without a position, so there is no point at which to play a sound. The state must
  // change all the same.
  Entity* entity = entities->createEntity("nowhere");
  auto component = std::make_unique<ComponentSprite>();
  entity->addComponent(std::move(component));
  std::string heroName = "hero";
  std::string walk = "walk";
  entity->emit("onSetAnimation", heroName, walk);
  EXPECT_EQ(spriteOf(*entity).getState(), "walk");
  EXPECT_TRUE(startedSounds().empty());
}

TEST_F(SpriteComponentTest, StopSoundAtAnimationSwitchStopsThePreviousSound) {
  for (const bool stopping : {false, true}) {
    SCOPED_TRACE(stopping);
    calls.clear();
    Entity* entity = hero(stopping ? "<StopSoundAtAnimationSwitch/>" : "", Vector3(1.0f, 1.0f, 0.0f));
    setAnimation(*entity, "walk");
    // The first change has no earlier sound to stop, so the switch to idle may cause just one
    // stop, that of the walk. Both sounds start with or without the setting.
    setAnimation(*entity, "idle");
    const std::vector<std::string> stops = calls.texts("EventInstance::stop(");
    if (stopping) {
      // Fade-out allowed (mode 0), the walk sound only.
      EXPECT_THAT(stops, ElementsAre(testing::AllOf(HasSubstr("event:/hero/walk#"), testing::EndsWith(", 0)"))));
    } else {
      EXPECT_TRUE(stops.empty());
    }
    EXPECT_THAT(startedSounds(), ElementsAre("event:/hero/walk", "event:/hero/idle"));
    entities->destroyEntity(entity);
  }
}

TEST_F(SpriteComponentTest, NotifiesChangesAndPrintsTheStackForAMissingAnimation) {
  Entity* entity = hero("<NotifyChange/>");
  EXPECT_EQ(printed([&] { setAnimation(*entity, "run"); }), "notify\thero\tonAnimationChange\trun\n");
  const std::string log = printed([&] { setAnimation(*entity, "fly"); });
  EXPECT_THAT(log, HasSubstr("printStack\n"));
  // A missing animation leaves a null pointer instead of keeping walk. The update and the render
  // pass after it must cope with that and queue nothing.
  EXPECT_EQ(spriteOf(*entity).getSprite().getAnimation(), nullptr);
  frame(0.1f);
  EXPECT_TRUE(renderedBy("onRender").empty());
}

TEST_F(SpriteComponentTest, PlacesWorldSpritesBelowTheirPointWithDepthByHeight) {
  Entity* entity = hero("<State>walk</State><AddOffset x='1' y='1'/>", Vector3(100.0f, 50.0f, 2.0f));
  // Placing happens in the update. A frame of 0 seconds runs it without advancing the animation,
  // so the first walk frame, 32 x 16 at offset (4, -2), is the one measured here.
  frame(0.0f);
  const ComponentSprite& sprite = spriteOf(*entity);
  // o = (4 - 1, -2 - 1); y = 50 - 16 - (-3).
  EXPECT_EQ(sprite.getRenderSize(), Vector3(32.0f, 16.0f, 1.0f));
  // The height adds a little to the depth: 2 + 37 x 0.0001 = 2.0037. Sprites with equal z are
  // thereby ordered by their y.
  EXPECT_EQ(sprite.getRenderPosition(), Vector3(103.0f, 37.0f, 2.0f + 37.0f * 0.0001f));

  Vector3 asked;
  entity->emit("onGetRenderPos", asked);
  EXPECT_EQ(asked, sprite.getRenderPosition());
  float bottom = 0.0f;
  entity->emit("onGetBottomY", &bottom);
  // The render position plus the height: 37 + 16.
  EXPECT_EQ(bottom, 53.0f);

  // Drawn with the frame's pivot less the origin.
  const std::vector<Vesk::t_RenderItem> items = renderedBy("onRender");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].ax, 103.0f);
  EXPECT_EQ(items[0].by, 37.0f);
  // Half the frame's size plus the corrected offset: 16 + 3 = 19 across and 8 - 3 = 5 in height.
  EXPECT_EQ(items[0].pivotX, 3.0f + 16.0f);
  EXPECT_EQ(items[0].pivotY, -3.0f + 8.0f);
}

TEST_F(SpriteComponentTest, ParallaxFollowsTheCameraAndNoZoomUndoesItsZoom) {
  Entity* camera = entities->createEntity("camera");
  camera->setPosition(Vector3(100.0f, 40.0f, 0.0f), false);
  auto answer = std::make_unique<ZoomAnswer>();
  ZoomAnswer* zoom = answer.get();
  camera->addComponent(std::move(answer));

  // The plain sprite stands at the same point without parallax, so the tests below can compare
  // differences and leave out offset and size.
  Entity* plain = spriteEntity("plain", "<Sprite><Type>hero</Type><State>walk</State></Sprite>",
                               Vector3(10.0f, 20.0f, 0.0f));
  Entity* far = spriteEntity("far",
                             "<Sprite><Type>hero</Type><State>walk</State>"
                             "<Parallax><Scale><Vector x='0.5' y='0.5'/></Scale></Parallax></Sprite>",
                             Vector3(10.0f, 20.0f, 0.0f));
  Entity* fixed = spriteEntity("fixed",
                               "<Sprite><Type>hero</Type><State>walk</State>"
                               "<Parallax><Scale><Vector x='0.5' y='0.5'/></Scale></Parallax><NoZoom/></Sprite>",
                               Vector3(10.0f, 20.0f, 0.0f));
  // Without a camera parallax moves nothing.
  frame(0.0f);
  EXPECT_EQ(spriteOf(*far).getRenderPosition(), spriteOf(*plain).getRenderPosition());

  // The source is static and so shared by all sprite components; it is a function, asked for the
  // camera when one is needed.
  Vesk::ComponentSprite::setActiveCameraSource([camera] { return camera; });
  frame(0.0f);
  const Vector3 base = spriteOf(*plain).getRenderPosition();
  const Vector3 moved = spriteOf(*far).getRenderPosition();
  // The camera's position times the parallax scale: 100 x 0.5 across and 40 x 0.5 in height.
  EXPECT_EQ(moved.x - base.x, 50.0f);
  EXPECT_FLOAT_EQ(moved.y - base.y, 20.0f);  // higher up by 20

  // Zoom 2: the point and the size shrink by half around the moved camera.
  zoom->zoom = Vector3(2.0f, 2.0f, 1.0f);
  frame(0.0f);
  const ComponentSprite& noZoom = spriteOf(*fixed);
  EXPECT_EQ(noZoom.getRenderSize(), Vector3(16.0f, 8.0f, 1.0f));
  // P = q + P / zoom = (50 + 5, 20 + 10); o = (2, -1).
  EXPECT_EQ(noZoom.getRenderPosition().x, 57.0f);
  // 30 - 8 + 1 = 23: the halved height is taken off, and the frame's offset of -2, halved as well,
  // is flipped.
  EXPECT_FLOAT_EQ(noZoom.getRenderPosition().y, 30.0f - 8.0f + 1.0f);
  EXPECT_EQ(spriteOf(*far).getRenderSize(), Vector3(32.0f, 16.0f, 1.0f));  // zoom ignored without NoZoom
}

TEST_F(SpriteComponentTest, HudSpritesDrawInTheOverlayWithScreenBounds) {
  // A source that answers null means that there is no camera, so even a parallax scale of 1 moves
  // nothing.
  Vesk::ComponentSprite::setActiveCameraSource([] { return nullptr; });
  Entity* hud = spriteEntity("hud",
                             "<Sprite><Type>hero</Type><State>walk</State>"
                             "<Parallax><Scale><Vector x='1' y='1'/></Scale></Parallax></Sprite>",
                             Vector3(10.0f, 20.0f, 0.0f), true);
  Entity* world = spriteEntity("world", "<Sprite><Type>hero</Type><State>walk</State></Sprite>",
                               Vector3(10.0f, 20.0f, 0.0f));
  frame(0.0f);
  // The HUD sprite is placed at its point plus the offset (y not flipped).
  const ComponentSprite& h = spriteOf(*hud);
  // 10 + 4 and 20 - 2. The depth starts from 1 although the entity's z is 0, whereas a world
  // sprite starts from its own z.
  EXPECT_EQ(h.getRenderPosition(), Vector3(14.0f, 18.0f, 1.0f + 18.0f * 0.0001f));
  // The far corner is the render position plus the size: 14 + 32 = 46 and 18 + 16 = 34.
  EXPECT_EQ(h.getBounds(), Vesk::Rect(14.0f, 18.0f, 0.0f, 46.0f, 34.0f, 0.0f));
  EXPECT_TRUE(h.containsPoint(Vector3(20.0f, 30.0f, 0.0f)));
  EXPECT_FALSE(h.containsPoint(Vector3(14.0f, 30.0f, 0.0f)));  // on the edge

  // The world sprite's box has its top-left at (x, y + h).
  const ComponentSprite& w = spriteOf(*world);
  const Vector3 p = w.getRenderPosition();
  // 20 - 16 + 2 = 6, so the box reaches from y 6 up to 22.
  EXPECT_EQ(p.y, 20.0f - 16.0f + 2.0f);
  EXPECT_EQ(w.getBounds(), Vesk::Rect(14.0f, p.y + 16.0f, p.z, 46.0f, p.y, p.z + 1.0f));
  // The segment at y 10 crosses the box and the one at 100 passes above it. Both run at z 0, just
  // short of the box's own z, so depth does not decide the hit.
  EXPECT_TRUE(w.intersectsSegment(Vector3(0.0f, 10.0f, 0.0f), Vector3(100.0f, 10.0f, 0.0f)));
  EXPECT_FALSE(w.intersectsSegment(Vector3(0.0f, 100.0f, 0.0f), Vector3(100.0f, 100.0f, 0.0f)));

  const std::vector<Vesk::t_RenderItem> worldPass = renderedBy("onRender");
  ASSERT_EQ(worldPass.size(), 1u);
  EXPECT_EQ(worldPass[0].z, p.z);
  // The overlay pass is drawn between beginOverlay() and endOverlay(). Each pass must hold a
  // single item, recognised by its depth, which shows that neither sprite is drawn in both.
  drawing->beginOverlay(Vector3(1.0f));
  const std::vector<Vesk::t_RenderItem> overlay = renderedBy("onOverlayRender");
  drawing->endOverlay();
  ASSERT_EQ(overlay.size(), 1u);
  EXPECT_EQ(overlay[0].z, h.getRenderPosition().z);
}

TEST_F(SpriteComponentTest, RenderAlphaScalesTheDrawnAlphaOnly) {
  Entity* entity = hero("<State>walk</State><Colour r='255' g='255' b='255' a='200'/>");
  frame(0.0f);
  const struct {
    // The drawn alpha is 200 times this factor: 200, 100, and at 0 no item is queued at all. The
    // sprite's own alpha stays 200, so repeated changes do not add up.
    float renderAlpha;
    std::vector<uint8_t> drawn;
  } cases[] = {{1.0f, {200}}, {0.5f, {100}}, {0.0f, {}}};
  for (const auto& c : cases) {
    entity->emit("onSetRenderAlpha", c.renderAlpha);
    std::vector<uint8_t> drawn;
    for (const Vesk::t_RenderItem& item : renderedBy("onRender")) drawn.push_back(item.colour.a);
    EXPECT_EQ(drawn, c.drawn) << c.renderAlpha;
    EXPECT_EQ(spriteOf(*entity).getSprite().getColour().a, 200) << c.renderAlpha;
  }
}

TEST_F(SpriteComponentTest, DisablingStopsAdvancingPlacingAndDrawing) {
  Entity* entity = hero("", Vector3(10.0f, 10.0f, 0.0f));
  setAnimation(*entity, "walk");
  // 150 ms: frame 1 with 50 ms spent in it.
  frame(0.15f);
  const ComponentSprite& sprite = spriteOf(*entity);
  ASSERT_EQ(sprite.getSprite().getFrame(), 1);
  entity->emit("onDisableSprite");
  entity->setPosition(Vector3(90.0f, 90.0f, 0.0f), false);
  // A copy taken after the entity has moved but before the next update, so an update that still
  // placed the sprite would make the two differ.
  const Vector3 placed = sprite.getRenderPosition();
  frame(1.0f);
  EXPECT_EQ(sprite.getSprite().getFrame(), 1);
  EXPECT_EQ(sprite.getRenderPosition(), placed);
  EXPECT_TRUE(renderedBy("onRender").empty());
  entity->emit("onEnableSprite");
  frame(0.1f);
  // The 50 ms from before plus these 100 lead into frame 2; the time spent disabled is not made up
  // for.
  EXPECT_EQ(sprite.getSprite().getFrame(), 2);
  EXPECT_EQ(renderedBy("onRender").size(), 1u);
}

TEST_F(SpriteComponentTest, AnswersItsQuestionsAndSetters) {
  Entity* entity = hero("<State>walk</State><Rotation>15</Rotation>");
  ComponentSprite& component = spriteOf(*entity);

  entity->emit("onSetScale", Vector3(2.0f, 3.0f, 4.0f));
  // Changes one axis and leaves the other two as the event before set them.
  entity->emit("onSetScaleX", 5.0f);
  EXPECT_EQ(entity->getScale(), Vector3(5.0f, 3.0f, 4.0f));
  entity->emit("onSetScaleY", 6.0f);
  float answer = 0.0f;
  for (const auto& [question, expected] :
       {std::pair{"onGetScaleX", 5.0f}, {"onGetScaleY", 6.0f}, {"onGetScaleZ", 4.0f}, {"onGetRotation", 15.0f}}) {
    // Reset for each question, so that an unanswered one cannot pass with the previous answer.
    answer = -1.0f;
    entity->emit(question, &answer);
    EXPECT_EQ(answer, expected) << question;
  }
  entity->emit("onSetRotation", 30.0f);
  EXPECT_EQ(component.getSprite().getRotation(), 30.0f);

  entity->emit("onSetAlpha", 0.5f);
  entity->emit("onGetAlpha", &answer);
  // Alpha is kept as a byte: 0.5 x 255 = 127.5 is cut to 127, and the answer is 127 / 255,
  // slightly less than the 0.5 that was set.
  EXPECT_EQ(answer, 127.0f / 255.0f);
  entity->emit("onSetColour", Vesk::Colour(1, 2, 3, 4), true);  // keeps the alpha
  EXPECT_EQ(entity->getColour(), Vesk::Colour(1, 2, 3, 127));
  entity->emit("onSetColour", Vesk::Colour(1, 2, 3, 4), false);
  EXPECT_EQ(entity->getColour(), Vesk::Colour(1, 2, 3, 4));

  EXPECT_EQ(entity->getAnimationName(), "walk");
  EXPECT_EQ(entity->getAnimationType(), "hero");

  Event speed;
  // Event words hold integers, so a float travels as its bit pattern and the handler turns it
  // back.
  speed.data1 = Vesk::floatToWord(2.0f);
  entity->emit("onSetAnimationSpeed", &speed);
  EXPECT_TRUE(speed.isAnswered());
  Event loop;
  loop.data1 = Vesk::floatToWord(-2.7f);
  entity->emit("onSetAnimationLoop", &loop);
  EXPECT_TRUE(loop.isAnswered());
  EXPECT_EQ(component.getSprite().getSpeed(), 2.0f);
  // The fraction is cut towards zero: -2.7 becomes -2, not -3.
  EXPECT_EQ(component.getSprite().getLoop(), -2);

  Event sprite;
  entity->emit("onGetSprite", &sprite);
  // The answer is the component, not the sprite object inside it, so the receiver must read the
  // word as a ComponentSprite.
  EXPECT_EQ(sprite.pointer<ComponentSprite>(Vesk::Event::DATA1), &component);
  std::string linear = "Linear";
  entity->emit("onSetFilter", linear);
  EXPECT_EQ(component.getSprite().getFilter(), Vesk::Sprite::kLinear);

  Event animation;
  std::string run = "run";
  animation.setPointer(Vesk::Event::DATA2, &run);
  entity->emit("onSetAnimation", &animation);
  EXPECT_EQ(animation.numRecipients, 1u);
}

TEST_F(SpriteComponentTest, EventsWithoutTheirWordsChangeNothing) {
  Entity* entity = hero("<State>walk</State><Colour r='9' g='8' b='7' a='6'/>");
  ComponentSprite& component = spriteOf(*entity);
  // A scale other than 1, so a handler that wrote 0 or a default value would be noticed below.
  component.getSprite().setScale(Vector3(2.0f, 2.0f, 2.0f));
  for (const char* name : {"onSetScale", "onSetAnimation", "onSetColour", "onSetFilter", "onSetSoundFolderSuffix",
                           "onGetScale", "onGetRenderPos", "onGetAnimation"}) {
    // All words are 0, so every pointer in the event is null; a handler must check its word before
    // it follows it. A new event for each name keeps one handler's answer from hiding another's.
    Event zeros;
    entity->emit(name, &zeros);
    EXPECT_EQ(zeros.data2, 0u) << name;  // nothing answered
    EXPECT_EQ(zeros.numRecipients, 0u) << name;
  }
  // Handlers called with no event at all.
  for (auto handler : {&ComponentSprite::onUpdate, &ComponentSprite::onSetScale, &ComponentSprite::onGetScaleX,
                       &ComponentSprite::onSetAnimation, &ComponentSprite::onGetAnimation,
                       &ComponentSprite::onSetAnimationSpeed, &ComponentSprite::onSetAnimationLoop,
                       &ComponentSprite::onSetColour, &ComponentSprite::onGetColour, &ComponentSprite::onSetAlpha,
                       &ComponentSprite::onGetRenderPos, &ComponentSprite::onSetFilter}) {
    (component.*handler)(nullptr);
  }
  EXPECT_EQ(component.getScale(), Vector3(2.0f, 2.0f, 2.0f));
  EXPECT_EQ(component.getSprite().getColour(), Vesk::Colour(9, 8, 7, 6));
  EXPECT_EQ(component.getState(), "walk");
  EXPECT_EQ(component.getSprite().getFilter(), Vesk::Sprite::kNearest);
  EXPECT_TRUE(startedSounds().empty());
}

TEST_F(SpriteComponentTest, MimicFollowsAnotherEntitysAnimationEvents) {
  // The master has no sprite of its own: the puppet hears the events sent to that entity and does
  // not copy a sprite's state.
  Entity* master = entities->createEntity("master");
  Entity* puppet = spriteEntity("puppet", "<Sprite><Type>hero</Type><State>idle</State><Mimic entity='master'/></Sprite>");
  Entity* lost = spriteEntity("lost", "<Sprite><Type>hero</Type><State>idle</State><Mimic entity='nobody'/></Sprite>");
  setAnimation(*master, "run");
  EXPECT_EQ(spriteOf(*puppet).getState(), "run");
  setAnimation(*puppet, "walk");  // its own animation events reach nothing
  setAnimation(*lost, "walk");
  EXPECT_EQ(spriteOf(*puppet).getState(), "run");
  // Naming an entity that does not exist does not bring back the sprite's own animation events, so
  // this one stays idle.
  EXPECT_EQ(spriteOf(*lost).getState(), "idle");
  // Other events stay its own.
  puppet->emit("onSetRotation", 12.0f);
  EXPECT_EQ(spriteOf(*puppet).getSprite().getRotation(), 12.0f);
}

TEST_F(SpriteComponentTest, SavesItsTypeAndState) {
  Entity* entity = hero("<State>idle</State><Mute/>");
  // The saved state is the current one, not the one loaded; the Mute setting is not written.
  setAnimation(*entity, "walk");
  TiXmlElement parent("Components");
  spriteOf(*entity).save(parent);
  TiXmlPrinter printer;
  // Stream printing leaves out indentation and line breaks, so the result can be compared as one
  // string.
  printer.SetStreamPrinting();
  parent.Accept(&printer);
  EXPECT_EQ(printer.Str(), "<Components><Sprite><Type>hero</Type><State>walk</State></Sprite></Components>");

  // A component that never had an entity or settings can be saved too; both elements are written,
  // though empty.
  ComponentSprite empty;
  TiXmlElement other("Components");
  empty.save(other);
  TiXmlPrinter emptyPrinter;
  emptyPrinter.SetStreamPrinting();
  other.Accept(&emptyPrinter);
  EXPECT_EQ(emptyPrinter.Str(), "<Components><Sprite><Type /><State /></Sprite></Components>");
}

}  // namespace
