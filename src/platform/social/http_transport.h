// The seam for the social requests: an HTTPS POST with its headers and body,
// answered once through a completion that runs on the main thread.
// Implementations: CurlTransport here, FakeHttpTransport in fake/.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/social/social_error.h"

namespace Vesk::Platform {

struct HttpRequest {
  std::string url;
  // Name and value pairs, sent in this order. May hold secrets (the
  // Authorization header): never logged.
  std::vector<std::pair<std::string, std::string>> headers;
  // May hold secrets (a password): never logged.
  std::string body;
};

struct HttpResponse {
  // Set when no HTTP answer arrived (refused or dropped connection, TLS or
  // certificate failure, timeout); status and body are then meaningless.
  std::optional<SocialError> failure;
  int32_t status = 0;
  std::string body;
};

class HttpTransport {
 public:
  using Completion = std::function<void(const HttpResponse&)>;

  virtual ~HttpTransport() = default;

  // Starts an asynchronous POST. The completion is called exactly once, on
  // the main thread (from the main queue's drain or the fake's answer), unless
  // the transport is destroyed first.
  virtual void post(HttpRequest request, Completion completion) = 0;
};

}  // namespace Vesk::Platform
