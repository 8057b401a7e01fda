// Every call of LuaManager::callFunction in the engine's sources passes one
// variable argument per signature letter: the variadic reader cannot tell
// when one is missing, and no sanitizer sees it read past the last one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "source_folder.h"

namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The top-level arguments of the call whose "(" is at open, as texts; empty
// when the parentheses do not close.
std::vector<std::string> argumentsAt(const std::string& text, std::size_t open) {
  std::vector<std::string> arguments(1);
  int depth = 0;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const std::size_t start = i;
      for (++i; i < text.size() && text[i] != c; ++i) {
        if (text[i] == '\\') ++i;
      }
      arguments.back() += text.substr(start, i - start + 1);
      continue;
    }
    if (c == '(' || c == '{' || c == '[') ++depth;
    if (c == ')' || c == '}' || c == ']') {
      if (depth == 0) return arguments;
      --depth;
    }
    if (c == ',' && depth == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += c;
    }
  }
  return {};
}

// The letters of a signature given as a string literal ('>' is no argument);
// -1 for anything else.
int lettersOf(std::string argument) {
  argument.erase(0, argument.find_first_not_of(" \n\t"));
  argument.erase(argument.find_last_not_of(" \n\t") + 1);
  if (argument.size() < 2 || argument.front() != '"' || argument.back() != '"') return -1;
  int letters = 0;
  for (std::size_t i = 1; i + 1 < argument.size(); ++i) letters += argument[i] != '>' ? 1 : 0;
  return letters;
}

TEST(LuaCallSites, EverySignatureLetterHasItsArgument) {
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(sourceFolder()) / "src")) {
    if (entry.path().extension() != ".cpp") continue;
    const std::string text = readFile(entry.path());
    const std::string call = "callFunction(";
    for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
      const std::vector<std::string> arguments = argumentsAt(text, at + call.size() - 1);
      if (arguments.size() < 2) continue;
      const int letters = lettersOf(arguments[1]);
      if (letters < 0) continue;
      ++checked;
      EXPECT_EQ(static_cast<int>(arguments.size()) - 2, letters)
          << entry.path().filename().string() << ": callFunction(" << arguments[0] << "," << arguments[1] << ", ...)";
    }
  }
  EXPECT_GT(checked, 10);
}

}  // namespace
