#include "world/xml_values.h"

#include <tinyxml.h>

#include <cmath>
#include <cstring>

#include "core/maths.h"
#include "core/numeric.h"
#include "world/position_manager.h"

namespace Vesk {

namespace {

constexpr Vector3 kScreenUnits{320.0f, 480.0f, 1.0f};

// The element's own text, or null when the element is null or has none.
const char* elementText(const TiXmlElement* element) {
  const char* text = element != nullptr ? element->GetText() : nullptr;
  return text != nullptr && text[0] != '\0' ? text : nullptr;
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
  if (element == nullptr || name == nullptr) return nullptr;
  return element->Attribute(name);
}

bool readAttribute(const TiXmlElement* element, const char* name, float& out) {
  const char* text = attributeText(element, name);
  if (text == nullptr) return false;
  out = atofFloat(text);
  return true;
}

bool readAttribute(const TiXmlElement* element, const char* name, int32_t& out) {
  const char* text = attributeText(element, name);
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
  const char* text = elementText(element);
  if (text == nullptr) return false;
  out = text;
  return true;
}

bool readText(const TiXmlElement* element, float& out) {
  const char* text = elementText(element);
  if (text == nullptr) return false;
  out = atofFloat(text);
  return true;
}

bool readText(const TiXmlElement* element, int32_t& out) {
  const char* text = elementText(element);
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

}  // namespace Vesk
