/*
 * Turns the bytes of one spline-map file into plain tables, then tests the indices that tie those
 * tables together. A section reader pairs the byte stream with the file's size, so a count is
 * compared with the bytes left before a table is sized by it. Reading stops at the first section
 * that does not fit, and the index check then runs on whatever tables were filled. The report on
 * splines that miss their nodes is a separate pass that relies on that check having succeeded.
 */
#include "world/spline_map_file.h"

#include <cinttypes>
#include <cstdio>

#include "services/file_system.h"
#include "services/stream.h"

namespace Vesk {

namespace {

// Bytes that follow the records of the node and spline sections.
uint64_t trailingBytes(uint32_t count) { return 2 * uint64_t{count & 0x0FFFFFFFu}; }

class SectionReader {
 public:
  // An entry without data gets size 0, so a nonzero count could not pass readCount.
  explicit SectionReader(const t_FileEntry& entry) : stream(entry), size(entry.data != nullptr ? entry.size : 0) {}

  // Reads a section's count and checks that count records of recordSize bytes
  // and the trailing bytes fit in what is left of the file; when they do not,
  // the file is cut short here (cut says where) and count is 0. A file that
  // ends before the count reads it as 0 (the stream warns), which fits.
  bool readCount(const char* section, uint32_t recordSize, uint64_t trailing(uint32_t), uint32_t& count) {
    count = stream.readUInt32();
    // The sum is done in 64 bits because a damaged count could wrap in 32: 107374183 records of 40
    // bytes are 4294967320 bytes, which would wrap to 24 and seem to fit. Three nodes need 3 * 40
    // + 6 = 126 bytes.
    const uint64_t needed = uint64_t{count} * recordSize + (trailing != nullptr ? trailing(count) : 0);
    // A position at or past the end gives 0 left; the bare unsigned subtraction could wrap to a
    // huge number.
    const uint64_t left = stream.getPosition() < size ? size - stream.getPosition() : 0;
    if (needed <= left) return true;
    char text[160];
    std::snprintf(text, sizeof text, "the %s section counts %" PRIu32 " records (%" PRIu64 " bytes) but %" PRIu64
                  " bytes follow", section, count, needed, left);
    cut = text;
    count = 0;
    return false;
  }

  Stream stream;
  std::string cut;

 private:
  uint32_t size;
};

// Keeps the bit pattern, so 0xFFFF becomes -1, which checkSplineFile refuses as an end node or a
// point count.
int16_t readInt16(Stream& stream) { return static_cast<int16_t>(stream.readUInt16()); }

// Reads the sections in order, up to the one the file is cut short in (the
// sections before it are kept).
void readSections(SectionReader& reader, SplineFile& out) {
  Stream& stream = reader.stream;
  uint32_t count = 0;
  if (!reader.readCount("node", kSplineNodeRecordSize, trailingBytes, count)) return;
  // Sized only after the count passed, so a damaged count cannot ask for a table out of proportion
  // to the file.
  out.nodes.resize(count);
  // The reads and skips must add up to kSplineNodeRecordSize (8 + 12 + 2 + 6 + 4 + 8 = 40), or
  // later records and sections would be read from the wrong offset.
  for (SplineFile::NodeRecord& node : out.nodes) {
    node.x = stream.readUInt32();
    node.y = stream.readUInt32();
    stream.skip(12);  // reserved fields
    node.lockGroup = stream.readUInt16();
    for (uint16_t& value : node.extra) value = stream.readUInt16();
    node.kept = static_cast<uint16_t>(stream.readUInt32() & 0xFFFFu);
    stream.skip(8);
  }
  // The mask in trailingBytes keeps this at or below 0x1FFFFFFE, so the cast loses nothing.
  stream.skip(static_cast<uint32_t>(trailingBytes(count)));

  if (!reader.readCount("point-index", 2, nullptr, count)) return;
  out.pointIndices.resize(count);
  for (uint16_t& index : out.pointIndices) index = stream.readUInt16();

  if (!reader.readCount("spline", kSplineRecordSize, trailingBytes, count)) return;
  out.splines.resize(count);
  for (SplineFile::SplineRecord& spline : out.splines) {
    spline.firstEnd = readInt16(stream);
    spline.secondEnd = readInt16(stream);
    spline.pointCount = readInt16(stream);
    spline.firstIndex = stream.readUInt16();
    stream.skip(4);
  }
  stream.skip(static_cast<uint32_t>(trailingBytes(count)));

  if (!reader.readCount("point", kSplinePointRecordSize, nullptr, count)) return;
  out.points.resize(count);
  for (SplineFile::PointRecord& point : out.points) {
    point.x = stream.readUInt32();
    point.y = stream.readUInt32();
  }

  // The last list is not used; its count is still checked.
  if (!reader.readCount("last", 2, nullptr, count)) return;
  // The product cannot wrap, since readCount has shown that this many bytes fit in a file whose
  // size is itself 32-bit.
  stream.skip(2 * count);
}

}  // namespace

// Stops at the first bad spline. A file cut short in its point section keeps its splines but has
// no points, so it fails here if a spline has a point count above 0.
bool checkSplineFile(const SplineFile& file, std::string& error) {
  char text[160];
  for (std::size_t i = 0; i < file.splines.size(); ++i) {
    const SplineFile::SplineRecord& spline = file.splines[i];
    const auto nodeCount = static_cast<int64_t>(file.nodes.size());
    if (spline.firstEnd < 0 || spline.firstEnd >= nodeCount || spline.secondEnd < 0 || spline.secondEnd >= nodeCount) {
      std::snprintf(text, sizeof text, "spline %zu joins nodes %d and %d, but the file has %zu nodes", i,
                    spline.firstEnd, spline.secondEnd, file.nodes.size());
      error = text;
      return false;
    }
    // The negative test must come first: with firstIndex 5, a count of -1 converted to size_t
    // would wrap the sum to 4 and could pass. A range ending exactly at the list's end is allowed,
    // such as 10 + 5 in a list of 15.
    if (spline.pointCount < 0 || spline.firstIndex + std::size_t(spline.pointCount) > file.pointIndices.size()) {
      std::snprintf(text, sizeof text, "spline %zu takes %d point indices from %u, but the list holds %zu", i,
                    spline.pointCount, spline.firstIndex, file.pointIndices.size());
      error = text;
      return false;
    }
    for (int j = 0; j < spline.pointCount; ++j) {
      const uint16_t point = file.pointIndices[spline.firstIndex + std::size_t(j)];
      if (point >= file.points.size()) {
        std::snprintf(text, sizeof text, "spline %zu names point %u, but the file has %zu points", i, point,
                      file.points.size());
        error = text;
        return false;
      }
    }
  }
  return true;
}

// Indexes the tables without bounds tests, so checkSplineFile must have returned true for this
// file.
std::vector<std::string> splinesOffTheirNodes(const SplineFile& file) {
  std::vector<std::string> lines;
  char text[200];
  for (std::size_t i = 0; i < file.splines.size(); ++i) {
    const SplineFile::SplineRecord& spline = file.splines[i];
    const SplineFile::NodeRecord& first = file.nodes[std::size_t(spline.firstEnd)];
    const SplineFile::NodeRecord& second = file.nodes[std::size_t(spline.secondEnd)];
    // Handled before the ends are looked up, because pointAt(pointCount - 1) would otherwise ask
    // for entry -1.
    if (spline.pointCount == 0) {
      std::snprintf(text, sizeof text, "spline %zu, from node %d to node %d, has no points", i, spline.firstEnd,
                    spline.secondEnd);
      lines.emplace_back(text);
      continue;
    }
    const auto pointAt = [&](int j) -> const SplineFile::PointRecord& {
      return file.points[file.pointIndices[spline.firstIndex + std::size_t(j)]];
    };
    const SplineFile::PointRecord& begin = pointAt(0);
    // With a single point this is the same record as begin, so such a spline is reported unless
    // both nodes lie on that point.
    const SplineFile::PointRecord& end = pointAt(spline.pointCount - 1);
    const bool beginsOff = begin.x != first.x || begin.y != first.y;
    const bool endsOff = end.x != second.x || end.y != second.y;
    if (!beginsOff && !endsOff) continue;
    std::string line = "spline " + std::to_string(i) + ", from node " + std::to_string(spline.firstEnd) +
                       " to node " + std::to_string(spline.secondEnd) + ",";
    if (beginsOff) {
      std::snprintf(text, sizeof text, " begins at (%" PRIu32 ", %" PRIu32 "), not at node %d (%" PRIu32
                    ", %" PRIu32 ")", begin.x, begin.y, spline.firstEnd, first.x, first.y);
      line += text;
    }
    if (beginsOff && endsOff) line += " and";
    if (endsOff) {
      std::snprintf(text, sizeof text, " ends at (%" PRIu32 ", %" PRIu32 "), not at node %d (%" PRIu32
                    ", %" PRIu32 ")", end.x, end.y, spline.secondEnd, second.x, second.y);
      line += text;
    }
    lines.push_back(line);
  }
  return lines;
}

bool readSplineFile(const t_FileEntry& entry, SplineFile& out, std::string& error, std::string* cut) {
  // Clears what an earlier read left, since readSections may return before it reaches the later
  // tables.
  out = SplineFile();
  SectionReader reader(entry);
  readSections(reader, out);
  // Copied before the check, so the caller learns of the cut even when the check fails.
  if (cut != nullptr) *cut = reader.cut;
  return checkSplineFile(out, error);
}

}  // namespace Vesk

