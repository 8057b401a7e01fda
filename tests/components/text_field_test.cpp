/*
 * Checks text fields on two levels: the layer that decides which field holds the keyboard, and the
 * component that ties such a field to an entity, its events and the script. Typed input goes from
 * an input file through the sink to the layer, which asks the focused field's delegate about each
 * character before editing. For a component's field that question reaches the script as a notice,
 * and the script may destroy the entity while answering. Focus is tracked both by the layer and by
 * the platform driver, so tests compare the two. Entity deletion is deferred inside a dispatch
 * scope and immediate outside one, and both paths are exercised.
 */
#include "components/text_field_component.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/colour.h"
#include "core/connection.h"
#include "core/event_words.h"
#include "drivers/platform_driver.h"
#include "platform/host/input_file.h"
#include "font_fixture.h"
#include "platform/host/input_sink.h"
#include "platform/host/text_field.h"
#include "services/lua_manager.h"

namespace {

using Vesk::ComponentTextField;
using Vesk::Entity;
using Vesk::Platform::TextField;
using Vesk::Platform::textFieldLayer;

// Hands typed text and the return key to the view's text fields, as the
// application shell does, with entity destruction deferred as during every
// input dispatch.
class TextFieldSink final : public Vesk::Platform::InputSink {
 public:
  void touchesChanged(std::span<const Vesk::Platform::Touch>) override {}
  void touchesCancelled() override {}
  void acceleration(const Vesk::Vector3&) override {}
  // The scope stays open until the whole string has been handed over. An entity that a script
  // deletes at the first character therefore outlives the rest of the call and is destroyed when
  // the scope closes.
  void textTyped(const std::string& text) override {
    Vesk::EntityManager::DispatchScope scope;
    textFieldLayer().typeText(text);
  }
  void backspacePressed() override {
    Vesk::EntityManager::DispatchScope scope;
    textFieldLayer().deleteBackward();
  }
  void returnPressed() override {
    Vesk::EntityManager::DispatchScope scope;
    textFieldLayer().pressReturn();
  }
  void resignActive() override {}
  void becomeActive() override {}
};

// Records what a field tells its delegate and answers as told.
struct ScriptedDelegate final : Vesk::Platform::TextFieldDelegate {
  // Logs the question and lets the test choose the answer. True makes the layer go on to ask
  // whether editing may end.
  bool textFieldShouldReturn(TextField&) override {
    calls.push_back("return");
    return endOnReturn;
  }
  void textFieldDidBeginEditing(TextField&) override { calls.push_back("begin"); }
  // False keeps the keyboard with this field, even when another field asks for it.
  bool textFieldShouldEndEditing(TextField&) override {
    calls.push_back("end?");
    return letGo;
  }
  // Called once for each character, before the text changes. A deletion arrives as an empty
  // replacement, so setting refused to "" turns Backspace down.
  bool textFieldShouldChangeCharacters(TextField&, const std::string& replacement) override {
    calls.push_back("change " + replacement);
    return replacement != refused;
  }
  // Hands over the log and leaves it empty, so each check sees only the calls made since the last
  // one.
  std::vector<std::string> take() { return std::exchange(calls, {}); }
  std::vector<std::string> calls;
  bool endOnReturn = false;
  bool letGo = true;
  std::string refused = "x";
};

// Follows one keyboard between two fields, with the delegates' logs showing which questions were
// asked and in which order.
TEST(TextFieldLayer, TheKeyboardGoesWhereTheDelegatesLetIt) {
  TextField first({0, 0, 10, 10});
  TextField second({0, 0, 10, 10});
  ScriptedDelegate one;
  ScriptedDelegate two;
  first.setDelegate(&one);
  second.setDelegate(&two);
  // Fields enter the layer's list as they are constructed, with no separate registration.
  EXPECT_EQ(textFieldLayer().getFields(), (std::vector<TextField*>{&first, &second}));

  second.setEnabled(false);
  EXPECT_FALSE(second.becomeFirstResponder());  // a disabled field cannot take the keyboard
  EXPECT_TRUE(first.becomeFirstResponder());
  EXPECT_TRUE(first.becomeFirstResponder());  // already: no second "begin"
  EXPECT_EQ(one.take(), (std::vector<std::string>{"begin"}));
  // The text is split by UTF-8 character, so four bytes make three questions. A refusal drops that
  // character alone and leaves the earlier ones in place.
  textFieldLayer().typeText("a\xC3\xA9x");
  EXPECT_EQ(first.getText(), "a\xC3\xA9");  // the refused "x" is not edited in
  EXPECT_EQ(one.take(), (std::vector<std::string>{"change a", "change \xC3\xA9", "change x"}));

  one.letGo = false;
  second.setEnabled(true);
  // The request fails because the holder must agree first. It is the source of the first "end?" in
  // the log below; the return key adds "return" and the second "end?".
  EXPECT_FALSE(second.becomeFirstResponder());  // the first refuses to let go
  EXPECT_TRUE(first.isFirstResponder());
  one.letGo = true;
  one.endOnReturn = true;
  textFieldLayer().pressReturn();
  EXPECT_FALSE(textFieldLayer().isKeyboardShown());
  EXPECT_EQ(one.take(), (std::vector<std::string>{"end?", "return", "end?"}));
}

TEST(TextFieldLayer, BackspaceDeletesTheLastCharacterAsAnEdit) {
  struct Case {
    const char* text;
    bool enabled;
    const char* refused;  // the replacement the delegate refuses
    const char* left;
    std::vector<std::string> calls;
  };
  // The calls column tells two kinds of unchanged text apart: an empty or disabled field asks the
  // delegate nothing, while a refused deletion was asked about.
  const Case cases[] = {
      {"ab\xC3\xA9", true, "x", "ab", {"change "}},         // a two-byte character goes whole
      {"a\xE2\x82\xAC", true, "x", "a", {"change "}},      // so does a three-byte one
      {"\xA9", true, "x", "", {"change "}},                 // a stray continuation byte alone
      {"", true, "x", "", {}},                              // nothing to delete: no edit
      {"ab", false, "x", "ab", {}},                         // disabled
      {"ab", true, "", "ab", {"change "}},                  // refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextField field({0, 0, 10, 10});
    ScriptedDelegate delegate;
    field.setDelegate(&delegate);
    // Focus is taken before the case may disable the field, since a disabled field cannot take the
    // keyboard. The "begin" this logs is then thrown away.
    field.becomeFirstResponder();
    delegate.take();
    // Setting the text from code is no edit and reaches no delegate, so the log is still empty
    // when Backspace comes.
    field.setText(c.text);
    field.setEnabled(c.enabled);
    delegate.refused = c.refused;
    textFieldLayer().deleteBackward();
    EXPECT_EQ(field.getText(), c.left);
    EXPECT_EQ(delegate.take(), c.calls);
  }
  // Each case's field went out of scope with its loop turn, so this must do nothing and must not
  // reach a destroyed field.
  textFieldLayer().deleteBackward();  // no field holds the keyboard
}

// A script state whose "notifyEntity" writes "<entity> <event>;" into a
// global text; an entity named "doomed" is destroyed by its first edit.
class TextFields : public FontWorld {
 protected:
  // Starts Lua and defines the script functions the tests rely on. The notices pile up in one
  // string, so both the number and the order of calls can be compared. The doomed entity is
  // deleted from inside the notice, that is, while its field is still waiting for the answer to an
  // edit.
  void SetUp() override {
    FontWorld::SetUp();
    quietly([] { Vesk::LuaManager::initialise(); });
    lua = Vesk::LuaManager::getSingleton();
    lua->executeString(R"(
      function safeCall(f, ...) if f ~= nil then f(...) end end
      tolua.rawget = function(object, key)
        local peer = object and tolua.getpeer(object)
        return peer and rawget(peer, key)
      end
      notices = ''
      function notifyEntity(name, event)
        notices = notices .. name .. ' ' .. event .. ';'
        if name == 'doomed' and event == 'onCharacterEdit' then scene[name]:deleteThis() end
      end
      function takeNotices() local taken = notices notices = '' return taken end)");
  }
  // Entities are shut down while the Lua state still exists, so whatever their destruction reaches
  // there is still alive. The base fixture goes last.
  void TearDown() override {
    Vesk::EntityManager::shutdown();
    Vesk::LuaManager::shutdown();
    FontWorld::TearDown();
  }
  ComponentTextField* textField(const std::string& name, const std::string& attributes = "",
                                const std::string& children = "", float x = 40, float y = 60) {
    // The attributes and children are pasted in as raw XML. The default position (40, 60) is what
    // the landscape frame checks expect.
    Entity* entity = load("<HudElement name=\"" + name + "\"><Position><Vector x=\"" + std::to_string(x) +
                          "\" y=\"" + std::to_string(y) + "\"/></Position><Components><TextField " + attributes +
                          ">" + children + "</TextField></Components></HudElement>");
    return componentOf<ComponentTextField>(entity);
  }
  // Fetching also empties the script's string, so an empty result means nothing was announced
  // since the last call.
  std::string notices() {
    std::string taken;
    lua->callFunction("takeNotices", ">T", &taken);
    return taken;
  }
  // Plays input-file lines through the sink.
  void play(const std::string& lines) {
    // A line that does not parse fails the test here and returns from this helper, so nothing is
    // delivered.
    const Vesk::Platform::InputFile file = Vesk::Platform::parseInputFile(lines, "typing.txt");
    ASSERT_TRUE(file.ok()) << file.error;
    Vesk::Platform::InputFilePlayer player(file.records);
    // Frames count up from 0 until the records run out, so the lines are delivered in frame order
    // within one call.
    for (uint64_t frame = 0; !player.finished(); ++frame) player.deliverFrame(frame, sink);
  }
  // The driver's own view of the focus. It is kept apart from the layer's isFirstResponder, and
  // the two must agree.
  Vesk::Component* focused() const { return Vesk::DriverPlatform::getSingleton()->getFocusedTextField(); }
  // Stands in for the engine's keyboard orientation. Each set is counted, so a repeated set to the
  // same value still shows. Tests that skip this call run without these callbacks.
  void engineServices(bool flipped = false) {
    Vesk::TextServices services;
    services.isKeyboardPortrait = [this] { return keyboardPortrait; };
    services.setKeyboardPortrait = [this](bool portrait) {
      keyboardPortrait = portrait;
      ++keyboardPortraitSets;
    };
    Vesk::setTextServices(services);
    Vesk::DriverPlatform::getSingleton()->setScreenFlipped(flipped);
  }

  Vesk::LuaManager* lua = nullptr;
  TextFieldSink sink;
  bool keyboardPortrait = false;
  int keyboardPortraitSets = 0;
};

// Beside a text field: notes the keyboard events its entity hears, and as
// the device's keyboard notice would, tells the host the keyboard has gone
// once no field holds it.
struct KeyboardEvents : Vesk::Component {
  explicit KeyboardEvents(Vesk::Platform::FakeHost& fakeHost) : host(fakeHost) {}
  // The base call comes first, so that the entity is known when its signals are looked up.
  void setEntity(Entity* entity) override {
    Component::setEntity(entity);
    hide.connect(getEntitySignal("onHideKeyboard"), this, &KeyboardEvents::onHideKeyboard);
    gain.connect(getEntitySignal("onGainFocus"), this, &KeyboardEvents::onGainFocus);
  }
  // Copies the layer's state to the host. It reads "gone" only if the field has resigned by the
  // time this runs, which is why the component is added after the text field's own.
  void onHideKeyboard(void*) {
    heard.push_back("onHideKeyboard");
    host.setKeyboardShown(textFieldLayer().isKeyboardShown());
  }
  void onGainFocus(void*) { heard.push_back("onGainFocus"); }
  Vesk::Platform::FakeHost& host;
  std::vector<std::string> heard;
  Vesk::TConnection<KeyboardEvents> hide;
  Vesk::TConnection<KeyboardEvents> gain;
};

// Turning the view while a field has the keyboard ducks it through the
// field's entity: "onHideKeyboard" first (the field resigns), then, the
// keyboard gone, "onGainFocus" (the field takes it back and applies its
// keyboard settings again).
TEST_F(TextFields, TurningTheViewDucksTheKeyboardThroughTheEntitysEvents) {
  engineServices();
  ComponentTextField* name = textField("name", "", "<Portrait/>");
  auto keyboardEvents = std::make_unique<KeyboardEvents>(host);
  // The entity takes ownership in the next step. The raw pointer stays good for as long as the
  // entity lives.
  KeyboardEvents* heard = keyboardEvents.get();
  name->getEntity()->addComponent(std::move(keyboardEvents));
  name->getEntity()->emit("onShow");
  ASSERT_TRUE(name->getField()->isFirstResponder());
  // Focus in the layer does not by itself tell the host that a keyboard is on screen, so the test
  // says so, as the device would.
  host.setKeyboardShown(true);
  // Showing the field has already set the orientation, so only the difference from here on counts.
  const int sets = keyboardPortraitSets;

  Vesk::DriverPlatform::getSingleton()->rotateView(180.0f);
  EXPECT_EQ(heard->heard, (std::vector<std::string>{"onHideKeyboard", "onGainFocus"}));
  // The keyboard must be ducked before the view turns, not after.
  EXPECT_EQ(host.calls(), (std::vector<std::string>{"duckKeyboard", "rotateView"}));
  EXPECT_TRUE(name->getField()->isFirstResponder());
  EXPECT_EQ(focused(), name);
  EXPECT_EQ(keyboardPortraitSets, sets + 1);

  // Without the keyboard nothing is ducked.
  heard->heard.clear();
  // The field still has the focus and only the host's flag is cleared, so ducking depends on the
  // keyboard being on screen and not on the focus.
  host.setKeyboardShown(false);
  Vesk::DriverPlatform::getSingleton()->rotateView(0.0f);
  EXPECT_TRUE(heard->heard.empty());
  name->getField()->resignFirstResponder();
}

// Covers what loading alone does: one native field is made, hidden and without the keyboard, its
// frame taken from the entity or, in portrait, from a fixed place.
TEST_F(TextFields, AttachingMakesAHiddenFieldAtTheEntity) {
  ComponentTextField* component = textField("name");
  // Without a graphics driver the device is 320 by 480 pixels.
  EXPECT_EQ(component->getWidth(), 240.0f);
  EXPECT_EQ(component->getHeight(), 30.0f);
  const TextField* field = component->getField();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(textFieldLayer().getFields(), std::vector<TextField*>{component->getField()});
  EXPECT_TRUE(field->isHidden());
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(field->getBorder(), Vesk::Platform::FieldBorder::RoundedRect);
  // Landscape is the default; only the Portrait child leaves the field unturned.
  EXPECT_FLOAT_EQ(field->getRotation(), -std::numbers::pi_v<float> / 2.0f);
  EXPECT_FALSE(field->isSecureTextEntry());
  EXPECT_EQ(field->getFrame().x, 40.0f);
  EXPECT_EQ(field->getFrame().y, 60.0f);
  EXPECT_EQ(field->getFrame().width, 240.0f);

  ComponentTextField* sized = textField("pin", "width=\"100\" height=\"20\"", "<Password/><Portrait/>", 0, 200);
  EXPECT_TRUE(sized->isPassword());
  EXPECT_TRUE(sized->getField()->isSecureTextEntry());
  EXPECT_EQ(sized->getField()->getRotation(), 0.0f);
  // Portrait on a phone: the field's own place, 150 wide.
  EXPECT_EQ(sized->getField()->getFrame().x, 25.0f);
  EXPECT_EQ(sized->getField()->getFrame().y, 82.0f);
  EXPECT_EQ(sized->getField()->getFrame().width, 150.0f);
  EXPECT_EQ(sized->getField()->getFrame().height, 20.0f);
  EXPECT_EQ(textField("pin2", "", "<Portrait/>")->getField()->getFrame().y, 130.0f);

  Entity* entity = component->getEntity();
  // The frame follows the entity after attaching too. The field pointer is the one taken earlier,
  // so the field is moved and not made anew.
  entity->setPosition(Vesk::Vector3(7.0f, 8.0f, 0.0f));
  EXPECT_EQ(field->getFrame().x, 7.0f);
  EXPECT_EQ(field->getFrame().y, 8.0f);
}

TEST_F(TextFields, ShowingFocusesUnlessItIsAPassword) {
  engineServices();
  ComponentTextField* name = textField("name", "", "<Portrait/>");
  ComponentTextField* pin = textField("pin", "", "<Password/>");
  // A password field becomes visible but waits for an explicit "onGainFocus" before it takes the
  // keyboard.
  pin->getEntity()->emit("onShow");
  EXPECT_FALSE(pin->getField()->isHidden());
  EXPECT_FALSE(pin->getField()->isFirstResponder());
  EXPECT_EQ(focused(), nullptr);

  name->getEntity()->emit("onShow");
  EXPECT_TRUE(name->getField()->isFirstResponder());
  EXPECT_EQ(focused(), name);
  EXPECT_TRUE(keyboardPortrait);
  EXPECT_EQ(textFieldLayer().getStatusBarOrientation(), 1);
  // The count would become 2 if the keyboard settings were applied a second time.
  name->getEntity()->emit("onGainFocus");  // already focused: nothing changes
  EXPECT_EQ(keyboardPortraitSets, 1);

  // Focus moves straight from one component to the other. The landscape field turns the keyboard
  // back, and the driver must end up with the new holder, not with null from the old one's
  // resigning.
  pin->getEntity()->emit("onGainFocus");
  EXPECT_TRUE(pin->getField()->isFirstResponder());
  EXPECT_FALSE(name->getField()->isFirstResponder());
  EXPECT_EQ(focused(), pin);
  EXPECT_FALSE(keyboardPortrait);
  EXPECT_EQ(textFieldLayer().getStatusBarOrientation(), 4);

  // Giving up the keyboard and hiding are separate: this event drops the focus, and only "onHide"
  // below hides the field.
  pin->getEntity()->emit("onHideKeyboard");
  EXPECT_FALSE(pin->getField()->isFirstResponder());
  EXPECT_EQ(focused(), nullptr);
  pin->getEntity()->emit("onHide");
  EXPECT_TRUE(pin->getField()->isHidden());
}

TEST_F(TextFields, TheKeyboardTurnsTheStatusBarWithTheEngine) {
  struct Case {
    bool portrait, flipped;
    int orientation;
  };
  // The four combinations give four different values, so mixing up portrait and flipped in any row
  // would show.
  const Case cases[] = {{true, false, 1}, {true, true, 2}, {false, false, 4}, {false, true, 3}};
  int made = 0;
  for (const Case& c : cases) {
    engineServices(c.flipped);
    // 0 is none of the expected values, so a value left by the previous case cannot pass.
    textFieldLayer().setStatusBarOrientation(0);
    ComponentTextField* field = textField("f" + std::to_string(++made), "", c.portrait ? "<Portrait/>" : "");
    field->getEntity()->emit("onGainFocus");
    EXPECT_EQ(textFieldLayer().getStatusBarOrientation(), c.orientation) << c.portrait << c.flipped;
  }
  // Without an engine the keyboard leaves the status bar alone.
  Vesk::setTextServices({});
  textFieldLayer().setStatusBarOrientation(0);
  ComponentTextField* field = textField("plain");
  field->getEntity()->emit("onGainFocus");
  EXPECT_TRUE(field->getField()->isFirstResponder());
  EXPECT_EQ(focused(), field);
  EXPECT_EQ(textFieldLayer().getStatusBarOrientation(), 0);
}

TEST_F(TextFields, EventsSetTheFieldAndReadItsText) {
  ComponentTextField* component = textField("name");
  Entity* entity = component->getEntity();
  std::string text;
  // The string is passed by reference and the handler writes the answer into it.
  entity->emit("onGetText", text);
  EXPECT_EQ(text, "");
  std::string given = "Wren";
  entity->emit("onSetText", given);
  entity->emit("onGetText", text);
  EXPECT_EQ(text, "Wren");
  EXPECT_EQ(entity->getText(), "Wren");
  std::string hint = "your name";
  entity->emit("onSetTextHint", hint);
  EXPECT_EQ(component->getField()->getPlaceholder(), "your name");
  entity->emit("onSetTextColour", Vesk::Colour(255, 128, 0, 255));
  const Vesk::Platform::FieldColour& colour = component->getField()->getTextColour();
  EXPECT_EQ(colour.red, 1.0f);
  EXPECT_EQ(colour.green, 0.0f);
  EXPECT_EQ(colour.blue, 0.0f);
  EXPECT_EQ(colour.alpha, 1.0f);
  // Disabling dims the field to 0.8 and blocks edits, and enabling restores both.
  entity->emit("onDisable");
  EXPECT_FALSE(component->getField()->isEnabled());
  EXPECT_EQ(component->getField()->getAlpha(), 0.8f);
  EXPECT_TRUE(component->getField()->isHidden());  // visibility is onShow's and onHide's
  entity->emit("onEnable");
  EXPECT_TRUE(component->getField()->isEnabled());
  EXPECT_EQ(component->getField()->getAlpha(), 1.0f);
  // An event without data must be ignored by setters and getters alike. No check follows, as
  // returning at all is the result.
  Vesk::Event empty;
  for (const char* name : {"onSetText", "onGetText", "onSetTextHint", "onSetTextColour"}) entity->emit(name, &empty);
}

// Typed text from the input file reaches the focused field one character at
// a time, each edit announced to the script before it happens.
TEST_F(TextFields, TypedTextAndReturnReachTheFocusedField) {
  ComponentTextField* component = textField("name");
  // Text typed while no field is focused is dropped, not kept for the field that takes focus next.
  play("0 text ignored\n");  // no field has the keyboard
  EXPECT_EQ(component->getField()->getText(), "");
  component->getEntity()->emit("onShow");
  // Three characters, one of them two bytes long, make three notices. Return follows on the next
  // frame and adds its own.
  play("0 text W\xC3\xA9n\n1 return\n");
  EXPECT_EQ(component->getField()->getText(), "W\xC3\xA9n");
  EXPECT_EQ(notices(), "name onCharacterEdit;name onCharacterEdit;name onCharacterEdit;name onPressedReturn;");
  sink.backspacePressed();  // the window's Backspace: an edit like any other
  EXPECT_EQ(component->getField()->getText(), "W\xC3\xA9");
  EXPECT_EQ(notices(), "name onCharacterEdit;");
  EXPECT_TRUE(component->getField()->isFirstResponder());  // return does not end editing
  EXPECT_EQ(focused(), component);

  // The field may keep the keyboard while disabled, yet typing and Backspace neither change it nor
  // notify the script.
  component->getEntity()->emit("onDisable");
  play("0 text x\n");
  sink.backspacePressed();
  EXPECT_EQ(component->getField()->getText(), "W\xC3\xA9");
  EXPECT_EQ(notices(), "");
}

TEST_F(TextFields, DestroyingAFocusedFieldReleasesTheKeyboard) {
  ComponentTextField* component = textField("name");
  component->getEntity()->emit("onShow");
  ASSERT_EQ(focused(), component);
  // No dispatch is open, so the entity and its field go at once, and the driver and the layer must
  // both have let go of them by the next line.
  component->getEntity()->deleteThis();
  EXPECT_EQ(focused(), nullptr);
  EXPECT_TRUE(textFieldLayer().getFields().empty());
  EXPECT_FALSE(textFieldLayer().isKeyboardShown());
  play("0 text abc\n1 return\n");
  EXPECT_EQ(notices(), "");

  // A field whose script destroys it at the first edit takes no more text.
  ComponentTextField* doomed = textField("doomed");
  doomed->getEntity()->emit("onShow");
  // The sink's scope defers the deletion asked for at "a". The entity still exists while "b" and
  // "c" are handed over, yet the single notice shows that they no longer reach the field.
  play("0 text abc\n");
  EXPECT_EQ(notices(), "doomed onCharacterEdit;");
  EXPECT_EQ(entities->findEntity("doomed"), nullptr);
  EXPECT_EQ(focused(), nullptr);
  EXPECT_TRUE(textFieldLayer().getFields().empty());

  // With no dispatch open the field is freed inside its first edit, a
  // typed character's or Backspace's.
  textField("doomed")->getEntity()->emit("onShow");
  // Calling the layer directly leaves out the sink's scope. The field disappears while the layer
  // is asking about "x", so the layer must notice that, drop "yz" and not touch the field again.
  // The return key then finds no field to tell.
  textFieldLayer().typeText("xyz");
  textFieldLayer().pressReturn();
  EXPECT_EQ(notices(), "doomed onCharacterEdit;");
  EXPECT_TRUE(textFieldLayer().getFields().empty());
  ComponentTextField* erased = textField("doomed");
  std::string text = "ab";
  // The text is set first because Backspace on an empty field asks nothing, and then the script
  // would never get the chance to delete the entity.
  erased->getEntity()->emit("onSetText", text);
  erased->getEntity()->emit("onShow");
  // The notice comes before the character is removed, so the field is already gone when the layer
  // gets its answer and there is nothing left to edit.
  textFieldLayer().deleteBackward();
  EXPECT_EQ(notices(), "doomed onCharacterEdit;");
  EXPECT_TRUE(textFieldLayer().getFields().empty());
}

}  // namespace
