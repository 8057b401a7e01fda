// What test code writes to standard output, the log among it: the one
// capture every suite uses to check its log lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

template <typename Body>
std::string printed(Body&& body) {
  testing::internal::CaptureStdout();
  body();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}
