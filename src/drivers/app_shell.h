// The application shell: what the device's application delegate and GL view
// do, over whichever host runs the program. It starts the engine, pushes the
// game's state, asks for the first scene ("scene" of "config.txt", default
// "titlescreen") and drives the frame loop; it is the one InputSink of the
// hosts, handing touches and accelerometer samples to the input driver and
// the application's active state to the audio driver and the frame source.
// The host's loop calls refresh() once per display refresh (the desktop at
// the display's pace, headless once per virtual frame); every
// frameInterval-th refresh while the frame source runs is a frame callback,
// and so is an exposed view. A host whose device does not multitask has the
// frame callback give the run loop (the main queue) one pass instead of a
// tick once more than 150 ms have gone since the last pass; the hosts here
// answer as current devices do, so their runs never do. Main thread only.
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

  // Asks the installed host whether the device multitasks.
  AppShell();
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

  // One display refresh: true when the engine ticked. Nothing ticks while the
  // frame source is stopped.
  bool refresh();
  // The frame callback: true when the engine ticked. Nothing happens before a
  // successful launch (the platform driver does not exist yet). Pumping the
  // run loop by hand, a callback 151 ms or more after the last pass gives
  // the run loop a pass and no tick, except the first such callback, which
  // ticks; either stamps the pass.
  bool drawView();
  // A layout pass draws one frame.
  bool layoutSubviews() { return drawView(); }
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
  // The layout pass.
  void viewExposed() override { layoutSubviews(); }

 private:
  std::unique_ptr<GameState> state;
  bool engineStarted = false;
  bool launched = false;
  bool animating = false;
  bool manuallyRunLoop = true;
  int32_t frameInterval = 1;
  // The platform clock's milliseconds at the last run-loop pass; 0: none yet.
  uint32_t lastLoopTime = 0;
  // Refreshes since the frame source last started.
  uint64_t refreshes = 0;
  uint64_t ticks = 0;
  std::string firstScene;
};

}  // namespace Vesk
