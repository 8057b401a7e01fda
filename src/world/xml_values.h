// Readers of the shared value shapes of scene and cutscene files: positions
// ("Vector", "Random", "VectorRef", "VectorUni" children), vectors, colours,
// alphas, rectangles, quads and easing curves. None fails: a null element, a
// missing attribute or child, and an element without text leave the default
// in place; an attribute that is present but empty is read like any other
// text (0 as a number, the empty text as a name). Numbers read as atof and
// atoi do in the C locale (core/numeric.h: leading number, trailing text
// ignored, no number gives 0), an integer beyond the 32-bit range clamped. A
// text that is not empty and begins with no number logs one warning naming
// the file, row, element and attribute, once per parsed attribute or text.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "core/colour.h"
#include "core/interpolation.h"
#include "core/quad.h"
#include "core/rect.h"
#include "core/vector3.h"

class TiXmlBase;
class TiXmlElement;

namespace Vesk {

class PositionHandle;

// The one helper under every reader: the attribute's text (possibly empty),
// or null when the element is null or the attribute is absent. Valid while
// the element lives.
const char* attributeText(const TiXmlElement* element, const char* name);
// Each sets out from the attribute and returns true, or leaves out unchanged
// and returns false when the attribute is absent.
bool readAttribute(const TiXmlElement* element, const char* name, float& out);
bool readAttribute(const TiXmlElement* element, const char* name, int32_t& out);
bool readAttribute(const TiXmlElement* element, const char* name, std::string& out);
// The element's own text; out unchanged (false) when it has none. The number
// forms read it as readAttribute reads an attribute.
bool readText(const TiXmlElement* element, std::string& out);
bool readText(const TiXmlElement* element, float& out);
bool readText(const TiXmlElement* element, int32_t& out);

// The curve named by "interpolation" ("linear", "sin", "halfsin", "cos",
// "log", exact case); any other value leaves out unchanged.
void readInterpolation(InterpolationFunction& out, const TiXmlElement* element);
// The parent's first child by preference "Vector", "Random", "VectorRef",
// "VectorUni" (whatever their order in the file) decides: a new anonymous
// point, a floored random point, a shared named point (a detached copy when
// "detach" is exactly "true"), or a screen-unit point. None leaves out
// unchanged. Needs the position manager.
void readPosition(PositionHandle& out, const TiXmlElement* parent);
// out = (0, 0, 0), then each of "x", "y", "z" present sets its coordinate.
void readVector(Vector3& out, const TiXmlElement* element);
// A "Random" child: per axis a random value between its first and last
// "Vector" child (not floored); else a "Vector" child; else unchanged.
void readVectorOrRandom(Vector3& out, const TiXmlElement* parent);
// out = opaque white, then each of "r", "g", "b", "a" present sets its
// channel to the low 8 bits of the integer.
void readColour(Colour& out, const TiXmlElement* element);
// The attribute "a"; 1 when it has none.
float readAlpha(const TiXmlElement* element);
// Top-left from the first "Vector" child (else the first "VectorUni",
// scaled), bottom-right from the last; a corner with neither is (0, 0, 0).
void readRect(Rect& out, const TiXmlElement* parent);
// As readRect, but a corner with neither child keeps its value; a "Colour"
// child sets the colour.
void readQuad(t_Quad& out, const TiXmlElement* parent);
int32_t countAttributes(const TiXmlElement* element);
// Where a node of the element's document stands, for warnings: "FILE row N"
// (FILE being the name the XML loader gives the document), "row N" when the
// document has none, empty when the element is in no document.
std::string placeInFile(const TiXmlElement& element, const TiXmlBase& node);
// The attribute's value, or the default when it is absent.
std::string getAttribute(const TiXmlElement* element, const char* name, const std::string& fallback);

}  // namespace Vesk
