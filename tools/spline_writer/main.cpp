// spline_writer DESCRIPTION OUTPUT: writes the spline-map file OUTPUT from the
// readable description in DESCRIPTION (see spline_writer.h).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "spline_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DESCRIPTION OUTPUT\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read\n", argv[1]);
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Vesk::Tools::SplineMapDescription map;
  std::string error;
  std::string bytes;
  if (!Vesk::Tools::parseSplineDescription(text, map, error) || !Vesk::Tools::writeSplineFile(map, bytes, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "%s: cannot write\n", argv[2]);
    return 1;
  }
  return 0;
}
