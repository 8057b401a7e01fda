/*
 * Converts between UTF-8 and wide strings one code point at a time. utf8ToWide advances by the
 * length decodeUtf8Char reports, which in turn takes the byte count and first bits from readLead;
 * wideToUtf8 builds the same lead-byte layout in reverse. Malformed input is not rejected but
 * decoded as its lead byte says.
 */
#include "components/utf8.h"

namespace {

// The bytes of the sequence that begins with lead, and the lead's own bits.
struct LeadByte {
  unsigned length;
  uint32_t bits;
};

LeadByte readLead(unsigned char lead) {
  if (lead < 0xC0u) return {1, lead};
  if (lead < 0xE0u) return {2, lead & 0x1Fu};
  if (lead < 0xF0u) return {3, lead & 0x0Fu};
  if (lead < 0xF8u) return {4, lead & 0x07u};
  if (lead < 0xFCu) return {5, lead & 0x03u};
  return {6, lead & 0x01u};
}

}  // namespace

uint32_t decodeUtf8Char(const unsigned char* bytes, unsigned* length) {
  const LeadByte lead = readLead(bytes[0]);
  uint32_t code = lead.bits;
  unsigned used = 1;
  for (; used < lead.length; ++used) {
    if (bytes[used] == 0) {
      // For E2 82 and then the zero, code is 0x82 with one byte lacking: it shifts by 6 to 0x2080,
      // and length 2 leaves the caller on the zero.
      code <<= 6 * (lead.length - used);
      break;
    }
    code = (code << 6) | (bytes[used] & 0x3Fu);
  }
  if (length != nullptr) *length = used;
  return code;
}

std::wstring utf8ToWide(const char* text) {
  std::wstring wide;
  if (text == nullptr) return wide;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  while (*bytes != 0) {
    unsigned length = 0;
    wide.push_back(static_cast<wchar_t>(decodeUtf8Char(bytes, &length)));
    bytes += length;
  }
  return wide;
}

// Reads up to the first zero, so whatever follows an embedded zero is dropped.
std::wstring utf8ToWide(const std::string& text) { return utf8ToWide(text.c_str()); }

std::string wideToUtf8(const std::wstring& text) {
  std::string out;
  for (const wchar_t character : text) {
    if (character <= 0) continue;
    const auto code = static_cast<uint32_t>(character);
    if (code < 0x80u) {
      out.push_back(static_cast<char>(code));
      continue;
    }
    // Continuation bytes hold six bits each; the lead holds what is left.
    unsigned extra = 1;
    uint32_t limit = 0x800u;  // first value that needs one more byte
    // Each further byte adds five bits of room. 0x20AC reaches 0x800 but not 0x10000, so extra
    // ends at 2 and the bytes are E2 82 AC.
    while (extra < 5 && code >= limit) {
      ++extra;
      limit <<= 5;
    }
    static constexpr unsigned char kLeadMarks[] = {0, 0xC0u, 0xE0u, 0xF0u, 0xF8u, 0xFCu};
    out.push_back(static_cast<char>(kLeadMarks[extra] | (code >> (6 * extra))));
    for (unsigned i = extra; i-- > 0;) out.push_back(static_cast<char>(0x80u | ((code >> (6 * i)) & 0x3Fu)));
  }
  return out;
}
