// The follow-property components: follow-alpha with its cached components and
// its event fallbacks (a stand-in answers as the game's visual helper does),
// follow-colour, follow-scale, the group controller, and followees that are
// missing or destroyed.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "component_world_fixture.h"
#include "components/base_alpha_holder.h"
#include "components/follow_alpha.h"
#include "components/follow_colour_and_scale.h"
#include "components/group_controller.h"
#include "components/sprite_component.h"
#include "components/text_component.h"
#include "core/connection.h"
#include "world/xml_values.h"

namespace {

using Vesk::Colour;
using Vesk::Entity;
using Vesk::Event;
using Vesk::Vector3;

// Answers as the game's visual helper does: "onGetVisualHelper" with itself
// as a BaseAlphaHolder (unless helper="false"), "onGetBaseAlpha" and
// "onSetBaseAlpha". Its base alpha starts at the attribute "a" (1 without).
class BaseAlphaStub : public Vesk::Component, public Vesk::BaseAlphaHolder {
 public:
  // Must run before setEntity(), which uses the helper flag to decide what to connect. Any value
  // of the attribute other than "true" turns it off.
  void load(const TiXmlElement& element) override {
    baseAlpha = Vesk::readAlpha(&element);
    helper = Vesk::getAttribute(&element, "helper", "true") == "true";
  }
  // The base class must get the entity first, because getEntitySignal() needs it. With the helper
  // flag off, "onGetVisualHelper" stays unanswered while the two base alpha events still work.
  void setEntity(Entity* entity) override {
    Component::setEntity(entity);
    if (helper) getHelper.connect(getEntitySignal("onGetVisualHelper"), this, &BaseAlphaStub::onGetVisualHelper);
    getBase.connect(getEntitySignal("onGetBaseAlpha"), this, &BaseAlphaStub::onGetBaseAlpha);
    setBase.connect(getEntitySignal("onSetBaseAlpha"), this, &BaseAlphaStub::onSetBaseAlpha);
  }
  // Counts reads made through the interface. The event handler reads the field itself, so the
  // tests can tell a direct call from a question asked by event.
  float getBaseAlpha() const override {
    ++directReads;
    return baseAlpha;
  }
  // Kept apart from eventWrites, so a test can prove which of the two ways a value arrived.
  void setBaseAlpha(float value) override {
    ++directWrites;
    baseAlpha = value;
  }
  // With two base classes the holder part has its own address, so the cast chooses the pointer
  // that a reader expecting a BaseAlphaHolder can use.
  void onGetVisualHelper(void* data) { static_cast<Event*>(data)->answer(static_cast<BaseAlphaHolder*>(this)); }
  // Event data holds words, so a float travels as its converted word and is turned back with
  // wordToFloat().
  void onGetBaseAlpha(void* data) { static_cast<Event*>(data)->answer(Vesk::floatToWord(baseAlpha)); }
  void onSetBaseAlpha(void* data) {
    ++eventWrites;
    baseAlpha = Vesk::wordToFloat(static_cast<Event*>(data)->data1);
  }

  float baseAlpha = 1.0f;
  bool helper = true;
  // Mutable because getBaseAlpha() is const and still has to count.
  mutable int directReads = 0;
  int directWrites = 0;
  int eventWrites = 0;
  Vesk::TConnection<BaseAlphaStub> getHelper;
  Vesk::TConnection<BaseAlphaStub> getBase;
  Vesk::TConnection<BaseAlphaStub> setBase;
};

// Records the floats in data1 of the entity events it listens to.
class FloatRecorder : public Vesk::Component {
 public:
  // An attribute chooses its event by being there; its value is not looked at, so the tests leave
  // it empty.
  void load(const TiXmlElement& element) override {
    for (const char* name : {"onSetRenderAlpha", "onSetBaseAlpha", "onGetAlpha"}) {
      if (element.Attribute(name) != nullptr) names.push_back(name);
    }
  }
  void setEntity(Entity* entity) override {
    Component::setEntity(entity);
    for (size_t i = 0; i < names.size(); ++i) {
      // Slot i belongs to names[i]. load() adds at most three names, which is what the array
      // holds.
      connections[i].connect(getEntitySignal(names[i]), this, &FloatRecorder::onEvent);
    }
  }
  // Every recorded event on one signal: the signal's name is not passed, so
  // each recorder listens to one name in the tests.
  void onEvent(void* data) { values.push_back(Vesk::wordToFloat(static_cast<Event*>(data)->data1)); }

  std::vector<std::string> names;
  // For "onGetAlpha" the word may hold no meaningful number, so the tests look at how many entries
  // there are, not at their values.
  std::vector<float> values;
  Vesk::TConnection<FloatRecorder> connections[3];
};

class FollowProperties : public ComponentWorld {
 protected:
  void SetUp() override {
    ComponentWorld::SetUp();
    if (HasFatalFailure()) return;
    // Registered before any XML is loaded, so that a VisualHelper element creates the stub and a
    // Recorder element the recorder.
    Vesk::registerType<BaseAlphaStub>(entities->getComponentFactory(), "VisualHelper");
    Vesk::registerType<FloatRecorder>(entities->getComponentFactory(), "Recorder");
  }

  // Returns the first component of the type in the entity's order, or null if there is none. The
  // tests use the result unchecked, so their XML must contain the component.
  template <typename T>
  static T* find(Entity* entity) {
    for (const auto& component : entity->getComponents()) {
      if (auto* found = dynamic_cast<T*>(component.get())) return found;
    }
    return nullptr;
  }
  static void sendFloat(Entity& entity, const char* event, float value) {
    Event record;
    record.data1 = Vesk::floatToWord(value);
    entity.emit(event, &record);
  }
  // A null name leaves data1 unset. The second value defaults to 0, which "onSetFollowAlpha" takes
  // as its scale, so a caller that wants to keep a visible alpha must pass one.
  static void sendName(Entity& entity, const char* event, std::string* name, float second = 0.0f) {
    Event record;
    if (name != nullptr) record.setPointer(Event::DATA1, name);
    record.data2 = Vesk::floatToWord(second);
    entity.emit(event, &record);
  }
  static void sendColour(Entity& entity, Colour colour) {
    Event record;
    // The event carries a pointer to the parameter, which is valid only while emit() runs; a
    // receiver has to copy the colour.
    record.setPointer(Event::DATA1, &colour);
    entity.emit("onSetColour", &record);
  }
};

TEST_F(FollowProperties, FollowAlphaWithoutAnEntityWritesItsScaleEveryFrame) {
  Entity* lone = entityAt("lone", 0.0f, 0.0f, "<FollowAlpha/><Recorder onSetRenderAlpha=\"\"/>");
  Entity* scaled =
      entityAt("scaled", 0.0f, 0.0f, "<FollowAlpha><Alpha a=\"0.2\"/><Alpha a=\"0.4\"/></FollowAlpha>"
                                     "<Recorder onSetRenderAlpha=\"\"/>");
  lateUpdate();
  lateUpdate();
  EXPECT_EQ(find<FloatRecorder>(lone)->values, (std::vector<float>{1.0f, 1.0f}));
  // Each update writes once, and of several Alpha children the last one counts: 0.4, not 0.2.
  EXPECT_EQ(find<FloatRecorder>(scaled)->values, (std::vector<float>{0.4f, 0.4f}));
}

TEST_F(FollowProperties, FollowAlphaMultipliesTheFolloweesAlphaByItsScale) {
  // The followee's render primitives keep a float alpha: 0.5 exactly.
  Entity* leader = entityAt("leader", 0.0f, 0.0f, "<RenderPrimitives/><Recorder onGetAlpha=\"\"/>");
  // Sent as an event, since render primitives are not among the components that follow-alpha reads
  // directly here.
  sendFloat(*leader, "onSetAlpha", 0.5f);
  Entity* member = entityAt("member", 0.0f, 0.0f, "<Sprite/><FollowAlpha entity=\"leader\"><Alpha a=\"0.5\"/>"
                                                  "</FollowAlpha>");
  lateUpdate();
  // 0.5 * 0.5 is exactly 0.25 in a float, so the comparison needs no tolerance.
  EXPECT_EQ(find<Vesk::ComponentSprite>(member)->getRenderAlpha(), 0.25f);
  // Without a sprite the followee is asked every frame.
  lateUpdate();
  EXPECT_EQ(find<FloatRecorder>(leader)->values.size(), 2u);
}

TEST_F(FollowProperties, FollowAlphaCallsTheSpritesAndTheTextItFoundDirectly) {
  Entity* leader = entityAt("leader", 0.0f, 0.0f, "<Sprite/><Recorder onGetAlpha=\"\"/>");
  sendFloat(*leader, "onSetAlpha", 0.6f);  // alpha byte 153
  Entity* member = entityAt("member", 0.0f, 0.0f,
                            "<Sprite/><Text/><FollowAlpha entity=\"leader\"><Alpha a=\"0.5\"/></FollowAlpha>"
                            "<Recorder onSetRenderAlpha=\"\"/>");
  lateUpdate();
  lateUpdate();
  // The followee's alpha comes back from its byte: 153 / 255 = 0.6, times the scale 0.5 gives 0.3.
  const float expected = 153.0f / 255.0f * 0.5f;
  EXPECT_FLOAT_EQ(find<Vesk::ComponentSprite>(member)->getRenderAlpha(), expected);
  // The text's colour alpha byte, not its render alpha: 0.3 x 255 = 76.5.
  EXPECT_EQ(find<Vesk::ComponentText>(member)->getColour().a, 76);
  // The text takes the value in its colour, so its render alpha stays at 1; writing both would
  // fade it twice.
  EXPECT_EQ(find<Vesk::ComponentText>(member)->getRenderAlpha(), 1.0f);
  EXPECT_TRUE(find<FloatRecorder>(leader)->values.empty()) << "the followee's sprite is read, not asked";
  EXPECT_TRUE(find<FloatRecorder>(member)->values.empty()) << "the own sprite is written, not told";
}

TEST_F(FollowProperties, FollowAlphaEventsSetTheScaleTheFolloweeAndTheSwitch) {
  Entity* leader = entityAt("leader", 0.0f, 0.0f, "<RenderPrimitives/>");
  sendFloat(*leader, "onSetAlpha", 0.5f);
  entityAt("other", 0.0f, 0.0f, "<RenderPrimitives/>");
  sendFloat(*entities->findEntity("other"), "onSetAlpha", 0.8f);
  Entity* member = entityAt("member", 0.0f, 0.0f,
                            "<FollowAlpha entity=\"leader\"><Alpha a=\"0.5\"/></FollowAlpha><Recorder "
                            "onSetRenderAlpha=\"\"/>");
  auto& written = find<FloatRecorder>(member)->values;
  lateUpdate();
  // A null name keeps the followee; data2 is the scale.
  sendName(*member, "onSetFollowAlpha", nullptr, 0.0f);
  lateUpdate();
  // Changes the scale alone; the followee set by the XML stays.
  sendFloat(*member, "onSetFollowAlphaScale", 2.0f);
  lateUpdate();
  std::string other = "other";
  sendName(*member, "onSetFollowAlpha", &other, 1.0f);
  lateUpdate();
  // One value for each of the four updates: 0.5 * 0.5, then 0.5 * 0, then 0.5 * 2, and with the
  // new followee 0.8 * 1.
  EXPECT_EQ(written, (std::vector<float>{0.25f, 0.0f, 1.0f, 0.8f}));
  EXPECT_EQ(find<Vesk::ComponentFollowAlpha>(member)->getFollowee(), entities->findEntity("other"));
  // Disabling resets the written alpha to 1 whatever the scale, then stops.
  written.clear();
  member->emit("onDisableFollowAlpha");
  lateUpdate();
  // The event itself writes the 1, and the update after it adds nothing.
  EXPECT_EQ(written, std::vector<float>{1.0f});
  member->emit("onEnableFollowAlpha");
  lateUpdate();
  // Enabling writes nothing by itself; the next update brings back the followee's 0.8 with the
  // scale still at 1.
  EXPECT_EQ(written, (std::vector<float>{1.0f, 0.8f}));
}

TEST_F(FollowProperties, FollowAlphaReadsAndWritesBaseAlphas) {
  // One row: the attributes of the member's FollowAlpha, the value it must write, and how often
  // the leader's helper is read directly over two updates.
  struct Case {
    const char* what;
    const char* attributes;
    float written;
    int leaderDirectReads;
  };
  const Case cases[] = {
      // The leader's base alpha 0.4 through its helper, times 0.5.
      {"base: base alpha to base alpha", "base=\"true\"", 0.2f, 2},
      // The leader's alpha (render primitives, 0.6) to the member's base alpha.
      {"base, followeeBase false: alpha to base alpha", "base=\"true\" followeeBase=\"false\"", 0.3f, 0},
      {"followeeBase only: base alpha to render alpha", "followeeBase=\"true\"", 0.2f, 2},
      {"a base other than exactly true clears both", "base=\"True\"", 0.3f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The leader has two different alphas, 0.6 in its render primitives and 0.4 in its helper. The
    // result thus shows which one was read: halved, they give 0.3 and 0.2.
    Entity* leader = entityAt("leader", 0.0f, 0.0f, "<RenderPrimitives/><VisualHelper a=\"0.4\"/>");
    sendFloat(*leader, "onSetAlpha", 0.6f);
    Entity* member = entityAt("member", 0.0f, 0.0f,
                              std::string("<VisualHelper/><Recorder onSetRenderAlpha=\"\"/><FollowAlpha entity=\"leader\" ") +
                                  c.attributes + "><Alpha a=\"0.5\"/></FollowAlpha>");
    lateUpdate();
    lateUpdate();
    const auto* own = find<BaseAlphaStub>(member);
    const auto& renderAlphas = find<FloatRecorder>(member)->values;
    // The component tells which target it writes. Each branch also checks that the other target
    // was left alone.
    if (find<Vesk::ComponentFollowAlpha>(member)->writesBaseAlpha()) {
      EXPECT_FLOAT_EQ(own->baseAlpha, c.written);
      EXPECT_EQ(own->directWrites, 2) << "the own helper is written directly";
      EXPECT_EQ(own->eventWrites, 0);
      EXPECT_TRUE(renderAlphas.empty());
    } else {
      // Fatal, because the next line reads the second entry.
      ASSERT_EQ(renderAlphas.size(), 2u);
      EXPECT_FLOAT_EQ(renderAlphas[1], c.written);
      EXPECT_EQ(own->directWrites + own->eventWrites, 0);
    }
    // Two reads over two updates means one each frame; 0 means the helper was not used.
    EXPECT_EQ(find<BaseAlphaStub>(leader)->directReads, c.leaderDirectReads);
    // Both names are needed again by the next row, so the entities must be gone before it starts.
    entities->destroyEntity(member);
    entities->destroyEntity(leader);
  }
}

TEST_F(FollowProperties, FollowAlphaAsksAndTellsWhereNoHelperAnswers) {
  // The leader answers "onGetBaseAlpha" but has no helper to find; the
  // member's helper does not answer "onGetVisualHelper" either.
  entityAt("leader", 0.0f, 0.0f, "<VisualHelper a=\"0.4\" helper=\"false\"/>");
  // There is no Alpha child, so the scale is 1 and the leader's 0.4 arrives unchanged.
  Entity* member = entityAt("member", 0.0f, 0.0f,
                            "<VisualHelper helper=\"false\"/><FollowAlpha entity=\"leader\" base=\"true\"/>");
  lateUpdate();
  const auto* own = find<BaseAlphaStub>(member);
  EXPECT_FLOAT_EQ(own->baseAlpha, 0.4f);
  // The single update made a single write, and it came by event because no helper was found.
  EXPECT_EQ(own->eventWrites, 1);
  EXPECT_EQ(own->directWrites, 0);
  // Disabled with base: the base alpha goes back to 1.
  member->emit("onDisableFollowAlpha");
  EXPECT_EQ(own->baseAlpha, 1.0f);
}

TEST_F(FollowProperties, FollowAlphaNeverReadsADestroyedFollowee) {
  // The sprite's 0.6 is there as a decoy: with followeeBase the helper's 0.4 must be used, and
  // times 0.5 it gives 0.2.
  Entity* leader = entityAt("leader", 0.0f, 0.0f, "<Sprite/><VisualHelper a=\"0.4\"/>");
  sendFloat(*leader, "onSetAlpha", 0.6f);
  Entity* member = entityAt("member", 0.0f, 0.0f,
                            "<FollowAlpha entity=\"leader\" followeeBase=\"true\"><Alpha a=\"0.5\"/></FollowAlpha>"
                            "<Recorder onSetRenderAlpha=\"\"/>");
  auto& written = find<FloatRecorder>(member)->values;
  lateUpdate();
  entities->destroyEntity(leader);
  // The name finds nothing and is forgotten: that frame is skipped, then
  // the member idles at its scale.
  lateUpdate();
  lateUpdate();
  // A later entity of that name is not looked up again.
  entityAt("leader", 0.0f, 0.0f, "<VisualHelper a=\"0.9\"/>");
  lateUpdate();
  // Four updates leave three values: 0.2 while the leader lives, nothing in the frame that forgets
  // it, then 0.5 twice. Following the new leader would have made the last one 0.45.
  EXPECT_EQ(written, (std::vector<float>{0.2f, 0.5f, 0.5f}));
  EXPECT_EQ(find<Vesk::ComponentFollowAlpha>(member)->getFollowee(), nullptr);
}

TEST_F(FollowProperties, FollowColourCopiesTheColourAndKeepsTheOwnAlphaUnlessAsked) {
  struct Case {
    const char* what;
    const char* member;
    Colour colour;
  };
  // The leader's alpha is 40 in both rows. The first member starts at 0.8, and 0.8 * 255 = 204
  // must survive the copy; the second takes the 40.
  const Case cases[] = {
      {"without FollowAlpha: the own alpha stays", "<GroupController><Alpha a=\"0.8\"/></GroupController>"
                                                   "<FollowColour entity=\"leader\"/>",
       Colour(10, 20, 30, 204)},
      {"with FollowAlpha: all four channels",
       "<GroupController/><FollowColour entity=\"leader\"><FollowAlpha/></FollowColour>", Colour(10, 20, 30, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entity* leader = entityAt("leader", 0.0f, 0.0f, "<GroupController/>");
    sendColour(*leader, Colour(10, 20, 30, 40));
    // Made after the leader has its colour, and a single update is enough to copy it.
    Entity* member = entityAt("member", 0.0f, 0.0f, c.member);
    lateUpdate();
    EXPECT_EQ(find<Vesk::ComponentGroupController>(member)->getColour(), c.colour);
    entities->destroyEntity(member);
    entities->destroyEntity(leader);
  }
  // An owner that does not answer gets the alpha 255.
  Entity* leader = entityAt("leader", 0.0f, 0.0f, "<GroupController/>");
  sendColour(*leader, Colour(1, 2, 3, 4));
  Entity* member = entityAt("member", 0.0f, 0.0f, "<Sprite/><FollowColour entity=\"leader\"/>");
  sendFloat(*member, "onSetAlpha", 0.2f);
  lateUpdate();
  // The sprite answers its own colour: its alpha byte 51 stays.
  EXPECT_EQ(find<Vesk::ComponentSprite>(member)->getSprite().getColour(), Colour(1, 2, 3, 51));
}

TEST_F(FollowProperties, FollowColourAndScaleIdleWithoutAFolloweeUntilANewName) {
  Entity* member = entityAt("member", 0.0f, 0.0f,
                            "<GroupController/><FollowColour entity=\"nobody\"/><Sprite/>"
                            "<FollowScale entity=\"nobody\"/>");
  Entity* leader = entityAt("leader", 0.0f, 0.0f, "<GroupController/><Sprite/>");
  sendColour(*leader, Colour(9, 9, 9, 9));
  find<Vesk::ComponentSprite>(leader)->setScale(Vector3(2.0f, 3.0f, 4.0f));
  // This update must come before the missing entity is created, as it is the one that looks up the
  // names and forgets them.
  lateUpdate();
  // Now an entity of that name exists; the forgotten names are not looked up.
  Entity* nobody = entityAt("nobody", 0.0f, 0.0f, "<GroupController/>");
  sendColour(*nobody, Colour(7, 7, 7, 7));
  lateUpdate();
  EXPECT_EQ(find<Vesk::ComponentGroupController>(member)->getColour(), Colour(255, 255, 255, 255));
  // Still one on all axes: neither the existing leader nor the late entity was followed.
  EXPECT_EQ(find<Vesk::ComponentSprite>(member)->getScale(), Vector3(1.0f));

  std::string name = "leader";
  // A new name starts a new lookup. The leader's alpha 9 is not copied, because this FollowColour
  // has no FollowAlpha child, so the member keeps 255.
  sendName(*member, "onSetFollowColour", &name);
  sendName(*member, "onSetFollowScale", &name);
  lateUpdate();
  EXPECT_EQ(find<Vesk::ComponentGroupController>(member)->getColour(), Colour(9, 9, 9, 255));
  EXPECT_EQ(find<Vesk::ComponentSprite>(member)->getScale(), Vector3(2.0f, 3.0f, 4.0f));

  // A destroyed followee is never read: both idle, the last values stay.
  entities->destroyEntity(leader);
  lateUpdate();
  EXPECT_EQ(find<Vesk::ComponentGroupController>(member)->getColour(), Colour(9, 9, 9, 255));
  EXPECT_EQ(find<Vesk::ComponentSprite>(member)->getScale(), Vector3(2.0f, 3.0f, 4.0f));
  // The pointers must be null now, since the entity they referred to is gone.
  EXPECT_EQ(find<Vesk::ComponentFollowColour>(member)->getFollowee(), nullptr);
  EXPECT_EQ(find<Vesk::ComponentFollowScale>(member)->getFollowee(), nullptr);
}

TEST_F(FollowProperties, FollowScaleSendsOneWhereTheFolloweeDoesNotAnswer) {
  entityAt("leader", 0.0f, 0.0f, "<Sprite/>");
  find<Vesk::ComponentSprite>(entities->findEntity("leader"))->setScale(Vector3(0.5f, 2.0f, 1.0f));
  // Has no sprite, so nothing on it answers a question about scale.
  entityAt("mute", 0.0f, 0.0f, "<GroupController/>");
  Entity* member = entityAt("member", 0.0f, 0.0f, "<Sprite/><FollowScale entity=\"leader\"/>");
  auto* sprite = find<Vesk::ComponentSprite>(member);
  lateUpdate();
  EXPECT_EQ(sprite->getScale(), Vector3(0.5f, 2.0f, 1.0f));
  // A null name changes nothing.
  sendName(*member, "onSetFollowScale", nullptr);
  // While following is off, the change to 3 on the next line must not reach the member.
  member->emit("onDisableFollowScale");
  find<Vesk::ComponentSprite>(entities->findEntity("leader"))->setScale(Vector3(3.0f));
  lateUpdate();
  EXPECT_EQ(sprite->getScale(), Vector3(0.5f, 2.0f, 1.0f));
  // Still following the same leader, so the next update picks up the scale missed meanwhile.
  member->emit("onEnableFollowScale");
  lateUpdate();
  EXPECT_EQ(sprite->getScale(), Vector3(3.0f));
  std::string mute = "mute";
  sendName(*member, "onSetFollowScale", &mute);
  lateUpdate();
  // The unanswered question gives 1 on every axis and overwrites the 3; the last scale is not
  // kept.
  EXPECT_EQ(sprite->getScale(), Vector3(1.0f));
}

TEST_F(FollowProperties, AGroupControllerKeepsTheLowBitsOfItsAlpha) {
  struct Case {
    const char* what;
    float alpha;
    uint8_t channel;
  };
  // The alpha times 255 is cut toward zero and its low eight bits are kept, with no clamping. So
  // 1.5 gives 382.5, then 382, then 382 - 256 = 126, and -0.1 gives -25.5, then -25, then 256 - 25
  // = 231.
  const Case cases[] = {
      {"1.5: 382 keeps 126", 1.5f, 126},
      {"0.5: 127", 0.5f, 127},
      {"-0.1: -25 keeps 231", -0.1f, 231},
      {"no number: 0", std::numeric_limits<float>::quiet_NaN(), 0},
  };
  Entity* group = entityAt("group", 0.0f, 0.0f, "<GroupController/>");
  float answered = 0.0f;
  // The answer is written into the float passed along, and a controller without an Alpha child
  // starts at 1.
  group->emit("onGetAlpha", &answered);
  EXPECT_EQ(answered, 1.0f);
  EXPECT_EQ(group->getColour(), Colour(255, 255, 255, 255));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sendFloat(*group, "onSetAlpha", c.alpha);
    EXPECT_EQ(find<Vesk::ComponentGroupController>(group)->getColour().a, c.channel);
    group->emit("onGetAlpha", &answered);
    // The answer is worked out from the stored byte, so a value can come back changed: 0.5 is kept
    // as 127 and read as 127 / 255, about 0.498.
    EXPECT_EQ(answered, c.channel / 255.0f);
  }
  sendColour(*group, Colour(1, 2, 3, 4));
  // The entity's own colour comes from the controller, here with all four channels replaced.
  EXPECT_EQ(group->getColour(), Colour(1, 2, 3, 4));
  Entity* loaded = entityAt("loaded", 0.0f, 0.0f, "<GroupController><Alpha a=\"0.2\"/><Alpha a=\"0.5\"/>"
                                                  "</GroupController>");
  // The last Alpha child counts, and the XML takes the same path to a byte: 0.5 * 255 = 127.5
  // becomes 127.
  EXPECT_EQ(loaded->getColour(), Colour(255, 255, 255, 127));
}

}  // namespace
