// A world for the font, text and camera tests: over the fresh bundle folder
// and file-system driver of a BundleTest, the platform, event, position and
// entity managers, the font manager, and, when a test starts them, the
// graphics and 2-D drawing drivers over a headless EGL view (real Mesa GLES
// 1.1) of a chosen device size. Torn down as the engine would: entities first,
// so that components disconnect before the signals go.
#pragma once

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "components/camera_component.h"
#include "components/component_types.h"
#include "components/font_manager.h"
#include "components/text_services.h"
#include "core/event.h"
#include "core/printed.h"
#include "drivers/graphics2d_driver.h"
#include "drivers/graphics_driver.h"
#include "drivers/platform_driver.h"
#include "platform/gl/egl/egl_headless.h"
#include "services/bundle_fixture.h"
#include "services/event_manager.h"
#include "font_writer.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/position_manager.h"

class FontWorld : public BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    quietly([] {
      Vesk::DriverPlatform::initialise();
      Vesk::EventManager::initialise();
      Vesk::PositionManager::initialise();
      Vesk::EntityManager::initialise();
      FontManager::initialise();
    });
    events = Vesk::EventManager::getSingleton();
    entities = Vesk::EntityManager::getSingleton();
    fonts = FontManager::getSingleton();
    Vesk::registerEngineComponentTypes(entities->getComponentFactory());
  }

  void TearDown() override {
    Vesk::EntityManager::shutdown();
    FontManager::shutdown();
    Vesk::DriverGraphics2d::shutdown();
    Vesk::DriverGraphics::shutdown();
    installedView.reset();
    view.reset();
    Vesk::PositionManager::shutdown();
    Vesk::EventManager::shutdown();
    Vesk::DriverPlatform::shutdown();
    Vesk::setTextServices({});
    Vesk::setCameraSeats({});
    BundleTest::TearDown();
  }

  // Reads entity elements from text; the entity the last element made.
  Vesk::Entity* load(const std::string& xml) {
    TiXmlDocument document;
    document.Parse(xml.c_str());
    EXPECT_FALSE(document.Error()) << document.ErrorDesc();
    Vesk::Entity* last = nullptr;
    quietly([&] { last = entities->loadEntities(document, "test.xml"); });
    return last;
  }

  // The entity's first component of that type; null when it has none.
  template <typename T>
  static T* componentOf(const Vesk::Entity* entity) {
    if (entity == nullptr) return nullptr;
    for (const auto& component : entity->getComponents()) {
      if (auto* typed = dynamic_cast<T*>(component.get())) return typed;
    }
    return nullptr;
  }

  // Starts the graphics and 2-D drawing drivers on a device of that size in
  // pixels (a 320 by 480 device has the scale factor 1, 640 by 960 has 2,
  // 1280 by 1920 has 4).
  void startDrawing(int32_t width, int32_t height) {
    view.emplace(width, height);
    installedView.emplace(*view);
    int32_t result = -1;
    quietly([&] {
      result = Vesk::DriverGraphics::initialise();
      Vesk::DriverGraphics2d::initialise();
    });
    ASSERT_EQ(result, 0);
    drawing = Vesk::DriverGraphics2d::getSingleton();
  }

  // A font description of glyphs with the given advances (xoffset 0), each
  // glyph 4 by 8 pixels at the page's top-left on a 64 by 64 page.
  static std::string fixedDescription(const std::map<wchar_t, float>& advances, float lineHeight) {
    std::ostringstream text;
    text << "<font><common lineHeight=\"" << lineHeight << "\" scaleW=\"64\" scaleH=\"64\"/><chars>";
    for (const auto& [code, advance] : advances) {
      text << "<char id=\"" << static_cast<uint32_t>(code) << "\" x=\"0\" y=\"0\" width=\"4\" height=\"8\" "
           << "xoffset=\"0\" yoffset=\"0\" xadvance=\"" << advance << "\"/>";
    }
    text << "</chars></font>";
    return text.str();
  }

  // The demo font of the tools, at that size, as "fonts/<name><suffix>".
  void demoFont(const std::string& name, int scale, const std::string& suffix) {
    const FontWriter::FontFiles written = FontWriter::writeFont(FontWriter::demoGlyphs(), scale);
    bundleFile("fonts/" + name + suffix + ".fnt", written.description);
    bundleFile("fonts/" + name + suffix + "_0.png", written.page);
  }
  BitmapFont* quietFont(const std::string& name) {
    BitmapFont* font = nullptr;
    quietly([&] { font = fonts->getFont(name); });
    return font;
  }

  // "fonts/<name>.fnt": every letter and digit advances by letter pixels, a
  // space by space pixels, the separators ";" and "~" by letter pixels.
  void fixedFont(const std::string& name, float letter, float space, float lineHeight,
                 const std::string& suffix = "") {
    std::map<wchar_t, float> advances;
    for (wchar_t c = L'0'; c <= L'z'; ++c) advances[c] = letter;
    advances[L' '] = space;
    advances[L'~'] = letter;
    bundleFile("fonts/" + name + suffix + ".fnt", fixedDescription(advances, lineHeight));
  }

  // Sends the global event to every listener.
  void emitGlobal(const char* name) {
    Vesk::Event record;
    events->emitGlobalEvent(name, &record);
  }

  template <typename Body>
  static void quietly(Body&& body) {
    printed(body);
  }

  std::optional<Vesk::Platform::EglHeadlessView> view;
  std::optional<Vesk::Platform::ScopedGlView> installedView;
  Vesk::EventManager* events = nullptr;
  Vesk::EntityManager* entities = nullptr;
  FontManager* fonts = nullptr;
  Vesk::DriverGraphics2d* drawing = nullptr;
};
