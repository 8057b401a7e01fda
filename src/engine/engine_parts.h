// How the engine starts each of its parts, in start-up order. The defaults
// start the real drivers and managers; tests put failing starts or recording
// fakes in their place. A part without a start function is not made and its
// engine field stays null, which the tick and the scene switch allow.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "components/font_manager.h"
#include "components/particle_manager.h"
#include "components/sprite_manager.h"
#include "drivers/platform_driver.h"
#include "engine/engine_drivers.h"
#include "services/event_manager.h"
#include "services/file_system.h"
#include "services/lua_manager.h"
#include "services/persistent_data.h"
#include "services/time_manager.h"
#include "world/entity_manager.h"
#include "world/event_listener_manager.h"
#include "world/position_manager.h"

namespace Vesk {

template <typename T>
struct EnginePart {
  // Makes the part: 0 on success, anything else is a failure.
  std::function<int32_t()> start;
  // The part a successful start made. Borrowed: the part owns itself and
  // lives until stopped.
  std::function<T*()> made;
  // Destroys what the start made (Engine::stopAll); none leaves it alone.
  std::function<void()> stop;
};

// A part that is a singleton made by its static initialise().
template <typename T>
EnginePart<T> singletonPart() {
  return {&T::initialise, &T::getSingleton, &T::shutdown};
}

// The input driver.
EnginePart<DriverInputInterface> inputDriverPart();
// The graphics and 2-D drawing drivers.
EnginePart<DriverGraphicsInterface> graphicsDriverPart();
EnginePart<DriverGraphics2dInterface> graphics2dDriverPart();
// The audio driver, given the engine's language and configuration once made.
EnginePart<DriverAudioInterface> audioDriverPart();

// Makes the social driver the first time a social service is asked for,
// from the engine's configuration (which outlives it); null when it cannot.
using SocialDriverMaker = std::function<std::unique_ptr<WebTwoPointO>(ConfigFile& configuration)>;
// The real one: DriverTwitter on the installed social services.
std::unique_ptr<WebTwoPointO> makeTwitterDriver(ConfigFile& configuration);

struct EngineParts {
  EnginePart<DriverFileSystem> fileSystem = singletonPart<DriverFileSystem>();
  EnginePart<DriverPlatform> platform = singletonPart<DriverPlatform>();
  EnginePart<EventManager> eventManager = singletonPart<EventManager>();
  EnginePart<TimeManager> timeManager = singletonPart<TimeManager>();
  EnginePart<DriverInputInterface> input = inputDriverPart();
  EnginePart<DriverAudioInterface> audio = audioDriverPart();
  EnginePart<DriverGraphicsInterface> graphics = graphicsDriverPart();
  EnginePart<DriverGraphics2dInterface> graphics2d = graphics2dDriverPart();
  EnginePart<PositionManager> positionManager = singletonPart<PositionManager>();
  EnginePart<SpriteManager> spriteManager = singletonPart<SpriteManager>();
  EnginePart<EntityManager> entityManager = singletonPart<EntityManager>();
  EnginePart<EventListenerManager> eventListenerManager = singletonPart<EventListenerManager>();
  EnginePart<FontManager> fontManager = singletonPart<FontManager>();
  EnginePart<ParticleManager> particleManager = singletonPart<ParticleManager>();
  EnginePart<LuaManager> luaManager = singletonPart<LuaManager>();
  EnginePart<PersistentData> persistentData = singletonPart<PersistentData>();
  SocialDriverMaker socialDriver = &makeTwitterDriver;
};

}  // namespace Vesk
