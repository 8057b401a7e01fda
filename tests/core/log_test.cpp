/*
 * Captures standard output to check what the logger prints at each level: levels 1 to 3 get a
 * prefix, lower ones print bare and 4 prints nothing.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string logged(int level, const char* text) {
  testing::internal::CaptureStdout();
  Vesk::log(level, "%s", text);
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(Log, PrefixesByLevelAndDropsAboveThree) {
  struct Case { int level; const char* expected; };
  const Case cases[] = {
      {1, "Error: m\n"}, {2, "Warning: m\n"}, {3, "Debug: m\n"}, {0, "m\n"}, {-1, "m\n"}, {4, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(logged(c.level, "m\n"), c.expected) << "level " << c.level;
}

TEST(Log, AddsNoLineEndAndPassesDataAsData) {
  // The text is an argument of "%s", so its own percent signs are printed unchanged.
  EXPECT_EQ(logged(2, "100%s %d"), "Warning: 100%s %d");
}

}  // namespace
