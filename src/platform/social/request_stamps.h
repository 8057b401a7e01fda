// The wall clock and random numbers that stamp OAuth requests (timestamp and
// nonce). The only readers of the calendar clock outside the host.
#pragma once

#include <cstdint>

namespace Vesk::Platform {

// Seconds since 1 January 1970 (UTC), with fractions.
double secondsSince1970();

// A random 32-bit number from OpenSSL's generator.
int32_t randomInt32();

}  // namespace Vesk::Platform
