// The vanish point (a marker that changes nothing) and the editable mark:
// its answer to "onIsEditable" and the editor's entity file written with it
// and read back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "component_world_fixture.h"
#include "components/editable.h"
#include "components/vanish_point.h"

namespace {

using Vesk::Entity;
using Vesk::Vector3;

class MarkerComponents : public ComponentWorld {};

TEST_F(MarkerComponents, AVanishPointAnswersNothingAndChangesNothing) {
  Entity* far = entityAt("far", 10.0f, 20.0f, "<VanishPoint><Scale>3</Scale></VanishPoint>", 5.0f);
  ASSERT_NE(componentOf<Vesk::ComponentVanishPoint>(far), nullptr);
  for (const char* question : {"onGetScale", "onGetAlpha", "onIsEditable"}) {
    Vesk::Event record;
    far->emit(question, &record);
    EXPECT_FALSE(record.isAnswered()) << question;
  }
  update();
  lateUpdate();
  EXPECT_EQ(far->getPosition(), Vector3(10.0f, 20.0f, 5.0f));
  EXPECT_TRUE(renderedBy("onRender").empty());
}

TEST_F(MarkerComponents, TheEditorFileKeepsEditableEntitiesAndReadsBack) {
  Vesk::PositionManager::getSingleton()->loadPointText("door 4 5 0\n", "test", "test.pnt");
  load(R"(<Entity name="door"><Position><VectorRef name="door"/></Position>
            <Components><VanishPoint/><Editable/></Components></Entity>
          <Entity name="wall"><Components><VanishPoint/></Components></Entity>)");
  Entity* door = entities->findEntity("door");
  ASSERT_NE(door, nullptr);
  Vesk::Event question;
  door->emit("onIsEditable", &question);
  ASSERT_TRUE(question.isAnswered());
  EXPECT_EQ(question.data1, 1u);

  const std::string path = root.pathOf("documents/editor_created.xml");
  ASSERT_EQ(entities->saveEditorFile(path), 0);
  std::ifstream file(path);
  std::stringstream written;
  written << file.rdbuf();
  EXPECT_EQ(written.str(),
            "<Entity name=\"door\">\n"
            "    <Position>\n"
            "        <VectorRef name=\"door\" />\n"
            "    </Position>\n"
            "    <Components>\n"
            "        <Editable />\n"
            "    </Components>\n"
            "</Entity>\n");

  entities->clear();
  TiXmlDocument document(path.c_str());
  ASSERT_TRUE(document.LoadFile());
  printed([&] { entities->loadEntities(document, "editor_created.xml"); });
  Entity* again = entities->findEntity("door");
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->getComponents().size(), 1u);
  EXPECT_NE(componentOf<Vesk::ComponentEditable>(again), nullptr);
  EXPECT_EQ(again->getPosition(), Vector3(4.0f, 5.0f, 0.0f));
  Vesk::Event asked;
  again->emit("onIsEditable", &asked);
  EXPECT_TRUE(asked.isAnswered());
}

}  // namespace
