/*
 * Drives the text component from both ends, through XML loading and through entity events, and
 * checks the layout and the render items it produces. The fixture registers fonts with fixed
 * advances, so each expected offset can be worked out by hand as minus anchor times measured size
 * times scale. Tests load an entity, emit events to it and then read either the component's
 * getters or the queue that the overlay text pass fills. Fonts, locale strings and text services
 * are reached without being handed to the component, so a test sets them up before it loads the
 * text that depends on them.
 */
#include "components/text_component.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "components/camera_component.h"
#include "components/component_types.h"
#include "components/text_box_component.h"
#include "components/text_field_component.h"
#include "core/event_words.h"
#include "services/locale_strings.h"
#include "services/spreadsheet.h"
#include "font_fixture.h"

namespace {

using Vesk::Colour;
using Vesk::ComponentText;
using Vesk::Entity;
using Vesk::Event;
using Vesk::Vector3;

// Every letter and digit advances 10 pixels, a space 10; lines are 20 high.
class Texts : public FontWorld {
 protected:
  void SetUp() override {
    FontWorld::SetUp();
    fixedFont("fixed", 10.0f, 10.0f, 20.0f);
    fixedFont("wide", 20.0f, 20.0f, 30.0f);
  }
  // A text component on a new entity from the component's own XML.
  ComponentText* text(const std::string& children, bool hud = true) {
    // HUD text is placed directly in screen space, while a plain Entity goes through the
    // worldToScreen service.
    const char* element = hud ? "HudElement" : "Entity";
    // The running number gives each entity its own name, so several can live in one test. All of
    // them sit at (100, 50), the base for the expected draw positions.
    Entity* entity = load("<" + std::string(element) + " name=\"t" + std::to_string(++made) +
                          "\"><Position><Vector x=\"100\" y=\"50\"/></Position><Components><Text>" + children +
                          "</Text></Components></" + element + ">");
    return componentOf<ComponentText>(entity);
  }
  // Runs one overlay text pass and returns what it queued. The strings are fetched before the
  // flush, while the items are still queued, and the flush leaves the queue empty so that the next
  // call sees only its own pass.
  std::vector<Vesk::t_RenderItem> drawn() {
    emitGlobal("onOverlayRenderText");
    std::vector<Vesk::t_RenderItem> items = drawing->getQueuedItems();
    texts.clear();
    for (const Vesk::t_RenderItem& item : items) texts.push_back(drawing->getQueuedText(item));
    drawing->flushRenderQueue();
    return items;
  }
  int made = 0;
  std::vector<std::wstring> texts;
};

// Covers how anchor, size and scale combine. With anchor 0.5 and scale (0.5, 2) the text is 40 by
// 40 and the offset (-20, -20); with anchor 0.25 and scale 0.3 it is 24 by 6, which gives -6 and
// -1.5.
TEST_F(Texts, TheAnchorPlacesTheMeasuredText) {
  struct Case {
    const char* xml;
    Vector3 offset;
  };
  // "abcdefgh" measures 80 by 20.
  const Case cases[] = {
      {"", {0, 0, 0}},
      {"<Anchor x=\"0.5\" y=\"0.5\"/>", {-40, -10, 0}},
      {"<Anchor x=\"1\" y=\"1\"/>", {-80, -20, 0}},
      {"<Anchor x=\"0.5\" y=\"0.5\"/><Scale x=\"0.5\" y=\"2\"/>", {-20, -20, 0}},
      // On a screen of scale factor 1 the offset is floored: -1.5 gives -2.
      {"<Anchor x=\"0.25\" y=\"0.25\"/><Scale x=\"0.3\" y=\"0.3\"/>", {-6, -2, 0}},
  };
  for (const Case& c : cases) {
    // The case's XML comes after the String, so the anchor and scale are read when the text is
    // already set and must still move it.
    ComponentText* component = text(std::string("<Font>fixed</Font><String>abcdefgh</String>") + c.xml);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getOffset(), c.offset) << c.xml;
  }
}

TEST_F(Texts, LoadReadsItsChildrenInOrder) {
  // A Japanese string table; its locale font comes from "config.txt".
  bundleFile("config.txt", "font wide\n");
  Vesk::Spreadsheet table(2, 3);
  table.parse("key\tEnglish\tJapanese\ngreeting\thello\tkonnichiwa\n");
  // Held in an optional so that the strings can be destroyed halfway, to compare loading with and
  // without a locale.
  std::optional<LocaleStrings> strings;
  strings.emplace();
  strings->load(table, "Japanese");

  // Locale and String both write the same text, so the later child wins.
  ComponentText* both = text("<Locale>greeting</Locale><String>later</String>");
  EXPECT_EQ(both->getText(), L"later");
  ComponentText* locale = text("<String>first</String><Locale>greeting</Locale><String></String>");
  EXPECT_EQ(locale->getText(), L"konnichiwa");  // an empty String leaves the text
  // Colour leaves out b and a, which default to 255. The String holds UTF-8, where the bytes C3 A9
  // become the single wide character E9.
  ComponentText* full = text(
      "<Font>fixed</Font><Colour r=\"10\" g=\"20\"/><Rotation>12.5</Rotation><String>\xC3\xA9t\xC3\xA9</String>");
  EXPECT_EQ(full->getFont(), "wide");  // the locale's font
  EXPECT_EQ(full->getColour(), Colour(10, 20, 255, 255));
  EXPECT_EQ(full->getRotation(), 12.5f);
  EXPECT_EQ(full->getText(), (std::wstring{0xE9, L't', 0xE9}));
  EXPECT_EQ(full->getScale(), Vector3(1.0f));
  // Even a component with no entity and no XML starts with the locale's font.
  EXPECT_EQ(ComponentText().getFont(), "wide");
  EXPECT_EQ(text("<Locale>title</Locale>")->getText(), L"<<< Missing: title >>>");  // logged while loading

  // With the strings gone the Font child counts again, and a text without one falls back to the
  // built-in name. A missing key still gives the same marker.
  strings.reset();
  EXPECT_EQ(text("<Locale>title</Locale>")->getText(), L"<<< Missing: title >>>");
  EXPECT_EQ(text("<Font>fixed</Font>")->getFont(), "fixed");
  EXPECT_EQ(text("")->getFont(), "conduit_itc");
}

TEST_F(Texts, EventsChangeAndAnswer) {
  ComponentText* component = text("<Font>fixed</Font><String>abcd</String><Anchor x=\"1\" y=\"0\"/>");
  Entity* entity = component->getEntity();
  EXPECT_EQ(component->getOffset(), Vector3(-40, 0, 0));

  std::string newText = "abcdefgh";
  entity->emit("onSetText", newText);
  EXPECT_EQ(component->getOffset(), Vector3(-80, 0, 0));
  // A font alone does not lay the text out again.
  Event fontOnly;
  // Only DATA2, the font, is set. DATA1 stays null, so the text must survive.
  std::string wide = "wide";
  fontOnly.setPointer(Vesk::Event::DATA2, &wide);
  entity->emit("onSetText", &fontOnly);
  EXPECT_EQ(component->getFont(), "wide");
  EXPECT_EQ(component->getOffset(), Vector3(-80, 0, 0));
  // The anchor event does lay out again and picks up the wide font set before: 8 letters of 20 are
  // 160, half of that is 80, and the full line height is 30.
  entity->emit("onSetAnchor", Vector3(0.5f, 1.0f, 0.0f));
  EXPECT_EQ(component->getOffset(), Vector3(-80, -30, 0));
  entity->emit("onSetScale", Vector3(2.0f, 1.0f, 1.0f));
  EXPECT_EQ(component->getOffset(), Vector3(-160, -30, 0));
  // Each of these replaces one axis and keeps the other, taking the scale from (2, 1) to (1, 0.5).
  entity->emit("onSetScaleX", 1.0f);
  entity->emit("onSetScaleY", 0.5f);
  EXPECT_EQ(component->getOffset(), Vector3(-80, -15, 0));
  entity->emit("onSetFontScale", 3.0f);
  EXPECT_EQ(component->getFontScale(), 3.0f);
  EXPECT_EQ(component->getOffset(), Vector3(-80, -15, 0));  // not laid out again

  float answer = 0.0f;
  entity->emit("onSetAlpha", 0.5f);
  // 0.5 times 255 is 127.5, cut to 127. The alpha read back is therefore 127/255 and not exactly
  // 0.5.
  EXPECT_EQ(component->getColour().a, 127);
  entity->emit("onGetAlpha", &answer);
  EXPECT_FLOAT_EQ(answer, 127.0f / 255.0f);
  entity->emit("onSetAlpha", 7.0f);  // out of range clamps
  EXPECT_EQ(component->getColour().a, 255);
  entity->emit("onSetRotation", 33.0f);
  entity->emit("onGetRotation", &answer);
  EXPECT_EQ(answer, 33.0f);
  EXPECT_EQ(entity->getScale(), Vector3(1.0f, 0.5f, 1.0f));

  Event question;
  // Here the answer is a pointer placed in the event and not a value copied into the caller's
  // variable.
  entity->emit("onGetAnchor", &question);
  ASSERT_TRUE(question.isAnswered());
  EXPECT_EQ(*question.pointer<const Vector3>(Vesk::Event::DATA1), Vector3(0.5f, 1.0f, 0.0f));
  // Cleared so that the anchor's pointer cannot pass for the next answer.
  question = {};
  entity->emit("onGetTextComponent", &question);
  EXPECT_EQ(question.pointer<ComponentText>(Vesk::Event::DATA1), component);

  std::string utf8 = "\xE2\x82\xAC 5";
  // The text is stored wide, so reading it back checks the conversion in both directions with a
  // three-byte character.
  entity->emit("onSetText", utf8);
  EXPECT_EQ(entity->getText(), utf8);
  Event both;
  std::string textOut;
  std::string fontOut;
  both.setPointer(Vesk::Event::DATA1, &textOut);
  both.setPointer(Vesk::Event::DATA2, &fontOut);
  entity->emit("onGetText", &both);
  EXPECT_EQ(textOut, utf8);
  EXPECT_EQ(fontOut, "wide");
  // Null words are ignored.
  Event empty;
  // Nothing is asserted afterwards: the test passes if the handlers return without following the
  // null pointers.
  for (const char* name : {"onSetText", "onSetScale", "onSetAnchor", "onGetScale", "onGetText"}) {
    entity->emit(name, &empty);
  }
}

TEST_F(Texts, DrawingPlacesAndTurnsTheText) {
  startDrawing(320, 480);
  Vesk::EntityManager::Services services;
  // The shift by 1000 makes a mapped position unmistakable, and y is flipped: 50 becomes 430.
  services.worldToScreen = [](Vector3& p) { p = Vector3(p.x + 1000.0f, 480.0f - p.y, p.z); };
  entities->setServices(services);
  Vesk::TextServices textServices;
  textServices.activeCameraRotation = [] { return 90.0f; };
  Vesk::setTextServices(textServices);

  ComponentText* hud = text(
      "<Font>fixed</Font><String>abcdefgh</String><Anchor x=\"0.5\" y=\"0.5\"/><Rotation>10</Rotation>"
      "<Colour r=\"1\" g=\"2\" b=\"3\" a=\"200\"/>");
  std::vector<Vesk::t_RenderItem> items = drawn();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(texts[0], L"abcdefgh");
  // The entity's (100, 50) plus the anchor offset (-40, -10). The turning point is the opposite of
  // that offset, measured from the text's corner, and the camera's 90 degrees are not added.
  EXPECT_EQ(Vector3(items[0].ax, items[0].ay, items[0].z), Vector3(60, 40, 0));
  EXPECT_EQ(Vector3(items[0].bx, items[0].by, items[0].bz), Vector3(40, 10, 0));  // turns about the entity
  EXPECT_EQ(items[0].rotation, 10.0f);
  EXPECT_EQ(items[0].colour, Colour(1, 2, 3, 200));
  EXPECT_EQ(items[0].font, fonts->getFont("fixed"));

  Entity* entity = hud->getEntity();
  entity->emit("onSetFontScale", 2.0f);
  entity->emit("onSetRenderAlpha", 0.5f);
  items = drawn();
  ASSERT_EQ(items.size(), 1u);
  // uA and vA carry the font scale for a text item.
  EXPECT_EQ(items[0].uA, 2.0f);
  EXPECT_EQ(items[0].vA, 2.0f);
  // Render alpha multiplies the colour's own alpha, 200 times 0.5, for the queued item alone.
  EXPECT_EQ(items[0].colour.a, 100);
  EXPECT_EQ(hud->getColour().a, 200);  // kept

  entity->emit("onSetRenderAlpha", 0.0f);
  EXPECT_TRUE(drawn().empty());
  // Back to full, so that the next empty pass is due to the colour's alpha alone.
  entity->emit("onSetRenderAlpha", 1.0f);
  entity->emit("onSetAlpha", 0.0f);
  EXPECT_TRUE(drawn().empty());
  entity->deleteThis();

  // A world entity's text sits at its screen position, turned with the camera.
  text("<Font>fixed</Font><String>ab</String><Rotation>5</Rotation>", false);
  items = drawn();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(Vector3(items[0].ax, items[0].ay, items[0].z), Vector3(1100, 430, 0));
  EXPECT_EQ(items[0].rotation, 95.0f);
}

// Where fonts load in their "_2x" size, scales shrink by half so text keeps
// its size in points; offsets are no longer floored.
TEST_F(Texts, ADoubleScreenHalvesTheScale) {
  startDrawing(640, 960);
  fixedFont("fixed", 10.0f, 10.0f, 20.0f, "_2x");
  ComponentText* component = text("<Font>fixed</Font><String>abcdefgh</String><Anchor x=\"0.25\" y=\"0.25\"/>");
  EXPECT_EQ(component->getScale(), Vector3(0.5f));
  // 80 by 20 at scale 0.5 is 40 by 10, and a quarter of that is 10 by 2.5. The 2.5 would become 3
  // if it were floored.
  EXPECT_EQ(component->getOffset(), Vector3(-10.0f, -2.5f, 0.0f));
  Entity* entity = component->getEntity();
  EXPECT_EQ(entity->getScale(), Vector3(1.0f));
  // The event speaks in unhalved units. The component stores half on all three axes, z included,
  // and the entity reports the full values again.
  entity->emit("onSetScale", Vector3(2.0f, 4.0f, 1.0f));
  EXPECT_EQ(component->getScale(), Vector3(1.0f, 2.0f, 0.5f));
  EXPECT_EQ(entity->getScale(), Vector3(2.0f, 4.0f, 1.0f));
  EXPECT_EQ(ComponentText().getScale(), Vector3(0.5f));
}

TEST_F(Texts, TheFactoryMakesTheTextAndCameraTypesInTheirPlaces) {
  Vesk::ComponentFactoryTable table;
  Vesk::registerEngineComponentTypes(table);
  std::vector<std::string> names;
  for (const auto& entry : table) names.push_back(entry->getName());
  // In this order among the engine's types (component_types_test checks the
  // whole order).
  std::vector<std::string> ours;
  // Other engine types may be registered between these four; only their relative order is checked.
  for (const std::string& name : names) {
    if (name == "Camera" || name == "Text" || name == "TextBox" || name == "TextField") ours.push_back(name);
  }
  EXPECT_EQ(ours, (std::vector<std::string>{"Camera", "Text", "TextBox", "TextField"}));
  EXPECT_NE(dynamic_cast<ComponentText*>(Vesk::createFromTable(table, "Text").get()), nullptr);
  EXPECT_NE(dynamic_cast<Vesk::ComponentTextBox*>(Vesk::createFromTable(table, "TextBox").get()), nullptr);
  EXPECT_NE(dynamic_cast<Vesk::ComponentTextField*>(Vesk::createFromTable(table, "TextField").get()), nullptr);
  EXPECT_NE(dynamic_cast<Vesk::ComponentCamera*>(Vesk::createFromTable(table, "Camera").get()), nullptr);
  // Names are matched by exact case, and an unknown name gives null.
  EXPECT_EQ(Vesk::createFromTable(table, "text"), nullptr);
  // The first registration of a name wins.
  const std::size_t size = table.size();
  // Registering a taken name returns 0 and adds no entry, so the table keeps its size.
  EXPECT_EQ(Vesk::registerComponentCamera(table), 0);
  EXPECT_EQ(Vesk::registerComponentText(table), 0);
  EXPECT_EQ(Vesk::registerComponentTextBox(table), 0);
  EXPECT_EQ(Vesk::registerComponentTextField(table), 0);
  EXPECT_EQ(table.size(), size);
}

}  // namespace
