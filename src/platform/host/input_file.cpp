/*
 * Turns the text of an input script into records and plays them back into an InputSink. Parsing
 * goes line by line: the comment is cut off, nextWord takes words from the front of a view, and
 * parseLine fills one record or returns a message. parseInputFile then checks what one line cannot
 * show, the frame order and which fingers are down, and stops at the first error. The player walks
 * the finished records with an index that only moves forward.
 */
#include "platform/host/input_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/host/files.h"

namespace Vesk::Platform {

namespace {

constexpr std::string_view kBlanks = " \t\r\f\v";

// The line without its comment and trailing blanks.
std::string_view withoutComment(std::string_view line) {
  // Without a '#', find gives npos and substr keeps the whole line.
  line = line.substr(0, line.find('#'));
  const size_t end = line.find_last_not_of(kBlanks);
  return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

// Splits off the next word; rest is what follows it, blanks skipped.
std::string_view nextWord(std::string_view& rest) {
  // From " 12 down 0 1" this returns "12" and leaves "down 0 1". An empty result means that no
  // word was left, and rest is then empty too, which callers use to detect missing or surplus
  // words.
  const size_t start = rest.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(start);
  // The last word on a line has no blank after it: find_first_of gives npos, which min turns into
  // the length.
  const size_t end = std::min(rest.find_first_of(kBlanks), rest.size());
  const std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  const size_t after = rest.find_first_not_of(kBlanks);
  rest = after == std::string_view::npos ? std::string_view() : rest.substr(after);
  return word;
}

// from_chars stops at the first character that does not fit, so the word counts only if it was
// used up to its end: "12" passes, "12x" does not. An empty word, a number too large for the type
// and, for an unsigned type, a minus sign are refused too.
template <typename Number>
std::optional<Number> parseWhole(std::string_view word) {
  Number value{};
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// from_chars also accepts "inf" and "nan", hence the extra isfinite test.
std::optional<float> parseFinite(std::string_view word) {
  float value = 0.0f;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The position in the name table is the enum value, so the two must stay in the same order. The
// match is exact, case included.
std::optional<InputEventKind> kindNamed(std::string_view word) {
  for (size_t i = 0; i < std::size(kInputEventNames); ++i) {
    if (word == kInputEventNames[i]) return static_cast<InputEventKind>(i);
  }
  return std::nullopt;
}

std::string quoted(std::string_view word) {
  // Appended, not "\"" + string&&: GCC 12 misreads that as an overlapping copy.
  std::string text = "\"";
  text += word;
  text += '"';
  return text;
}

// Parses one line that holds more than a comment into record; returns what is
// wrong, or "".
std::string parseLine(std::string_view rest, InputRecord& record) {
  // rest is this function's own copy of the view and shrinks as words are taken; the words point
  // into the caller's text.
  const std::string_view frameWord = nextWord(rest);
  const std::optional<uint64_t> frame = parseWhole<uint64_t>(frameWord);
  if (!frame) return "expected a frame number, not " + quoted(frameWord);
  record.frame = *frame;

  const std::string_view kindWord = nextWord(rest);
  if (kindWord.empty()) return "frame " + std::string(frameWord) + " has no event";
  const std::optional<InputEventKind> kind = kindNamed(kindWord);
  if (!kind) {
    return "unknown event " + quoted(kindWord) +
           " (down, move, up, tilt, shake, text, return, background, foreground, interruption or memorywarning)";
  }
  record.kind = *kind;

  const std::string name(kindWord);
  switch (record.kind) {
    case InputEventKind::Text:
      // Blanks before the text went with the kind word and those at the end with the comment, but
      // blanks inside it stay: "5 text a  b" types "a  b" with both blanks.
      if (rest.empty()) return "\"text\" needs the text to type";
      record.text = std::string(rest);
      return "";
    case InputEventKind::Down:
    case InputEventKind::Move:
    case InputEventKind::Up: {
      std::array<std::string_view, 3> words;
      for (std::string_view& word : words) word = nextWord(rest);
      // An empty third word means too few arguments, a non-empty rest too many.
      if (words[2].empty() || !rest.empty()) return quoted(name) + " needs FINGER X Y";
      const std::optional<int32_t> finger = parseWhole<int32_t>(words[0]);
      if (!finger || (*finger != 0 && *finger != 1)) return "FINGER must be 0 or 1, not " + quoted(words[0]);
      const std::optional<float> x = parseFinite(words[1]);
      const std::optional<float> y = parseFinite(words[2]);
      if (!x) return "X must be a finite number, not " + quoted(words[1]);
      if (!y) return "Y must be a finite number, not " + quoted(words[2]);
      record.finger = *finger;
      record.value = Vector3(*x, *y, 0.0f);
      return "";
    }
    case InputEventKind::Tilt: {
      std::array<std::string_view, 3> words;
      for (std::string_view& word : words) word = nextWord(rest);
      if (words[2].empty() || !rest.empty()) return "\"tilt\" needs X Y Z";
      std::array<float, 3> g{};
      for (size_t i = 0; i < words.size(); ++i) {
        const std::optional<float> value = parseFinite(words[i]);
        if (!value) return std::string(1, "XYZ"[i]) + " must be a finite number, not " + quoted(words[i]);
        g[i] = *value;
      }
      record.value = Vector3(g[0], g[1], g[2]);
      return "";
    }
    case InputEventKind::Interruption: {
      const std::string_view phase = nextWord(rest);
      if ((phase != "begin" && phase != "end") || !rest.empty()) return "\"interruption\" needs begin or end";
      record.begins = phase == "begin";
      return "";
    }
    // The kinds left here carry no arguments, so a further word is an error.
    default:
      if (!rest.empty()) return quoted(name) + " takes nothing after it";
      return "";
  }
}

}  // namespace

InputFile parseInputFile(std::string_view text, std::string_view fileName) {
  InputFile file;
  // The line each finger came down on, 0 while it is up.
  std::array<int32_t, 2> downSince{0, 0};
  // Starting at 0 lets any first frame number pass.
  uint64_t lastFrame = 0;
  int32_t lineNumber = 0;
  // Captures by reference, so the message carries the line being read when it is called. Dropping
  // the records keeps a caller from playing the part before the error.
  auto fail = [&](const std::string& what) {
    file.records.clear();
    file.error = std::string(fileName) + ":" + std::to_string(lineNumber) + ": " + what;
    return file;
  };

  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // The mark is not among the blanks, so left in place it would stick to the first word and spoil
  // the frame number.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  while (!text.empty()) {
    ++lineNumber;
    // A line ends at LF, CR LF or a lone CR.
    const size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view line = withoutComment(text.substr(0, end));
    const bool crlf = text.substr(end).starts_with("\r\n");
    // CR LF is taken as a pair so that it counts as one line: for "0 shake\r\n" end is 7 and 9
    // characters go. The min covers a last line without a line end, where end + 1 would pass the
    // end of the text.
    text.remove_prefix(std::min(end + (crlf ? 2 : 1), text.size()));
    // The line has been counted already, so skipped lines do not shift the numbers in errors.
    if (line.find_first_not_of(kBlanks) == std::string_view::npos) continue;

    InputRecord record;
    record.line = lineNumber;
    if (const std::string what = parseLine(line, record); !what.empty()) return fail(what);
    // Equal frames are allowed; several events can share one frame and keep their file order.
    if (record.frame < lastFrame) {
      return fail("frame " + std::to_string(record.frame) + " comes after frame " + std::to_string(lastFrame) +
                  ": frames must not decrease");
    }
    lastFrame = record.frame;

    const std::string finger = "finger " + std::to_string(record.finger);
    // Events without a finger leave record.finger at 0 and get a slot here as well, but only down,
    // move and up look at it or change it. A finger still down at the end of the file is no error.
    int32_t& since = downSince[static_cast<size_t>(record.finger & 1)];
    if (record.kind == InputEventKind::Down) {
      if (since != 0) return fail(finger + " is down already (since line " + std::to_string(since) + ")");
      since = lineNumber;
    } else if (record.kind == InputEventKind::Move || record.kind == InputEventKind::Up) {
      if (since == 0) return fail(finger + " is not down");
      if (record.kind == InputEventKind::Up) since = 0;
    }
    file.records.push_back(std::move(record));
  }
  return file;
}

InputFile readInputFile(const std::string& path) {
  // Opening a FIFO would wait for a writer.
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file passes. If stat itself fails, this
  // check is skipped and the read below decides.
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    InputFile file;
    file.error = "the input file " + quoted(path) + " is not a regular file";
    return file;
  }
  const std::optional<std::vector<uint8_t>> bytes = readWholeFile(path);
  if (!bytes) {
    InputFile file;
    file.error = "cannot read the input file " + quoted(path);
    return file;
  }
  // The view borrows bytes, which outlives the parse; the records hold their own copies of typed
  // text.
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  return parseInputFile(text, path);
}

InputFilePlayer::InputFilePlayer(std::vector<InputRecord> newRecords, ToView mapping)
    : records(std::move(newRecords)), toView(std::move(mapping)) {}

void InputFilePlayer::deliver(const InputRecord& record, InputSink& sink) {
  const auto finger = static_cast<uint64_t>(record.finger);
  // Calling an empty std::function would throw, so no mapping means the point as written. Only the
  // finger events use the result; a tilt sends its raw value, which is a sample and not a place on
  // the screen.
  const Vector3 point = toView ? toView(record.value) : record.value;
  switch (record.kind) {
    case InputEventKind::Down:
      fingers.down(finger, point.x, point.y, sink);
      break;
    case InputEventKind::Move:
      fingers.move(finger, point.x, point.y, sink);
      break;
    case InputEventKind::Up:
      fingers.up(finger, point.x, point.y, sink);
      break;
    case InputEventKind::Tilt:
      sink.acceleration(record.value);
      break;
    case InputEventKind::Shake:
      sendShakeBurst(sink);
      break;
    case InputEventKind::Text:
      sink.textTyped(record.text);
      break;
    case InputEventKind::Return:
      sink.returnPressed();
      break;
    case InputEventKind::Background:
      sink.resignActive();
      break;
    case InputEventKind::Foreground:
      sink.becomeActive();
      break;
    case InputEventKind::Interruption:
      sink.audioInterruption(record.begins);
      break;
    case InputEventKind::MemoryWarning:
      sink.memoryWarning();
      break;
    case InputEventKind::Count:
      break;
  }
}

// The test is "at or before", so a call that skips frames catches up. With records at frames 2, 2
// and 5, deliverFrame(3) delivers the first two and leaves next at 2; since next never goes back,
// no record is delivered twice.
void InputFilePlayer::deliverFrame(uint64_t frame, InputSink& sink) {
  while (next < records.size() && records[next].frame <= frame) deliver(records[next++], sink);
}

}  // namespace Vesk::Platform
