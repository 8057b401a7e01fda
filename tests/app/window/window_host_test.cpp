// The desktop host in a real X server (this suite runs inside xvfb-run): the
// program opens its window on the bundle beside this file, xdotool clicks in
// it and presses Ctrl+S through the server, the window's pixels read back
// from the server show the scene's colour change after each, a resize reaches
// the view controller, and closing the window as a window manager does
// (WM_DELETE_WINDOW) ends the run with 0.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/fake/temporary_folder.h"

// Last: Xlib's macros (None, Bool, Status) would break the test headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using testing::HasSubstr;
using testing::Not;

// Bounds that only keep a broken run from hanging the suite: a sanitizer
// build on a busy machine opens its window within a few seconds.
constexpr auto kWindowLimit = std::chrono::seconds(90);
constexpr auto kChangeLimit = std::chrono::seconds(30);
constexpr auto kExitLimit = std::chrono::seconds(60);
constexpr auto kPollStep = std::chrono::milliseconds(50);

template <typename Condition>
bool waitFor(Clock::duration limit, Condition condition) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
  return true;
}

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

std::string describe(const std::optional<Rgb>& colour) {
  if (!colour) return "nothing readable";
  return "(" + std::to_string(colour->r) + ", " + std::to_string(colour->g) + ", " + std::to_string(colour->b) + ")";
}

// The scene's colours, as bundle/scenes/window/window.lua draws them.
constexpr Rgb kStart{200, 40, 40};
constexpr Rgb kTouched{40, 200, 40};
constexpr Rgb kShaken{40, 40, 200};

// Within 2 a channel: the colour goes through GL's float colour, and another
// rasteriser may round its last bit the other way.
bool near(const Rgb& a, const Rgb& b) {
  return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

// Runs a program with its arguments (no shell); its standard output when it
// exits with 0.
std::optional<std::string> runTool(const std::vector<std::string>& arguments) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string printed;
  char buffer[256];
  ssize_t got = 0;
  while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) printed.append(buffer, static_cast<std::size_t>(got));
  ::close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return printed;
}

bool xdotool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), XDOTOOL);
  return runTool(arguments).has_value();
}

// Read-back errors (the window not yet viewable, or gone) are answered by a
// null image; the default handler would end the test.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

int channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
  const unsigned long top = mask >> std::countr_zero(mask);
  return static_cast<int>(value * 255 / top);
}

class WindowHost : public testing::Test {
 protected:
  void SetUp() override {
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X server at DISPLAY: this suite runs inside xvfb-run (ctest starts it so)";
    XSetErrorHandler(ignoreXError);
  }

  // A program still running is asked to end (SDL2 takes SIGTERM as a quit,
  // so its buffered output is written), else killed; after a failure its
  // output is shown.
  void TearDown() override {
    if (running()) {
      ::kill(program, SIGTERM);
      if (!waitFor(kExitLimit, [&] { return !running(); })) {
        ::kill(program, SIGKILL);
        ::waitpid(program, nullptr, 0);
      }
    }
    if (HasFailure()) std::cout << "orren-vale printed:\n" << output();
    if (display != nullptr) XCloseDisplay(display);
  }

  // The program on the test's bundle, its output in a file, on this X
  // server even where a Wayland session is open. Leak checks are off: SDL2's
  // libdbus and Mesa's X11 driver keep allocations to the end, the driver
  // unloaded before the check so that its frames cannot be named in a
  // suppression. Memory errors and undefined behaviour still end the run,
  // and the headless suites check the engine's own leaks.
  void startProgram() {
    std::vector<std::string> environment;
    std::string asan = "ASAN_OPTIONS=";
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string variable = *entry;
      if (variable.rfind("ASAN_OPTIONS=", 0) == 0) {
        asan = variable + ":";
      } else if (variable.rfind("WAYLAND_DISPLAY=", 0) != 0 && variable.rfind("SDL_VIDEODRIVER=", 0) != 0 &&
                 variable.rfind("SDL_AUDIODRIVER=", 0) != 0) {
        environment.push_back(variable);
      }
    }
    environment.push_back(asan + "detect_leaks=0");
    environment.push_back("SDL_VIDEODRIVER=x11");
    // SDL2's file-writing audio driver stands in for a sound card: the
    // device opens and plays the kit's mix into the file.
    environment.push_back("SDL_AUDIODRIVER=disk");
    environment.push_back("SDL_DISKAUDIOFILE=" + audioPath());
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    std::vector<std::string> arguments = {ORREN_VALE_PROGRAM, "--data", WINDOW_BUNDLE, "--documents",
                                          folder.pathOf("documents")};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int spawned = posix_spawn(&program, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0) << "cannot start " << ORREN_VALE_PROGRAM;
  }

  bool running() {
    if (program <= 0 || exited) return false;
    int status = 0;
    if (::waitpid(program, &status, WNOHANG) != program) return true;
    exited = true;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }

  // The program's visible window, found through its process id; 0 when none.
  Window findWindow() {
    const std::optional<std::string> found =
        runTool({XDOTOOL, "search", "--onlyvisible", "--pid", std::to_string(program)});
    return found ? std::strtoul(found->c_str(), nullptr, 10) : 0;
  }

  std::optional<Rgb> colourAt(Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    const Rgb colour{channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                     channel(pixel, image->blue_mask)};
    XDestroyImage(image);
    return colour;
  }

  // Polls the window until three points across it show the colour; on
  // failure lastSeen holds what the middle showed.
  bool waitForColour(Window window, const Rgb& wanted) {
    return waitFor(kChangeLimit, [&] {
      bool all = true;
      for (const auto& [x, y] : {std::pair{20, 20}, std::pair{160, 240}, std::pair{300, 460}}) {
        const std::optional<Rgb> seen = colourAt(window, x, y);
        if (x == 160) lastSeen = seen;
        all = all && seen && near(*seen, wanted);
      }
      return all || !running();
    }) && running();
  }

  // What a window manager sends when the window's close button is pressed.
  void askToClose(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
  }

  std::string logPath() const { return folder.pathOf("program.log"); }
  std::string audioPath() const { return folder.pathOf("device.raw"); }
  std::string output() const {
    std::ifstream in(logPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  Vesk::Platform::TemporaryFolder folder;
  Display* display = nullptr;
  pid_t program = 0;
  bool exited = false;
  int exitCode = -1;
  std::optional<Rgb> lastSeen;
};

TEST_F(WindowHost, InputThroughTheServerChangesTheSceneAndClosingTheWindowEndsTheRun) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  Window window = 0;
  ASSERT_TRUE(waitFor(kWindowLimit, [&] { return (window = findWindow()) != 0 || !running(); }) && window != 0)
      << "no window within " << kWindowLimit.count() << " s (exited: " << exited << ", code " << exitCode << ")";
  const std::string id = std::to_string(window);

  ASSERT_TRUE(waitForColour(window, kStart)) << "the scene's first colour never showed; the middle shows "
                                             << describe(lastSeen);

  ASSERT_TRUE(xdotool({"mousemove", "--window", id, "160", "240", "click", "1"})) << "xdotool could not click";
  ASSERT_TRUE(waitForColour(window, kTouched)) << "the click did not reach the scene; the middle shows "
                                               << describe(lastSeen);

  ASSERT_TRUE(xdotool({"windowfocus", id})) << "xdotool could not focus the window";
  ASSERT_TRUE(xdotool({"key", "ctrl+s"})) << "xdotool could not press Ctrl+S";
  ASSERT_TRUE(waitForColour(window, kShaken)) << "Ctrl+S did not shake the scene; the middle shows "
                                              << describe(lastSeen);

  // A resize reaches the root view controller as a size transition, which
  // logs the view as it stood (as loading it did, twice).
  ASSERT_TRUE(xdotool({"windowsize", "--sync", id, "480", "320"})) << "xdotool could not resize the window";

  askToClose(window);
  ASSERT_TRUE(waitFor(kExitLimit, [&] { return !running(); }))
      << "the program did not end within " << kExitLimit.count() << " s of the window's close";
  const std::string printed = output();
  EXPECT_EQ(exitCode, 0);
  EXPECT_THAT(printed, Not(HasSubstr("Sanitizer")));
  EXPECT_THAT(printed, Not(HasSubstr("runtime error")));
  EXPECT_THAT(printed, Not(HasSubstr("Script error")));
  const std::size_t started = printed.find("Window: start\n");
  const std::size_t touched = printed.find("Window: touched\n");
  const std::size_t shaken = printed.find("Window: shaken\n");
  ASSERT_NE(shaken, std::string::npos);
  EXPECT_LT(started, touched);
  EXPECT_LT(touched, shaken);
  const std::string view = "Debug: 320.000000 480.000000 | 320.000000 480.000000 | 160.000000 240.000000\n";
  int viewLines = 0;
  for (std::size_t at = printed.find(view); at != std::string::npos; at = printed.find(view, at + 1)) ++viewLines;
  EXPECT_EQ(viewLines, 3);
  // The mix played on the device, and nothing about sound went wrong.
  EXPECT_GT(std::filesystem::exists(audioPath()) ? std::filesystem::file_size(audioPath()) : 0u, 0u);
  EXPECT_THAT(printed, Not(HasSubstr("Error")));
}

}  // namespace
