/*
 * Turns GUID text into an FMOD_GUID and back, in one fixed shape of 38 characters. parseID checks
 * the length and the separators first, so that the fixed offsets given to readHex stay inside the
 * string. formatID writes the same shape, which parseID reads back to an equal value.
 */
#include "platform/audiokit/studio/guid.h"

#include <cstdio>
#include <cstring>

#include "platform/audiokit/studio/studio_system.h"

namespace FMOD::Studio {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads digits hex digits at text into value; false on a non-digit.
bool readHex(const char* text, int digits, uint64_t& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const int digit = hexValue(text[i]);
    if (digit < 0) return false;
    // Each digit moves the earlier ones up four bits: "1f" gives 1, then 1 * 16 + 15 = 31.
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  return true;
}

}  // namespace

FMOD_RESULT parseID(const char* idString, FMOD_GUID* id) {
  if (!idString || !id || std::strlen(idString) != 38) return FMOD_ERR_INVALID_PARAM;
  const char* s = idString;
  if (s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}') {
    return FMOD_ERR_INVALID_PARAM;
  }
  uint64_t data1, data2, data3, clock, node;
  if (!readHex(s + 1, 8, data1) || !readHex(s + 10, 4, data2) || !readHex(s + 15, 4, data3) ||
      !readHex(s + 20, 4, clock) || !readHex(s + 25, 12, node)) {
    return FMOD_ERR_INVALID_PARAM;
  }
  // Filled in apart from the caller's id, which stays untouched when the text is refused.
  FMOD_GUID parsed;
  parsed.Data1 = static_cast<uint32_t>(data1);
  parsed.Data2 = static_cast<uint16_t>(data2);
  parsed.Data3 = static_cast<uint16_t>(data3);
  // The bytes follow the text, highest first: "8a2b" becomes 8a, then 2b.
  parsed.Data4[0] = static_cast<uint8_t>(clock >> 8);
  parsed.Data4[1] = static_cast<uint8_t>(clock);
  for (int i = 0; i < 6; ++i) parsed.Data4[2 + i] = static_cast<uint8_t>(node >> (8 * (5 - i)));
  *id = parsed;
  return FMOD_OK;
}

namespace Kit {

std::string formatID(const FMOD_GUID& id) {
  // 38 characters and the terminating null.
  char text[39];
  std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", id.Data1, id.Data2,
                id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5],
                id.Data4[6], id.Data4[7]);
  return text;
}

}  // namespace Kit

}  // namespace FMOD::Studio
