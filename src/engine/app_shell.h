// The application shell: what the device's application delegate and GL view
// do, over whichever host runs the program. It starts the engine, pushes the
// game's state, asks for the first scene ("scene" of "config.txt", default
// "titlescreen") and drives the frame loop; it is the one InputSink of the
// hosts, handing touches and accelerometer samples to the input driver and
// the application's active state to the audio driver and the frame source.
// The host's loop calls refresh() once per display refresh (the desktop at
// the display's pace, headless once per virtual frame); the shell ticks the
// engine on every frameInterval-th refresh while the frame source runs. The
// hosts pump their own events each refresh, so the shell never gives a
// refresh to the run loop instead of a tick. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/host/input_sink.h"

namespace Vesk {

class GameState;

class AppShell final : public Platform::InputSink {
 public:
  static constexpr const char* kTitle = "Orren Vale";

  AppShell() = default;
  // Drops the state, then stops the engine and every part it started.
  ~AppShell() override;
  AppShell(const AppShell&) = delete;
  AppShell& operator=(const AppShell&) = delete;

  // Makes the game's state once the engine runs; the shell owns it.
  using StateMaker = std::function<std::unique_ptr<GameState>()>;

  // The launch: Engine::initialise with the title; on success the input
  // driver turns with the keyboard, the state is made and pushed, the first
  // scene is requested without a purge, the input driver gets the view fit
  // and frames begin. Returns 0, or the engine's start-up code, after which
  // nothing else is done and nothing ticks.
  int32_t launch(const StateMaker& makeState);
  bool isLaunched() const { return launched; }
  // The first scene asked for; empty before launch.
  const std::string& getFirstScene() const { return firstScene; }

  // The frame source. startAnimation twice makes one source; stopAnimation
  // when stopped does nothing.
  void startAnimation();
  void stopAnimation();
  bool isAnimating() const { return animating; }
  // Display refreshes per tick; values below 1 are ignored. A change while
  // running restarts the source.
  void setAnimationFrameInterval(int32_t interval);
  int32_t getAnimationFrameInterval() const { return frameInterval; }

  // One display refresh: true when the engine ticked. Nothing ticks before a
  // successful launch (the platform driver does not exist yet) or while the
  // frame source is stopped.
  bool refresh();
  // Ticks so far.
  uint64_t getTickCount() const { return ticks; }

  // The hosts' input. Touches and samples go to the input driver with entity
  // destruction deferred until they return.
  void touchesChanged(std::span<const Platform::Touch> touches) override;
  void touchesCancelled() override;
  void acceleration(const Vector3& sample) override;
  // Typed text, Backspace and the return key go to the text field that
  // holds the keyboard (none: dropped).
  void textTyped(const std::string& text) override;
  void backspacePressed() override;
  void returnPressed() override;
  // Resigning: music paused, master volume 0, frames stopped. Becoming
  // active: the engine's moon segment synced to the clock (after a launch),
  // frames started, music resumed, master volume 1.
  void resignActive() override;
  void becomeActive() override;
  // An interruption's beginning suspends the audio kit's mixer, its end
  // resumes it.
  void audioInterruption(bool began) override;
  // Writes "------------MEMORY WARNING!--------------" to standard output.
  void memoryWarning() override;

 private:
  std::unique_ptr<GameState> state;
  bool engineStarted = false;
  bool launched = false;
  bool animating = false;
  int32_t frameInterval = 1;
  // Refreshes since the frame source last started.
  uint64_t refreshes = 0;
  uint64_t ticks = 0;
  std::string firstScene;
};

}  // namespace Vesk
