// The libcurl transport against a local HTTPS server started by each test with
// a certificate made at start-up.
#include "platform/social/curl_transport.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/host/fake/temporary_folder.h"
#include "platform/host/main_queue.h"
#include "platform/social/fake/local_https_server.h"

namespace {

using Vesk::Platform::CurlTransport;
using Vesk::Platform::HttpRequest;
using Vesk::Platform::HttpResponse;
using Vesk::Platform::LocalHttpsServer;
using Vesk::Platform::MainQueue;

// The order of the members matters. The certificate path needs the folder, the server's handler
// reads reply, and the transport holds on to the queue. As members are destroyed in reverse, the
// transport goes before the queue and the server before the reply and the folder.
class CurlTransportTest : public testing::Test {
 protected:
  // Posts the request and drains the main queue until its answer arrives
  // (a few seconds at most).
  std::optional<HttpResponse> send(HttpRequest request) {
    std::optional<HttpResponse> answer;
    transport.post(std::move(request), [&answer](const HttpResponse& response) { answer = response; });
    // The answer is delivered by work on the queue, so it can arrive only inside drain, on this
    // thread. Up to 1000 waits of 10 ms allow about ten seconds; after that the result is empty,
    // which is why each test asserts has_value first.
    for (int i = 0; i < 1000 && !answer; ++i) {
      queue.drain();
      if (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return answer;
  }

  HttpRequest requestTo(const std::string& path, std::string body = "a=1") const {
    return HttpRequest{"https://" + server.hostAndPort() + path, {{"Authorization", "OAuth x=\"1\""}}, std::move(body)};
  }

  Vesk::Platform::TemporaryFolder folder;
  const std::string certificate = folder.pathOf("server.pem");
  LocalHttpsServer::Reply reply;
  // The handler reads reply when a request comes in, so a test sets it before calling send.
  LocalHttpsServer server{certificate, [this](const LocalHttpsServer::Request&) { return reply; }};
  MainQueue queue;
  CurlTransport transport{queue};
};

TEST_F(CurlTransportTest, PostsOverVerifiedTlsAndAnswersOnTheMainQueue) {
  // The server's certificate is made for the test and no system authority has signed it, so it
  // must be named here for the TLS check to pass.
  transport.setCaFile(certificate);
  reply = {200, "oauth_token=A&oauth_token_secret=B", false};
  // The "%26" has to reach the server as it stands: the transport must neither decode the body nor
  // encode it again.
  const auto answer = send(requestTo("/oauth/access_token", "x_auth_mode=client_auth&x_auth_password=p%26w"));
  ASSERT_TRUE(answer.has_value());
  // The text after << is evaluated only when the check fails, so the description is read only if
  // there is a failure.
  EXPECT_FALSE(answer->failure.has_value()) << answer->failure->description;
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "oauth_token=A&oauth_token_secret=B");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/oauth/access_token");
  EXPECT_EQ(requests[0].header("Authorization"), "OAuth x=\"1\"");
  EXPECT_EQ(requests[0].body, "x_auth_mode=client_auth&x_auth_password=p%26w");
}

TEST_F(CurlTransportTest, AnHttpRefusalIsAnAnswerWithItsStatus) {
  transport.setCaFile(certificate);
  // A failure stands for a transport that could not finish. An answer with an error status is
  // still an answer, and the caller has to look at the status.
  reply = {401, "denied", false};
  const auto answer = send(requestTo("/1/statuses/update.json"));
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->failure.has_value());
  EXPECT_EQ(answer->status, 401);
}

TEST_F(CurlTransportTest, ADroppedConnectionIsATransportFailure) {
  transport.setCaFile(certificate);
  reply.drop = true;
  const auto answer = send(requestTo("/oauth/access_token"));
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->failure.has_value());
  EXPECT_EQ(answer->failure->domain, Vesk::Platform::kTransportErrorDomain);
  // Nothing came back, or the TLS stream ended without its closing record.
  EXPECT_TRUE(answer->failure->code == CURLE_GOT_NOTHING || answer->failure->code == CURLE_RECV_ERROR)
      << answer->failure->code << " " << answer->failure->description;
  // The request did arrive before the connection was dropped, and it was sent once: a failed post
  // is not repeated.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CurlTransportTest, AnUntrustedCertificateIsRefusedBeforeAnythingIsSent) {
  // No CA file: the system's certificates do not vouch for the test server.
  const auto answer = send(requestTo("/oauth/access_token"));
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->failure.has_value());
  EXPECT_EQ(answer->failure->code, CURLE_PEER_FAILED_VERIFICATION) << answer->failure->description;
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(CurlTransportTest, OnlyHttpsAddressesAreFetched) {
  transport.setCaFile(certificate);
  // The address is that of the running server, so only the scheme can be the cause of the refusal,
  // and it comes before any request is sent.
  const auto answer = send(HttpRequest{"http://" + server.hostAndPort() + "/1/statuses/update.json", {}, "a=1"});
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->failure.has_value());
  EXPECT_EQ(answer->failure->code, CURLE_UNSUPPORTED_PROTOCOL) << answer->failure->description;
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(CurlTransportTest, AnOversizedAnswerFails) {
  transport.setCaFile(certificate);
  // One byte over the limit is the smallest body that has to be refused.
  reply = {200, std::string(CurlTransport::kMaxResponseBytes + 1, 'x'), false};
  const auto answer = send(requestTo("/oauth/access_token"));
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->failure.has_value());
}

}  // namespace
