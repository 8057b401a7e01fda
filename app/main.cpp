// The program's entry point: reads the command line, checks the bundle,
// picks the back end (an SDL2 window with its GL ES 1 context when a display
// is present, else EGL off-screen with the virtual clock), launches the
// application shell and runs the frame loop: each frame the scripted input of
// that frame, then the host's events, then one refresh of the shell. The
// back ends are chosen here and nowhere else, the audio kit's bank reader
// among them (the bundle's ".bank" files, through the sound-bank reader) and
// where the kit's mix goes (the window's audio device, or the --audio file).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "drivers/app_shell.h"
#include "drivers/audio_driver.h"
#include "drivers/file_system.h"
#include "drivers/graphics_driver.h"
#include "drivers/input_driver.h"
#include "engine/config_file.h"
#include "engine/log.h"
#include "engine/numeric.h"
#include "game/script_state.h"
#include "options.h"
#include "platform/gl/egl/egl_headless.h"
#include "platform/gl/sdl/sdl_gl_view.h"
#include "platform/host/headless_host.h"
#include "platform/host/input_file.h"
#include "platform/host/sdl/sdl_window.h"
#include "platform/audiokit/wav_file_output.h"
#include "platform/host/system_host.h"
#include "soundbank/bank_file_reader.h"

namespace {

constexpr int64_t kHeadlessFrames = 180;
constexpr int kFailure = 1;
constexpr int kBadCommandLine = 2;

struct Size {
  int32_t width = 320;
  int32_t height = 480;
};

// The drawable's size from the bundle's "config.txt" ("width" and "height",
// default 320 by 480), read before the engine starts so that the view can
// be made at that size.
Size configuredSize() {
  Vesk::DriverFileSystem::initialise();
  Vesk::ConfigFile config("config.txt", true);
  const Size size{Vesk::toInt32(config.get("width", 320.0f)), Vesk::toInt32(config.get("height", 480.0f))};
  Vesk::DriverFileSystem::shutdown();
  return size;
}

// Empty when the bundle can be listed; else what is wrong, naming it.
std::string checkBundle(const std::string& folder) {
  std::error_code error;
  std::filesystem::directory_iterator listing(folder, error);
  if (error) return "data folder \"" + folder + "\" cannot be read: " + error.message();
  return "";
}

bool hasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Hands the frame's scripted input to the shell, mapped onto the view as
// touches are.
void playInput(std::optional<Vesk::Platform::InputFilePlayer>& player, uint64_t frame, Vesk::AppShell& shell) {
  if (player) player->deliverFrame(frame, shell);
}

int run(const Options& options, Vesk::Platform::HeadlessHost* headless, Vesk::Platform::SdlWindow* window,
        std::optional<Vesk::Platform::InputFilePlayer>& player) {
  Vesk::AppShell shell;
  if (const int32_t code = shell.launch([] { return std::make_unique<ScriptState>(); }); code != 0) {
    Vesk::log(Vesk::LOG_ERROR, "orren-vale: the engine failed to start (code %d)\n", static_cast<int>(code));
    return code;
  }

  const std::optional<int64_t> frames = headless != nullptr ? options.frames.value_or(kHeadlessFrames) : options.frames;
  for (int64_t frame = 0; !frames || frame < *frames; ++frame) {
    const auto index = static_cast<uint64_t>(frame);
    playInput(player, index, shell);
    if (window != nullptr && !window->pumpEvents(shell)) break;
    if (headless != nullptr) headless->advanceFrame();
    const bool last = frames && frame + 1 == *frames;
    Vesk::DriverGraphics* graphics = Vesk::DriverGraphics::getSingleton();
    if (last && !options.screenshot.empty() && graphics != nullptr) graphics->requestScreenshot(options.screenshot);
    shell.refresh();
    if (window != nullptr) window->waitForNextRefresh();
  }

  if (!options.screenshot.empty()) {
    const Vesk::DriverGraphics* graphics = Vesk::DriverGraphics::getSingleton();
    const std::string written = graphics != nullptr ? graphics->getLastScreenshotPath() : std::string();
    if (written.empty()) {
      Vesk::log(Vesk::LOG_ERROR, "orren-vale: no screenshot was written (the last frame did not draw)\n");
      return kFailure;
    }
    std::printf("orren-vale: screenshot written to %s\n", written.c_str());
  }
  return 0;
}

// Completes the sound file of the run, when one was asked for.
int finishAudio(int code, const Options& options, FMOD::WavFileOutput& file) {
  if (options.audio.empty()) return code;
  if (const std::string error = file.close(); !error.empty()) {
    Vesk::log(Vesk::LOG_ERROR, "orren-vale: audio file %s\n", error.c_str());
    return code != 0 ? code : kFailure;
  }
  std::printf("orren-vale: audio written to %s\n", options.audio.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  options.data = VESK_DEFAULT_DATA_DIR;
  if (const std::string error = parseOptions(argc, argv, options); !error.empty()) {
    std::fprintf(stderr, "orren-vale: %s (see --help)\n", error.c_str());
    return kBadCommandLine;
  }
  if (options.help) {
    std::fputs(helpText(VESK_DEFAULT_DATA_DIR, kHeadlessFrames).c_str(), stdout);
    return 0;
  }

  Vesk::Platform::HostFolders folders{options.data, options.documents};
  std::string problem = Vesk::Platform::prepareHostFolders(folders);
  if (problem.empty()) problem = checkBundle(folders.bundle);
  if (!problem.empty()) {
    Vesk::log(Vesk::LOG_ERROR, "orren-vale: %s\n", problem.c_str());
    return kFailure;
  }

  std::optional<Vesk::Platform::InputFilePlayer> player;
  if (!options.input.empty()) {
    Vesk::Platform::InputFile script = Vesk::Platform::readInputFile(options.input);
    if (!script.ok()) {
      Vesk::log(Vesk::LOG_ERROR, "orren-vale: %s\n", script.error.c_str());
      return kFailure;
    }
    // Logical points become view points through the fit the shell gives the
    // input driver at launch.
    player.emplace(std::move(script.records), [](const Vesk::Vector3& logical) {
      const Vesk::DriverInput* input = Vesk::DriverInput::getSingleton();
      return input != nullptr ? Vesk::DriverInput::viewFromLogical(logical, input->getViewFit()) : logical;
    });
  }

  // Lives until the end of main, past the audio driver the engine ends.
  Vesk::SoundBank::BankFileReader banks;
  Vesk::DriverAudio::setBankSource(&banks);
  // The same for the file the sound goes to, when asked for.
  FMOD::WavFileOutput audioFile;
  if (!options.audio.empty()) {
    if (const std::string error = audioFile.open(options.audio); !error.empty()) {
      Vesk::log(Vesk::LOG_ERROR, "orren-vale: audio file %s\n", error.c_str());
      return kFailure;
    }
    Vesk::DriverAudio::setMixOutput(&audioFile);
  }

  const bool windowed = !options.headless && hasDisplay();
  std::unique_ptr<Vesk::Platform::SystemHost> host;
  Vesk::Platform::HeadlessHost* headless = nullptr;
  if (windowed) {
    host = std::make_unique<Vesk::Platform::SystemHost>(folders);
  } else {
    auto virtualClock = std::make_unique<Vesk::Platform::HeadlessHost>(folders);
    headless = virtualClock.get();
    host = std::move(virtualClock);
  }
  const Vesk::Platform::ScopedHost installedHost(*host);
  const Size size = configuredSize();
  // The view is loaded at the drawable's size before the launch.
  host->viewController().viewDidLoad(static_cast<float>(size.width), static_cast<float>(size.height));

  if (!windowed) {
    Vesk::Platform::EglHeadlessView view(size.width, size.height);
    const Vesk::Platform::ScopedGlView installedView(view);
    return finishAudio(run(options, headless, nullptr, player), options, audioFile);
  }
  Vesk::Platform::SdlWindow window(Vesk::AppShell::kTitle, size.width, size.height, host->viewController());
  if (!window.ok()) {
    Vesk::log(Vesk::LOG_ERROR, "orren-vale: no window (%s); --headless runs without one\n", window.error().c_str());
    return kFailure;
  }
  if (options.audio.empty()) Vesk::DriverAudio::setMixOutput(&window.audioOutput());
  Vesk::Platform::SdlGlView view(window.get());
  const Vesk::Platform::ScopedGlView installedView(view);
  return finishAudio(run(options, nullptr, &window, player), options, audioFile);
}
