// The social driver end to end: its xAuth client over the libcurl transport
// against a local HTTPS server with a certificate made by the test.
#include "drivers/social_driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "drivers/xauth_client.h"
#include "platform/social/curl_transport.h"
#include "platform/social/fake/local_https_server.h"
#include "social_driver_fixture.h"

namespace {

using Vesk::OAuthParameter;
using Vesk::Platform::LocalHttpsServer;

// All four values contain the word SECRET, so one search of the captured output at the end of the
// test finds any of them. The "&" in the password also makes the login body depend on
// percent-encoding.
constexpr const char* kConsumerSecret = "cs-SECRET-consumer";
constexpr const char* kPassword = "pw-SECRET-pass&word";
constexpr const char* kToken = "tok-SECRET-token";
constexpr const char* kTokenSecret = "ts-SECRET-tokensecret";

// An escape is decoded only when two characters follow the "%": "%26" becomes "&", while a cut-off
// "%2" is copied as it stands. Two characters that are not hex digits make std::stoi throw. A "+"
// stays a "+".
std::string percentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// name=value pairs joined by "&", both percent-decoded.
std::vector<OAuthParameter> formPairs(const std::string& body) {
  std::vector<OAuthParameter> pairs;
  std::size_t start = 0;
  // "a=1&b=2" gives the pieces 0..3 and 4..7, then start is 8, past the size of 7, and the loop
  // ends. With "<=" an empty body takes one turn, whose empty piece has no "=" and adds nothing.
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string piece = body.substr(start, end - start);
    const std::size_t equals = piece.find('=');
    if (equals != std::string::npos) {
      // Decoding comes after the splitting, so a "%26" or "%3D" inside a value cannot be taken for
      // a separator.
      pairs.push_back({percentDecode(piece.substr(0, equals)), percentDecode(piece.substr(equals + 1))});
    }
    start = end + 1;
  }
  return pairs;
}

// Checks the request's signature as the service does: from the header's
// parameters (without the signature) and the body's, under the shared secrets.
::testing::AssertionResult signatureMatches(const LocalHttpsServer::Request& request, const std::string& url,
                                            const std::string& tokenSecret) {
  std::string header = request.header("Authorization");
  if (header.rfind("OAuth ", 0) != 0) return ::testing::AssertionFailure() << "no OAuth header";
  header.erase(0, 6);
  std::vector<OAuthParameter> parameters = formPairs(request.body);
  std::string signature;
  std::size_t start = 0;
  while (start < header.size()) {
    std::size_t end = header.find(", ", start);
    if (end == std::string::npos) end = header.size();
    const std::string item = header.substr(start, end - start);
    const std::size_t equals = item.find('=');
    const std::string name = item.substr(0, equals);
    // The value stands in double quotes. equals + 2 skips the "=" and the opening quote, and the
    // length leaves out those two and the closing quote: for a="xy" the size is 6 and equals is 1,
    // so substr(3, 2) gives xy.
    const std::string value = percentDecode(item.substr(equals + 2, item.size() - equals - 3));
    // The signature cannot be part of the text it signs, so it is kept aside for the comparison.
    if (name == "oauth_signature") signature = value;
    else parameters.push_back({name, value});
    start = end + 2;
  }
  const std::string expected = Vesk::oauthSignature(Vesk::oauthBaseString("POST", url, parameters),
                                                    kConsumerSecret, tokenSecret);
  if (signature == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "signature " << signature << ", expected " << expected;
}

class SocialDriverHttpsTest : public SocialDriverFixture {
 protected:
  // The members are built before this body runs, so the server can already name its host and port
  // for the settings. The null account store leaves the driver with the xAuth client alone.
  SocialDriverHttpsTest() {
    transport.setCaFile(certificate);
    makeDriver(Vesk::DriverTwitter::Settings{"ck-key", kConsumerSecret, server.hostAndPort()},
               {nullptr, &transport, &secrets, &queue});
  }
  // The driver belongs to the base fixture, whose destructor runs only after this class's members
  // are gone. The base's own reset then finds nothing to do.
  ~SocialDriverHttpsTest() override { driver.reset(); }  // before the transport goes

  // Drains the main queue until a notice arrives (a few seconds at most).
  std::string awaitNotice() {
    // The notices come through the main queue, which runs only when drained here, so the wait has
    // to poll: up to 1000 tries 10 ms apart, about ten seconds.
    for (int i = 0; i < 1000; ++i) {
      const std::string got = drainedNotices();
      if (!got.empty()) return got;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(no notice)";
  }

  // Call this before the request it is meant for. The reply then stands for every later request
  // outside the login path until it is replaced.
  void answerStatus(LocalHttpsServer::Reply reply) {
    const std::lock_guard<std::mutex> lock(mutex);
    statusReply = std::move(reply);
  }

  // The login path has a fixed answer; other paths get a copy of statusReply, taken under the lock
  // because the test may be setting it.
  LocalHttpsServer::Reply answer(const LocalHttpsServer::Request& request) {
    if (request.path == Vesk::TwitterXAuth::kAccessTokenPath) {
      return {200, std::string("oauth_token=") + kToken + "&oauth_token_secret=" + kTokenSecret + "&user_id=7"};
    }
    const std::lock_guard<std::mutex> lock(mutex);
    return statusReply;
  }

  std::string address(const char* path) const { return "https://" + server.hostAndPort() + path; }

  // The order of these members matters. The server needs the certificate path, and its handler
  // uses the mutex and statusReply, so all three are declared before it and destroyed after it.
  const std::string certificate = documents.pathOf("server.pem");
  std::mutex mutex;
  LocalHttpsServer::Reply statusReply;
  LocalHttpsServer server{certificate, [this](const LocalHttpsServer::Request& r) { return answer(r); }};
  Vesk::Platform::CurlTransport transport{queue};
};

// The steps build on one another: one driver and one server serve the whole test, and the request
// count runs on from 1 to 4.
TEST_F(SocialDriverHttpsTest, LoginPublishRefusalDropAndLogoutWithoutLeakingSecrets) {
  // Login: the token lands in the owner-only file, the user name in the save store.
  driver->login("amy", kPassword);
  ASSERT_EQ(awaitNotice(), kSucceeded);
  EXPECT_TRUE(driver->isLoggedIn());
  EXPECT_EQ(secrets.get("token"), kToken);
  EXPECT_EQ(secrets.get("tokenSecret"), kTokenSecret);
  struct stat info {};
  ASSERT_EQ(::stat(secrets.path().c_str(), &info), 0);
  // The mask drops the file type bits from st_mode, leaving the permissions: read and write for
  // the owner, nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(save().getString("username"), "amy");
  EXPECT_EQ(driver->getClient().getPassword(), "");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/oauth/access_token");
  EXPECT_EQ(requests[0].body, "x_auth_mode=client_auth&x_auth_password=pw-SECRET-pass%26word&x_auth_username=amy");
  // No token exists before the login, so its request is signed with an empty token secret.
  EXPECT_TRUE(signatureMatches(requests[0], address("/oauth/access_token"), ""));

  // Publish: the signed status with the token.
  answerStatus({200, "{}"});
  driver->publish("Hello, world!");
  ASSERT_EQ(awaitNotice(), kSucceeded);
  requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].path, "/1/statuses/update.json");
  // The comma, the space and the exclamation mark are all escaped, the space as %20 and not as
  // "+".
  EXPECT_EQ(requests[1].body, "status=Hello%2C%20world%21");
  EXPECT_NE(requests[1].header("Authorization").find(std::string("oauth_token=\"") + kToken + "\""),
            std::string::npos);
  EXPECT_TRUE(signatureMatches(requests[1], address("/1/statuses/update.json"), kTokenSecret));

  // A refusal carries its status; a dropped connection fails too.
  answerStatus({401, "Could not authenticate you"});
  driver->publish("again");
  EXPECT_EQ(awaitNotice(), failed(401));
  answerStatus({200, "", true});
  driver->publish("dropped");
  const std::string dropped = awaitNotice();
  // The code of a dropped connection is not fixed here: the notice must be a failure and must
  // carry some code.
  EXPECT_EQ(dropped.rfind("engine onRequestFailed twitter ", 0), 0u) << dropped;
  EXPECT_NE(dropped, kFailedWithoutCode);
  // One login and three publishes: neither the refused nor the dropped request was sent again.
  EXPECT_EQ(server.requests().size(), 4u);

  driver->logout();
  EXPECT_FALSE(driver->isLoggedIn());
  EXPECT_FALSE(std::filesystem::exists(secrets.path()));
  EXPECT_FALSE(save().hasString("username"));

  const std::string all = logged();
  // Besides the marker word, the search covers the encoded end of the password and pieces of the
  // header and body, so a printed request is found even if its secret values were cut out.
  for (const char* secret : {"SECRET", "pass%26word", "OAuth ", "oauth_signature", "status="}) {
    EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in:\n" << all;
  }
}

}  // namespace
