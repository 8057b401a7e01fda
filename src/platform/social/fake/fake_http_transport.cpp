/*
 * Parks completions in posting order, and answer and fail both build a response for respond to
 * deliver; nothing is locked, so one thread must do it all.
 */
#include "platform/social/fake/fake_http_transport.h"

#include <utility>

namespace Vesk::Platform {

void FakeHttpTransport::post(HttpRequest request, Completion completion) {
  requestLog.push_back(std::move(request));
  waiting.push_back(std::move(completion));
}

bool FakeHttpTransport::answer(int32_t status, std::string body) {
  HttpResponse response;
  response.status = status;
  response.body = std::move(body);
  return respond(response);
}

bool FakeHttpTransport::fail(SocialError error) {
  HttpResponse response;
  response.failure = std::move(error);
  return respond(response);
}

bool FakeHttpTransport::respond(const HttpResponse& response) {
  if (waiting.empty()) return false;
  Completion completion = std::move(waiting.front());
  // Removed before it runs, so a completion that posts again finds the queue consistent and
  // waitingCount no longer counts it.
  waiting.pop_front();
  completion(response);
  return true;
}

}  // namespace Vesk::Platform
