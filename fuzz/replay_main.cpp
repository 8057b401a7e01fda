// The standalone driver of a fuzz target: runs LLVMFuzzerTestOneInput once
// over every file named on the command line and every file under every
// folder named there (in name order), so a target's seed corpus and its
// regression inputs run in the normal test suite without libFuzzer. A file
// whose name ends in ".gz" is unpacked first (an input past libFuzzer's
// 1 MB is kept packed). A crash is a crash of this program; the readers' own
// log lines go to /dev/null.
//   <target>_replay CORPUS_DIR... [FILE...]
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Built with AddressSanitizer, a replay stops at an allocation of more than
// 2 GB, as scripts/fuzz stops libFuzzer's runs (-malloc_limit_mb=2048): an
// input that asked for one fails here too. ASAN_OPTIONS may say otherwise.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=2048"; }

namespace {

std::vector<std::filesystem::path> inputsOf(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> inputs;
  if (std::filesystem::is_directory(path)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
  } else if (std::filesystem::is_regular_file(path)) {
    inputs.push_back(path);
  }
  return inputs;
}

// The input's bytes, in a buffer of their size: a read past their end is
// one past its heap block.
bool readInput(const std::filesystem::path& input, std::vector<uint8_t>& bytes) {
  bool read = true;
  if (input.extension() != ".gz") {
    std::ifstream in(input, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    read = !in.bad();
  } else {
    gzFile in = gzopen(input.c_str(), "rb");
    if (!in) return false;
    uint8_t part[65536];
    int got = 0;
    while ((got = gzread(in, part, sizeof part)) > 0) bytes.insert(bytes.end(), part, part + got);
    read = gzclose(in) == Z_OK && got == 0;
  }
  bytes.shrink_to_fit();
  return read;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR_OR_FILE...\n", argv[0]);
    return 2;
  }
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (!std::filesystem::exists(argv[i])) {
      std::fprintf(stderr, "Error: %s does not exist\n", argv[i]);
      return 2;
    }
    const std::vector<std::filesystem::path> found = inputsOf(argv[i]);
    inputs.insert(inputs.end(), found.begin(), found.end());
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "Error: no inputs to replay\n");
    return 2;
  }
  std::fflush(stdout);
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 2;
  for (const std::filesystem::path& input : inputs) {
    std::vector<uint8_t> bytes;
    if (!readInput(input, bytes)) {
      std::fprintf(stderr, "Error: cannot read %s\n", input.c_str());
      return 2;
    }
    std::fprintf(stderr, "%s\n", input.c_str());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::fprintf(stderr, "%zu inputs replayed\n", inputs.size());
  return 0;
}
