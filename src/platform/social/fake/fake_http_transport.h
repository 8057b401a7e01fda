// A transport for tests: every request is recorded and waits until the test
// answers it; the answer runs the completion at once (the test stands for the
// main thread).
#pragma once

#include <deque>
#include <vector>

#include "platform/social/http_transport.h"

namespace Vesk::Platform {

class FakeHttpTransport final : public HttpTransport {
 public:
  void post(HttpRequest request, Completion completion) override;

  // Answers the oldest waiting request; false when none waits.
  bool answer(int32_t status, std::string body);
  bool fail(SocialError error);

  int waitingCount() const { return static_cast<int>(waiting.size()); }
  // Every request posted, oldest first. Valid until the next post.
  const std::vector<HttpRequest>& requests() const { return requestLog; }

 private:
  bool respond(const HttpResponse& response);

  std::deque<Completion> waiting;
  std::vector<HttpRequest> requestLog;
};

}  // namespace Vesk::Platform
