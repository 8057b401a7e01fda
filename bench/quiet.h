// Runs a benchmark's set-up with the engine's log lines sent to /dev/null, so
// start-up and scene-load messages do not mix with the figures.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace VeskBench {

template <typename Body>
void quiet(Body&& body) {
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  const int sink = ::open("/dev/null", O_WRONLY);
  if (sink >= 0) ::dup2(sink, STDOUT_FILENO);
  body();
  std::fflush(stdout);
  if (saved >= 0) ::dup2(saved, STDOUT_FILENO);
  if (sink >= 0) ::close(sink);
  if (saved >= 0) ::close(saved);
}

}  // namespace VeskBench
