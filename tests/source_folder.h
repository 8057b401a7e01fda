// The source folder that suites read the demo bundle, stored images and
// sources from: VESK_SOURCE_DIR when it is set (ctest sets it), else the
// folder this build was configured from, so a suite run by hand from the
// build folder finds it too. A folder without the sources stops the program
// at once with a message naming the variable.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline const std::string& sourceFolder() {
  static const std::string folder = [] {
    const char* set = std::getenv("VESK_SOURCE_DIR");
    std::string path = set != nullptr && *set != '\0' ? set : VESK_DEFAULT_SOURCE_DIR;
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::path(path) / "src", error) ||
        !std::filesystem::is_directory(std::filesystem::path(path) / "data", error)) {
      std::fprintf(stderr, "\"%s\" holds no sources (src/ and data/): set VESK_SOURCE_DIR to the source folder\n",
                   path.c_str());
      std::exit(2);
    }
    return path;
  }();
  return folder;
}

// A file of the demo bundle in the source folder (data/<name>); empty when it
// cannot be read.
inline std::string readDemoBundleFile(const std::string& name) {
  std::ifstream in(sourceFolder() + "/data/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
