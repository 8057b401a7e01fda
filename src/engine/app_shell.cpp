#include "engine/app_shell.h"

#include <cstdlib>

#include "core/log.h"
#include "drivers/audio_driver.h"
#include "drivers/graphics2d_driver.h"
#include "drivers/graphics_driver.h"
#include "drivers/input_driver.h"
#include "drivers/platform_driver.h"
#include "engine/engine.h"
#include "platform/host/host.h"
#include "platform/host/main_queue.h"
#include "platform/host/text_field.h"
#include "services/config_file.h"
#include "services/file_system.h"
#include "world/entity_manager.h"
#include "world/game_state.h"

namespace Vesk {

namespace {

// Milliseconds since the last run-loop pass that earn the run loop another.
constexpr uint32_t kRunLoopGap = 151;

}  // namespace

AppShell::AppShell() : manuallyRunLoop(!Platform::host().isMultitaskingSupported()) {}

AppShell::~AppShell() {
  if (!engineStarted) return;
  stopAnimation();
  state.reset();
  Engine::stopAll();
}

int32_t AppShell::launch(const StateMaker& makeState) {
  engineStarted = true;
  if (const int32_t code = Engine::initialise(kTitle); code != 0) return code;
  // An exit from inside the frame (a script's os.exit, a Lua panic) skips this
  // shell's destructor: the engine is then stopped at exit in its own order,
  // before the static holders of its parts (made above) are destroyed.
  static const bool stopsAtExit = std::atexit([] { Engine::stopAll(); }) == 0;
  static_cast<void>(stopsAtExit);
  Engine& engine = *Engine::getSingleton();
  engine.syncMoonSegment();

  DriverInput* input = DriverInput::getSingleton();
  if (input != nullptr) input->setRotateWithKeyboard(true);
  state = makeState();
  engine.pushState(state.get());

  ConfigFile config("config.txt", true);
  if (!config.isFound()) {
    log(LOG_WARNING, "The bundle has no readable \"config.txt\": every setting takes its default\n");
  } else if (!config.has("scene")) {
    log(LOG_WARNING, "\"config.txt\" names no first scene (key \"scene\"): starting with \"titlescreen\"\n");
  }
  firstScene = Engine::firstScene(config);
  if (const std::string folder = "scenes/" + firstScene; !FilePath(folder).isDirectory()) {
    log(LOG_ERROR, "The first scene \"%s\" has no folder \"%s\" in the bundle\n", firstScene.c_str(), folder.c_str());
  }
  engine.switchScene(firstScene, false);

  // Touches land on the drawable as the graphics drivers fit the logical
  // screen to it; the hosts' view points are its pixels.
  const DriverGraphics* graphics = DriverGraphics::getSingleton();
  const DriverGraphics2d* drawing = DriverGraphics2d::getSingleton();
  if (input != nullptr && graphics != nullptr && drawing != nullptr) {
    input->setViewFit({graphics->getWidth(), graphics->getHeight(), 1.0f, drawing->getWidthAdjust(),
                       drawing->getHeightAdjust()});
  }
  launched = true;
  startAnimation();
  return 0;
}

void AppShell::startAnimation() {
  if (animating) return;
  refreshes = 0;
  animating = true;
}

void AppShell::stopAnimation() { animating = false; }

void AppShell::setAnimationFrameInterval(int32_t interval) {
  if (interval < 1) return;
  frameInterval = interval;
  if (animating) {
    stopAnimation();
    startAnimation();
  }
}

bool AppShell::refresh() {
  if (!animating) return false;
  const bool callback = refreshes % static_cast<uint64_t>(frameInterval) == 0;
  ++refreshes;
  return callback && drawView();
}

bool AppShell::drawView() {
  DriverPlatform* platform = launched ? DriverPlatform::getSingleton() : nullptr;
  if (platform == nullptr) return false;
  // Completions of other threads (posting) reach the engine here, on the main
  // thread; the run loop's pass is that drain without a tick.
  if (manuallyRunLoop) {
    const uint32_t now = platform->getMilliseconds();
    if (now - lastLoopTime >= kRunLoopGap) {
      const bool first = lastLoopTime == 0;
      lastLoopTime = now;
      if (!first) {
        Platform::mainQueue().drain();
        return false;
      }
    }
  }
  Platform::mainQueue().drain();
  Engine::getSingleton()->update();
  ++ticks;
  return true;
}

void AppShell::touchesChanged(std::span<const Platform::Touch> touches) {
  DriverInput* input = DriverInput::getSingleton();
  if (input == nullptr) return;
  const EntityManager::DispatchScope dispatching;
  input->handleTouches(touches);
}

void AppShell::touchesCancelled() {
  if (DriverInput* input = DriverInput::getSingleton()) input->cancelTouches();
}

void AppShell::acceleration(const Vector3& sample) {
  DriverInput* input = DriverInput::getSingleton();
  if (input == nullptr) return;
  const EntityManager::DispatchScope dispatching;
  input->onAccelerometer(sample);
}

void AppShell::textTyped(const std::string& text) {
  const EntityManager::DispatchScope dispatching;
  Platform::textFieldLayer().typeText(text);
}

void AppShell::backspacePressed() {
  const EntityManager::DispatchScope dispatching;
  Platform::textFieldLayer().deleteBackward();
}

void AppShell::returnPressed() {
  const EntityManager::DispatchScope dispatching;
  Platform::textFieldLayer().pressReturn();
}

void AppShell::resignActive() {
  if (DriverAudio* audio = DriverAudio::getSingleton()) {
    audio->pauseMusic();
    audio->setVolume(0.0f);
  }
  stopAnimation();
}

void AppShell::becomeActive() {
  // Coming back from the background: the moon may have moved on meanwhile.
  if (Engine* engine = launched ? Engine::getSingleton() : nullptr) engine->syncMoonSegment();
  startAnimation();
  if (DriverAudio* audio = DriverAudio::getSingleton()) {
    audio->resumeMusic();
    audio->setVolume(1.0f);
  }
}

void AppShell::audioInterruption(bool began) {
  DriverAudio* audio = DriverAudio::getSingleton();
  if (audio == nullptr) return;
  if (began) {
    audio->mixerSuspend();
  } else {
    audio->mixerResume();
  }
}

// Level 0: the line stands without a prefix.
void AppShell::memoryWarning() { log(0, "------------MEMORY WARNING!--------------\n"); }

}  // namespace Vesk
