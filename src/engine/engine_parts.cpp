/*
 * Joins the engine to the device drivers through small link objects that hold no state of their
 * own. Most link calls look up the driver's singleton at that moment and forward to it, or answer
 * with a neutral value when there is none. The part functions at the end bundle what the engine
 * needs for one driver: a start function, a way to get the link, and a stop function. Start has to
 * succeed before the link leads to a live driver; after stop the link still exists, but its calls
 * find no driver.
 */
#include "engine/engine_parts.h"

#include <GLES/gl.h>

#include "drivers/audio_driver.h"
#include "drivers/graphics2d_driver.h"
#include "drivers/graphics_driver.h"
#include "drivers/input_driver.h"
#include "drivers/music_timeline.h"
#include "engine/engine.h"
#include "platform/social/social_services.h"

namespace Vesk {

namespace {

// The input driver behind the engine's interface.
class InputDriverLink final : public DriverInputInterface {
 public:
  void update() override {
    if (DriverInput* driver = DriverInput::getSingleton()) driver->update();
  }
  Vector3 getControllerPosition(int32_t slot) override {
    // Looked up at every call and not stored, because the link outlives the driver and a kept
    // pointer would dangle after shutdown.
    DriverInput* driver = DriverInput::getSingleton();
    return driver != nullptr ? driver->getControllerPosition(slot) : Vector3();
  }
  Vector3 getVelocity(int32_t slot) override {
    const DriverInput* driver = DriverInput::getSingleton();
    return driver != nullptr ? driver->getVelocity(slot) : Vector3();
  }
};

// The graphics driver behind the engine's interface; the flush is GL's own.
class GraphicsDriverLink final : public DriverGraphicsInterface {
 public:
  void beginFrame(const Vector3& zoom, const t_FrameCamera& camera) override {
    if (DriverGraphics* driver = DriverGraphics::getSingleton()) driver->beginFrame(zoom, camera);
  }
  void flush() override {
    // The driver is only tested here, not called: with no graphics driver no GL command is issued.
    if (DriverGraphics::getSingleton() != nullptr) glFlush();
  }
  void endFrame() override {
    if (DriverGraphics* driver = DriverGraphics::getSingleton()) driver->endFrame();
  }
  bool isTakingScreenshot() const override {
    const DriverGraphics* driver = DriverGraphics::getSingleton();
    return driver != nullptr && driver->isTakingScreenshot();
  }
  void setRenderStyle(const std::string& name) override {
    if (DriverGraphics* driver = DriverGraphics::getSingleton()) driver->setRenderStyle(name);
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
  float getScaleFactor() const override {
    const DriverGraphics2d* driver = DriverGraphics2d::getSingleton();
    // The fallback has to be non-zero, since the engine's coordinate conversions divide by the
    // whole-pixel factor. With both factors at 1 and a zoom of 2, a touch 100 points right of the
    // centre lands 50 world units right of the camera.
    return driver != nullptr ? driver->getScaleFactor() : 1.0f;
  }
  float getScaleFactorInt() const override {
    const DriverGraphics2d* driver = DriverGraphics2d::getSingleton();
    return driver != nullptr ? driver->getScaleFactorInt() : 1.0f;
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
    // Without a driver the three counters stay untouched, so the caller must set them beforehand.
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
  // The qualification picks the free function; the bare name would find this method again and
  // recurse without end.
  void installMusicCallback() override { Vesk::installMusicCallback(); }
  void unloadSounds(const std::vector<std::string>& keep) override {
    if (DriverAudio* driver = DriverAudio::getSingleton()) driver->unloadSounds(keep);
  }
  void preloadSounds(const std::string& bank) override {
    if (DriverAudio* driver = DriverAudio::getSingleton()) driver->preloadSounds(bank);
  }
  bool isMusicPlaying() override {
    const DriverAudio* driver = DriverAudio::getSingleton();
    return driver != nullptr && driver->isMusicPlaying();
  }
  std::vector<std::string> getActiveCues() override {
    std::vector<std::string> cues;
    // The driver fills the local list. It stays empty without a driver, and saveGame then writes
    // no new cue table.
    if (const DriverAudio* driver = DriverAudio::getSingleton()) driver->getActiveCues(cues);
    return cues;
  }
  std::map<std::string, float> getMusicParams() override {
    std::map<std::string, float> params;
    if (DriverAudio* driver = DriverAudio::getSingleton()) driver->getMusicParams(params, false);
    return params;
  }
  float getMusicVolume() override {
    const DriverAudio* driver = DriverAudio::getSingleton();
    return driver != nullptr ? driver->getMusicVolume() : 0.0f;
  }
  void stopEvent(FMOD::Studio::EventInstance* instance) override {
    if (DriverAudio* driver = DriverAudio::getSingleton()) driver->stopEvent(instance);
  }
  // Asks the kit itself: the driver's own isPlaying answers false whatever
  // the instance does.
  bool isPlaying(FMOD::Studio::EventInstance* instance) override {
    if (instance == nullptr) return false;
    // Starts as stopped, so the state is defined before the kit fills it in.
    FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
    // A handle the kit rejects, such as one already released, gives an error code here and counts
    // as not playing.
    if (instance->getPlaybackState(&state) != FMOD_OK) return false;
    // An instance that is fading out is in the stopping state, so it answers false although it may
    // still be heard.
    return state == FMOD_STUDIO_PLAYBACK_PLAYING || state == FMOD_STUDIO_PLAYBACK_STARTING ||
           state == FMOD_STUDIO_PLAYBACK_SUSTAINING;
  }
};

// A failure code is passed on unchanged before anything is configured. After a success the
// singleton is used without a null check, so initialise() must have made it whenever it returns 0.
int32_t startAudioDriver() {
  const int32_t result = DriverAudio::initialise();
  if (result != 0) return result;
  DriverAudio* driver = DriverAudio::getSingleton();
  // The function captures nothing and finds the engine when it is called, so it gives the language
  // of that moment, or an empty string when there is no engine.
  driver->setLanguageSource([] {
    Engine* engine = Engine::getSingleton();
    return engine != nullptr ? engine->getLanguage() : std::string();
  });
  // Hands over the address of the engine's own configuration, which must therefore live as long as
  // the driver uses it. Without an engine this step is skipped and the start still succeeds.
  if (Engine* engine = Engine::getSingleton()) driver->setConfiguration(&engine->getConfigFile());
  return 0;
}

}  // namespace

// Each call builds a new driver that the caller owns. Engine::social() calls its maker only while
// it holds no driver, so later requests reuse the first one.
std::unique_ptr<WebTwoPointO> makeTwitterDriver(ConfigFile& configuration) {
  return std::make_unique<DriverTwitter>(DriverTwitter::settingsFrom(configuration), Platform::socialServices());
}

EnginePart<DriverInputInterface> inputDriverPart() {
  // Built on the first call and kept until the program exits, so the pointer given to the engine
  // stays valid across a stop and a new start.
  static InputDriverLink link;
  // The order follows EnginePart's fields: start, made, stop. The middle function returns the link
  // even if the start failed, so only the start's result tells whether a driver is there.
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
  // Starts through startAudioDriver and not DriverAudio::initialise directly, so that the language
  // source and configuration are set before the engine gets the link.
  return {&startAudioDriver, [] { return static_cast<DriverAudioInterface*>(&link); }, &DriverAudio::shutdown};
}

}  // namespace Vesk
