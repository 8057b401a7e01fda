// The program's entry point. Until the application shell exists this is a
// smoke run: it reads the command line, installs the host, starts the drivers
// that exist (the audio driver with the bundle's sound banks), reads the first
// scene from "config.txt", ticks a few frames printing the platform clock,
// and says that no scene runs yet.
//
// orren-vale [--data DIR] [--documents DIR] [--headless] [--frames N]
//            [--input FILE] [--screenshot FILE]
#include <charconv>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "drivers/audio_driver.h"
#include "drivers/file_system.h"
#include "drivers/platform_driver.h"
#include "engine/config_file.h"
#include "engine/log.h"
#include "platform/host/headless_host.h"
#include "platform/host/system_host.h"
#include "soundbank/bank_file_reader.h"

namespace {

constexpr int kSmokeFrames = 10;

struct Options {
  std::string data = VESK_DEFAULT_DATA_DIR;
  std::string documents;
  bool headless = false;
  int frames = -1;  // -1: not given
};

// Fills options from argv; on a bad command line logs the error and returns
// false.
bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const bool takesValue = option == "--data" || option == "--documents" || option == "--frames" ||
                            option == "--input" || option == "--screenshot";
    if (option == "--headless") {
      options.headless = true;
      continue;
    }
    if (!takesValue) {
      Vesk::log(Vesk::LOG_ERROR, "unknown option \"%s\"\n", option.c_str());
      return false;
    }
    if (i + 1 >= argc) {
      Vesk::log(Vesk::LOG_ERROR, "%s needs a value\n", option.c_str());
      return false;
    }
    const std::string value = argv[++i];
    if (option == "--data") {
      options.data = value;
    } else if (option == "--documents") {
      options.documents = value;
    } else if (option == "--frames") {
      int frames = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), frames);
      if (error != std::errc() || end != value.data() + value.size() || frames < 0) {
        Vesk::log(Vesk::LOG_ERROR, "--frames needs a whole number of frames, not \"%s\"\n", value.c_str());
        return false;
      }
      options.frames = frames;
    } else {
      Vesk::log(Vesk::LOG_WARNING, "%s %s ignored: the application shell is not built yet\n", option.c_str(),
                value.c_str());
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) return 2;

  Vesk::Platform::HostFolders folders{options.data, options.documents};
  const std::string folderError = Vesk::Platform::prepareHostFolders(folders);
  if (!folderError.empty()) {
    Vesk::log(Vesk::LOG_ERROR, "%s\n", folderError.c_str());
    return 1;
  }

  // The back end is chosen here and nowhere else.
  std::unique_ptr<Vesk::Platform::SystemHost> host;
  Vesk::Platform::HeadlessHost* headless = nullptr;
  if (options.headless) {
    auto virtualClock = std::make_unique<Vesk::Platform::HeadlessHost>(folders);
    headless = virtualClock.get();
    host = std::move(virtualClock);
  } else {
    host = std::make_unique<Vesk::Platform::SystemHost>(folders);
  }
  const Vesk::Platform::ScopedHost installed(*host);

  // The engine's start-up order: file system, then platform.
  if (const int32_t code = Vesk::DriverFileSystem::initialise(); code != 0) {
    Vesk::log(Vesk::LOG_ERROR, "the file-system driver failed to start (%d)\n", code);
    return 1;
  }
  if (const int32_t code = Vesk::DriverPlatform::initialise(); code != 0) {
    Vesk::log(Vesk::LOG_ERROR, "the platform driver failed to start (%d)\n", code);
    return 1;
  }
  Vesk::DriverPlatform& platform = *Vesk::DriverPlatform::getSingleton();
  // The audio kit reads the bundle's banks through the sound-bank reader.
  Vesk::SoundBank::BankFileReader banks;
  Vesk::DriverAudio::setBankSource(&banks);
  if (const int32_t code = Vesk::DriverAudio::initialise(); code != 0) {
    Vesk::log(Vesk::LOG_ERROR, "the audio driver failed to start (%d)\n", code);
    return 1;
  }
  Vesk::DriverAudio& audio = *Vesk::DriverAudio::getSingleton();
  if (!audio.getLastError().empty()) Vesk::log(Vesk::LOG_ERROR, "%s", audio.getLastError().c_str());
  Vesk::log(Vesk::LOG_DEBUG, "bundle %s, Documents %s, %s clock, language %s\n", folders.bundle.c_str(),
            folders.documents.c_str(), headless != nullptr ? "virtual" : "system", platform.getLanguage());

  Vesk::ConfigFile config("config.txt", true);
  const std::string scene = config.get("scene", "titlescreen");
  Vesk::log(Vesk::LOG_DEBUG, "first scene: \"%s\" (scenes/%s); not loaded in a smoke run\n", scene.c_str(),
            scene.c_str());

  int frames = options.frames;
  if (frames < 0) {
    frames = kSmokeFrames;
    Vesk::log(Vesk::LOG_DEBUG, "no --frames given: the smoke run ticks %d frames\n", frames);
  }
  for (int frame = 0; frame < frames; ++frame) {
    if (headless != nullptr) {
      headless->advanceFrame();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    platform.update();
    audio.update();
    Vesk::log(Vesk::LOG_DEBUG, "frame %d: platform clock %u ms\n", frame, platform.getMilliseconds());
  }

  Vesk::log(0, "orren-vale: smoke run only, the application shell is not built yet\n");
  Vesk::DriverAudio::shutdown();
  Vesk::DriverAudio::setBankSource(nullptr);
  Vesk::DriverPlatform::shutdown();
  Vesk::DriverFileSystem::shutdown();
  return 0;
}
