// The demo bundle's sprites and spline map are what the sprite and spline
// writers make of the descriptions beside them (regenerate with the commands
// in data/README.md), and its entity files use every component type of the
// factory's table.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "game/component_types.h"
#include "world/component_factory.h"
#include "spline_writer.h"
#include "sprite_writer.h"

namespace {

std::string contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(DemoBundle, EverySpriteIsTheWritersOutputOfItsDescription) {
  int sprites = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(DEMO_BUNDLE) + "/sprites")) {
    if (entry.path().extension() != ".txt") continue;
    Vesk::Tools::SpriteSheetDescription sprite;
    std::string error;
    ASSERT_TRUE(Vesk::Tools::parseSpriteDescription(contents(entry.path()), sprite, error))
        << entry.path() << ": " << error;
    std::filesystem::path base = entry.path();
    base.replace_extension();
    EXPECT_EQ(contents(base.string() + ".sdat"), Vesk::Tools::encodeSpriteFile(sprite)) << base;
    EXPECT_EQ(contents(base.string() + ".png"), Vesk::Tools::encodeSheetPng(sprite)) << base;
    ++sprites;
  }
  EXPECT_EQ(sprites, 30);
}

TEST(DemoBundle, TheMeadowsSplineMapIsTheWritersOutputOfItsDescription) {
  const std::string folder = std::string(DEMO_BUNDLE) + "/scenes/meadow/";
  Vesk::Tools::SplineMapDescription map;
  std::string error;
  ASSERT_TRUE(Vesk::Tools::parseSplineDescription(contents(folder + "meadow.txt"), map, error)) << error;
  EXPECT_EQ(map.nodes.size(), 8u);
  std::string bytes;
  ASSERT_TRUE(Vesk::Tools::writeSplineFile(map, bytes, error)) << error;
  EXPECT_EQ(contents(folder + "meadow.spl"), bytes);
}

// Each type of the table is named by a component element of some entity in
// the bundle's entity files (scenes/*/entities/*.xml), and no element names
// a type the table lacks.
TEST(DemoBundle, TheEntityFilesUseEveryComponentType) {
  Vesk::ComponentFactoryTable table;
  registerComponentTypes(table);
  std::set<std::string> types;
  for (const auto& entry : table) types.insert(entry->getName());
  ASSERT_FALSE(types.empty());

  std::set<std::string> used;
  int files = 0;
  for (const auto& scene : std::filesystem::directory_iterator(std::string(DEMO_BUNDLE) + "/scenes")) {
    const std::filesystem::path folder = scene.path() / "entities";
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
      if (file.path().extension() != ".xml") continue;
      TiXmlDocument document;
      ASSERT_TRUE(document.LoadFile(file.path().string().c_str())) << file.path() << ": " << document.ErrorDesc();
      ++files;
      for (const TiXmlElement* entity = document.FirstChildElement(); entity != nullptr;
           entity = entity->NextSiblingElement()) {
        const TiXmlElement* components = entity->FirstChildElement("Components");
        ASSERT_NE(components, nullptr) << file.path() << ": " << entity->Attribute("name");
        for (const TiXmlElement* component = components->FirstChildElement(); component != nullptr;
             component = component->NextSiblingElement()) {
          EXPECT_EQ(types.count(component->Value()), 1u) << file.path() << ": " << component->Value();
          used.insert(component->Value());
        }
      }
    }
  }
  EXPECT_EQ(files, 4);
  for (const std::string& type : types) EXPECT_EQ(used.count(type), 1u) << type << " is used by no entity";
}

}  // namespace
