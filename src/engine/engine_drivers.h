// What the engine's frame tick, scene switch and services ask of the drivers
// that face the device: input, audio, graphics and 2-D drawing, and the
// social network (WebTwoPointO, the social driver's own interface). The
// engine reaches them only through these interfaces, so tests put recording
// fakes in their place; engine_parts.h links the real drivers behind them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/vector3.h"
#include "drivers/graphics_driver.h"
#include "drivers/social_driver.h"

namespace FMOD::Studio {
class EventInstance;
}

namespace Vesk {

// The input driver (DriverInput).
class DriverInputInterface {
 public:
  virtual ~DriverInputInterface() = default;
  // Once a frame: released touch slots become free.
  virtual void update() = 0;
  // Touch slot 0 or 1 on the logical screen (another slot reads as an
  // unmoved touch at the origin): its position, and that position minus the
  // previous one.
  virtual Vector3 getControllerPosition(int32_t slot) = 0;
  virtual Vector3 getVelocity(int32_t slot) = 0;
};

// The audio driver (DriverAudio).
class DriverAudioInterface {
 public:
  virtual ~DriverAudioInterface() = default;
  // Once a frame: the kit's update (its callbacks arrive inside it), without
  // moving the listener or with the listener at the world camera.
  virtual void update() = 0;
  virtual void update(const Vector3& listener) = 0;
  // The kit's memory counters, for the debug read-out; a counter the driver
  // does not fill keeps what it held.
  virtual void getMemoryUsage(int32_t* current, int32_t* peak, int32_t* other) = 0;

  // The scene switch's music reset and sound-bank settling.
  virtual void fadeOutMusic() = 0;
  virtual bool isCueActive(std::string& cue) = 0;
  // Stops, allowing fade-out, every pooled instance that the keep list spares.
  virtual void stopAllEvents(const std::vector<std::string>& keep) = 0;
  // Removes the game's beat and marker callback, and gives it back.
  virtual void clearBeatCallback() = 0;
  virtual void installMusicCallback() = 0;
  // Unloads the sample data of every bank whose name is not kept.
  virtual void unloadSounds(const std::vector<std::string>& keep) = 0;
  virtual void preloadSounds(const std::string& bank) = 0;

  // What a save records of the music: whether it plays, the active cue
  // names (byte-wise ascending), the music event's parameters with non-zero
  // values, and the music volume.
  virtual bool isMusicPlaying() = 0;
  virtual std::vector<std::string> getActiveCues() = 0;
  virtual std::map<std::string, float> getMusicParams() = 0;
  virtual float getMusicVolume() = 0;

  // One instance of the kit (the ambiance): stop with fade-out allowed, and
  // whether its playback state is playing, starting or sustaining. Null and
  // stale handles stop nothing and do not play.
  virtual void stopEvent(FMOD::Studio::EventInstance* instance) = 0;
  virtual bool isPlaying(FMOD::Studio::EventInstance* instance) = 0;
};

// The graphics driver (DriverGraphics).
class DriverGraphicsInterface {
 public:
  virtual ~DriverGraphicsInterface() = default;
  // Opens the world pass with the world camera's zoom and what the driver
  // needs of the camera.
  virtual void beginFrame(const Vector3& zoom, const t_FrameCamera& camera) = 0;
  // Flushes the GL command stream.
  virtual void flush() = 0;
  // Presents the frame, or writes it as a screenshot when one is pending.
  virtual void endFrame() = 0;
  virtual bool isTakingScreenshot() const = 0;
  // The drawing style by name; unknown names change nothing.
  virtual void setRenderStyle(const std::string& name) = 0;
};

// The 2-D drawing driver (DriverGraphics2d).
class DriverGraphics2dInterface {
 public:
  virtual ~DriverGraphics2dInterface() = default;
  // Draws and empties the queue of the pass.
  virtual void flushRenderQueue() = 0;
  // Opens and ends the overlay pass; opened with the HUD camera's zoom and
  // alpha.
  virtual void beginOverlay(const Vector3& zoom, float hudCameraAlpha) = 0;
  virtual void endOverlay() = 0;
  // The screen fit: points to pixels, and its whole-pixel part (1 without a
  // driver).
  virtual float getScaleFactor() const = 0;
  virtual float getScaleFactorInt() const = 0;
};

}  // namespace Vesk
