// The headless input file: what the reader accepts, the errors that stop a
// run before its first frame, and what the player hands the sink frame by
// frame (through the touch tracker).
#include "platform/host/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "input_recorder.h"
#include "platform/host/files.h"
#include "platform/host/fake/temporary_folder.h"
#include "platform/host/touch_tracker.h"

namespace {

using Vesk::Vector3;
using Vesk::Platform::FingerChange;
using Vesk::Platform::InputEventKind;
using Vesk::Platform::InputFilePlayer;
using Vesk::Platform::InputRecord;
using Vesk::Platform::parseInputFile;
using Vesk::Platform::TouchTracker;
using Lines = std::vector<std::string>;

// One script covers the tolerances together: blanks before a frame number, a tab between fields, a
// comment after an event, CRLF beside plain LF, and several events in one frame.
TEST(InputFile, ReadsEveryKindWithCommentsBlanksAndCarriageReturns) {
  const auto file = parseInputFile(
      "# a tap, a tilt and a name\n"
      "\n"
      "0 down 0 160 240   # press\r\n"
      "  2 move 0 -12.5 500.25\n"
      "2 up 0 1e1 2\n"
      "3 tilt 0.5 -1 0\n"
      "3\tshake\n"
      "7 text  Orren  Vale  \n"
      "7 return\n"
      "9 background\n"
      "10 foreground\n"
      "11 interruption begin\n"
      "12 interruption  end\n"
      "12 memorywarning\n",
      "in.txt");
  ASSERT_TRUE(file.ok()) << file.error;
  // The script has fourteen lines; the comment line and the blank one make no record, which leaves
  // twelve. The check is fatal because the indexing below relies on it.
  ASSERT_EQ(file.records.size(), 12u);
  const InputRecord& down = file.records[0];
  EXPECT_EQ(down.frame, 0u);
  EXPECT_EQ(down.kind, InputEventKind::Down);
  EXPECT_EQ(down.finger, 0);
  EXPECT_EQ(down.value, Vector3(160.0f, 240.0f, 0.0f));
  EXPECT_EQ(down.line, 3);
  // Touch records carry X and Y in the vector and leave Z at 0.
  EXPECT_EQ(file.records[1].value, Vector3(-12.5f, 500.25f, 0.0f));
  EXPECT_EQ(file.records[2].value, Vector3(10.0f, 2.0f, 0.0f));
  EXPECT_EQ(file.records[3].kind, InputEventKind::Tilt);
  EXPECT_EQ(file.records[3].value, Vector3(0.5f, -1.0f, 0.0f));
  EXPECT_EQ(file.records[4].kind, InputEventKind::Shake);
  EXPECT_EQ(file.records[5].kind, InputEventKind::Text);
  // Typed text loses the blanks around it but keeps those inside, so both spaces between the words
  // survive.
  EXPECT_EQ(file.records[5].text, "Orren  Vale");
  EXPECT_EQ(file.records[6].kind, InputEventKind::Return);
  EXPECT_EQ(file.records[7].kind, InputEventKind::Background);
  EXPECT_EQ(file.records[8].kind, InputEventKind::Foreground);
  EXPECT_EQ(file.records[8].frame, 10u);
  EXPECT_EQ(file.records[8].line, 11);
  EXPECT_EQ(file.records[9].kind, InputEventKind::Interruption);
  EXPECT_TRUE(file.records[9].begins);
  EXPECT_EQ(file.records[10].kind, InputEventKind::Interruption);
  EXPECT_FALSE(file.records[10].begins);
  EXPECT_EQ(file.records[11].kind, InputEventKind::MemoryWarning);
}

TEST(InputFile, AnEmptyFileHasNoEvents) {
  const auto file = parseInputFile("# nothing\n\n   \n", "in.txt");
  EXPECT_TRUE(file.ok());
  EXPECT_TRUE(file.records.empty());
}

// Files saved by other editors: a byte-order mark first, CR-only line ends
// (old Mac), and a mix of all three line ends; errors still name the line.
TEST(InputFile, AByteOrderMarkIsSkippedAndEveryLineEndEndsALine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"\xEF\xBB\xBF" "0 down 0 1 2\n3 up 0 1 2\n", ""},
      {"0 down 0 1 2\r3 up 0 1 2\r", ""},
      {"\xEF\xBB\xBF# taps\r0 down 0 1 2\r\n\r3 up 0 1 2", ""},
      {"0 down 0 1 2\r\r3 up 0 1\r", "in.txt:3: \"up\" needs FINGER X Y"},
  };
  for (const auto& c : cases) {
    const auto file = parseInputFile(c.text, "in.txt");
    EXPECT_EQ(file.error, c.error) << c.text;
    // The case that must fail has no records to look at.
    if (!file.ok()) continue;
    ASSERT_EQ(file.records.size(), 2u) << c.text;
    EXPECT_EQ(file.records[1].frame, 3u) << c.text;
    EXPECT_EQ(file.records[1].kind, InputEventKind::Up) << c.text;
  }
}

TEST(InputFile, MalformedLinesNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The one-line cases check the fields: names are case-sensitive, a frame is a whole number from
  // 0 up, and 1e99 is refused because it does not fit a float. The cases with several lines check
  // what is carried from line to line: the last frame number, and which fingers are down and since
  // which line.
  const Case cases[] = {
      {"x down 0 1 2", "in.txt:1: expected a frame number, not \"x\""},
      {"-1 down 0 1 2", "in.txt:1: expected a frame number, not \"-1\""},
      {"1.5 shake", "in.txt:1: expected a frame number, not \"1.5\""},
      {"4", "in.txt:1: frame 4 has no event"},
      {"\n4 jump", "in.txt:2: unknown event \"jump\" (down, move, up, tilt, shake, text, return, background, "
                   "foreground, interruption or memorywarning)"},
      {"0 Down 0 1 2", "in.txt:1: unknown event \"Down\" (down, move, up, tilt, shake, text, return, background, "
                       "foreground, interruption or memorywarning)"},
      {"0 interruption", "in.txt:1: \"interruption\" needs begin or end"},
      {"0 interruption Begin", "in.txt:1: \"interruption\" needs begin or end"},
      {"0 interruption end now", "in.txt:1: \"interruption\" needs begin or end"},
      {"0 memorywarning low", "in.txt:1: \"memorywarning\" takes nothing after it"},
      {"0 down 0 1", "in.txt:1: \"down\" needs FINGER X Y"},
      {"0 down 0 1 2 3", "in.txt:1: \"down\" needs FINGER X Y"},
      {"0 down 2 1 2", "in.txt:1: FINGER must be 0 or 1, not \"2\""},
      {"0 down a 1 2", "in.txt:1: FINGER must be 0 or 1, not \"a\""},
      {"0 down 0 nan 2", "in.txt:1: X must be a finite number, not \"nan\""},
      {"0 down 0 1 inf", "in.txt:1: Y must be a finite number, not \"inf\""},
      {"0 down 0 1e99 2", "in.txt:1: X must be a finite number, not \"1e99\""},
      {"0 down 0 1,5 2", "in.txt:1: X must be a finite number, not \"1,5\""},
      {"0 tilt 0 1", "in.txt:1: \"tilt\" needs X Y Z"},
      {"0 tilt 0 1 z", "in.txt:1: Z must be a finite number, not \"z\""},
      {"0 shake hard", "in.txt:1: \"shake\" takes nothing after it"},
      {"0 return 1", "in.txt:1: \"return\" takes nothing after it"},
      {"0 text   # only a comment", "in.txt:1: \"text\" needs the text to type"},
      {"5 shake\n3 shake", "in.txt:2: frame 3 comes after frame 5: frames must not decrease"},
      {"0 down 0 1 2\n1 down 0 3 4", "in.txt:2: finger 0 is down already (since line 1)"},
      {"0 move 1 1 2", "in.txt:1: finger 1 is not down"},
      {"0 down 1 1 2\n0 up 1 1 2\n0 up 1 1 2", "in.txt:3: finger 1 is not down"},
  };
  for (const Case& c : cases) {
    const auto file = parseInputFile(c.text, "in.txt");
    EXPECT_EQ(file.error, c.error) << c.text;
    // One bad line discards the good ones before it too: "5 shake" is valid, yet no record is left
    // once "3 shake" follows it.
    EXPECT_TRUE(file.records.empty()) << c.text;
  }
}

TEST(InputFile, ReadsFromDiskAndNamesAnUnreadableFile) {
  Vesk::Platform::TemporaryFolder folder;
  const std::string path = folder.path() + "/taps.txt";
  std::ofstream(path) << "0 down 1 5 6\n1 up 1 5 6\n2 down 0 7 8 9\n";
  const auto file = Vesk::Platform::readInputFile(path);
  EXPECT_EQ(file.error, path + ":3: \"down\" needs FINGER X Y");

  const auto missing = Vesk::Platform::readInputFile(folder.path() + "/none.txt");
  EXPECT_EQ(missing.error, "cannot read the input file \"" + folder.path() + "/none.txt\"");

  // A FIFO with no writer would block the open for ever.
  const std::string fifo = folder.path() + "/fifo.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Vesk::Platform::readInputFile(fifo).error, "the input file \"" + fifo + "\" is not a regular file");
  // A folder gets the same message as the FIFO, not the one for a file that cannot be read.
  EXPECT_EQ(Vesk::Platform::readInputFile(folder.path()).error,
            "the input file \"" + folder.path() + "\" is not a regular file");
  // The general file reader has to refuse the FIFO by itself as well, without waiting for a
  // writer.
  EXPECT_FALSE(Vesk::Platform::readWholeFile(fifo).has_value());
}

// Plays a script through a real player into a recorder. A test calls load() first, then frame()
// with rising numbers; the player keeps its place and its touches between those calls.
class InputPlayerTest : public testing::Test {
 protected:
  // The text must parse, since the player is made only from good records. Without a mapping, touch
  // points reach the sink as written in the script.
  void load(const char* text, InputFilePlayer::ToView toView = {}) {
    auto file = parseInputFile(text, "in.txt");
    ASSERT_TRUE(file.ok()) << file.error;
    player = std::make_unique<InputFilePlayer>(std::move(file.records), std::move(toView));
  }
  // The sink's lines of one frame.
  Lines frame(uint64_t number) {
    player->deliverFrame(number, sink);
    // Taking also empties the recorder, so the next call returns only what its own frame
    // delivered.
    return sink.take();
  }

  // Null until load() has run.
  std::unique_ptr<InputFilePlayer> player;
  InputRecorder sink;
};

TEST_F(InputPlayerTest, OnlyFramesWhereAFingerChangesHandInTouches) {
  load("0 down 0 10 20\n"
       "2 move 0 11 21\n"
       "2 down 1 50 60\n"
       "4 up 0 12 22\n"
       "5 up 1 50 60\n");
  // Identities count from 1 in the order touches begin and are not the script's finger numbers:
  // finger 0 is touch 1 here.
  EXPECT_EQ(frame(0), Lines({"touches 1:began@10,20"}));
  EXPECT_EQ(frame(1), Lines());
  // The two records of frame 2 make two calls. The second lists finger 0 again, as stationary at
  // its last point, because a call carries every touch that is down and not just the changed one.
  EXPECT_EQ(frame(2), Lines({"touches 1:moved@11,21", "touches 1:stationary@11,21 2:began@50,60"}));
  EXPECT_EQ(frame(3), Lines());
  // The lifted finger is still listed in the call that ends it, at the point of the up event, and
  // is gone from the next one.
  EXPECT_EQ(frame(4), Lines({"touches 1:ended@12,22 2:stationary@50,60"}));
  // The up in frame 5 is still waiting, so the player is not finished although frame 4 has been
  // delivered.
  EXPECT_FALSE(player->finished());
  EXPECT_EQ(frame(5), Lines({"touches 2:ended@50,60"}));
  EXPECT_TRUE(player->finished());
  EXPECT_EQ(frame(6), Lines());
}

TEST_F(InputPlayerTest, AFingerThatComesDownAgainIsANewTouch) {
  load("0 down 0 1 1\n0 up 0 1 1\n0 down 0 2 2\n1 up 0 2 2\n");
  // Records of one frame are not merged, so a press, a lift and a new press give three calls. The
  // second press gets identity 2, and its tap count stays 1, or the line would end in "x2".
  EXPECT_EQ(frame(0), Lines({"touches 1:began@1,1", "touches 1:ended@1,1", "touches 2:began@2,2"}));
  EXPECT_EQ(frame(1), Lines({"touches 2:ended@2,2"}));
}

TEST_F(InputPlayerTest, OtherEventsGoToTheSinkInFileOrder) {
  load("1 tilt 0 1 0\n"
       "1 text Nell\n"
       "1 return\n"
       "2 shake\n"
       "3 background\n"
       "4 foreground\n"
       "5 interruption begin\n"
       "5 memorywarning\n"
       "6 interruption end\n");
  EXPECT_EQ(frame(0), Lines());
  EXPECT_EQ(frame(1), Lines({"accel 0,1,0", "text Nell", "return"}));
  // One shake record becomes seven samples within a single frame: a spike of -2.5 on Z, then six
  // at rest with -1.
  EXPECT_EQ(frame(2), Lines({"accel 0,0,-2.5", "accel 0,0,-1", "accel 0,0,-1", "accel 0,0,-1", "accel 0,0,-1",
                             "accel 0,0,-1", "accel 0,0,-1"}));
  EXPECT_EQ(frame(3), Lines({"resign"}));
  EXPECT_EQ(frame(4), Lines({"active"}));
  EXPECT_EQ(frame(5), Lines({"interruption begin", "memory warning"}));
  EXPECT_EQ(frame(6), Lines({"interruption end"}));
}

TEST_F(InputPlayerTest, ALateFrameCatchesUpOnEarlierEvents) {
  load("1 return\n3 background\n5 foreground\n");
  // Frames 0 to 3 are never asked for. Frame 4 delivers everything due up to and including itself,
  // in file order, and leaves the event of frame 5 for its own call.
  EXPECT_EQ(frame(4), Lines({"return", "resign"}));
  EXPECT_EQ(frame(5), Lines({"active"}));
}

TEST_F(InputPlayerTest, TouchPointsAreMappedToTheViewAndSamplesAreNot) {
  load("0 down 0 160 240\n0 tilt 0.5 0.5 0\n",
       [](const Vector3& p) { return Vector3(p.x * 2.0f, p.y * 2.0f + 88.0f, 0.0f); });
  // The mapping doubles both coordinates and adds 88 to Y: 160 becomes 320, and 240 becomes 480 +
  // 88 = 568. The tilt values come out as written.
  EXPECT_EQ(frame(0), Lines({"touches 1:began@320,568", "accel 0.5,0.5,0"}));
}

TEST(TouchTracker, ChangesAppliedTogetherMakeOneEvent) {
  InputRecorder sink;
  TouchTracker tracker;
  // The last number of the first entry is its tap count; the second entry leaves it out and gets
  // 1. Fingers 7 and 9 show that any finger number will do, as the tracker hands out identities 1
  // and 2 itself.
  const FingerChange both[] = {{FingerChange::Kind::Down, 7, 1, 2, 2}, {FingerChange::Kind::Down, 9, 3, 4}};
  tracker.apply(both, sink);
  // Finger 8 never came down, so its move is dropped without disturbing the other two in the same
  // list.
  const FingerChange moves[] = {{FingerChange::Kind::Move, 7, 5, 6}, {FingerChange::Kind::Move, 9, 7, 8},
                                {FingerChange::Kind::Move, 8, 0, 0}};
  tracker.apply(moves, sink);
  const FingerChange unknown[] = {{FingerChange::Kind::Up, 8, 0, 0}};
  tracker.apply(unknown, sink);
  // Three lists give two lines, because a list with nothing but an unknown finger makes no call.
  // The tap count given at the press is still reported with the move.
  EXPECT_EQ(sink.take(), Lines({"touches 1:began@1,2x2 2:began@3,4", "touches 1:moved@5,6x2 2:moved@7,8"}));
}

TEST(TouchTracker, ABeginAndEndInOneChangeListGoOutApart) {
  InputRecorder sink;
  TouchTracker tracker;
  // A touch has one phase in each call, so a press and lift of the same finger cannot share one;
  // the tracker splits the list to keep the press from being lost.
  const FingerChange tap[] = {{FingerChange::Kind::Down, 0, 1, 1}, {FingerChange::Kind::Up, 0, 2, 2}};
  tracker.apply(tap, sink);
  EXPECT_EQ(sink.take(), Lines({"touches 1:began@1,1", "touches 1:ended@2,2"}));
  EXPECT_FALSE(tracker.anyDown());
}

TEST(TouchTracker, CancelForgetsEveryFinger) {
  InputRecorder sink;
  TouchTracker tracker;
  tracker.cancel(sink);  // nothing down: no call
  tracker.down(0, 1, 1, sink);
  tracker.down(0, 2, 2, sink);  // down again: a move
  tracker.cancel(sink);
  tracker.down(0, 3, 3, sink);
  // The cancel is a single call without touches. Identities run on after it, so finger 0 returns
  // as touch 2 and cannot be mistaken for the cancelled one.
  EXPECT_EQ(sink.take(), Lines({"touches 1:began@1,1", "touches 1:moved@2,2", "cancel", "touches 2:began@3,3"}));
}

}  // namespace
