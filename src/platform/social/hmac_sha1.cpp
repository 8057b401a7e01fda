/*
 * Computes a keyed SHA-1 digest in one OpenSSL call and gives back either all 20 bytes or nothing,
 * keeping no state between calls.
 */
#include "platform/social/hmac_sha1.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>

namespace Vesk::Platform {

std::optional<Sha1Digest> hmacSha1(std::string_view key, std::string_view message) {
  // HMAC takes the key length as an int, so a longer key would not survive the cast below.
  if (key.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  // Empty inputs are valid; OpenSSL wants non-null pointers for them.
  static const unsigned char kNothing = 0;
  const void* keyBytes = key.empty() ? static_cast<const void*>(&kNothing) : key.data();
  const unsigned char* messageBytes =
      message.empty() ? &kNothing : reinterpret_cast<const unsigned char*>(message.data());
  Sha1Digest digest{};
  unsigned int length = 0;
  if (HMAC(EVP_sha1(), keyBytes, static_cast<int>(key.size()), messageBytes, message.size(), digest.data(),
           &length) == nullptr ||
      length != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace Vesk::Platform
