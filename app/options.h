// The program's command line:
//   orren-vale [--data DIR] [--documents DIR] [--headless] [--frames N]
//              [--input FILE] [--screenshot FILE] [--audio FILE] [--help]
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct Options {
  std::string data;
  std::string documents;  // empty: the default Documents folder
  bool headless = false;
  std::optional<int64_t> frames;
  std::string input;       // empty: no scripted input
  std::string screenshot;  // empty: none
  std::string audio;       // empty: the sound goes to the audio device (windowed) or nowhere
  bool help = false;
};

// Fills options from the arguments after the program's name; returns an
// empty text, or what is wrong with the command line.
std::string parseOptions(int argc, const char* const* argv, Options& options);

// What --help prints.
std::string helpText(const std::string& defaultData, int64_t defaultHeadlessFrames);
