#include "spline_writer.h"

#include <charconv>
#include <sstream>

namespace Vesk::Tools {

namespace {

void put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

void zeros(std::string& out, std::size_t count) { out.append(count, '\0'); }

// Reads the next word as a decimal number up to limit. A word that is not one
// is put back (the stream is left short of its end), so callers can tell it
// from the end of the line.
bool readNumber(std::istringstream& words, uint64_t limit, uint64_t& value) {
  std::string word;
  const std::streampos before = words.tellg();
  if (!(words >> word)) return false;
  const auto [end, result] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (result == std::errc() && end == word.data() + word.size() && value <= limit) return true;
  words.clear();
  words.seekg(before);
  return false;
}

// A small linear congruential generator, so that maps do not depend on the
// standard library's engines.
struct Generator {
  uint32_t state;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

}  // namespace

bool parseSplineDescription(const std::string& text, SplineMapDescription& out, std::string& error) {
  out = SplineMapDescription();
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (const std::size_t comment = line.find('#'); comment != std::string::npos) line.erase(comment);
    std::istringstream words(line);
    std::string statement;
    if (!(words >> statement)) continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (statement == "node") {
      uint64_t x = 0;
      uint64_t y = 0;
      if (!readNumber(words, UINT32_MAX, x) || !readNumber(words, UINT32_MAX, y)) {
        error = where + "a node needs two unsigned coordinates";
        return false;
      }
      SplineMapDescription::Node node{static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0};
      std::string word;
      if (words >> word) {
        uint64_t group = 0;
        if (word != "group" || !readNumber(words, UINT16_MAX, group)) {
          error = where + "expected \"group G\" with G from 0 to 65535";
          return false;
        }
        node.lockGroup = static_cast<uint16_t>(group);
      }
      if (words >> word) {
        error = where + "unexpected \"" + word + "\"";
        return false;
      }
      out.nodes.push_back(node);
    } else if (statement == "spline") {
      uint64_t first = 0;
      uint64_t second = 0;
      if (!readNumber(words, out.nodes.size(), first) || !readNumber(words, out.nodes.size(), second) ||
          first >= out.nodes.size() || second >= out.nodes.size()) {
        error = where + "a spline needs two node numbers given above it";
        return false;
      }
      SplineMapDescription::Spline spline{static_cast<int>(first), static_cast<int>(second), {}};
      std::vector<uint64_t> coordinates;
      for (uint64_t value = 0; readNumber(words, UINT32_MAX, value);) coordinates.push_back(value);
      if (!words.eof() || coordinates.size() % 2 != 0) {
        error = where + "spline points come in pairs of unsigned coordinates";
        return false;
      }
      for (std::size_t i = 0; i < coordinates.size(); i += 2) {
        spline.points.emplace_back(static_cast<uint32_t>(coordinates[i]), static_cast<uint32_t>(coordinates[i + 1]));
      }
      out.splines.push_back(spline);
    } else {
      error = where + "unknown statement \"" + statement + "\"";
      return false;
    }
  }
  return true;
}

bool writeSplineFile(const SplineMapDescription& map, std::string& bytes, std::string& error) {
  bytes.clear();
  if (map.nodes.size() > 32767) {
    error = "more than 32767 nodes";
    return false;
  }
  std::vector<std::pair<uint32_t, uint32_t>> points;
  struct Written {
    int first, second, count, firstIndex;
  };
  std::vector<Written> splines;
  for (const SplineMapDescription::Spline& spline : map.splines) {
    if (spline.first < 0 || spline.second < 0 || std::size_t(spline.first) >= map.nodes.size() ||
        std::size_t(spline.second) >= map.nodes.size()) {
      error = "a spline names a node outside the map";
      return false;
    }
    // From the first node's position to the second's, each end added unless
    // the points given begin or end on it.
    const std::pair<uint32_t, uint32_t> from{map.nodes[std::size_t(spline.first)].x,
                                             map.nodes[std::size_t(spline.first)].y};
    const std::pair<uint32_t, uint32_t> to{map.nodes[std::size_t(spline.second)].x,
                                           map.nodes[std::size_t(spline.second)].y};
    const std::vector<std::pair<uint32_t, uint32_t>>& given = spline.points;
    std::vector<std::pair<uint32_t, uint32_t>> own;
    if (given.empty() || given.front() != from) own.push_back(from);
    own.insert(own.end(), given.begin(), given.end());
    if (given.empty() || given.back() != to) own.push_back(to);
    if (own.size() > 32767) {
      error = "a spline with more than 32767 points";
      return false;
    }
    splines.push_back({spline.first, spline.second, static_cast<int>(own.size()), static_cast<int>(points.size())});
    points.insert(points.end(), own.begin(), own.end());
  }
  if (points.size() > 65535) {
    error = "more than 65535 points";
    return false;
  }

  put32(bytes, static_cast<uint32_t>(map.nodes.size()));
  for (const SplineMapDescription::Node& node : map.nodes) {
    put32(bytes, node.x);
    put32(bytes, node.y);
    zeros(bytes, 12);
    put16(bytes, node.lockGroup);
    zeros(bytes, 6 + 4 + 8);
  }
  zeros(bytes, 2 * map.nodes.size());
  // Each spline's points are its own run of the list, in order.
  put32(bytes, static_cast<uint32_t>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) put16(bytes, static_cast<uint32_t>(i));
  put32(bytes, static_cast<uint32_t>(splines.size()));
  for (const Written& spline : splines) {
    put16(bytes, static_cast<uint32_t>(spline.first));
    put16(bytes, static_cast<uint32_t>(spline.second));
    put16(bytes, static_cast<uint32_t>(spline.count));
    put16(bytes, static_cast<uint32_t>(spline.firstIndex));
    zeros(bytes, 4);
  }
  zeros(bytes, 2 * splines.size());
  put32(bytes, static_cast<uint32_t>(points.size()));
  for (const auto& [x, y] : points) {
    put32(bytes, x);
    put32(bytes, y);
  }
  put32(bytes, 0);
  return true;
}

SplineMapDescription makeGridMap(int columns, int rows, uint32_t spacing, uint32_t seed) {
  SplineMapDescription map;
  Generator random{seed};
  const uint32_t jitter = spacing / 3 + 1;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      map.nodes.push_back({spacing * (uint32_t(column) + 1) + random.next() % jitter,
                           spacing * (uint32_t(row) + 1) + random.next() % jitter, 0});
    }
  }
  auto index = [columns](int column, int row) { return row * columns + column; };
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const bool dropRight = row != 0 && random.next() % 4 == 0;
      const bool dropDown = column != columns - 1 && random.next() % 4 == 0;
      if (column + 1 < columns && !dropRight) map.splines.push_back({index(column, row), index(column + 1, row), {}});
      if (row + 1 < rows && !dropDown) map.splines.push_back({index(column, row), index(column, row + 1), {}});
    }
  }
  return map;
}

}  // namespace Vesk::Tools
