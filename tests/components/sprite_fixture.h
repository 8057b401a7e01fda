// A world for the sprite tests: a fresh bundle, the file-system, platform,
// graphics and 2-D drawing drivers over a headless EGL view (real Mesa GLES
// 1.1) of a chosen device size, the event manager and the sprite manager.
// Sprite files and sheets are written into the bundle by the sprite writer
// from its text descriptions. withEntities() adds what the sprite component
// needs: the position and entity managers, a Lua state with the game's
// "scene" table, "safeCall" and "tolua.rawget" (no entity has a script), whose "printStack" and "notifyEntity" print
// what they are given, and the audio driver over a bank
// of the animation sounds, with every kit call recorded.
#pragma once

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "components/sprite_component.h"
#include "components/sprite_manager.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/printed.h"
#include "drivers/audio_driver.h"
#include "drivers/graphics2d_driver.h"
#include "drivers/graphics_driver.h"
#include "drivers/platform_driver.h"
#include "platform/audiokit/studio/call_recording.h"
#include "platform/audiokit/studio/registered_banks.h"
#include "platform/gl/egl/egl_headless.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"
#include "services/event_manager.h"
#include "services/file_system.h"
#include "services/lua_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/position_manager.h"
#include "sprite_writer.h"

class SpriteWorld : public testing::Test {
 protected:
  // The animation sounds the bank holds.
  static constexpr const char* kSoundEvents[] = {"event:/hero/idle", "event:/hero/walk", "event:/hero/run",
                                                 "event:/hero_cave/walk", "event:/ghost/float"};

  void SetUp() override {
    host.setBundleFolder(root.pathOf("bundle"));
    host.setDocumentsFolder(root.pathOf("documents"));
    root.makeFolder("documents");
    writeSheetOnly("textures/white", "sheet 1 1\nbackground 255 255 255 255\n");
  }

  void TearDown() override {
    Vesk::ComponentSprite::setActiveCameraSource({});
    Vesk::EntityManager::shutdown();
    SpriteManager::shutdown();
    Vesk::LuaManager::shutdown();
    Vesk::DriverAudio::shutdown();
    Vesk::DriverAudio::setBankSource(nullptr);
    Vesk::DriverGraphics2d::shutdown();
    Vesk::DriverGraphics::shutdown();
    Vesk::DriverPlatform::shutdown();
    Vesk::PositionManager::shutdown();
    Vesk::EventManager::shutdown();
    Vesk::DriverFileSystem::shutdown();
  }

  // Starts the drivers on a device of width x height pixels, then the event
  // and sprite managers.
  void start(int32_t width = 320, int32_t height = 480) {
    installedView.reset();
    view.emplace(width, height);
    installedView.emplace(*view);
    const std::string log = printed([&] {
      Vesk::DriverFileSystem::initialise();
      Vesk::EventManager::initialise();
      Vesk::DriverPlatform::initialise();
      graphicsResult = Vesk::DriverGraphics::initialise();
      Vesk::DriverGraphics2d::initialise();
      SpriteManager::initialise();
    });
    ASSERT_EQ(graphicsResult, 0) << log;
    drawing = Vesk::DriverGraphics2d::getSingleton();
    sprites = SpriteManager::getSingleton();
    events = Vesk::EventManager::getSingleton();
  }

  // start(), then the position and entity managers, the Lua state and the
  // audio driver.
  void withEntities() {
    start();
    if (HasFatalFailure()) return;
    root.write("bundle/sounds/Effects.bank", "");
    std::vector<FMOD::Studio::NamedEvent> sounds;
    for (const char* path : kSoundEvents) sounds.push_back(FMOD::Studio::eventNamed(path, 5000));
    banks.add(root.pathOf("bundle/sounds/Effects.bank"), FMOD::Studio::bankOf("effects", sounds));
    Vesk::DriverAudio::setBankSource(&banks);
    printed([] {
      Vesk::PositionManager::initialise();
      Vesk::EntityManager::initialise();
      Vesk::LuaManager::initialise();
      Vesk::DriverAudio::initialise();
    });
    Vesk::DriverAudio::getSingleton()->update();
    Vesk::LuaManager::getSingleton()->executeString(
        "scene = {}\n"
        "function safeCall(f, ...) if f then return f(...) end end\n"
        "tolua.rawget = function() return nil end\n"
        "function printStack() print('printStack') end\n"
        "function notifyEntity(name, event, a) print('notify', name, event, a) end\n");
    entities = Vesk::EntityManager::getSingleton();
    Vesk::registerComponentSprite(entities->getComponentFactory());
    calls.clear();
  }

  // Parses the description and writes bundle/sprites/<base>.sdat and, unless
  // withoutSheet, its PNG sheet.
  void writeSprite(const std::string& base, const std::string& description, bool withoutSheet = false) {
    Vesk::Tools::SpriteSheetDescription sprite;
    std::string error;
    ASSERT_TRUE(Vesk::Tools::parseSpriteDescription(description, sprite, error)) << error;
    root.makeFolder("bundle/sprites");
    ASSERT_TRUE(Vesk::Tools::writeSprite(sprite, root.pathOf("bundle/sprites/" + base), withoutSheet, error))
        << error;
  }
  // Only the PNG sheet of a description, at bundle/<base>.png.
  void writeSheetOnly(const std::string& base, const std::string& description) {
    Vesk::Tools::SpriteSheetDescription sprite;
    std::string error;
    ASSERT_TRUE(Vesk::Tools::parseSpriteDescription(description, sprite, error)) << error;
    root.write("bundle/" + base + ".png", Vesk::Tools::encodeSheetPng(sprite));
  }

  // A named entity at the position (a point of its own) with a "Sprite"
  // component loaded from the element's text; hud makes it a HUD element
  // before the component is attached.
  Vesk::Entity* spriteEntity(const char* name, const std::string& xml, const Vesk::Vector3& position = {},
                             bool hud = false) {
    Vesk::Entity* entity = entities->createEntity(name);
    entity->setPosition(position, false);
    entity->setHudElement(hud);
    TiXmlDocument document;
    document.Parse(xml.c_str());
    auto component = entities->createComponent("Sprite");
    if (const TiXmlElement* element = document.RootElement()) component->load(*element);
    entity->addComponent(std::move(component));
    return entity;
  }
  static Vesk::ComponentSprite& spriteOf(Vesk::Entity& entity) {
    return *dynamic_cast<Vesk::ComponentSprite*>(entity.getComponents().front().get());
  }

  // One frame's component events: onUpdate with the step, then onPreRender.
  void frame(float seconds) {
    Vesk::Event step;
    step.data1 = Vesk::floatToWord(seconds);
    events->emitGlobalEvent("onUpdate", &step);
    Vesk::Event none;
    events->emitGlobalEvent("onPreRender", &none);
  }
  // The items queued by firing the global render signal, queue emptied.
  std::vector<Vesk::t_RenderItem> renderedBy(const char* signal) {
    Vesk::Event none;
    events->emitGlobalEvent(signal, &none);
    std::vector<Vesk::t_RenderItem> items = drawing->getQueuedItems();
    drawing->flushRenderQueue();
    return items;
  }

  // The event paths started in the kit since the last clear.
  std::vector<std::string> startedSounds() const {
    std::vector<std::string> paths;
    for (const std::string& text : calls.texts("EventInstance::start(")) {
      const std::size_t open = text.find('(') + 1;
      paths.push_back(text.substr(open, text.find('#') - open));
    }
    return paths;
  }

  Vesk::Platform::TemporaryFolder root;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installedHost{host};
  std::optional<Vesk::Platform::EglHeadlessView> view;
  std::optional<Vesk::Platform::ScopedGlView> installedView;
  FMOD::Studio::RegisteredBanks banks;
  FMOD::Studio::CallRecording calls;
  int32_t graphicsResult = -1;
  Vesk::DriverGraphics2d* drawing = nullptr;
  SpriteManager* sprites = nullptr;
  Vesk::EventManager* events = nullptr;
  Vesk::EntityManager* entities = nullptr;
};
