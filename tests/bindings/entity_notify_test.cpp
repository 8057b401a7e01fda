// What components tell the scripts: every form of "notifyEntity" with its
// arguments, and the script variables they set on their entity's object.
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "core/vector3.h"
#include "world/component.h"
#include "entity_script_fixture.h"

namespace {

// Runs component calls against a live Lua state and compares what arrives on the script side. The
// constructor loads three entities, gives "door" a bare component and replaces the fixture's
// notifyEntity with one that records its arguments and writes 99 into the x of each vector. Tests
// then drive the component from C++ and read the result with takeNotices, which also empties the
// list, or with eval. The entity owns the component, so the raw pointer kept here is good only
// while "door" exists.
class Notifications : public EntityScriptTest {
 protected:
  Notifications() {
    loadText(R"(<Entity name="door"/><Entity name="big door"/><Entity/>)");
    auto attached = std::make_unique<Vesk::Component>();
    component = attached.get();
    entities->findEntity("door")->addComponent(std::move(attached));
    // select('#', ...) counts trailing nils, which the length of a table would not, so the padding
    // shows up in the recorded line.
    EXPECT_EQ(run(R"(
      function notifyEntity(...)
        local words = {}
        for i = 1, select('#', ...) do
          local value = select(i, ...)
          if tolua.type(value) == 'Vesk::Vector3' then
            words[#words + 1] = '(' .. value.x .. ',' .. value.y .. ',' .. value.z .. ')'
            value.x = 99
          else
            words[#words + 1] = tostring(value)
          end
        end
        notices[#notices + 1] = table.concat(words, ' ')
      end)"),
              "");
  }

  Vesk::Component* component = nullptr;
};

TEST_F(Notifications, EveryFormPassesItsValuesAndPadsWithNil) {
  const float f = 1.5f;
  const float g = -2.0f;
  const int32_t i = 7;
  const int32_t j = -3;
  const std::string text = "north";
  Vesk::Vector3 v(1, 2, 3);
  component->notifyEntity("onA");
  component->notifyEntity("onF", &f);
  component->notifyEntity("onF", static_cast<const float*>(nullptr));
  component->notifyEntity("onFF", &f, &g);
  component->notifyEntity("onI", &i);
  component->notifyEntity("onII", &i, &j);
  component->notifyEntity("onS", "east");
  component->notifyEntity("onS", static_cast<const char*>(nullptr));
  component->notifyEntity("onT", &text);
  // The order matters: this call records (1,2,3) before the script sets x to 99, so both onTV
  // calls after it record (99,2,3).
  component->notifyEntity("onV", &v);
  component->notifyEntity("onTV", &text, &v);
  component->notifyEntity("onTV", static_cast<const std::string*>(nullptr), &v);
  EXPECT_EQ(takeNotices(),
            "door onA\n"
            "door onF 1.5 nil nil nil\n"
            "door onF nil nil nil nil\n"
            "door onFF 1.5 -2 nil nil\n"
            "door onI 7 nil nil nil\n"
            "door onII 7 -3 nil nil\n"
            "door onS east nil nil nil\n"
            "door onS nil nil nil nil\n"
            "door onT north nil nil nil\n"
            "door onV (1,2,3) nil nil nil\n"
            "door onTV north (99,2,3) nil nil\n"
            "door onTV nil (99,2,3) nil nil");
  EXPECT_EQ(v.x, 99.0f);  // the script object referred to the component's vector

  // Never added to an entity, so neither call may reach a script. The list was emptied above, so
  // any notice would show.
  Vesk::Component unattached;
  unattached.notifyEntity("onA");
  unattached.setScriptVariable("angle", &f);
  EXPECT_EQ(takeNotices(), "");
}

// A component hands the scripts a view of its own vector; one a script kept
// is detached when the component is destroyed.
TEST_F(Notifications, AVectorTheScriptKeepsIsDetachedWithItsComponent) {
  struct Holder : Vesk::Component {
    Vesk::Vector3 own{4.0f, 5.0f, 6.0f};
  };
  // onV passes the vector as a and leaves b nil, while onTV passes the text as a and the vector as
  // b; "b or a" keeps the vector either way.
  ASSERT_EQ(run("function notifyEntity(name, event, a, b) kept = b or a end"), "");
  const std::string text = "north";
  for (bool withText : {false, true}) {
    Vesk::Entity* owner = entities->createEntity("holder");
    auto holder = std::make_unique<Holder>();
    Holder* attached = holder.get();
    owner->addComponent(std::move(holder));
    if (withText) {
      attached->notifyEntity("onTV", &text, &attached->own);
    } else {
      attached->notifyEntity("onV", &attached->own);
    }
    EXPECT_EQ(eval("kept.x, kept.y, kept.z"), "4, 5, 6") << withText;
    entities->destroyEntity(owner);
    // The global still refers to the object, so it survives this collection and the error below
    // comes from detaching.
    ASSERT_EQ(run("collectgarbage()"), "");
    EXPECT_EQ(eval("select(2, pcall(function() return kept.x end))"), "invalid 'self' in accessing variable 'x'")
        << withText;
  }
}

TEST_F(Notifications, ScriptVariablesAreWrittenAsAStreamWritesAFloat) {
  struct Case { float value; const char* read; };
  // Six significant digits are written, then Lua reads them as a number: 123.456789 becomes
  // 123.457, while 2000000 prints in full again.
  const Case cases[] = {
      {123.456789f, "123.457"}, {45.0f, "45"}, {0.00001f, "1e-05"}, {2000000.0f, "2000000"},
      {-0.0f, "-0"}, {std::numeric_limits<float>::quiet_NaN(), "nil"},  // nan: the global, nil
  };
  for (const Case& c : cases) {
    component->setScriptVariable("angle", &c.value);
    // The raw read sees only the peer table; a plain scene.door.angle would yield an event
    // function when the field is nil.
    EXPECT_EQ(eval("tolua.rawget(scene.door, 'angle')"), c.read) << c.value;
  }
  const float kept = 45.0f;
  component->setScriptVariable("angle", &kept);
  // A null value leaves the variable as it was, so 45 is still there.
  component->setScriptVariable("angle", nullptr);
  EXPECT_EQ(eval("tolua.rawget(scene.door, 'angle')"), "45");

  auto other = std::make_unique<Vesk::Component>();
  Vesk::Component* spaced = other.get();
  entities->findEntity("big door")->addComponent(std::move(other));
  const float speed = 2.5f;
  spaced->setScriptVariable("speed", &speed);
  EXPECT_EQ(eval("scene['big door'].speed"), "2.5");
}

TEST_F(Notifications, AnEntityWithoutAScriptObjectLogsTheScriptError) {
  auto attached = std::make_unique<Vesk::Component>();
  Vesk::Component* loose = attached.get();
  // Relies on load order: the unnamed entity is the last one in the constructor's text.
  entities->getEntities().back()->addComponent(std::move(attached));  // the unnamed one
  const float value = 1;
  const std::string log = printed([&] { loose->setScriptVariable("angle", &value); });
  EXPECT_EQ(log.rfind("Error: ", 0), 0u) << log;
  EXPECT_NE(log.find("NoName"), std::string::npos) << log;
}

}  // namespace
