// The program's command line and the errors it stops on before the first
// frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/host/headless_host.h"
#include "program_fixture.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// The tests launch the built program as a child process and judge it only by exit status and
// merged output, each from its own fixture object and so its own folder. The statuses tell
// outcomes apart: 2 for a refused command line, 1 for a bundle or file that stops the start,
// otherwise 0 or the script's own code.
class Program : public ProgramTest {};

TEST_F(Program, HelpExplainsEveryOptionAndExitsWithZero) {
  const ProgramRun run = runProgram("--help");
  EXPECT_EQ(run.status, 0);
  for (const char* option : {"--data DIR", "--documents DIR", "--headless", "--frames N", "--input FILE",
                             "--screenshot FILE", "--audio FILE", "--help"}) {
    EXPECT_THAT(run.output, HasSubstr(option)) << option;
  }
  // The line is logged for a scene load, so its absence shows that the run ended before one.
  EXPECT_THAT(run.output, Not(HasSubstr("Loading scene")));

  // The calendar a headless run starts at, as the headless host keeps it.
  const Vesk::Platform::LocalDate start = Vesk::Platform::utcDate(Vesk::Platform::HeadlessHost::kCalendarStart);
  // The text takes 20 characters and a terminator. The minutes are a literal 00, so only the
  // start's hour is compared.
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:00 UTC", start.year, start.month, start.day, start.hour);
  EXPECT_THAT(run.output, HasSubstr(date));
}

// The arguments go into the shell command unquoted, so "--frames -1" reaches the program as two
// words.
struct BadLine {
  const char* arguments;
  const char* message;
};

class ProgramCommandLine : public ProgramTest, public testing::WithParamInterface<BadLine> {};

TEST_P(ProgramCommandLine, IsRefusedWithExitCodeTwo) {
  const ProgramRun run = runProgram(GetParam().arguments);
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.output, HasSubstr(GetParam().message));
  EXPECT_THAT(run.output, HasSubstr("see --help"));
}

// A bare --frames really comes last: the fixture adds only 2>&1 after it, which the shell removes.
// With 10x, the leading digits must not pass as 10.
INSTANTIATE_TEST_SUITE_P(Cases, ProgramCommandLine,
                         testing::Values(BadLine{"--fast", "unknown option \"--fast\""},
                                         BadLine{"--frames", "--frames needs a value"},
                                         BadLine{"--frames -1", "--frames needs a whole number"},
                                         BadLine{"--frames 10x", "not \"10x\""}));

TEST_F(Program, AMissingBundleIsAnErrorNamingTheFolder) {
  const std::string missing = folder.pathOf("no-such-bundle");
  const ProgramRun run = runProgram("--headless --data " + quoted(missing));
  EXPECT_EQ(run.status, 1);
  // The double quotes belong to the program's message; the shell has already removed those that
  // quoted() added.
  EXPECT_THAT(run.output, HasSubstr("\"" + missing + "\""));
  EXPECT_THAT(run.output, Not(HasSubstr("Engine::initialise")));
}

TEST_F(Program, AnAudioFileThatCannotBeWrittenStopsBeforeTheFirstFrame) {
  const std::string path = folder.pathOf("no-such-folder/run.wav");
  const ProgramRun run = runProgram("--headless --frames 3 --data " + quoted(DEMO_BUNDLE) + " --audio " + quoted(path));
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.output, HasSubstr("audio file \"" + path + "\" cannot be written"));
  EXPECT_THAT(run.output, Not(HasSubstr("Loading scene")));
}

TEST_F(Program, AMalformedInputFileStopsBeforeTheFirstFrame) {
  // The first line is well formed and the second has the unknown word jump, so the error must
  // carry :2:, counted from 1.
  folder.write("input.txt", "0 down 0 10 10\n5 jump 0 1 1\n");
  const ProgramRun run = runProgram("--headless --frames 3 --data " + quoted(DEMO_BUNDLE) + " --input " +
                                    quoted(folder.pathOf("input.txt")));
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.output, HasSubstr(folder.pathOf("input.txt") + ":2:"));
  EXPECT_THAT(run.output, Not(HasSubstr("Loading scene")));
}

TEST_F(Program, ABundleWithoutScenesStillRunsItsFramesAndExitsWithZero) {
  folder.write("empty/config.txt", "scene nowhere\n");
  const ProgramRun run = runProgram("--frames 2 --data " + quoted(folder.pathOf("empty")));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output,
              HasSubstr("Scene folder \"scenes/nowhere\" does not exist: the switch is refused (switchScene)"));
}

TEST_F(Program, AScriptEndingTheProcessKeepsItsExitCodeAndExitsCleanly) {
  folder.write("exiting/config.txt", "scene bye\nluaext lua\nxmlext xml\n");
  // 3 differs from the program's own 0, 1 and 2 and from the fixture's -1 for a run ended by a
  // signal, so it can only come from the script.
  folder.write("exiting/scenes/bye/bye.lua", "os.exit(3)\n");
  const ProgramRun run = runProgram("--frames 2 --data " + quoted(folder.pathOf("exiting")));
  EXPECT_EQ(run.status, 3) << run.output;
  // Sanitizer reports go to standard error, which the fixture merges into the output.
  EXPECT_THAT(run.output, Not(HasSubstr("Sanitizer"))) << run.output;
  EXPECT_THAT(run.output, Not(HasSubstr("runtime error"))) << run.output;
}

}  // namespace
