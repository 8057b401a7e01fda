// HMAC-SHA1 through OpenSSL, for OAuth request signatures.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Vesk::Platform {

using Sha1Digest = std::array<uint8_t, 20>;

// The HMAC-SHA1 of the message's bytes under the key's bytes; nothing when
// OpenSSL fails (out of memory, a key longer than 2^31 - 1 bytes).
std::optional<Sha1Digest> hmacSha1(std::string_view key, std::string_view message);

}  // namespace Vesk::Platform
