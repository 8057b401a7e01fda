// The error record that social requests and the device account store hand
// back: where it came from, its code (the HTTP status for service refusals)
// and a readable description. None of its fields ever holds a secret.
#pragma once

#include <cstdint>
#include <string>

namespace Vesk::Platform {

struct SocialError {
  std::string domain;
  int32_t code = 0;
  std::string description;
};

// The domain of errors made from an HTTP status of 400 or more.
inline constexpr const char* kHttpStatusErrorDomain = "HTTP Property Status Code";
// The domain of transport failures; the code is libcurl's error number.
inline constexpr const char* kTransportErrorDomain = "Transport";

}  // namespace Vesk::Platform
