// The xAuth client: trades a user name and password for an OAuth access token
// ("client_auth" mode) and posts status updates, both signed with OAuth 1.0
// HMAC-SHA1 and sent over HTTPS to the service's host (a setting). One request
// at a time; the outcome reaches the delegate on the main thread. Nothing
// secret (password, token, token secret, consumer secret, request body,
// Authorization header) is ever logged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/social/social_error.h"

namespace Vesk {

namespace Platform {
class HttpTransport;
struct HttpResponse;
}  // namespace Platform

// Percent-encoding: everything but A-Z, a-z, 0-9 and "-._~" becomes "%XX" per
// UTF-8 byte, with upper-case hexadecimal digits.
std::string urlEncode(std::string_view text);

// RFC 4648 Base64 with "=" padding; inputs longer than 48 bytes are broken into
// lines of 64 characters joined by CR LF.
std::string base64EncodedString(const uint8_t* bytes, std::size_t length);

struct OAuthParameter {
  std::string name;
  std::string value;  // as sent, before any encoding
};

// The signature base string: the method, "&", the encoded address, "&", and the
// parameters, each written as enc(name) "%3D" enc(enc(value)), sorted by
// character codes and joined with "%26".
std::string oauthBaseString(std::string_view method, std::string_view url, std::vector<OAuthParameter> parameters);

// Base64 of the HMAC-SHA1 of the base string under enc(consumer secret) "&"
// enc(token secret); empty when the HMAC fails.
std::string oauthSignature(std::string_view baseString, std::string_view consumerSecret,
                           std::string_view tokenSecret);

class TwitterXAuth;

// Every callback is optional; the defaults do nothing. error is empty when the
// failure has no error record (the answer lacked a token).
class TwitterXAuthDelegate {
 public:
  virtual ~TwitterXAuthDelegate() = default;
  virtual void twitterXAuthDidAuthorize(TwitterXAuth& /*client*/) {}
  virtual void twitterXAuthAuthorizationDidFail(TwitterXAuth& /*client*/,
                                                const std::optional<Platform::SocialError>& /*error*/) {}
  virtual void twitterXAuthDidTweet(TwitterXAuth& /*client*/) {}
  virtual void twitterXAuthTweetDidFail(TwitterXAuth& /*client*/,
                                        const std::optional<Platform::SocialError>& /*error*/) {}
};

class TwitterXAuth {
 public:
  enum State : int32_t { STATE_IDLE = 0, STATE_AUTHORIZING = 1, STATE_TWEETING = 2 };

  // Where nonces and timestamps come from; tests put fixed ones in.
  struct Stamps {
    std::function<int32_t()> random;
    std::function<double()> secondsSince1970;
  };
  // The platform's random numbers and wall clock.
  static Stamps platformStamps();

  static constexpr const char* kAccessTokenPath = "/oauth/access_token";
  static constexpr const char* kStatusUpdatePath = "/1/statuses/update.json";

  // transport: borrowed, must outlive the client. host: the service's API host
  // (and port), e.g. "api.twitter.com".
  TwitterXAuth(Platform::HttpTransport& transport, std::string host, Stamps stamps = platformStamps());
  ~TwitterXAuth();
  TwitterXAuth(const TwitterXAuth&) = delete;
  TwitterXAuth& operator=(const TwitterXAuth&) = delete;

  void setConsumerKey(std::string key) { consumerKey = std::move(key); }
  void setConsumerSecret(std::string secret) { consumerSecret = std::move(secret); }
  void setUsername(std::string name) { username = std::move(name); }
  void setPassword(std::string secret) { password = std::move(secret); }
  // No token (nil) differs from an empty one only in the driver's eyes; both
  // leave oauth_token out of the request.
  void setToken(std::optional<std::string> value) { token = std::move(value); }
  void setTokenSecret(std::string secret) { tokenSecret = std::move(secret); }
  // Borrowed; null for none.
  void setDelegate(TwitterXAuthDelegate* listener) { delegate = listener; }

  const std::string& getHost() const { return host; }
  const std::string& getUsername() const { return username; }
  const std::string& getPassword() const { return password; }
  const std::optional<std::string>& getToken() const { return token; }
  const std::string& getTokenSecret() const { return tokenSecret; }
  TwitterXAuthDelegate* getDelegate() const { return delegate; }
  int32_t getState() const { return state; }
  const std::string& getTwitterURL() const { return twitterURL; }
  bool isRequestRunning() const { return requestRunning; }

  // Whether a request may start now: a consumer key and secret are set and no
  // request runs. When not, logs why and returns false.
  bool readyForRequest() const;

  // Asks for an access token for the user name and password; the password is
  // forgotten once the answer is in. The answer is form-encoded: its token
  // and token secret are kept decoded. False (nothing sent) when not ready.
  bool authorize();
  // Posts a status update with the current token. False when not ready.
  bool tweet(const std::string& text);

  void resetNonce() { cachedNonce.reset(); }
  void resetTimestamp() { cachedTimestamp.reset(); }
  // Cached until reset, so a request's header and signature agree.
  const std::string& nonce();
  const std::string& timestamp();

  // Of the current request (state and fields as they stand).
  std::string baseString();
  std::string signature();
  std::string authorizationHeader();

 private:
  std::vector<OAuthParameter> signedParameters() const;
  void send(std::string path, std::string body);
  void onResponse(const Platform::HttpResponse& response);
  void fail(const std::optional<Platform::SocialError>& error);
  void finishAuthorize(const std::string& answer);

  Platform::HttpTransport& transport;
  std::string host;
  Stamps stamps;

  std::optional<std::string> cachedNonce;
  std::optional<std::string> cachedTimestamp;
  std::string consumerKey;
  std::string password;
  std::string username;
  std::string consumerSecret;
  std::optional<std::string> token;
  std::string tokenSecret;
  int32_t state = STATE_IDLE;
  TwitterXAuthDelegate* delegate = nullptr;
  std::string tweetText;
  std::string twitterURL;
  bool requestRunning = false;
  // Completions still queued when the client is destroyed find it expired.
  std::shared_ptr<TwitterXAuth*> self;
};

}  // namespace Vesk
