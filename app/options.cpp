/*
 * Turns the command line into an Options value and builds the usage text. The parser tries the
 * switches that stand alone first, then checks that the word is one that takes a value, and only
 * then consumes the argument after it. The first mistake ends the parse with its message. A field
 * whose option does not appear keeps what the caller stored in it, which is how the default data
 * folder set in main survives.
 */
#include "options.h"

#include <charconv>
#include <limits>

namespace {

// A name added here also needs its own branch in parseOptions: the last branch there takes
// whatever is left as --frames and would read the value as a number.
bool takesValue(const std::string& option) {
  return option == "--data" || option == "--documents" || option == "--frames" || option == "--input" ||
         option == "--screenshot" || option == "--audio";
}

}  // namespace

// Fields are written as the words are met, so after an error the earlier options are already
// stored. A repeated option keeps its last value. --help does not stop the parse, so "--help
// --bogus" is still an error.
std::string parseOptions(int argc, const char* const* argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      options.help = true;
      continue;
    }
    if (option == "--headless") {
      options.headless = true;
      continue;
    }
    // Tested before the missing value, so a misspelt last word is reported as unknown.
    if (!takesValue(option)) return "unknown option \"" + option + "\"";
    if (i + 1 >= argc) return option + " needs a value";
    // The next word is taken whatever it looks like: "--input --headless" stores "--headless" as
    // the file name and leaves the switch off.
    const std::string value = argv[++i];
    if (option == "--data") {
      options.data = value;
    } else if (option == "--documents") {
      options.documents = value;
    } else if (option == "--input") {
      options.input = value;
    } else if (option == "--screenshot") {
      options.screenshot = value;
    } else if (option == "--audio") {
      options.audio = value;
    } else {
      int64_t frames = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), frames);
      // The end check rejects trailing text: "12x" parses as 12 but stops at the x. An empty
      // value, a leading space or plus sign, and a number beyond 64 bits set the error instead.
      if (error != std::errc() || end != value.data() + value.size() || frames < 0) {
        return "--frames needs a whole number of frames (0 or more), not \"" + value + "\"";
      }
      // Zero is stored too, and differs from an absent option: main then runs no frames instead of
      // the default count.
      options.frames = frames;
    }
  }
  return "";
}

// Both defaults are passed in, so the text shows the values the caller really uses.
std::string helpText(const std::string& defaultData, int64_t defaultHeadlessFrames) {
  return "Usage: orren-vale [OPTION]...\n"
         "Runs Orren Vale on a bundle of game data: in a window when a display is present\n"
         "(DISPLAY or WAYLAND_DISPLAY set), else headless.\n"
         "\n"
         "  --data DIR         the bundle: config.txt, scenes/, textures/, locales/ ...\n"
         "                     (default " +
         defaultData +
         ")\n"
         "  --documents DIR    where the save file and screenshots go (default\n"
         "                     $XDG_DATA_HOME/orren-vale, else ~/.local/share/orren-vale)\n"
         "  --headless         no window even when a display is present: an off-screen\n"
         "                     surface of the configured size, a virtual clock that\n"
         "                     moves exactly 1/60 s a frame and a calendar that starts\n"
         "                     at 2000-01-01 00:00 UTC whatever the date (the moon and\n"
         "                     its phase are that night's), so a run is deterministic\n"
         "  --frames N         run exactly N frames after start-up, then exit with 0\n"
         "                     (headless default " +
         std::to_string(defaultHeadlessFrames) +
         "; windowed: until the window closes)\n"
         "  --input FILE       scripted input, one event a line: \"F down|move|up FINGER X Y\",\n"
         "                     \"F tilt X Y Z\", \"F shake\", \"F text STRING\", \"F return\",\n"
         "                     \"F background\", \"F foreground\"; F is the frame (0 the first),\n"
         "                     X and Y logical points (320 by 480, origin top-left), '#'\n"
         "                     starts a comment\n"
         "  --screenshot FILE  write the last frame as a PNG file (a relative path is taken\n"
         "                     inside the Documents folder) and print where it went\n"
         "  --audio FILE       write the whole run's sound as a 16-bit stereo WAV file at\n"
         "                     48 kHz instead of playing it (a relative path is taken\n"
         "                     from the working directory, not the Documents folder):\n"
         "                     800 frames a headless frame, so the same run gives the\n"
         "                     same bytes\n"
         "  --help             print this text and exit\n"
         "\n"
         "Window controls: the left mouse button is one finger, with Ctrl held a second\n"
         "finger mirrored through the centre; the right button is a finger of its own;\n"
         "the arrow keys tilt the device, Home lays it flat, Ctrl+S shakes it.\n"
         "Exit status: 0 after a run, 1 for a bad bundle, input file or window, 2 for a\n"
         "bad command line, or the engine's start-up code when it fails to start.\n";
}
