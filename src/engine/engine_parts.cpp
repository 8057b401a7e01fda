#include "engine/engine_parts.h"

#include <GLES/gl.h>

#include "drivers/audio_driver.h"
#include "drivers/graphics2d_driver.h"
#include "drivers/graphics_driver.h"
#include "drivers/input_driver.h"
#include "drivers/music_timeline.h"
#include "engine/engine.h"

namespace Vesk {

namespace {

// The input driver behind the engine's interface.
class InputDriverLink final : public DriverInputInterface {
 public:
  void update() override {
    if (DriverInput* driver = DriverInput::getSingleton()) driver->update();
  }
};

// The graphics driver behind the engine's interface; the flush is GL's own.
class GraphicsDriverLink final : public DriverGraphicsInterface {
 public:
  void beginFrame(const Vector3& zoom, const t_FrameCamera& camera) override {
    if (DriverGraphics* driver = DriverGraphics::getSingleton()) driver->beginFrame(zoom, camera);
  }
  void flush() override {
    if (DriverGraphics::getSingleton() != nullptr) glFlush();
  }
  void endFrame() override {
    if (DriverGraphics* driver = DriverGraphics::getSingleton()) driver->endFrame();
  }
  bool isTakingScreenshot() const override {
    const DriverGraphics* driver = DriverGraphics::getSingleton();
    return driver != nullptr && driver->isTakingScreenshot();
  }
};

// The 2-D drawing driver behind the engine's interface.
class Graphics2dDriverLink final : public DriverGraphics2dInterface {
 public:
  void flushRenderQueue() override {
    if (DriverGraphics2d* driver = DriverGraphics2d::getSingleton()) driver->flushRenderQueue();
  }
  void beginOverlay(const Vector3& zoom, float hudCameraAlpha) override {
    if (DriverGraphics2d* driver = DriverGraphics2d::getSingleton()) driver->beginOverlay(zoom, hudCameraAlpha);
  }
  void endOverlay() override {
    if (DriverGraphics2d* driver = DriverGraphics2d::getSingleton()) driver->endOverlay();
  }
};

// The audio driver behind the engine's interface. Each call goes to the
// driver's current instance and does nothing once it is gone.
class AudioDriverLink final : public DriverAudioInterface {
 public:
  void update() override {
    if (DriverAudio* driver = DriverAudio::getSingleton()) driver->update();
  }
  void update(const Vector3& listener) override {
    if (DriverAudio* driver = DriverAudio::getSingleton()) driver->update(listener);
  }
  void getMemoryUsage(int32_t* current, int32_t* peak, int32_t* other) override {
    if (DriverAudio* driver = DriverAudio::getSingleton()) driver->getMemoryUsage(current, peak, other);
  }
  void fadeOutMusic() override {
    if (DriverAudio* driver = DriverAudio::getSingleton()) driver->fadeOutMusic();
  }
  bool isCueActive(std::string& cue) override {
    const DriverAudio* driver = DriverAudio::getSingleton();
    return driver != nullptr && driver->isCueActive(cue);
  }
  void stopAllEvents(const std::vector<std::string>& keep) override {
    if (DriverAudio* driver = DriverAudio::getSingleton()) driver->stopAllEvents(keep);
  }
  void clearBeatCallback() override {
    if (DriverAudio* driver = DriverAudio::getSingleton()) driver->setBeatCallback(nullptr);
  }
  void installMusicCallback() override { Vesk::installMusicCallback(); }
  void unloadSounds(const std::vector<std::string>& keep) override {
    if (DriverAudio* driver = DriverAudio::getSingleton()) driver->unloadSounds(keep);
  }
  void preloadSounds(const std::string& bank) override {
    if (DriverAudio* driver = DriverAudio::getSingleton()) driver->preloadSounds(bank);
  }
};

int32_t startAudioDriver() {
  const int32_t result = DriverAudio::initialise();
  if (result != 0) return result;
  DriverAudio* driver = DriverAudio::getSingleton();
  driver->setLanguageSource([] {
    Engine* engine = Engine::getSingleton();
    return engine != nullptr ? engine->getLanguage() : std::string();
  });
  if (Engine* engine = Engine::getSingleton()) driver->setConfiguration(&engine->getConfigFile());
  return 0;
}

}  // namespace

EnginePart<DriverInputInterface> inputDriverPart() {
  static InputDriverLink link;
  return {&DriverInput::initialise, [] { return static_cast<DriverInputInterface*>(&link); }, &DriverInput::shutdown};
}

EnginePart<DriverGraphicsInterface> graphicsDriverPart() {
  static GraphicsDriverLink link;
  return {&DriverGraphics::initialise, [] { return static_cast<DriverGraphicsInterface*>(&link); },
          &DriverGraphics::shutdown};
}

EnginePart<DriverGraphics2dInterface> graphics2dDriverPart() {
  static Graphics2dDriverLink link;
  return {&DriverGraphics2d::initialise, [] { return static_cast<DriverGraphics2dInterface*>(&link); },
          &DriverGraphics2d::shutdown};
}

EnginePart<DriverAudioInterface> audioDriverPart() {
  static AudioDriverLink link;
  return {&startAudioDriver, [] { return static_cast<DriverAudioInterface*>(&link); }, &DriverAudio::shutdown};
}

}  // namespace Vesk
