#include "platform/social/request_stamps.h"

#include <openssl/rand.h>

#include <chrono>
#include <cstring>
#include <random>

namespace Vesk::Platform {

double secondsSince1970() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(sinceEpoch).count();
}

int32_t randomInt32() {
  unsigned char bytes[4] = {};
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    // OpenSSL's generator could not seed itself; the nonce only has to differ
    // between requests, which the system's device still gives.
    std::random_device device;
    const uint32_t fallback = device();
    std::memcpy(bytes, &fallback, sizeof bytes);
  }
  int32_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace Vesk::Platform
