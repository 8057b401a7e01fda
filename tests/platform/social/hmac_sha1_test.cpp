/*
 * Compares HMAC-SHA1 digests, written as hexadecimal text, with known values for short, long and
 * empty keys.
 */
#include "platform/social/hmac_sha1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string hex(const Vesk::Platform::Sha1Digest& digest) {
  std::string text;
  // Two digits and the closing NUL that snprintf writes.
  char pair[3];
  for (const uint8_t byte : digest) {
    // The width of 2 keeps the leading zero of a small byte, 0x0b as "0b"; without it the text
    // would be shorter than 40 digits and could not match.
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

// RFC 2202 test cases 1, 2 and 6 (a key longer than the block is hashed
// first), and the empty key and message.
TEST(HmacSha1Test, KnownDigests) {
  struct Case {
    std::string key;
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {"", "", "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"},
      {"key", "The quick brown fox jumps over the lazy dog", "de7c9b85b8b78aa6bc8a7a36f70a90701c9db4d9"},
  };
  for (const Case& c : cases) {
    const auto digest = Vesk::Platform::hmacSha1(c.key, c.message);
    ASSERT_TRUE(digest.has_value()) << c.message;
    EXPECT_EQ(hex(*digest), c.digest) << c.message;
  }
}

}  // namespace
