// Cutscene files: actions and their chains, element defaults carried from the
// element before, creators by exact tag, files that fail to load; and the
// manager's thread bookkeeping.
#include <tinyxml.h>

#include <string>
#include <vector>

#include "cutscene/action.h"
#include "cutscene/element.h"
#include "cutscene/flow_elements.h"
#include "cutscene/thread.h"
#include "cutscene_fixture.h"
#include "platform/host/fake/temporary_folder.h"
#include "services/file_system.h"

namespace {

using Vesk::CutsceneAction;
using Vesk::CutsceneThread;

// Adds a lookup of chain order to the shared cutscene world, so that tests can compare successors
// as lists of names.
class CutsceneFiles : public cutscene_test::CutsceneWorld {
 protected:
  // The names of the actions that follow the named one.
  std::vector<std::string> followers(const char* name) {
    // The result of getAction is used unchecked, so the name must belong to a loaded action. An
    // action at the end of its chain gives an empty list.
    std::vector<CutsceneAction*> next;
    cutscene->getAction(name)->getAfterActions(next);
    std::vector<std::string> names;
    for (const CutsceneAction* action : next) names.push_back(action->getName());
    return names;
  }
};

TEST_F(CutsceneFiles, PlainActionsFormOneChainAndActionChainStartsAnother) {
  makeEntity("hero");
  makeEntity("crow");
  load(R"(
    <?xml version="1.0"?>
    <!-- a comment and an unknown element are skipped -->
    <Scene/>
    <Action name="one" subject="hero"><Wait/></Action>
    <Action name="two"><Wait/></Action>
    <Action name="three" subject="crow"><Wait/></Action>
    <ActionChain name="four"><Wait/></ActionChain>
    <Action name="five"><Wait/></Action>)");
  // The comment and the Scene element add no action, and they do not break the chain that starts
  // at "one".
  ASSERT_EQ(cutscene->getActions().size(), 5u);
  EXPECT_EQ(followers("one"), std::vector<std::string>{"two"});
  EXPECT_EQ(followers("two"), std::vector<std::string>{"three"});
  EXPECT_TRUE(followers("three").empty());
  EXPECT_EQ(followers("four"), std::vector<std::string>{"five"});
  // "two" has no subject attribute and takes "hero" from the action before it, while "three" names
  // its own. An ActionChain starts afresh: "four" inherits neither the subject "crow" nor a
  // trigger from "three".
  EXPECT_EQ(cutscene->getAction("two")->getSubjectName(), "hero");
  EXPECT_EQ(cutscene->getAction("three")->getSubjectName(), "crow");
  EXPECT_EQ(cutscene->getAction("four")->getSubjectName(), "");
  EXPECT_TRUE(cutscene->getAction("four")->getTriggers().empty());
}

TEST_F(CutsceneFiles, SubjectNamesWaitForTheirEntity) {
  load(R"(<ActionChain name="late" subject="ghost"><Wait/></ActionChain>)");
  CutsceneAction* action = cutscene->getAction("late");
  // The file may name an entity that does not exist yet. The action keeps the name and finds the
  // entity when asked, so the same action answers null here and the ghost after it is made,
  // without a reload.
  EXPECT_EQ(action->getSubject(), nullptr);
  EXPECT_EQ(action->getSubjectName(), "ghost");
  Vesk::Entity* ghost = makeEntity("ghost");
  EXPECT_EQ(action->getSubject(), ghost);
}

TEST_F(CutsceneFiles, ElementsTakeDurationAndDelayFromTheElementBefore) {
  load(R"(
    <ActionChain name="a">
      <Wait name="w1" delay="2" duration="3" interpolation="sin"/>
      <Wait name="w2"/>
      <Wait name="w3" duration="x"/>
      <move name="skipped"/>
      <Wait name="w4" interpolation="bounce"/>
    </ActionChain>
    <Action name="b"><Wait name="w5"/></Action>)");
  const auto& children = cutscene->getAction("a")->getChildren();
  // Five elements are written but four are kept: tags are case-sensitive, and "move" is not the
  // registered "Move".
  ASSERT_EQ(children.size(), 4u);
  EXPECT_EQ(children[1]->getName(), "w2");
  EXPECT_EQ(children[1]->getDelay(), 2.0f);
  EXPECT_EQ(children[1]->getDuration(), 3.0f);
  EXPECT_EQ(children[1]->getInterpolation(), static_cast<Vesk::InterpolationFunction>(Vesk::interpolate));  // curves are not carried
  EXPECT_EQ(children[0]->getInterpolation(), &Vesk::SinInterpolate);
  // An attribute that is present but unreadable still counts as given, so w3 gets 0 instead of the
  // 3 carried by w2.
  EXPECT_EQ(children[2]->getDuration(), 0.0f);  // no number reads 0
  EXPECT_EQ(children[3]->getDelay(), 2.0f);
  // "bounce" names no known curve, so the element falls back to the default one.
  EXPECT_EQ(children[3]->getInterpolation(), static_cast<Vesk::InterpolationFunction>(Vesk::interpolate));
  // Defaults never carry from one action to the next.
  EXPECT_EQ(cutscene->getElement("w5")->getDelay(), 0.0f);
  EXPECT_EQ(cutscene->getElement("skipped"), nullptr);
}

TEST_F(CutsceneFiles, CreatorsByExactTagWithReplaceAndRefusal) {
  using Entry = Vesk::Cutscene::ElementFactory;
  // The count is taken before any change, so the later checks can show that a replacement adds no
  // entry.
  const std::size_t count = cutscene->getFactories().size();
  ASSERT_EQ(count, 15u);  // the fourteen kinds and the tests' probe
  EXPECT_EQ(cutscene->getFactories().front()->getName(), "Move");
  EXPECT_EQ(cutscene->getFactories()[13]->getName(), "DoAction");

  // "Wait" is already registered and the last argument forbids replacing it, so the call is
  // refused. The next call allows it, and the new creator takes over the old slot, index 4, which
  // keeps the order intact.
  EXPECT_FALSE(cutscene->addFactory(std::make_unique<Entry>("Wait", std::make_unique<Entry::Creator<Vesk::CutsceneKill>>()), false));
  EXPECT_TRUE(cutscene->addFactory(
      std::make_unique<Entry>("Wait", std::make_unique<Entry::Creator<cutscene_test::ProbeElement>>()), true));
  EXPECT_EQ(cutscene->getFactories().size(), count);
  EXPECT_EQ(cutscene->getFactories()[4]->getName(), "Wait");
  // A null factory is refused even when replacing is allowed.
  EXPECT_FALSE(cutscene->addFactory(nullptr, true));

  load(R"(<ActionChain name="a"><Wait name="now a probe"/></ActionChain>)");
  // The cast succeeds only if the replaced creator built the element, which proves that loading
  // goes through the current table.
  EXPECT_NE(dynamic_cast<cutscene_test::ProbeElement*>(cutscene->getElement("now a probe")), nullptr);
  cutscene->setupFactories();  // replaces nothing
  EXPECT_EQ(cutscene->getFactories().size(), count);
}

TEST_F(CutsceneFiles, FilesThatFailReportTheirErrorAndEmptyOnesTheirId) {
  Vesk::Platform::TemporaryFolder bundle;
  host.setBundleFolder(bundle.path());
  bundle.write("scenes/s/empty.xml", "");
  bundle.write("scenes/s/broken.xml", "<Action name=\"a\">\n<Wait>\n</Action>");
  bundle.write("scenes/s/good.xml", "<ActionChain name=\"g\"><Wait/></ActionChain>");
  // The bundle folder is set and filled before the file system starts. The wrapper captures what
  // startup prints, keeping it out of the test output.
  printed([] { Vesk::DriverFileSystem::initialise(); });

  std::string text;
  // Starts at -1 so that the id checked below must have been written by loadFile.
  int32_t id = -1;
  EXPECT_FALSE(cutscene->loadFile("scenes/s/empty.xml", &text, &id));
  EXPECT_EQ(id, TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
  EXPECT_FALSE(cutscene->loadFile("scenes/s/broken.xml", &text, &id));
  EXPECT_NE(id, TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
  // Wait opens on the second row and is still open when the end tag of Action arrives on the
  // third, which is the row reported.
  EXPECT_EQ(text, "scenes/s/broken.xml: Error reading end tag.(3)");  // the file and the true row
  // Nothing of a broken file is kept, not even the Action that opened before the error.
  EXPECT_TRUE(cutscene->getActions().empty());
  EXPECT_TRUE(cutscene->loadFile("scenes/s/good.xml"));
  EXPECT_NE(cutscene->getAction("g"), nullptr);
  Vesk::DriverFileSystem::shutdown();
}

TEST_F(CutsceneFiles, LookupsAndThreadBookkeeping) {
  load(R"(
    <ActionChain name="NULL"><Wait/></ActionChain>
    <ActionChain name="run"><Wait duration="1"/></ActionChain>)");
  // "NULL" is reserved to mean no action, so an action given that name loads but cannot be looked
  // up.
  EXPECT_EQ(cutscene->getAction("NULL"), nullptr);
  EXPECT_FALSE(cutscene->isComplete());
  // An unknown action name creates no thread at all, so nothing is registered under "t" either.
  EXPECT_EQ(cutscene->createThread("t", std::string("missing")), nullptr);
  EXPECT_EQ(cutscene->getThread("t"), nullptr);

  CutsceneThread* thread = cutscene->createThread("t", std::string("run"));
  EXPECT_TRUE(thread->isPlaying());
  EXPECT_EQ(cutscene->createThread("t"), thread);  // unchanged without an action
  EXPECT_EQ(thread->getActiveElementCount(), 1u);
  // Naming an action for an existing thread restarts that same object, so pointers held to it stay
  // valid.
  EXPECT_EQ(cutscene->createThread("t", cutscene->getAction("run")), thread);  // restarted

  // Renaming keeps the map key and the published name; destroying by thread
  // goes by the thread's name as it is now, so the renamed one is not found.
  thread->setName("renamed");
  EXPECT_EQ(cutscene->getThread("t"), thread);
  EXPECT_FALSE(cutscene->destroyThread("renamed", false));
  EXPECT_FALSE(cutscene->destroyThread(thread, false));
  EXPECT_EQ(cutscene->getThread("t"), thread);

  // A thread the map does not hold, named "t", names the managed thread "t".
  CutsceneThread namesake("t", cutscene.get(), nullptr);
  // Without the flag the thread runs dry first, then goes in that step.
  EXPECT_TRUE(cutscene->destroyThread(&namesake, false));
  // The Wait lasts 1, so the thread is still there after 0.5. The second frame brings the total to
  // 1.25, which ends the Wait and lets the pending removal happen.
  frame(0.5f);
  EXPECT_EQ(cutscene->getThread("t"), thread);
  EXPECT_EQ(eval("tolua.type(cutscenes.threads.t)"), "Vesk::CutsceneThread");
  frame(0.75f);
  EXPECT_EQ(cutscene->getThread("t"), nullptr);
  // The entry scripts see goes in the same step as the one in the map.
  EXPECT_EQ(eval("cutscenes.threads.t"), "nil");
}

}  // namespace
