// A fresh folder under the system's temporary folder for tests that touch real
// files; it is removed with everything in it when the object is destroyed.
// Header-only, so suites that link no fake can use it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace Vesk::Platform {

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return root; }
  // The absolute path of a name inside the folder.
  std::string pathOf(const std::string& relative) const { return root + "/" + relative; }

  // Writes the file (making its folders), replacing what was there.
  void write(const std::string& relative, const std::string& contents) const {
    const std::filesystem::path file = pathOf(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out) throw std::runtime_error("cannot write " + file.string());
  }
  void makeFolder(const std::string& relative) const {
    std::filesystem::create_directories(pathOf(relative));
  }
  // The file's contents; empty when it cannot be read.
  std::string read(const std::string& relative) const {
    std::ifstream in(pathOf(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::string root;
};

}  // namespace Vesk::Platform
