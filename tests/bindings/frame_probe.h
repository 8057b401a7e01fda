// A small class bound only for the binding-frame tests: one member for each
// wrapper shape the frame must get right (overloads, defaults, string objects,
// read-only and class-typed properties, one served by accessors, operators, integer and byte
// conversions, borrowed and owned objects).
#pragma once

#include <cstdint>
#include <string>

namespace Probe {

struct Point {
  float x = 0;
  float y = 0;
};

class Gadget {
 public:
  Gadget() = default;
  explicit Gadget(float start) : value(start) {}

  float value = 0;
  int count = 0;
  uint8_t level = 0;
  Point corner;
  float limit = 7;  // read-only to scripts

  // The corner again, as the property "place" that accessors serve.
  Point& getCorner() { return corner; }
  void setCorner(const Point& point) { corner = point; }

  const std::string& getName() const { return name; }
  void setName(const std::string& newName) { name = newName; }

  // Appends a suffix to the text and returns the text's new length.
  int extend(std::string& text, const char* suffix) {
    text += suffix != nullptr ? suffix : "<null>";
    return static_cast<int>(text.size());
  }
  // Which overload ran: 1 number, 2 text, 3 gadget.
  int pick(float) { return 1; }
  int pick(const char*) { return 2; }
  int pick(Gadget*) { return 3; }

  bool flag(bool on = true) { return on; }
  int wholeNumber(int n) { return n; }
  unsigned unsignedNumber(unsigned n) { return n; }
  uint8_t byteNumber(uint8_t n) { return n; }
  int big() { return 16777217; }
  float copyOf(const Point& p) { return p.x + p.y; }

  Gadget* self() { return this; }
  Gadget operator+(const Gadget& other) const { return Gadget(value + other.value); }

 private:
  std::string name;
};

// Borrowed by scripts through Probe.Gadget:shared(); lives for the whole test.
Gadget* sharedGadget();

}  // namespace Probe
