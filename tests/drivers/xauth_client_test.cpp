/*
 * Checks the OAuth 1.0a signing and the request life cycle of a Twitter xAuth client without a
 * network. The first tests run the free functions (percent encoding, base64, HMAC, base string,
 * signature) on known vectors. The others drive a client through a fake transport: a test starts a
 * request, reads what was sent from the transport, then has the transport answer or fail, which
 * ends the request and leads to a delegate callback. The fixture fixes nonce and clock so that its
 * signatures come out the same on each run. A running request has to end before the same client
 * accepts another.
 */
#include "drivers/xauth_client.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/social/fake/fake_http_transport.h"
#include "platform/social/hmac_sha1.h"

namespace {

using Vesk::OAuthParameter;
using Vesk::TwitterXAuth;
using Vesk::Platform::FakeHttpTransport;
using Vesk::Platform::SocialError;

// Passes the length along with the bytes, so that a zero byte inside the string is encoded and
// does not end it.
std::string base64(const std::string& bytes) {
  return Vesk::base64EncodedString(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Letters, digits and "~-._" stay as they are, while the other bytes tested become "%" and two
// uppercase hexadecimal digits. The encoding goes byte by byte, so the two UTF-8 bytes of é give
// two triplets. A byte such as \xFF has to be read as unsigned, since a signed char would widen to
// a negative number.
TEST(XAuthEncodingTest, PercentEncoding) {
  struct Case {
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {"a b", "a%20b"},
      {"~-._", "~-._"},
      {"\xC3\xA9", "%C3%A9"},  // é
      {"&=", "%26%3D"},
      {"", ""},
      {"AZaz09", "AZaz09"},
      {"+/:?%*!", "%2B%2F%3A%3F%25%2A%21"},
      {"\x7F\xFF", "%7F%FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(Vesk::urlEncode(c.input), c.output) << c.input;
}

TEST(XAuthEncodingTest, Base64) {
  struct Case {
    std::string input;
    std::string output;
  };
  // Three bytes "aaa" encode to the four characters "YWFh", so 48 bytes make 16 groups or 64
  // characters. That fills one line, and the break appears once a 49th byte follows.
  std::string sixtyFourAs;
  for (int i = 0; i < 16; ++i) sixtyFourAs += "YWFh";
  // The bytes FB FF 00 split into the six-bit values 62, 63, 60 and 0, which brings in "+" and
  // "/". Their length is given because the zero byte would otherwise end the text.
  const Case cases[] = {
      {"", ""},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {std::string("\xFB\xFF\x00", 3), "+/8A"},
      {std::string(48, 'a'), sixtyFourAs},                     // one full line, no break
      {std::string(49, 'a'), sixtyFourAs + "\r\n" + "YQ=="},  // longer than 48 bytes: broken
  };
  for (const Case& c : cases) EXPECT_EQ(base64(c.input), c.output) << c.input.size() << " bytes";
}

TEST(XAuthEncodingTest, HmacSha1InBase64) {
  // The 20-byte digest encodes to 28 characters with one "=" at the end. That is below the 48-byte
  // line limit of the encoder, so a signature gets no line break.
  const auto digest = Vesk::Platform::hmacSha1("key", "The quick brown fox jumps over the lazy dog");
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(Vesk::base64EncodedString(digest->data(), digest->size()), "3nybhbi3iqa8ino29wqQcBydtNk=");
}

// The published OAuth 1.0a example of a signed status update (the vector file
// shared with the project), through the project's encoder, sorter and signer.
TEST(XAuthEncodingTest, PublishedOAuthExample) {
  // The values are given raw and "status" stands first. The base string has it last, which shows
  // that the parameters are sorted by name.
  const std::vector<OAuthParameter> parameters = {
      {"status", "Hello Ladies + Gentlemen, a signed OAuth request!"},
      {"include_entities", "true"},
      {"oauth_consumer_key", "xvz1evFS4wEEPTGEFPHBog"},
      {"oauth_nonce", "kYjzVBB8Y0ZFabxSWbWovY3uYSQ2pTgmZeNu2VS4cg"},
      {"oauth_signature_method", "HMAC-SHA1"},
      {"oauth_timestamp", "1318622958"},
      {"oauth_token", "379629081-TrCcUDmFiGpMDrEGElAFRpVFFO2IwXVlP3tqZFKd"},
      {"oauth_version", "1.0"},
  };
  const std::string base =
      Vesk::oauthBaseString("POST", "https://api.twitter.com/1.1/statuses/update.json", parameters);
  // A value is encoded twice, as a parameter and again with the joined text: the blank after
  // "Hello" becomes "%20" and then "%2520", the "+" becomes "%2B" and then "%252B". The "=" and
  // "&" that join the parameters are encoded once, to "%3D" and "%26".
  EXPECT_EQ(base,
            "POST&https%3A%2F%2Fapi.twitter.com%2F1.1%2Fstatuses%2Fupdate.json&include_entities%3Dtrue%26oauth_"
            "consumer_key%3Dxvz1evFS4wEEPTGEFPHBog%26oauth_nonce%3DkYjzVBB8Y0ZFabxSWbWovY3uYSQ2pTgmZeNu2VS4cg%26oauth_"
            "signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1318622958%26oauth_token%3D370773112-"
            "GmHxMAgYyLbNEtIKZeRNFsMKPR9EyMZeS9weJAEb%26oauth_version%3D1.0%26status%3DHello%2520Ladies%2520%252B%"
            "2520Gentlemen%252C%2520a%2520signed%2520OAuth%2520request%2521");
  EXPECT_EQ(Vesk::oauthSignature(base, "kAcSOqF21Fu85e7zjz7ZN2U4ZRhfV3WpwPAoE3Z7kBw",
                                 "LsukesMgRwP8rfpOu3erTl4C94tRXMEQjU6YOh0gV"),
            "hCtSmYh+iHYCEqBWrE7C7hYmtUk=");
}

// Records the delegate calls: name, and the error's code (-1 for no error).
class RecordingDelegate : public Vesk::TwitterXAuthDelegate {
 public:
  void twitterXAuthDidAuthorize(TwitterXAuth&) override { calls.push_back("didAuthorize"); }
  void twitterXAuthAuthorizationDidFail(TwitterXAuth&, const std::optional<SocialError>& error) override {
    record("authorizationDidFail", error);
  }
  void twitterXAuthDidTweet(TwitterXAuth&) override { calls.push_back("didTweet"); }
  void twitterXAuthTweetDidFail(TwitterXAuth&, const std::optional<SocialError>& error) override {
    record("tweetDidFail", error);
  }

  std::vector<std::string> calls;
  // Written by the failure callbacks alone: a later success leaves the old error here, and a
  // failure without an error empties it.
  std::optional<SocialError> lastError;

 private:
  void record(const char* name, const std::optional<SocialError>& error) {
    calls.push_back(std::string(name) + " " + std::to_string(error ? error->code : -1));
    lastError = error;
  }
};

// A client with a fixed nonce (-1234567) and clock (1318622958.4 s, rounded
// down to ...58), consumer key "ck" and secret "cs".
class XAuthClientTest : public testing::Test {
 protected:
  void SetUp() override {
    client.setConsumerKey("ck");
    client.setConsumerSecret("cs");
    client.setDelegate(&delegate);
    testing::internal::CaptureStdout();
  }
  // Googletest allows one stdout capture at a time, so the one left open by SetUp or logged() has
  // to be closed here before the next test starts its own.
  void TearDown() override {
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
  }

  // Everything logged since the last call.
  std::string logged() {
    std::fflush(stdout);
    // The text is appended to the member, so a second call in the same test returns the earlier
    // text as well.
    log += testing::internal::GetCapturedStdout();
    // Capturing starts again at once, because TearDown expects an open capture.
    testing::internal::CaptureStdout();
    return log;
  }

  // Needs at least one request to have been sent, as back() on an empty list is undefined. The
  // tests therefore assert first that the request was started.
  const Vesk::Platform::HttpRequest& lastRequest() const { return transport.requests().back(); }
  // Compares names exactly, case included. A missing header gives an empty string, which makes the
  // comparison in the test fail without a crash.
  static std::string header(const Vesk::Platform::HttpRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.headers) {
      if (key == name) return value;
    }
    return {};
  }

  FakeHttpTransport transport;
  RecordingDelegate delegate;
  // Declared after the transport and the delegate: it is built with the first and destroyed before
  // both. The first stamp function gives the nonce, the second the time in seconds.
  TwitterXAuth client{transport, "api.example.com",
                      TwitterXAuth::Stamps{[] { return -1234567; }, [] { return 1318622958.4; }}};
  std::string log;
};

// Golden request: the signatures were computed apart from this code with
//   printf '%s' "$BASE" | openssl dgst -sha1 -hmac 'cs&' -binary | base64
// (key 'cs&ts' for the status update below).
TEST_F(XAuthClientTest, AccessTokenRequestIsSignedAndEncoded) {
  client.setUsername("amy");
  client.setPassword("p&ss w");
  ASSERT_TRUE(client.authorize());
  EXPECT_EQ(client.getState(), TwitterXAuth::STATE_AUTHORIZING);
  // The password's ampersand is encoded twice in the base string and once in the body.
  EXPECT_EQ(client.baseString(),
            "POST&https%3A%2F%2Fapi.example.com%2Foauth%2Faccess_token&oauth_consumer_key%3Dck%26oauth_nonce%3D-"
            "1234567%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1318622958%26oauth_version%3D1.0%26x_"
            "auth_mode%3Dclient_auth%26x_auth_password%3Dp%2526ss%2520w%26x_auth_username%3Damy");
  EXPECT_EQ(client.signature(), "EMFqcy/sB2MsVMFjXrkE/TV52NQ=");

  ASSERT_EQ(transport.requests().size(), 1u);
  const auto& request = lastRequest();
  EXPECT_EQ(request.url, "https://api.example.com/oauth/access_token");
  // The body carries just the x_auth parameters. The oauth ones travel in the Authorization
  // header, yet the base string above covers both groups.
  EXPECT_EQ(request.body, "x_auth_mode=client_auth&x_auth_password=p%26ss%20w&x_auth_username=amy");
  // The header keeps a fixed order of its own, unlike the sorted base string. The signature is
  // percent-encoded here, so its "/" and "=" appear as "%2F" and "%3D".
  EXPECT_EQ(header(request, "Authorization"),
            "OAuth oauth_nonce=\"-1234567\", oauth_signature_method=\"HMAC-SHA1\", oauth_timestamp=\"1318622958\", "
            "oauth_consumer_key=\"ck\", oauth_signature=\"EMFqcy%2FsB2MsVMFjXrkE%2FTV52NQ%3D\", "
            "oauth_version=\"1.0\"");
  EXPECT_EQ(header(request, "Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(XAuthClientTest, StatusUpdateWithATokenHasSevenItemsTokenLast) {
  client.setToken("tok-1");
  client.setTokenSecret("ts");
  ASSERT_TRUE(client.tweet("Hi & bye"));
  EXPECT_EQ(client.getState(), TwitterXAuth::STATE_TWEETING);
  // Sorting puts oauth_token between the timestamp and the version, although the header below has
  // it last.
  EXPECT_EQ(client.baseString(),
            "POST&https%3A%2F%2Fapi.example.com%2F1%2Fstatuses%2Fupdate.json&oauth_consumer_key%3Dck%26oauth_nonce%"
            "3D-1234567%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1318622958%26oauth_token%3Dtok-1%"
            "26oauth_version%3D1.0%26status%3DHi%2520%2526%2520bye");
  const auto& request = lastRequest();
  EXPECT_EQ(request.url, "https://api.example.com/1/statuses/update.json");
  EXPECT_EQ(request.body, "status=Hi%20%26%20bye");
  EXPECT_EQ(header(request, "Authorization"),
            "OAuth oauth_nonce=\"-1234567\", oauth_signature_method=\"HMAC-SHA1\", oauth_timestamp=\"1318622958\", "
            "oauth_consumer_key=\"ck\", oauth_signature=\"Jm2Hs73SgSJnSCtYtO9%2Bp1K58qU%3D\", "
            "oauth_version=\"1.0\", oauth_token=\"tok-1\"");
}

TEST_F(XAuthClientTest, StatusUpdateWithoutATokenLeavesItOutOfHeaderAndBaseString) {
  // An unset token and an empty one must be treated alike.
  for (const std::optional<std::string>& noToken : {std::optional<std::string>(), std::optional<std::string>("")}) {
    client.setToken(noToken);
    ASSERT_TRUE(client.tweet("x"));
    const std::string authorization = header(lastRequest(), "Authorization");
    EXPECT_EQ(authorization.find("oauth_token"), std::string::npos);
    EXPECT_EQ(client.baseString().find("oauth_token"), std::string::npos);
    // Six items: five separators.
    std::size_t separators = 0;
    for (std::size_t at = authorization.find(", "); at != std::string::npos; at = authorization.find(", ", at + 1))
      ++separators;
    EXPECT_EQ(separators, 5u);
    // The header's signature is the one of the signed text.
    EXPECT_NE(authorization.find("oauth_signature=\"" + Vesk::urlEncode(client.signature()) + "\""),
              std::string::npos);
    // Ends the request, since the tweet of the next round would otherwise be refused.
    transport.answer(200, "{}");
  }
}

TEST_F(XAuthClientTest, NonceAndTimestampStayCachedUntilTheNextRequest) {
  int draws = 0;
  double now = 100.6;
  // Each draw gives a new number, so reading "1" twice shows that the nonce is kept and not drawn
  // again.
  TwitterXAuth counting(transport, "h", TwitterXAuth::Stamps{[&] { return ++draws; }, [&] { return now; }});
  counting.setConsumerKey("k");
  counting.setConsumerSecret("s");
  EXPECT_EQ(counting.nonce(), "1");
  EXPECT_EQ(counting.timestamp(), "101");  // rounded to the nearest second
  // The clock moves on without a request, and the timestamp must not follow it.
  now = 200.0;
  EXPECT_EQ(counting.nonce(), "1");
  EXPECT_EQ(counting.timestamp(), "101");
  ASSERT_TRUE(counting.tweet("x"));  // a request forgets both
  // "2" and not "3" shows that there was just one further draw, shared by the request and this
  // reading.
  EXPECT_EQ(counting.nonce(), "2");
  EXPECT_EQ(counting.timestamp(), "200");
}

TEST_F(XAuthClientTest, AccessTokenAnswerSetsTheTokensAndForgetsThePassword) {
  client.setPassword("secret");
  ASSERT_TRUE(client.authorize());
  EXPECT_TRUE(client.isRequestRunning());
  // A duplicate name: the later one wins; a piece with two "=" is ignored;
  // names and values are form-decoded ("+" a blank, "%XX" a byte, a "%"
  // without two hexadecimal digits kept).
  ASSERT_TRUE(transport.answer(
      200, "oauth_token=X&oauth_token=A%2fb&oauth%5Ftoken_secret=B%2B+c%%4&user_id=1&a=b=c"));
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"didAuthorize"}));
  // The lowercase "%2f" decodes too, and the "%5F" in the second name has to become "_" for the
  // secret to be found. In "c%%4" the first "%" is followed by "%4" and the second by a single
  // digit, so both stay.
  EXPECT_EQ(client.getToken(), "A/b");
  EXPECT_EQ(client.getTokenSecret(), "B+ c%%4");
  EXPECT_EQ(client.getPassword(), "");
  EXPECT_FALSE(client.isRequestRunning());
  EXPECT_EQ(client.getState(), TwitterXAuth::STATE_AUTHORIZING);  // the state stays after the end
}

// Reserved characters in the consumer secret, the token and the token
// secret, the tokens arriving form-encoded in the access-token answer. The
// expected base string and signature follow RFC 5849 section 3.4: each
// parameter name and value percent-encoded, sorted, joined with "=" and "&",
// the whole encoded again; the key enc(consumer secret) "&" enc(token
// secret). Computed apart from this code with
//   printf '%s' "$BASE" | openssl dgst -sha1 -hmac 'c%2Bs%2F%3D%25%201&B%2B%2F%3D%25%20s' -binary | base64
// and likewise with Python's urllib.parse.quote(safe='-._~') and hmac.
TEST_F(XAuthClientTest, ReservedCharactersInSecretsAndTokensSignAsTheOAuthStandardDoes) {
  client.setConsumerSecret("c+s/=% 1");
  client.setPassword("secret");
  ASSERT_TRUE(client.authorize());
  ASSERT_TRUE(transport.answer(200, "oauth_token=t%2B%2F%3D%25+k&oauth_token_secret=B%2B%2F%3D%25+s&user_id=1"));
  // The tokens are stored decoded. Kept in their arriving form, they would be encoded once too
  // often when the next request is signed.
  EXPECT_EQ(client.getToken(), "t+/=% k");
  EXPECT_EQ(client.getTokenSecret(), "B+/=% s");
  ASSERT_TRUE(client.tweet("hi"));
  EXPECT_EQ(client.baseString(),
            "POST&https%3A%2F%2Fapi.example.com%2F1%2Fstatuses%2Fupdate.json&oauth_consumer_key%3Dck%26oauth_nonce%"
            "3D-1234567%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1318622958%26oauth_token%3Dt%"
            "252B%252F%253D%2525%2520k%26oauth_version%3D1.0%26status%3Dhi");
  EXPECT_EQ(client.signature(), "ANgJdjmaGhP2ITvyx9WdquryESk=");
  // The blank that arrived as "+" leaves as "%20": form decoding reads "+" as a blank, but OAuth
  // encoding does not write it that way.
  EXPECT_NE(header(lastRequest(), "Authorization")
                .find("oauth_signature=\"ANgJdjmaGhP2ITvyx9WdquryESk%3D\", oauth_version=\"1.0\", "
                      "oauth_token=\"t%2B%2F%3D%25%20k\""),
            std::string::npos);
}

TEST_F(XAuthClientTest, AnAnswerWithoutBothTokensIsAFailure) {
  for (const char* answer : {"oauth_token=A", "oauth_token_secret=B", "", "error=bad"}) {
    delegate.calls.clear();
    // Tokens and password are set anew in each round, so the checks below see the effect of this
    // answer and not of the one before.
    client.setToken(std::nullopt);
    client.setTokenSecret("");
    client.setPassword("secret");
    ASSERT_TRUE(client.authorize());
    transport.answer(200, answer);
    // The status is 200, so there is no error to hand over and the record shows -1. One token
    // alone is not stored either.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"authorizationDidFail -1"})) << answer;
    EXPECT_FALSE(client.getToken().has_value()) << answer;
    EXPECT_EQ(client.getTokenSecret(), "") << answer;
    EXPECT_EQ(client.getPassword(), "") << answer;
  }
}

TEST_F(XAuthClientTest, RefusalsAndNetworkFailuresReachTheFailureOfTheRequestKind) {
  client.setPassword("secret");
  ASSERT_TRUE(client.authorize());
  transport.answer(401, "no");
  ASSERT_TRUE(delegate.lastError.has_value());
  EXPECT_EQ(delegate.lastError->domain, "HTTP Property Status Code");
  EXPECT_EQ(delegate.lastError->description, "Server returned status code 401");
  // The password is forgotten after a refusal too, so another authorize() needs it set again.
  EXPECT_EQ(client.getPassword(), "");

  ASSERT_TRUE(client.tweet("x"));
  // A transport error reaches the delegate with its own code, whereas a refused status becomes an
  // error whose code is the status.
  transport.fail(SocialError{"Transport", 52, "Empty reply from server"});
  ASSERT_TRUE(client.tweet("y"));
  transport.answer(403, "");
  ASSERT_TRUE(client.tweet("z"));
  // An empty body is enough for a tweet to succeed, while an access-token answer needs both tokens
  // in it.
  transport.answer(200, "");
  EXPECT_EQ(delegate.calls,
            (std::vector<std::string>{"authorizationDidFail 401", "tweetDidFail 52", "tweetDidFail 403", "didTweet"}));
}

TEST_F(XAuthClientTest, ASecondRequestWhileOneRunsIsRefusedAndChangesNothing) {
  client.setPassword("secret");
  ASSERT_TRUE(client.authorize());
  EXPECT_FALSE(client.tweet("x"));
  EXPECT_FALSE(client.authorize());
  EXPECT_EQ(transport.requests().size(), 1u);
  // The refused tweet must leave state and URL alone, because the answer still to come is handled
  // as the one to authorize().
  EXPECT_EQ(client.getState(), TwitterXAuth::STATE_AUTHORIZING);
  EXPECT_EQ(client.getTwitterURL(), "https://api.example.com/oauth/access_token");
  EXPECT_NE(logged().find("Warning: TwitterXAuth: a request is already running"), std::string::npos);
  transport.answer(200, "oauth_token=A&oauth_token_secret=B");
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"didAuthorize"}));
  EXPECT_TRUE(client.tweet("x"));
}

TEST_F(XAuthClientTest, WithoutConsumerKeyOrSecretNothingIsSent) {
  client.setConsumerKey("");
  EXPECT_FALSE(client.authorize());
  client.setConsumerKey("ck");
  client.setConsumerSecret("");
  EXPECT_FALSE(client.tweet("x"));
  EXPECT_TRUE(transport.requests().empty());
  EXPECT_NE(logged().find("Error: TwitterXAuth: no consumer key or consumer secret is set"), std::string::npos);
}

TEST_F(XAuthClientTest, AnAnswerAfterTheClientIsGoneIsDropped) {
  {
    TwitterXAuth shortLived(transport, "h");
    shortLived.setConsumerKey("k");
    shortLived.setConsumerSecret("s");
    shortLived.setDelegate(&delegate);
    ASSERT_TRUE(shortLived.tweet("x"));
  }
  // The transport still takes the answer although the client was destroyed with its request
  // running. The delegate is alive, so a callback would show up in its calls.
  EXPECT_TRUE(transport.answer(200, ""));
  EXPECT_TRUE(delegate.calls.empty());
}

TEST_F(XAuthClientTest, NoSecretIsLogged) {
  client.setUsername("amy");
  client.setPassword("pw-SECRET-1");
  ASSERT_TRUE(client.authorize());
  transport.answer(200, "oauth_token=tok-SECRET-2&oauth_token_secret=ts-SECRET-3");
  ASSERT_TRUE(client.tweet("hello"));
  transport.answer(500, "");
  ASSERT_TRUE(client.tweet("hello"));
  transport.answer(200, "");
  const std::string all = logged();
  // Proves that there was output at all; on an empty log the searches below would pass without
  // testing anything.
  EXPECT_NE(all.find("connectionDidFinishLoading"), std::string::npos);
  EXPECT_EQ(all.find("SECRET"), std::string::npos) << all;
  // This is the consumer secret, so no log text on these paths may contain the letters "cs", not
  // even inside a word.
  EXPECT_EQ(all.find("cs"), std::string::npos) << all;
  EXPECT_EQ(all.find("OAuth"), std::string::npos) << all;
}

}  // namespace
