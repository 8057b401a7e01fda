/*
 * Converts parameters, parameter layouts, controllers, curves and mappings between RIFF chunks and
 * the in-memory model. The readers branch on the bank's version and bring older layouts into one
 * model; the writers have no such branches and write a single layout. Fields carry no tags, so
 * their order in a reader must match the bytes exactly, and a field the model doesn't keep must
 * still be read to move past it. Parameters and layouts are an item chunk around a body chunk,
 * with further data after the body; the others are one plain chunk.
 */
#include "soundbank/automation_items.h"

#include "soundbank/timeline_item.h"
#include "soundbank/try_result.h"

#include <algorithm>
#include <cmath>

namespace Vesk::SoundBank::Serialization {

namespace {

constexpr uint32_t kMaxParameterType = 9;

}  // namespace

// Before version 112 the flags are separate bytes scattered among the other fields, so they are
// collected in locals and packed once the last has been read.
FMOD_RESULT readParameter(Parameter& p, RiffReader& reader) {
  const uint32_t v = reader.version();
  RiffChunk item, body;
  SOUNDBANK_TRY(openItem(reader, item, body, fourCC("PARM"), fourCC("PRMB")));
  SOUNDBANK_TRY(reader.readGuid(p.guid));
  uint8_t byteA = 0, byteB = 0, byteC = 0;
  if (v >= 112) SOUNDBANK_TRY(reader.readUInt32(p.flags));
  else SOUNDBANK_TRY(reader.readBool(byteA));
  SOUNDBANK_TRY(reader.readUInt32(p.parameterType));
  // Refused before anything after the type is read.
  if (p.parameterType > kMaxParameterType) return FMOD_ERR_FILE_BAD;
  SOUNDBANK_TRY(reader.readString(p.name));
  // The order of this list is the order in the file; writeParameter() lists the same five.
  for (float* f : {&p.minimum, &p.maximum, &p.defaultValue, &p.valueX, &p.valueY}) SOUNDBANK_TRY(reader.readFloat(*f));
  if (v < 112) SOUNDBANK_TRY(reader.readBool(byteB));
  // Up to version 95 a record array stands here that the model doesn't keep; skipping it brings
  // the reader to the next field.
  if (v <= 95) SOUNDBANK_TRY(reader.skipRecordArray());
  SOUNDBANK_TRY(reader.readUInt32Since(p.valueZ, 82));
  if (v >= 82 && v <= 111) SOUNDBANK_TRY(reader.readBool(byteC));
  // Bytes 1, 0, 1 pack to 1 | 0 | 4 = 5. The third byte exists only in versions 82 to 111 and
  // counts as 0 before that.
  if (v < 112) p.flags = byteA | (byteB << 1) | (byteC << 2);
  // Up to version 134 a discrete parameter's maximum is stored one higher than the model keeps it:
  // 5 becomes 4. This must follow the packing above, since for versions below 112 the discrete bit
  // isn't known until then.
  if (v <= 134 && (p.flags & kParameterDiscrete)) p.maximum -= 1.0f;
  if (v >= 139) {
    SOUNDBANK_TRY(reader.readRecordArray([&](uint32_t n) { return resizeModelArray(p.labels, n); },
                                         [&](uint32_t i) { return reader.readString(p.labels[i]); }));
  }
  // The properties follow the body inside the item, so the body is closed first.
  SOUNDBANK_TRY(reader.closeChunk(body));
  SOUNDBANK_TRY(readProperties(p.properties, reader));
  return reader.closeChunk(item);
}

// Writes the model as it stands: flags as one integer and the maximum without the adjustment made
// for old files.
FMOD_RESULT writeParameter(RiffWriter& writer, const Parameter& p) {
  RiffChunk item, body;
  SOUNDBANK_TRY(beginItem(writer, item, body, fourCC("PARM"), fourCC("PRMB")));
  SOUNDBANK_TRY(writer.writeGuid(p.guid));
  SOUNDBANK_TRY(writer.writeUInt32(p.flags));
  SOUNDBANK_TRY(writer.writeUInt32(std::min<uint32_t>(p.parameterType, 10)));
  SOUNDBANK_TRY(writer.writeString(p.name));
  for (float f : {p.minimum, p.maximum, p.defaultValue, p.valueX, p.valueY}) SOUNDBANK_TRY(writer.writeFloat(f));
  SOUNDBANK_TRY(writer.writeUInt32(p.valueZ));
  // Labels differ in length, so each has its own prefix.
  SOUNDBANK_TRY(writer.writeRecordArray(static_cast<uint32_t>(p.labels.size()), false,
                                        [&](uint32_t i) { return writer.writeString(p.labels[i]); }));
  SOUNDBANK_TRY(writer.endChunk(body));
  SOUNDBANK_TRY(writeProperties(writer, p.properties));
  return writer.endChunk(item);
}

// Fills layoutList for any version: from 130 on it is stored as a plain GUID array, before that it
// is gathered from full entries that also hold a range and a flag.
FMOD_RESULT readParameterLayout(ParameterLayout& layout, RiffReader& reader) {
  const uint32_t v = reader.version();
  RiffChunk item, body;
  SOUNDBANK_TRY(openItem(reader, item, body, fourCC("PMLO"), fourCC("PMLB")));
  SOUNDBANK_TRY(reader.readGuid(layout.guid));
  SOUNDBANK_TRY(reader.readGuid(layout.layoutGuid));
  if (v <= 108) {
    Guid dropped;
    // A third GUID, present up to version 108, is read only to move past it.
    SOUNDBANK_TRY(reader.readGuid(dropped));
  }
  if (v < 130) {
    SOUNDBANK_TRY(reader.readRecordArray([&](uint32_t n) { return resizeModelArray(layout.entries, n); },
                                         [&](uint32_t i) {
                                           LayoutEntry& e = layout.entries[i];
                                           SOUNDBANK_TRY(reader.readGuid(e.guid));
                                           SOUNDBANK_TRY(reader.readFloat(e.start));
                                           if (v < 106) {
                                             float length = 0.0f;
                                             SOUNDBANK_TRY(reader.readFloat(length));
                                             // Before version 106 an entry stores its length
                                             // instead of its end: start 2 and length 3 give end
                                             // 5. It has no flag byte either, so the flag is set
                                             // to 1.
                                             e.end = e.start + length;
                                             e.flag = 1;
                                             return FMOD_OK;
                                           }
                                           SOUNDBANK_TRY(reader.readFloat(e.end));
                                           return reader.readBool(e.flag);
                                         }));
    try {
      // The GUIDs are appended without clearing the list, so the layout passed in should be a
      // fresh one. Growing the list can throw, which is turned into an error code like the other
      // failures here.
      for (const LayoutEntry& e : layout.entries) layout.layoutList.push_back(e.guid);
    } catch (const std::bad_alloc&) {
      return FMOD_ERR_MEMORY;
    }
  } else {
    SOUNDBANK_TRY(reader.readGuidArray(layout.layoutList));
  }
  SOUNDBANK_TRY(reader.readUInt32Since(layout.layoutValue, 113));
  SOUNDBANK_TRY(reader.closeChunk(body));
  SOUNDBANK_TRY(readControllerOwners(layout.owners, reader));
  return reader.closeChunk(item);
}

// Only the GUID list is written; the ranges and flags in layout.entries, read from versions before
// 130, are not.
FMOD_RESULT writeParameterLayout(RiffWriter& writer, const ParameterLayout& layout) {
  RiffChunk item, body;
  SOUNDBANK_TRY(beginItem(writer, item, body, fourCC("PMLO"), fourCC("PMLB")));
  SOUNDBANK_TRY(writer.writeGuid(layout.guid));
  SOUNDBANK_TRY(writer.writeGuid(layout.layoutGuid));
  SOUNDBANK_TRY(writer.writeGuidArray(layout.layoutList));
  SOUNDBANK_TRY(writer.writeUInt32(layout.layoutValue));
  SOUNDBANK_TRY(writer.endChunk(body));
  SOUNDBANK_TRY(writeControllerOwners(writer, layout.owners));
  return writer.endChunk(item);
}

FMOD_RESULT readController(Controller& c, RiffReader& reader) {
  RiffChunk chunk;
  SOUNDBANK_TRY(reader.findChunk(chunk, ChunkKind::Plain, fourCC("CTRL")));
  SOUNDBANK_TRY(reader.readGuid(c.guid));
  SOUNDBANK_TRY(reader.readGuid(c.firstGuid));
  if (reader.version() < 90) {
    Guid dropped;
    // Before version 90 an extra GUID stands between the two that are kept.
    SOUNDBANK_TRY(reader.readGuid(dropped));
  }
  SOUNDBANK_TRY(reader.readGuid(c.secondGuid));
  SOUNDBANK_TRY(reader.readUInt32(c.value));
  return reader.closeChunk(chunk);
}

FMOD_RESULT writeController(RiffWriter& writer, const Controller& c) {
  RiffChunk chunk;
  SOUNDBANK_TRY(writer.beginChunk(chunk, ChunkKind::Plain, fourCC("CTRL")));
  SOUNDBANK_TRY(writer.writeGuid(c.guid));
  SOUNDBANK_TRY(writer.writeGuid(c.firstGuid));
  SOUNDBANK_TRY(writer.writeGuid(c.secondGuid));
  SOUNDBANK_TRY(writer.writeUInt32(c.value));
  return writer.endChunk(chunk);
}

// Computes the values that depend on a point's shape and kind. Kind 0 sets both coefficients; kind
// 1 sets only c1, to 2 * shape + 1 with a single rounding, so a shape of 0.25 gives 1.5. Other
// kinds leave both as they were.
void deriveCurveCoefficients(CurvePoint& point) {
  const float x = point.shape;
  if (point.shapeKind == 0) {
    const ShapePair pair = shapeCoefficients(x);
    point.c1 = pair.k;
    point.c2 = pair.c;
  } else if (point.shapeKind == 1) {
    point.c1 = std::fma(x, 2.0f, 1.0f);
  }
}

FMOD_RESULT readCurvePoints(std::vector<CurvePoint>& points, RiffReader& reader) {
  return reader.readRecordArray([&](uint32_t n) { return resizeModelArray(points, n); },
                                [&](uint32_t i) {
                                  CurvePoint& p = points[i];
                                  SOUNDBANK_TRY(reader.readUInt32(p.valueA));
                                  SOUNDBANK_TRY(reader.readUInt32(p.valueB));
                                  SOUNDBANK_TRY(reader.readFloat(p.shape));
                                  SOUNDBANK_TRY(reader.readUInt32(p.shapeKind));
                                  // Needs the shape and its kind, so it comes after both are read.
                                  deriveCurveCoefficients(p);
                                  return FMOD_OK;
                                });
}

FMOD_RESULT readCurve(Curve& curve, RiffReader& reader) {
  RiffChunk chunk;
  SOUNDBANK_TRY(reader.findChunk(chunk, ChunkKind::Plain, fourCC("CURV")));
  SOUNDBANK_TRY(reader.readGuid(curve.guid));
  SOUNDBANK_TRY(reader.readGuid(curve.curveGuid));
  SOUNDBANK_TRY(readCurvePoints(curve.points, reader));
  return reader.closeChunk(chunk);
}

FMOD_RESULT writeCurve(RiffWriter& writer, const Curve& curve) {
  RiffChunk chunk;
  SOUNDBANK_TRY(writer.beginChunk(chunk, ChunkKind::Plain, fourCC("CURV")));
  SOUNDBANK_TRY(writer.writeGuid(curve.guid));
  SOUNDBANK_TRY(writer.writeGuid(curve.curveGuid));
  // A point is four 4-byte values, so its records are all the same size, unlike a parameter's
  // labels. The coefficients are left out because readCurvePoints() derives them again.
  SOUNDBANK_TRY(writer.writeRecordArray(static_cast<uint32_t>(curve.points.size()), true, [&](uint32_t i) {
    const CurvePoint& p = curve.points[i];
    SOUNDBANK_TRY(writer.writeUInt32(p.valueA));
    SOUNDBANK_TRY(writer.writeUInt32(p.valueB));
    SOUNDBANK_TRY(writer.writeFloat(p.shape));
    return writer.writeUInt32(p.shapeKind);
  }));
  return writer.endChunk(chunk);
}

FMOD_RESULT readMappingPoints(std::vector<UInt32Pair>& points, RiffReader& reader) {
  return reader.readUInt32PairArray(points);
}

FMOD_RESULT readMapping(Mapping& mapping, RiffReader& reader) {
  RiffChunk chunk;
  // The trailing blank fills the code up to four characters; writeMapping() must use the same one.
  SOUNDBANK_TRY(reader.findChunk(chunk, ChunkKind::Plain, fourCC("MAP ")));
  SOUNDBANK_TRY(reader.readGuid(mapping.guid));
  SOUNDBANK_TRY(readMappingPoints(mapping.points, reader));
  return reader.closeChunk(chunk);
}

FMOD_RESULT writeMapping(RiffWriter& writer, const Mapping& mapping) {
  RiffChunk chunk;
  SOUNDBANK_TRY(writer.beginChunk(chunk, ChunkKind::Plain, fourCC("MAP ")));
  SOUNDBANK_TRY(writer.writeGuid(mapping.guid));
  SOUNDBANK_TRY(writer.writeUInt32PairArray(mapping.points));
  return writer.endChunk(chunk);
}

}  // namespace Vesk::SoundBank::Serialization
