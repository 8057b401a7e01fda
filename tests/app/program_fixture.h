// Runs the built program with arguments in a fresh Documents folder and
// hands back its exit status and everything it printed (standard output and
// standard error together). DISPLAY and WAYLAND_DISPLAY are cleared, so runs
// without --headless are headless too.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/host/fake/temporary_folder.h"

struct ProgramRun {
  int status = -1;
  std::string output;
};

inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs the program with its Documents folder at documents; arguments are
// already quoted where needed. The caller's language settings are dropped, so
// a run is English unless environment, NAME=VALUE words set for the run
// (quoted where needed), says otherwise.
inline ProgramRun runOrrenVale(const std::string& documents, const std::string& arguments,
                               const std::string& environment = "") {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG " +
                              environment + " " + quoted(ORREN_VALE_PROGRAM) + " --documents " + quoted(documents) +
                              " " + arguments + " 2>&1";
  ProgramRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class ProgramTest : public testing::Test {
 protected:
  // arguments: already quoted where needed.
  ProgramRun runProgram(const std::string& arguments) { return runOrrenVale(documents(), arguments); }

  std::string documents() const { return folder.pathOf("documents"); }

  Vesk::Platform::TemporaryFolder folder;
};
