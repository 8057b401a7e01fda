// The cutscene script API: the manager, threads, actions, instances and every
// element class as scripts see them, the published tables, and what scripts
// may not delete.
#include <algorithm>
#include <string>
#include <vector>

#include "cutscene/action.h"
#include "cutscene/sound_element.h"
#include "cutscene/thread.h"
#include "cutscene_fixture.h"
#include "engine/lua_manager.h"

namespace {

using Lines = std::vector<std::string>;
using cutscene_test::FakeLook;

// Every test starts from one entity, hero, and three loaded actions that scripts reach as
// cutscenes.run, cutscenes.fade and cutscenes.shapes. Tests drive the API through run(), which
// returns the error text or an empty string, and eval(), which returns the results joined by
// commas, then step time with frame() and read the journal with take(). The durations and vectors
// loaded here are the basis of the numbers expected further down, so changing one means
// recalculating those.
class CutsceneScripts : public cutscene_test::CutsceneWorld {
 protected:
  CutsceneScripts() {
    hero = makeEntity("hero", &look);
    // Scripts compare subjects with this global, as in "defaultSubject == hero", so it has to name
    // the same entity that the loaded actions use as their subject.
    Vesk::LuaManager::getSingleton()->setGlobalUsertype(hero, "hero", "Vesk::Entity");
    load(R"(
      <ActionChain name="run" subject="hero"><Wait name="w" duration="1"/></ActionChain>
      <ActionChain name="fade" subject="hero">
        <Alpha name="a" alpha="0" duration="2"/>
        <BaseAlpha name="b"/>
        <Colour name="c" r="1" g="2" b="3" a="4"/>
        <Event name="e" eventName="go"/>
      </ActionChain>
      <ActionChain name="shapes" subject="hero">
        <Move name="m" duration="2"><Vector x="1" y="2" z="3"/></Move>
        <MoveSpline name="p"/>
        <Scale name="s" duration="4"><Vector x="5" y="5" z="5"/></Scale>
        <Rotate name="r" degrees="90"/>
        <Sound name="snd"><MusicCue name="Cabin"/></Sound>
        <Text name="t" font="Big" text="hello"/>
        <Animation name="an" view="heroSprite" state="idle" speed="2"/>
      </ActionChain>)");
  }

  // Whether the journal holds the line; the journal is emptied.
  bool heard(const std::string& line) {
    // Because take() empties the journal, a second call for another line of the same frame finds
    // nothing. A test that looks for several lines takes them once and searches its own copy.
    const Lines lines = take();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  Vesk::Entity* hero = nullptr;
  // Filled in by makeEntity through the address passed to it. Tests write start values here before
  // a fade or a scaling runs.
  FakeLook* look = nullptr;
};

TEST_F(CutsceneScripts, TheUnitsExistBeforeThePublication) {
  // Replaces the fixture's manager, and the global is cleared next, so that nothing published
  // earlier can satisfy the checks below.
  cutscene = std::make_unique<Vesk::Cutscene>();
  ASSERT_EQ(run("cutscenes = nil"), "");
  Vesk::Cutscene fresh;
  // Constructing a manager publishes nothing by itself; the class tables checked next exist
  // regardless, and the global appears after injectLuaVariables().
  EXPECT_EQ(eval("cutscenes"), "nil");
  EXPECT_EQ(eval("type(Vesk.Cutscene), type(Vesk.CutsceneThread), type(Vesk.ActionInstance), type(TiXmlDocument)"),
            "table, table, table, table");
  EXPECT_EQ(eval("type(Vesk.CutsceneMovementSpline), type(Vesk.CutsceneText), type(Vesk.ElementInstance)"),
            "table, table, table");
  fresh.injectLuaVariables(state());
  EXPECT_EQ(eval("tolua.type(cutscenes), type(cutscenes.threads)"), "Vesk::Cutscene, table");
}

TEST_F(CutsceneScripts, CreateThreadInItsFourForms) {
  EXPECT_EQ(eval("tolua.type(cutscenes:createThread('one'))"), "Vesk::CutsceneThread");
  // The extra parentheses cut getAction's results down to the action. Without them its second
  // result, the name, would be passed on to createThread as well.
  EXPECT_EQ(eval("cutscenes:createThread('two', (cutscenes:getAction('run'))):getActiveElementCount() ~= nil"), "true");
  // String arguments come back as extra results. With an action's name as the second argument the
  // echo is that name, not the thread's; with an entity, as for 'five', it is the thread's name.
  EXPECT_EQ(eval("select(2, cutscenes:createThread('three', 'run'))"), "run");
  // An unknown action gives nil and leaves no thread behind, which the lookup of 'four' confirms.
  EXPECT_EQ(eval("cutscenes:createThread('four', 'missing')"), "nil, missing");
  EXPECT_EQ(eval("cutscenes:getThread('four')"), "nil, four");
  EXPECT_EQ(eval("select(2, cutscenes:createThread('five', hero))"), "five");
  EXPECT_EQ(eval("cutscenes.threads.five.defaultSubject == hero"), "true");
  EXPECT_EQ(eval("cutscenes:createThread('six', nil).defaultSubject"), "nil");
  EXPECT_EQ(cutscene->getThread("three")->getActiveElementCount(), 1u);
  EXPECT_EQ(cutscene->getThread("one")->getActiveElementCount(), 0u);
  // The name is already taken here. Whatever the call returns must be the object found in the
  // published table afterwards.
  EXPECT_EQ(eval("cutscenes:createThread('three') == cutscenes.threads.three"), "true");
}

TEST_F(CutsceneScripts, PublishedThreadsAppearAndGo) {
  ASSERT_EQ(run("cutscenes:createThread('t', 'run')"), "");
  EXPECT_EQ(eval("tolua.type(cutscenes.threads.t)"), "Vesk::CutsceneThread");
  // The name form returns the outcome followed by the echoed name, so failure for an unknown
  // thread is a plain false and not a Lua error.
  EXPECT_EQ(eval("cutscenes:destroyThread('nobody')"), "false, nobody");
  EXPECT_EQ(eval("cutscenes:destroyThread('t')"), "true, t");
  EXPECT_EQ(eval("tolua.type(cutscenes.threads.t)"), "Vesk::CutsceneThread");  // until it has run dry
  ASSERT_EQ(run("held = cutscenes.threads.t"), "");
  // The thread's only work is the Wait of 1 s, so a frame of 2 s finishes it and the pending
  // destruction takes effect within that frame.
  frame(2.0f);
  EXPECT_EQ(eval("cutscenes.threads.t"), "nil");
  // A script that kept the thread gets the self error, not freed memory.
  EXPECT_EQ(run("held:getName()"), "invalid 'self' in function 'getName'");

  ASSERT_EQ(run("cutscenes:createThread('u')"), "");
  // With true as the second argument the thread goes at once, with no frame in between. Given a
  // thread instead of a name there is no string to echo, so true is the single result.
  EXPECT_EQ(eval("cutscenes:destroyThread(cutscenes.threads.u, true)"), "true");
  EXPECT_EQ(eval("cutscenes.threads.u"), "nil");
}

TEST_F(CutsceneScripts, ThreadMembers) {
  ASSERT_EQ(run("t = cutscenes:createThread('t', 'run')"), "");
  // Counts reach Lua as a boxed std::size_t and not as a number. That is why scripts here compare
  // them with nil, while exact counts are read from the debug text or from C++.
  EXPECT_EQ(eval("tolua.type(t:getActiveElementCount())"), "std::size_t");
  EXPECT_EQ(eval("t:getDebugStats('')"), "********t********\nActive Elements: 1\n");
  // The property is typed as the action class and the method as the instance class, although both
  // give the running copy; a cast of t.current to Vesk::ActionInstance is accepted further down.
  EXPECT_EQ(eval("t:isEmpty(), tolua.type(t.current), tolua.type(t:getCurrent())"),
            "false, Vesk::CutsceneAction, Vesk::ActionInstance");
  EXPECT_EQ(eval("t.current:getInstance('w') ~= nil, t.current.subjectName"), "true, hero");
  // Renaming does not move the thread in the map or the published table.
  ASSERT_EQ(run("t.name = 'other'"), "");
  EXPECT_EQ(eval("t:getName(), cutscenes:getThread('t') == t, cutscenes.threads.t == t"), "other, true, true");
  ASSERT_EQ(run("t.current = nil"), "");  // reported, nothing changed
  // The comparison is with the whole journal, so it also proves that nothing before this point
  // reported anything.
  EXPECT_EQ(take(), (Lines{"printStack"}));
  ASSERT_EQ(run("t:setCurrent(cutscenes.fade) t:addCurrent(cutscenes.run)"), "");
  // The count is of running actions and not of their elements: fade has four elements and run has
  // one, yet the total is 2. The argument is put in front of the text.
  EXPECT_EQ(eval("t:getDebugStats('>')"), ">********other********\nActive Elements: 2\n");
  ASSERT_EQ(run("t:stop() t:clear() t:play()"), "");
  frame();
  // Running dry does not destroy a thread that nobody asked to destroy, so t still answers after
  // the frame.
  EXPECT_EQ(eval("t:isEmpty()"), "true");
}

TEST_F(CutsceneScripts, ScriptMadeThreadsAndActions) {
  // An object made with new() belongs to the script until it calls delete(), while one made by
  // calling the class is left to Lua's collector. The thread here is of the first kind and is
  // deleted below; the action is of the second.
  ASSERT_EQ(run(R"(
    mine = Vesk.CutsceneThread:new('mine', cutscenes, nil)
    local action = Vesk.CutsceneAction(cutscenes)
    action.name = 'scripted'
    action:addChild((cutscenes:getElement('w')))
    mine:addCurrent(action)
    collectgarbage()
  )"),
            "");
  // Two calls give three values: Lua keeps just the first result of a call that is not last in a
  // list, so the echoed 'mine' is dropped and 'scripted' remains.
  EXPECT_EQ(eval("cutscenes:getThread('mine'), cutscenes:getAction('scripted')"), "nil, nil, scripted");
  frame(5.0f);  // not the manager's: not stepped
  EXPECT_EQ(eval("mine:getActiveElementCount() ~= nil, mine:isEmpty()"), "true, false");
  ASSERT_EQ(run("mine:play() mine:process(5)"), "");
  // Five seconds outlast the 1 s wait, so the single step ends the action and then the thread, and
  // the notifications must come in that order.
  EXPECT_EQ(take(), (Lines{"notifyAction scripted onDone", "notifyThread mine onDead"}));
  EXPECT_EQ(run("mine:delete()"), "");
  EXPECT_EQ(run("mine:getName()"), "invalid 'self' in function 'getName'");

  EXPECT_EQ(eval("Vesk.CutsceneAction(cutscenes).after"), "nil");
  // Deleting an action a link points at drops the link.
  ASSERT_EQ(run("doomed = Vesk.CutsceneAction:new(cutscenes) cutscenes.run.after = doomed doomed:delete()"), "");
  EXPECT_TRUE(cutscene->getAction("run")->getAfterLinks().empty());
}

TEST_F(CutsceneScripts, TheManagersObjectsAreNotDeletedByScripts) {
  ASSERT_EQ(run("cutscenes:createThread('t', 'run')"), "");
  const std::string out = printed([&] {
    EXPECT_EQ(run("cutscenes.threads.t:delete()"), "");
    EXPECT_EQ(run("cutscenes.run:delete()"), "");
    // No warning text is checked for the instance. What matters is that the call raises no error
    // and that the thread still counts one running action at the end.
    EXPECT_EQ(run("cutscenes:getThread('t'):getCurrent():delete()"), "");
  });
  EXPECT_NE(out.find("Warning: CutsceneThread t: delete refused, the cutscene manager owns it"), std::string::npos);
  EXPECT_NE(out.find("Warning: CutsceneAction run: delete refused, the cutscene system owns it"), std::string::npos);
  // The refused objects are only detached: the manager still has them.
  EXPECT_EQ(run("cutscenes.threads.t:getName()"), "invalid 'self' in function 'getName'");
  // A new lookup gives a working userdata for the same living object, so a refused delete() costs
  // the script its old reference and nothing else.
  EXPECT_EQ(eval("cutscenes:getThread('t'):getName(), cutscenes:getAction('run').name"), "t, run");
  frame();
  EXPECT_EQ(cutscene->getThread("t")->getActiveElementCount(), 1u);
}

TEST_F(CutsceneScripts, NilWhereAnObjectIsExpectedDoesNotFail) {
  ASSERT_EQ(run("t = cutscenes:createThread('t', 'run')"), "");
  struct Case {
    const char* expression;
    const char* result;
  };
  // The cases run in order on the same t and run, so a nil that did change something would show up
  // in a later case. A leading nil in a result often stands for a call that returns nothing:
  // "t:setCurrent(nil), t:getCurrent().name" gives "nil, run".
  const Case cases[] = {
      {"cutscenes:load(nil)", "true"},
      {"cutscenes:addFactory(nil), cutscenes:addFactory(nil, true)", "false, false"},
      {"(function() local a = Vesk.CutsceneAction:new(nil) local c = a:getCutscene() a:delete() return c end)(), "
       "Vesk.CutsceneAction(nil).name",
       "nil, "},
      {"Vesk.CutsceneAction:new_local(nil):getSubjectName()", ""},
      {"Vesk.CutsceneThread('loose', nil, nil):isEmpty()", "true"},
      {"cutscenes.run:addChild(nil), #cutscenes.run:getChild('w').name", "nil, 1"},
      {"t:setCurrent(nil), t:getCurrent().name", "nil, run"},
      {"t:addCurrent(nil), t:isEmpty()", "nil, false"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.expression), c.result) << c.expression;
  ASSERT_EQ(run("t.current = nil"), "");
  EXPECT_EQ(eval("t:getCurrent().name"), "run");
  // Checked from C++ too: the addChild(nil) above must not have stored an empty child beside w.
  EXPECT_EQ(cutscene->getAction("run")->getChildren().size(), 1u);
}

// Names that are no Lua identifiers are published under quoted keys, and
// the texts the threads and elements run reach them there.
TEST_F(CutsceneScripts, NamesThatAreNoIdentifiersArePublishedUnderQuotedKeys) {
  // The three names fail as plain fields for different reasons: a hyphen parses as a subtraction,
  // a space splits the name, and "end" is a Lua keyword.
  load(R"(
    <ActionChain name="walk-in" subject="hero">
      <Animation name="step 1" view="heroSprite" state="walk"/>
      <Event name="end" eventName="on go"/>
    </ActionChain>)");
  cutscene->createThread("my thread", "walk-in");
  EXPECT_EQ(eval("tolua.type(cutscenes['walk-in']), tolua.type(cutscenes['walk-in']['step 1']), "
                 "tolua.type(cutscenes['walk-in']['end']), tolua.type(cutscenes.threads['my thread'])"),
            "Vesk::CutsceneAction, Vesk::CutsceneAnimation, Vesk::CutsceneElement, Vesk::CutsceneThread");
  // Handlers are ordinary fields set on the published objects. An element's goes under onDone,
  // while an event's goes on the thread under the event's own name, here one with a space.
  ASSERT_EQ(run(R"(
    cutscenes['walk-in']['step 1'].onDone = function() journal('step done') end
    cutscenes.threads['my thread']['on go'] = function() journal('went') end)"),
            "");
  // Drops whatever setting up has journalled, so that the lines searched for below come from the
  // frames.
  take();
  const std::string out = printed([&] {
    frame();
    // The animation has no duration in the markup; its end is announced by this signal from the
    // entity, sent between two frames.
    hero->emit("onAnimationComplete");
    frame();
    frame();
  });
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
  // This local hides the fixture's heard(), which would empty the journal at its first call while
  // three lines have to be found.
  const Lines heard = take();
  EXPECT_NE(std::find(heard.begin(), heard.end(), "went"), heard.end());
  EXPECT_NE(std::find(heard.begin(), heard.end(), "step done"), heard.end());
  EXPECT_NE(std::find(heard.begin(), heard.end(), "notifyAction walk-in onDone"), heard.end());
  EXPECT_TRUE(cutscene->destroyThread("my thread", true));
  EXPECT_EQ(eval("cutscenes.threads['my thread']"), "nil");
}

TEST_F(CutsceneScripts, ActionMembers) {
  EXPECT_EQ(eval("cutscenes.run.subjectName, cutscenes.run.subject == hero, cutscenes.run:getCutscene() == cutscenes"),
            "hero, true, true");
  ASSERT_EQ(run("cutscenes.run:setSubjectName('ghost')"), "");
  // The name is kept as written even when no such entity exists; the subject is looked up from it
  // and is then nil.
  EXPECT_EQ(eval("cutscenes.run:getSubjectName(), cutscenes.run.subject"), "ghost, nil");
  ASSERT_EQ(run("cutscenes.run.subject = nil cutscenes.run.after = cutscenes.fade"), "");
  // Clearing the subject empties the stored name, and after reads as nil even straight after an
  // assignment. The comparison with '' makes the empty name visible in the result.
  EXPECT_EQ(eval("cutscenes.run.subjectName == '', cutscenes.run.after"), "true, nil");
  EXPECT_EQ(eval("cutscenes.run:getChild('w').name, cutscenes.run:getChild('nobody')"), "w, nil, nobody");
  ASSERT_EQ(run("cutscenes.run:removeChild(cutscenes.run.w)"), "");
  EXPECT_EQ(eval("cutscenes.run:getChild('w')"), "nil, w");
  EXPECT_EQ(eval("cutscenes:load('anything')"), "true, anything");
  // 'NULL' gets no special treatment: it is one more name that is not found, and it is echoed like
  // the others.
  EXPECT_EQ(eval("cutscenes:isComplete(), cutscenes:getAction('NULL')"), "false, nil, NULL");
}

TEST_F(CutsceneScripts, PublishedElementsHaveTheirKindsTypes) {
  // Both alpha kinds share one script class, and an Event has none of its own, so it appears as
  // the plain element class.
  EXPECT_EQ(eval("tolua.type(cutscenes.fade.a), tolua.type(cutscenes.fade.b), tolua.type(cutscenes.fade.e)"),
            "Vesk::CutsceneAlpha, Vesk::CutsceneAlpha, Vesk::CutsceneElement");
  EXPECT_EQ(eval("tolua.type(cutscenes.shapes.m), tolua.type(cutscenes.shapes.p), tolua.type(cutscenes.shapes.snd)"),
            "Vesk::CutsceneMovement, Vesk::CutsceneMovementSpline, Vesk::CutsceneSound");
  // Only the colour class sees the base members; the others their own.
  EXPECT_EQ(eval("cutscenes.shapes.m.delay, cutscenes.shapes.m.name, cutscenes.fade.c.delay, cutscenes.fade.c.name"),
            "nil, nil, 0, c");
  EXPECT_EQ(eval("cutscenes.fade.a.alpha, cutscenes.fade.a.name"), "0, a");
}

TEST_F(CutsceneScripts, GetElementTurnsABareBasedElementBackIntoTheBaseClass) {
  // The reference is taken before getElement() runs, to show that the lookup changes the type of a
  // userdata the script already holds.
  ASSERT_EQ(run("held = cutscenes.fade.a"), "");
  EXPECT_EQ(eval("tolua.type((cutscenes:getElement('a')))"), "Vesk::CutsceneElement");
  // The same userdata now answers with the base members, so delay and duration become readable
  // while alpha is lost.
  EXPECT_EQ(eval("held.alpha, held.delay, held.duration, held.name"), "nil, 0, 2, a");
  // The colour class derives from the element class in Lua, so the lookup leaves its type alone
  // and the colour stays readable.
  EXPECT_EQ(eval("tolua.type((cutscenes:getElement('c'))), cutscenes.fade.c.colour.b"), "Vesk::CutsceneColour, 3");
  EXPECT_EQ(eval("cutscenes.fade.a.alpha, cutscenes.fade.a == held"), "nil, true");
  cutscene->injectLuaVariables(state());  // the publication casts the field again
  EXPECT_EQ(eval("cutscenes.fade.a.alpha"), "0");
}

// tolua.cast changes the type of the object's one userdata, so the published
// field and every other reference see it, whichever class tree the type is in.
TEST_F(CutsceneScripts, ACastRetypesEveryReferenceThePublishedFieldIncluded) {
  ASSERT_EQ(run("held = cutscenes:getElement('a')"), "");
  EXPECT_EQ(eval("tolua.type(cutscenes.fade.a)"), "Vesk::CutsceneElement");
  // Lua evaluates the list from left to right, so the cast in the first value has already happened
  // when the other two types are read.
  EXPECT_EQ(eval("tolua.type(tolua.cast(held, 'Vesk::CutsceneAlpha')), tolua.type(cutscenes.fade.a), tolua.type(held)"),
            "Vesk::CutsceneAlpha, Vesk::CutsceneAlpha, Vesk::CutsceneAlpha");
  // rawequal bypasses any __eq, which proves that both are one userdata and not two that merely
  // compare equal.
  EXPECT_EQ(eval("cutscenes.fade.a.alpha, rawequal(held, cutscenes.fade.a)"), "0, true");
  EXPECT_EQ(eval("tolua.type(tolua.cast(cutscenes.shapes.m, 'Vesk::CutsceneElement')), tolua.type(cutscenes.shapes.m)"),
            "Vesk::CutsceneElement, Vesk::CutsceneElement");
  // A type the object's type derives from already changes nothing.
  EXPECT_EQ(eval("tolua.type(tolua.cast(cutscenes.fade.c, 'Vesk::CutsceneElement')), tolua.type(cutscenes.fade.c)"),
            "Vesk::CutsceneColour, Vesk::CutsceneColour");
  // An unknown type name and a nil object both give nil, unlike the wrong kinds below, which raise
  // an error.
  EXPECT_EQ(eval("tolua.cast(cutscenes.fade.c, 'No::Such'), tolua.cast(nil, 'Vesk::CutsceneAlpha')"), "nil, nil");
  // Never to a kind the object is not: what it really is decides.
  ASSERT_EQ(run("t = cutscenes:createThread('t', 'run')"), "");
  // The message names the type the userdata has in Lua at that moment, which is why the same
  // element is a CutsceneAlpha in the first case and, after getElement(), a CutsceneElement in the
  // second. The last two cases both start from something typed as an action, but only t.current
  // really is an instance.
  const struct {
    const char* cast;
    const char* result;
  } kinds[] = {
      {"tolua.type(tolua.cast(cutscenes.fade.a, 'Vesk::CutsceneMovement'))",
       "error: tolua.cast: this Vesk::CutsceneAlpha is not a Vesk::CutsceneMovement"},
      {"tolua.type(tolua.cast(cutscenes:getElement('a'), 'Vesk::CutsceneColour'))",
       "error: tolua.cast: this Vesk::CutsceneElement is not a Vesk::CutsceneColour"},
      {"tolua.type(tolua.cast(cutscenes:getAction('run'), 'Vesk::ActionInstance'))",
       "error: tolua.cast: this Vesk::CutsceneAction is not a Vesk::ActionInstance"},
      {"tolua.type(tolua.cast(t.current, 'Vesk::ActionInstance'))", "Vesk::ActionInstance"},
  };
  for (const auto& c : kinds) {
    const std::string result = eval(c.cast);
    // Compares the first line alone, since further lines may follow the message. Without a line
    // break find() gives npos and substr() keeps the whole text.
    EXPECT_EQ(result.substr(0, result.find('\n')), c.result) << c.cast;
  }
}

// A "__gc" a script calls itself on a count it holds frees the count once and
// leaves the userdata detached, so nothing frees it again.
TEST_F(CutsceneScripts, AGcCalledByHandLeavesWhatItFreedDetached) {
  ASSERT_EQ(run("t = cutscenes:createThread('t', 'run') n = t:getActiveElementCount() getmetatable(n).__gc(n)"), "");
  // Taking ownership makes the collector responsible for the userdata again, so the collection
  // that follows would free the count a second time if it were still attached.
  EXPECT_EQ(eval("tolua.takeownership(n)"), "true");
  EXPECT_EQ(run("n = nil collectgarbage('collect')"), "");
}

TEST_F(CutsceneScripts, ElementPropertiesReadAndWriteTheirSettings) {
  EXPECT_EQ(eval("cutscenes.shapes.p.pointCount"), "0");
  ASSERT_EQ(run("cutscenes.shapes.p:addPoint(Vesk.Vector3(1, 2, 3))"), "");
  // The first point added to an empty spline raises the count by two and a later one by one: 0, 2,
  // 3.
  EXPECT_EQ(eval("cutscenes.shapes.p.pointCount"), "2");
  ASSERT_EQ(run("cutscenes.shapes.p:addPoint(Vesk.Vector3(4, 5, 6))"), "");
  EXPECT_EQ(eval("cutscenes.shapes.p.pointCount"), "3");
  ASSERT_EQ(run("cutscenes.shapes.p:clearPoints() cutscenes.shapes.p.speed = 2"), "");
  EXPECT_EQ(eval("cutscenes.shapes.p.pointCount, cutscenes.shapes.p.speed"), "0, 2");

  ASSERT_EQ(run("local m = cutscenes.shapes.m  m.offset = Vesk.Vector3(7, 8, 9)  m.speed = 2"), "");
  // offset, zoom and destination are three names for one vector: after the assignment of (7, 8,
  // 9), zoom.x is 7 and destination.y is 8.
  EXPECT_EQ(eval("cutscenes.shapes.m.zoom.x, cutscenes.shapes.m.destination.y, cutscenes.shapes.m.speed"), "7, 8, 2");
  ASSERT_EQ(run("cutscenes.shapes.m.duration = 3"), "");
  // Speed and duration exclude each other, so setting a duration of 3 puts the speed of 2 back to
  // 0.
  EXPECT_EQ(eval("cutscenes.shapes.m.speed, cutscenes.shapes.m.duration"), "0, 3");

  ASSERT_EQ(run("cutscenes.shapes.snd.volume = 0.25  cutscenes.shapes.snd.type = 'Event'"), "");
  // volume and paramValue share one value, so the 0.25 written through the first is read through
  // the second.
  EXPECT_EQ(eval("cutscenes.shapes.snd.paramValue, cutscenes.shapes.snd.soundName, cutscenes.shapes.snd.stopWhenDone"),
            "0.25, Cabin, true");
  // Assigning type from a script raises no error but does not take effect; the element keeps the
  // kind given by its markup.
  EXPECT_EQ(std::string(dynamic_cast<Vesk::CutsceneSound*>(cutscene->getElement("snd"))->getType()), "MusicCue");
  EXPECT_EQ(eval("cutscenes.shapes.snd.soundEvent"), "nil");

  EXPECT_EQ(eval("cutscenes.shapes.t.font, cutscenes.shapes.t.text, cutscenes.shapes.r.degrees"), "Big, hello, 90");
  EXPECT_EQ(eval("cutscenes.shapes.an.view, cutscenes.shapes.an.state, cutscenes.shapes.an.speed"),
            "heroSprite, idle, 2");
  ASSERT_EQ(run("cutscenes.fade.c:setColour(Vesk.Colour(9, 8, 7, 6))"), "");
  // The getter hands out a const type, while setColour() is the way to replace the value.
  EXPECT_EQ(eval("cutscenes.fade.c:getColour().r, tolua.type(cutscenes.fade.c:getColour())"), "9, const Vesk::Colour");
  EXPECT_NE(run("cutscenes.fade.a.alpha = 'x'").find("invalid type in variable assignment"), std::string::npos);
}

TEST_F(CutsceneScripts, ARunningCopyKeepsItsSettingsButAChangeInPlaceReachesIt) {
  look->alpha = 1.0f;
  ASSERT_EQ(run("cutscenes:createThread('t', 'fade')"), "");
  frame(1.0f);
  take();
  ASSERT_EQ(run("cutscenes.fade.a.alpha = 0.5"), "");
  frame(0.5f);
  // The running copy still fades toward 0: at 1.5 of 2 s it is at 0.25.
  EXPECT_TRUE(heard("hero alpha 0.25"));
  ASSERT_EQ(run("cutscenes.threads.t:setCurrent(cutscenes.fade)"), "");
  // Starts the new copy from 1 again, so halfway through its 2 s it is at 1 - 0.5 * 0.5 = 0.75.
  look->alpha = 1.0f;
  frame(1.0f);
  EXPECT_TRUE(heard("hero alpha 0.75"));  // a new copy fades toward 0.5

  // The scale vector is the shared record's: a field change reaches the
  // running copy, a new vector does not.
  look->scale = Vesk::Vector3(1, 1, 1);
  ASSERT_EQ(run("cutscenes.threads.t:setCurrent(cutscenes.shapes)"), "");
  take();
  // The target becomes (9, 5, 5) for the copy already set. From (1, 1, 1), after 2 of 4 s, x is 1
  // + 8 * 0.5 = 5 and y and z are 1 + 4 * 0.5 = 3.
  ASSERT_EQ(run("cutscenes.shapes.s.scale.x = 9"), "");
  frame(2.0f);
  EXPECT_TRUE(heard("hero scale 5,3,3"));
  take();
  ASSERT_EQ(run("kept = cutscenes.shapes.s.scale  cutscenes.shapes.s.scale = Vesk.Vector3(2, 2, 2)"), "");
  // At 3 of 4 s the old target still applies: x is 1 + 8 * 0.75 = 7 and y and z are 1 + 4 * 0.75 =
  // 4. Heading for the new (2, 2, 2) could not give these values.
  frame(1.0f);
  EXPECT_TRUE(heard("hero scale 7,4,4"));
}

TEST_F(CutsceneScripts, KeptInstancesReadInvalidSelfOnceTheirActionIsDone) {
  ASSERT_EQ(run("t = cutscenes:createThread('t', 'run')  instance = t:getCurrent()  waiting = instance:getInstance('w')"), "");
  frame(2.0f);
  EXPECT_TRUE(cutscene->getThread("t")->isEmpty());
  // The thread outlives its instances, so it still answers, while both kept references are
  // detached. Reading a property and calling a method word the error differently.
  EXPECT_EQ(run("local n = instance.name"), "invalid 'self' in accessing variable 'name'");
  EXPECT_EQ(run("waiting:process(1)"), "invalid 'self' in function 'process'");
}

TEST_F(CutsceneScripts, InstancesAnswerSpeedOnlyForMoves) {
  ASSERT_EQ(run("t = cutscenes:createThread('t', 'shapes')"), "");
  // The Rotate element has no speed to give, so it answers 0 and prints a warning instead of
  // raising an error.
  const std::string out = printed([&] { EXPECT_EQ(eval("t:getCurrent():getInstance('r'):getSpeed()"), "0"); });
  EXPECT_NE(out.find("Warning: getSpeed() unsupported"), std::string::npos);
  frame(1.0f);
  // The vector (1, 2, 3) has the length sqrt(14), about 3.7417, covered in 2 s. The digits are
  // those of a float printed by Lua as a double, so a change of precision alters them.
  EXPECT_EQ(eval("t:getCurrent():getInstance('m'):getSpeed()"), "1.8708287477493");
  ASSERT_EQ(run("t:getCurrent():getInstance('m'):setSpeed(1)  t:getCurrent():getInstance('m'):process(0)"), "");
}

TEST_F(CutsceneScripts, ObjectsAScriptKeepsOutliveTheManagerSafely) {
  // Mixes objects the manager owns with ones the script owns that refer to them: the loose thread
  // runs a loose action, whose child is the manager's element.
  ASSERT_EQ(run(R"(
    element = cutscenes.fade.a
    colour = cutscenes.fade.c:getColour()
    loose = Vesk.CutsceneThread('loose', cutscenes, nil)
    looseAction = Vesk.CutsceneAction:new(cutscenes)
    looseAction:addChild(cutscenes.fade.e)
    loose:addCurrent(looseAction)
  )"),
            "");
  cutscene.reset();
  EXPECT_EQ(run("local x = element.alpha"), "invalid 'self' in accessing variable 'alpha'");
  EXPECT_EQ(run("local r = colour.r"), "invalid 'self' in accessing variable 'r'");  // a view into the element
  // The script's own objects survive but have let go of the manager: the thread has dropped its
  // copy, the action has no cutscene, and its child e is gone, leaving nil and the echoed name.
  EXPECT_EQ(eval("loose:isEmpty(), looseAction:getCutscene(), looseAction:getChild('e')"), "true, nil, nil, e");
  EXPECT_EQ(run("loose:play() loose:process(1) looseAction:delete() loose = nil collectgarbage()"), "");
}

TEST_F(CutsceneScripts, ADeletedScriptActionLeavesNoLinkBehind) {
  // An action of no manager as the after link of the manager's action, and
  // of another such action whose copy is running.
  ASSERT_EQ(run("orphan = Vesk.CutsceneAction:new(nil)  cutscenes.run.after = orphan  orphan:delete()"), "");
  ASSERT_EQ(run("cutscenes:createThread('t', 'run')"), "");
  // Takes run past the end of its 1 s wait, the moment at which an after link would be followed.
  frame(2.0f);
  EXPECT_TRUE(cutscene->getThread("t")->isEmpty());
  EXPECT_TRUE(cutscene->getAction("run")->getAfterLinks().empty());

  // second is deleted after first's copy has been added to the thread, so the link has to be
  // dropped for a running copy too before process(1) finishes it.
  ASSERT_EQ(run(R"(
    first = Vesk.CutsceneAction:new(nil)  second = Vesk.CutsceneAction:new(nil)
    first.after = second
    loose = Vesk.CutsceneThread('loose', nil, nil)
    loose:addCurrent(first)
    second:delete()
    loose:play()  loose:process(1)
  )"),
            "");
  EXPECT_EQ(eval("loose:isEmpty()"), "true");
  EXPECT_EQ(run("first:delete()  loose:delete()"), "");
}

TEST_F(CutsceneScripts, AThreadOfNoManagerLosesTheManagersCopiesWhenItGoes) {
  // The thread has no manager of its own, but the instance passed as its third argument comes from
  // the manager's action.
  ASSERT_EQ(run("t = cutscenes:createThread('t', 'shapes')  copy = Vesk.CutsceneThread('copy', nil, t:getCurrent())"),
            "");
  EXPECT_EQ(eval("copy:isEmpty()"), "false");
  cutscene.reset();
  EXPECT_EQ(eval("copy:isEmpty()"), "true");
  // With the copies gone, stepping and sending must cope with an empty thread, and the collector
  // must still be able to free it.
  EXPECT_EQ(run("copy:play()  copy:process(1)  copy:sendActions()  copy = nil  collectgarbage()"), "");
}

TEST_F(CutsceneScripts, AThreadSteppedFromTheSendOfItsInstanceFinishesItAfterTheSend) {
  load(R"(<ActionChain name="nested" subject="hero"><DoAction name="d" duration="1"/><Wait duration="1"/></ActionChain>)");
  // The DoAction without an action reports the stack; the report steps the
  // thread past the end of the instance whose send is running.
  ASSERT_EQ(run("function printStack() journal('printStack')  cutscenes.threads.t:process(1) end"), "");
  ASSERT_EQ(run("cutscenes:createThread('t', 'nested')"), "");
  take();
  frame(0.5f);
  // The frame's 0.5 s alone would not end the 1 s elements; the nested step does. Each line must
  // appear once: the nested step neither sends the DoAction again nor repeats the notifications,
  // which come after the report.
  EXPECT_EQ(take(), (Lines{"printStack", "notifyAction nested onDone", "notifyThread t onDead"}));
  EXPECT_TRUE(cutscene->getThread("t")->isEmpty());
}

}  // namespace
