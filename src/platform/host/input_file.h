// The headless host's scripted input: a text file of one event a line,
//   F down FINGER X Y | F move FINGER X Y | F up FINGER X Y
//   F tilt X Y Z | F shake | F text STRING | F return
//   F background | F foreground
//   F interruption begin | F interruption end | F memorywarning
// where F is the frame (0 is the first tick), FINGER 0 or 1, X and Y logical
// screen points (320 by 480, origin top-left) and tilt one accelerometer
// sample in g. '#' starts a comment anywhere on a line (so typed text cannot
// hold one); blank lines are skipped. The text of "text" is the rest of the
// line, trimmed at the end.
//
// The reader checks the whole file before anything runs: a malformed line, a
// frame smaller than the one before, a finger that goes down twice or moves or
// lifts while it is up, all fail with "<file>:<line>: <what is wrong>". The
// player then hands each frame's events to an InputSink before that frame's
// tick, fingers through a TouchTracker (a frame in which every finger rests
// hands in no touches), shakes as one burst of samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/vector3.h"
#include "platform/host/input_sink.h"
#include "platform/host/touch_tracker.h"

namespace Vesk::Platform {

enum class InputEventKind {
  Down, Move, Up, Tilt, Shake, Text, Return, Background, Foreground, Interruption, MemoryWarning, Count
};

// The words of the file, in the order of InputEventKind.
inline constexpr const char* kInputEventNames[] = {"down",   "move",       "up",         "tilt",
                                                   "shake",  "text",       "return",     "background",
                                                   "foreground", "interruption", "memorywarning"};
static_assert(std::size(kInputEventNames) == static_cast<size_t>(InputEventKind::Count));

struct InputRecord {
  uint64_t frame = 0;
  InputEventKind kind = InputEventKind::Shake;
  int32_t finger = 0;  // down, move, up
  Vector3 value;       // down, move, up: the logical point (z 0); tilt: the sample in g
  std::string text;    // text
  bool begins = false; // interruption: begin (true) or end
  int32_t line = 0;    // 1-based line of the file
};

struct InputFile {
  std::vector<InputRecord> records;  // in file order
  std::string error;                 // empty when the file is sound
  bool ok() const { return error.empty(); }
};

// Parses the file's text; fileName only names it in errors. On an error the
// records are empty.
InputFile parseInputFile(std::string_view text, std::string_view fileName);
// Reads and parses the file at path; an unreadable file is an error naming it.
InputFile readInputFile(const std::string& path);

class InputFilePlayer {
 public:
  // Maps a logical screen point to view points, as the device's touches are
  // placed; the identity when empty.
  using ToView = std::function<Vector3(const Vector3& logical)>;

  explicit InputFilePlayer(std::vector<InputRecord> records, ToView toView = {});

  // Hands the sink, in file order, every record of this frame and of earlier
  // frames not yet delivered. Call it once before each tick with the tick's
  // frame.
  void deliverFrame(uint64_t frame, InputSink& sink);

  // All records have been delivered (fingers may still be held).
  bool finished() const { return next == records.size(); }

 private:
  void deliver(const InputRecord& record, InputSink& sink);

  std::vector<InputRecord> records;
  ToView toView;
  size_t next = 0;
  TouchTracker fingers;
};

}  // namespace Vesk::Platform
