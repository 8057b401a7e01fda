// UTF-8 text to strings of 32-bit code points and back. The decoder takes the
// lead byte's length (up to the old five- and six-byte forms, which give
// values beyond Unicode) and the low six bits of each byte after it, whatever
// that byte is; only the terminating zero ends a sequence early, so it never
// reads past the end of the text.
#pragma once

#include <cstdint>
#include <string>

// The code point that starts at bytes; length, when not null, gets the bytes
// used (at least 1 unless bytes points at the terminating zero, which gives 0
// with length 1). A stray continuation byte stands for itself (0x80 to 0xBF).
// A sequence cut short by the terminating zero counts the bytes it lacks as
// zero bits and uses the bytes before the zero. Overlong forms decode as they
// are.
uint32_t decodeUtf8Char(const unsigned char* bytes, unsigned* length);

// Decodes up to the terminating zero; null gives an empty string.
std::wstring utf8ToWide(const char* text);
std::wstring utf8ToWide(const std::string& text);

// Encodes each code point in the shortest form of the decoder's table (one to
// six bytes); negative values and zeros are left out.
std::string wideToUtf8(const std::wstring& text);
