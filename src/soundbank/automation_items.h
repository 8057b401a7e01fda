// The automation side of a bank's model: parameters, parameter layouts,
// controllers, curves (with the coefficients computed while reading) and
// mappings.
#pragma once

#include "soundbank/model_item.h"
#include "soundbank/properties.h"

#include <string>

namespace Vesk::SoundBank {

// The discrete bit of a parameter's flags word.
constexpr uint32_t kParameterDiscrete = 0x8;

struct Parameter : ModelItem {
  Parameter() : ModelItem(kParameterType) {}
  uint32_t flags = 0;
  uint32_t parameterType = 0;  // 0 to 9; 0 is game-controlled
  std::string name;
  float minimum = 0.0f;
  float maximum = 0.0f;
  float defaultValue = 0.0f;
  float valueX = 0.0f;
  float valueY = 0.0f;
  uint32_t valueZ = 0;              // from 82
  std::vector<std::string> labels;  // from 139
  PropertyList properties;
};

struct LayoutEntry {
  Guid guid;
  float start = 0.0f;
  float end = 0.0f;
  uint8_t flag = 0;
};

struct ParameterLayout : ModelItem {
  ParameterLayout() : ModelItem(kParameterLayoutType) {}
  Guid layoutGuid;
  std::vector<LayoutEntry> entries;  // files before version 130 only
  std::vector<Guid> layoutList;
  uint32_t layoutValue = 0;  // from 113
  std::vector<Guid> owners;  // "CTRO"
};

struct Controller : ModelItem {
  Controller() : ModelItem(kControllerType) {}
  Guid firstGuid;
  Guid secondGuid;
  uint32_t value = 0;
};

struct CurvePoint {
  uint32_t valueA = 0;
  uint32_t valueB = 0;
  float shape = 0.0f;
  uint32_t shapeKind = 4;
  float c1 = 0.0f;  // derived from the shape
  float c2 = 0.0f;
};

struct Curve : ModelItem {
  Curve() : ModelItem(kCurveType) {}
  Guid curveGuid;
  std::vector<CurvePoint> points;
};

struct Mapping : ModelItem {
  Mapping() : ModelItem(kMappingType) {}
  std::vector<UInt32Pair> points;
};

namespace Serialization {
FMOD_RESULT readParameter(Parameter& parameter, RiffReader& reader);
FMOD_RESULT readParameterLayout(ParameterLayout& layout, RiffReader& reader);
FMOD_RESULT readController(Controller& controller, RiffReader& reader);
FMOD_RESULT readCurve(Curve& curve, RiffReader& reader);
FMOD_RESULT readCurvePoints(std::vector<CurvePoint>& points, RiffReader& reader);
FMOD_RESULT readMapping(Mapping& mapping, RiffReader& reader);
// A record array of points of two 32-bit fields, copied as they are.
FMOD_RESULT readMappingPoints(std::vector<UInt32Pair>& points, RiffReader& reader);
// Sets c1 and c2 from the shape kind and shape.
void deriveCurveCoefficients(CurvePoint& point);

FMOD_RESULT writeParameter(RiffWriter& writer, const Parameter& parameter);
FMOD_RESULT writeParameterLayout(RiffWriter& writer, const ParameterLayout& layout);
FMOD_RESULT writeController(RiffWriter& writer, const Controller& controller);
FMOD_RESULT writeCurve(RiffWriter& writer, const Curve& curve);
FMOD_RESULT writeMapping(RiffWriter& writer, const Mapping& mapping);
}  // namespace Serialization

}  // namespace Vesk::SoundBank
