#include "world/xml_values.h"

#include <tinyxml.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/maths.h"
#include "core/numeric.h"
#include "world/position_manager.h"

namespace Vesk {

namespace {

constexpr Vector3 kScreenUnits{320.0f, 480.0f, 1.0f};

// The user data of an attribute or text node whose text has been reported as
// not a number.
char reportedMark = 0;

const TiXmlAttribute* findAttribute(const TiXmlElement* element, const char* name) {
  if (element == nullptr || name == nullptr) return nullptr;
  for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
       attribute = attribute->Next()) {
    if (std::strcmp(attribute->Name(), name) == 0) return attribute;
  }
  return nullptr;
}

// The node holding the element's own text, or null when the element is null
// or has none.
const TiXmlText* elementTextNode(const TiXmlElement* element) {
  const TiXmlNode* first = element != nullptr ? element->FirstChild() : nullptr;
  const TiXmlText* text = first != nullptr ? first->ToText() : nullptr;
  return text != nullptr && text->Value()[0] != '\0' ? text : nullptr;
}

// A text that begins with no number reads as 0, and the author is told once
// per attribute or element text, with the file (the name the XML loader gives
// the document), the row and the element. An empty text reads as 0 by design
// and stays quiet. The mark lives on the parsed node, so the copies read from
// one element ("MultipleEntities") warn once and the next load of the file
// warns again; the parser allocates its nodes, so writing the mark is sound.
void reportIfNotANumber(const TiXmlElement& element, const TiXmlBase& node, const char* attribute,
                        const char* text) {
  if (text[0] == '\0' || strtodNumber(text) || node.GetUserData() == &reportedMark) return;
  const_cast<TiXmlBase&>(node).SetUserData(&reportedMark);
  std::string where = placeInFile(element, node);
  if (!where.empty()) where += ", ";
  const std::string what = attribute != nullptr ? "attribute \"" + std::string(attribute) + "\" is" : "the text is";
  log(LOG_WARNING, "%selement \"%s\": %s \"%s\", not a number; read as 0\n", where.c_str(), element.Value(),
      what.c_str(), text);
}

// The attribute's text, checked as a number; null when it is absent.
const char* numberAttributeText(const TiXmlElement* element, const char* name) {
  const TiXmlAttribute* attribute = findAttribute(element, name);
  if (attribute == nullptr) return nullptr;
  reportIfNotANumber(*element, *attribute, name, attribute->Value());
  return attribute->Value();
}

// The element's own text, checked as a number; null when it has none.
const char* numberText(const TiXmlElement* element) {
  const TiXmlText* text = elementTextNode(element);
  if (text == nullptr) return nullptr;
  reportIfNotANumber(*element, *text, nullptr, text->Value());
  return text->Value();
}

const TiXmlElement* firstChild(const TiXmlElement* parent, const char* name) {
  return parent != nullptr ? parent->FirstChildElement(name) : nullptr;
}

const TiXmlElement* lastChild(const TiXmlElement* parent, const char* name) {
  const TiXmlElement* last = nullptr;
  for (const TiXmlElement* child = firstChild(parent, name); child != nullptr;
       child = child->NextSiblingElement(name)) {
    last = child;
  }
  return last;
}

Vector3 vectorOf(const TiXmlElement* element) {
  Vector3 value;
  readVector(value, element);
  return value;
}

// Per axis, in the order x, y, z, a random value between the first and the
// last "Vector" child of a "Random" element.
Vector3 randomBetweenBounds(const TiXmlElement* random) {
  const Vector3 a = vectorOf(firstChild(random, "Vector"));
  const Vector3 b = vectorOf(lastChild(random, "Vector"));
  Vector3 value;
  value.x = randFloat(std::fmin(a.x, b.x), std::fmax(a.x, b.x));
  value.y = randFloat(std::fmin(a.y, b.y), std::fmax(a.y, b.y));
  value.z = randFloat(std::fmin(a.z, b.z), std::fmax(a.z, b.z));
  return value;
}

// A rectangle corner: the chosen "Vector" child, else the chosen "VectorUni"
// child scaled to the screen; false when the parent has neither.
bool readCorner(Vector3& out, const TiXmlElement* parent, bool first) {
  const auto pick = first ? firstChild : lastChild;
  if (const TiXmlElement* vector = pick(parent, "Vector")) {
    readVector(out, vector);
    return true;
  }
  if (const TiXmlElement* uni = pick(parent, "VectorUni")) {
    readVector(out, uni);
    out.scale(kScreenUnits);
    return true;
  }
  return false;
}

}  // namespace

const char* attributeText(const TiXmlElement* element, const char* name) {
  const TiXmlAttribute* attribute = findAttribute(element, name);
  return attribute != nullptr ? attribute->Value() : nullptr;
}

bool readAttribute(const TiXmlElement* element, const char* name, float& out) {
  const char* text = numberAttributeText(element, name);
  if (text == nullptr) return false;
  out = atofFloat(text);
  return true;
}

bool readAttribute(const TiXmlElement* element, const char* name, int32_t& out) {
  const char* text = numberAttributeText(element, name);
  if (text == nullptr) return false;
  out = atoiClamped(text);
  return true;
}

bool readAttribute(const TiXmlElement* element, const char* name, std::string& out) {
  const char* text = attributeText(element, name);
  if (text == nullptr) return false;
  out = text;
  return true;
}

bool readText(const TiXmlElement* element, std::string& out) {
  const TiXmlText* text = elementTextNode(element);
  if (text == nullptr) return false;
  out = text->Value();
  return true;
}

bool readText(const TiXmlElement* element, float& out) {
  const char* text = numberText(element);
  if (text == nullptr) return false;
  out = atofFloat(text);
  return true;
}

bool readText(const TiXmlElement* element, int32_t& out) {
  const char* text = numberText(element);
  if (text == nullptr) return false;
  out = atoiClamped(text);
  return true;
}

void readInterpolation(InterpolationFunction& out, const TiXmlElement* element) {
  const char* name = attributeText(element, "interpolation");
  if (name == nullptr) return;
  if (const InterpolationFunction curve = findInterpolation(name)) out = curve;
}

void readPosition(PositionHandle& out, const TiXmlElement* parent) {
  PositionManager* positions = PositionManager::getSingleton();
  if (parent == nullptr || positions == nullptr) return;
  if (const TiXmlElement* vector = firstChild(parent, "Vector")) {
    out = positions->getAnonymousPosition(vectorOf(vector));
  } else if (const TiXmlElement* random = firstChild(parent, "Random")) {
    out = positions->getAnonymousPosition(randomBetweenBounds(random).floor());
  } else if (const TiXmlElement* reference = firstChild(parent, "VectorRef")) {
    std::string name;
    readAttribute(reference, "name", name);
    out = positions->getPosition(name, kZeroVector);
    const char* detach = attributeText(reference, "detach");
    if (detach != nullptr && std::strcmp(detach, "true") == 0) {
      out = positions->getAnonymousPosition(out.get());
    }
  } else if (const TiXmlElement* uni = firstChild(parent, "VectorUni")) {
    out = positions->getAnonymousPosition(vectorOf(uni).scale(kScreenUnits));
  }
}

void readVector(Vector3& out, const TiXmlElement* element) {
  out = kZeroVector;
  readAttribute(element, "x", out.x);
  readAttribute(element, "y", out.y);
  readAttribute(element, "z", out.z);
}

void readVectorOrRandom(Vector3& out, const TiXmlElement* parent) {
  if (const TiXmlElement* random = firstChild(parent, "Random")) {
    out = randomBetweenBounds(random);
  } else if (const TiXmlElement* vector = firstChild(parent, "Vector")) {
    readVector(out, vector);
  }
}

void readColour(Colour& out, const TiXmlElement* element) {
  out = Colour();
  uint8_t* const channels[] = {&out.r, &out.g, &out.b, &out.a};
  const char* const names[] = {"r", "g", "b", "a"};
  for (int i = 0; i < 4; ++i) {
    int32_t value = 0;
    if (readAttribute(element, names[i], value)) *channels[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFFu);
  }
}

float readAlpha(const TiXmlElement* element) {
  float alpha = 1.0f;
  readAttribute(element, "a", alpha);
  return alpha;
}

void readRect(Rect& out, const TiXmlElement* parent) {
  out = Rect();
  readCorner(out.topLeft, parent, true);
  readCorner(out.bottomRight, parent, false);
}

void readQuad(t_Quad& out, const TiXmlElement* parent) {
  readCorner(out.v1, parent, true);
  readCorner(out.v2, parent, false);
  if (const TiXmlElement* colour = firstChild(parent, "Colour")) readColour(out.colour, colour);
}

int32_t countAttributes(const TiXmlElement* element) {
  if (element == nullptr) return 0;
  int32_t count = 0;
  for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
       attribute = attribute->Next()) {
    ++count;
  }
  return count;
}

std::string getAttribute(const TiXmlElement* element, const char* name, const std::string& fallback) {
  const char* text = attributeText(element, name);
  return text != nullptr ? std::string(text) : fallback;
}

std::string placeInFile(const TiXmlElement& element, const TiXmlBase& node) {
  const TiXmlDocument* document = element.GetDocument();
  if (document == nullptr) return "";
  const std::string row = "row " + std::to_string(node.Row());
  return document->ValueStr().empty() ? row : document->ValueStr() + " " + row;
}

}  // namespace Vesk
