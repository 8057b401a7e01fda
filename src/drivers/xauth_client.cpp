/*
 * Builds, signs and sends OAuth requests and turns the answers into delegate calls. authorize and
 * tweet drop the cached nonce and timestamp, set the state and pass a form body to send, which
 * fixes the address before it has the header signed. The state selects the parameters to sign and
 * later the callback that hears the outcome, so it is set before send and left standing
 * afterwards. What is signed must match what the header and body carry, or the service rejects the
 * request. onResponse ends the request and frees the client for the next one.
 */
#include "drivers/xauth_client.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>

#include "engine/log.h"
#include "engine/numeric.h"
#include "platform/social/hmac_sha1.h"
#include "platform/social/http_transport.h"
#include "platform/social/request_stamps.h"

namespace Vesk {

namespace {

constexpr const char* kSignatureMethod = "HMAC-SHA1";
constexpr const char* kVersion = "1.0";

// Spelled out as ranges because isalnum depends on the C locale, while the signature needs the
// same result everywhere. Bytes from 0x80 up fail every test and get encoded.
bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Splits at every separator, keeping empty pieces.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return pieces;
    start = at + 1;
  }
}

// The cast matters: isxdigit is undefined for negative values, which a plain char above 0x7F can
// have.
bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Form decoding ("application/x-www-form-urlencoded"): "+" is a blank and
// "%XX" the byte XX; a "%" without two hexadecimal digits stays as it is.
std::string formDecode(const std::string& text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      decoded.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) {
      unsigned byte = 0;
      std::from_chars(text.data() + i + 1, text.data() + i + 3, byte, 16);
      decoded.push_back(static_cast<char>(byte));
      // Skips the two digits; the loop's own step then moves past the last one.
      i += 2;
    } else {
      decoded.push_back(c);
    }
  }
  return decoded;
}

}  // namespace

std::string urlEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    // Unsigned, so that the shift below yields an index from 0 to 15 for bytes above 0x7F as well.
    // The two bytes of "é" become "%C3%A9".
    const auto byte = static_cast<unsigned char>(c);
    if (isUnreserved(byte)) {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      encoded.push_back(kHex[byte >> 4]);
      encoded.push_back(kHex[byte & 0x0F]);
    }
  }
  return encoded;
}

std::string base64EncodedString(const uint8_t* bytes, std::size_t length) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Every started group of three bytes gives four characters: 20 bytes need (20 + 2) / 3 * 4 = 28.
  text.reserve((length + 2) / 3 * 4);
  for (std::size_t i = 0; i < length; i += 3) {
    const std::size_t left = length - i;
    // Packs up to three bytes into 24 bits, with missing bytes as zero, and cuts them into four
    // 6-bit indices. The last group of a 20-byte input holds two bytes, so it ends in one "=".
    const uint32_t group = (uint32_t{bytes[i]} << 16) | (left > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                           (left > 2 ? uint32_t{bytes[i + 2]} : 0);
    text.push_back(kAlphabet[(group >> 18) & 0x3F]);
    text.push_back(kAlphabet[(group >> 12) & 0x3F]);
    text.push_back(left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=');
    text.push_back(left > 2 ? kAlphabet[group & 0x3F] : '=');
  }
  // 48 bytes make exactly 64 characters, one full line. 49 bytes make 68: a line of 64, CR LF and
  // a line of 4. A 20-byte HMAC-SHA1 digest stays far below this, so signatures contain no line
  // break.
  if (length <= 48) return text;
  std::string lines;
  for (std::size_t at = 0; at < text.size(); at += 64) {
    if (at > 0) lines += "\r\n";
    lines.append(text, at, 64);
  }
  return lines;
}

std::string oauthBaseString(std::string_view method, std::string_view url, std::vector<OAuthParameter> parameters) {
  std::vector<std::string> pairs;
  pairs.reserve(parameters.size());
  for (const OAuthParameter& parameter : parameters) {
    // The value is encoded twice because the joined parameter text is itself encoded within the
    // base string, whose "=" and "&" are written directly as "%3D" and "%26". The value "a b"
    // becomes "a%20b" and then "a%2520b".
    pairs.push_back(urlEncode(parameter.name) + "%3D" + urlEncode(urlEncode(parameter.value)));
  }
  // Sorting comes after encoding, since the order is defined on the encoded text. "%" sorts below
  // every unreserved character, so a name precedes a longer one that begins with it.
  std::sort(pairs.begin(), pairs.end());
  std::string joined;
  for (const std::string& pair : pairs) {
    if (!joined.empty()) joined += "%26";
    joined += pair;
  }
  return std::string(method) + "&" + urlEncode(url) + "&" + joined;
}

std::string oauthSignature(std::string_view baseString, std::string_view consumerSecret,
                           std::string_view tokenSecret) {
  // The "&" stays even when the token secret is empty, as during a login: the consumer secret
  // "abc" gives the key "abc&".
  const std::string key = urlEncode(consumerSecret) + "&" + urlEncode(tokenSecret);
  const auto digest = Platform::hmacSha1(key, baseString);
  if (!digest) {
    log(LOG_ERROR, "TwitterXAuth: the request could not be signed\n");
    return {};
  }
  return base64EncodedString(digest->data(), digest->size());
}

TwitterXAuth::Stamps TwitterXAuth::platformStamps() {
  return Stamps{Platform::randomInt32, Platform::secondsSince1970};
}

// self is a cell holding this, owned by the client alone. Completions keep a weak pointer to it,
// which expires with the client.
TwitterXAuth::TwitterXAuth(Platform::HttpTransport& requests, std::string serviceHost, Stamps requestStamps)
    : transport(requests),
      host(std::move(serviceHost)),
      stamps(std::move(requestStamps)),
      self(std::make_shared<TwitterXAuth*>(this)) {}

TwitterXAuth::~TwitterXAuth() = default;

bool TwitterXAuth::readyForRequest() const {
  if (consumerKey.empty() || consumerSecret.empty()) {
    log(LOG_ERROR,
        "TwitterXAuth: no consumer key or consumer secret is set (config keys \"twitterConsumerKey\" and "
        "\"twitterConsumerSecret\"); nothing is sent\n");
    return false;
  }
  // The flag is set in send and cleared in onResponse, so a transport that never calls its
  // completion would block all later requests.
  if (requestRunning) {
    log(LOG_WARNING, "TwitterXAuth: a request is already running; the new one is refused\n");
    return false;
  }
  return true;
}

const std::string& TwitterXAuth::nonce() {
  if (!cachedNonce) cachedNonce = std::to_string(stamps.random());
  return *cachedNonce;
}

const std::string& TwitterXAuth::timestamp() {
  if (!cachedTimestamp) {
    // Rounded to the nearest second, so 1000.6 gives "1001". The conversion to an integer also
    // keeps decimals out, since to_string of a double would write "1001.000000".
    cachedTimestamp = std::to_string(truncateClamped<int64_t>(std::round(stamps.secondsSince1970())));
  }
  return *cachedTimestamp;
}

// Dereferences the cached nonce and timestamp, so both must be filled first; baseString sees to
// that. The order of the list does not matter because oauthBaseString sorts it.
std::vector<OAuthParameter> TwitterXAuth::signedParameters() const {
  std::vector<OAuthParameter> parameters = {
      {"oauth_consumer_key", consumerKey},
      {"oauth_nonce", *cachedNonce},
      {"oauth_signature_method", kSignatureMethod},
      {"oauth_timestamp", *cachedTimestamp},
      {"oauth_version", kVersion},
  };
  if (state == STATE_AUTHORIZING) {
    parameters.push_back({"x_auth_mode", "client_auth"});
    parameters.push_back({"x_auth_password", password});
    parameters.push_back({"x_auth_username", username});
  } else if (state == STATE_TWEETING) {
    // The header leaves out an empty token; so does the signed text, or the
    // signature would not match what is sent.
    if (token && !token->empty()) parameters.push_back({"oauth_token", *token});
    parameters.push_back({"status", tweetText});
  }
  return parameters;
}

std::string TwitterXAuth::baseString() {
  nonce();
  timestamp();
  return oauthBaseString("POST", twitterURL, signedParameters());
}

std::string TwitterXAuth::signature() { return oauthSignature(baseString(), consumerSecret, tokenSecret); }

std::string TwitterXAuth::authorizationHeader() {
  // Signing first fills the nonce and timestamp caches, and the items below reuse those same
  // values.
  const std::string signed64 = signature();
  std::vector<std::pair<const char*, std::string>> items = {
      {"oauth_nonce", nonce()},
      {"oauth_signature_method", kSignatureMethod},
      {"oauth_timestamp", timestamp()},
      {"oauth_consumer_key", consumerKey},
      {"oauth_signature", signed64},
      {"oauth_version", kVersion},
  };
  if (state == STATE_TWEETING && token && !token->empty()) items.emplace_back("oauth_token", *token);
  std::string header = "OAuth ";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) header += ", ";
    // The encoding is needed for the signature above all: Base64 can contain "+", "/" and "=",
    // which become "%2B", "%2F" and "%3D".
    header += std::string(items[i].first) + "=\"" + urlEncode(items[i].second) + "\"";
  }
  return header;
}

bool TwitterXAuth::authorize() {
  if (!readyForRequest()) return false;
  // A new nonce and timestamp for each request; with the old ones a service that checks for
  // replays would refuse it.
  resetTimestamp();
  resetNonce();
  state = STATE_AUTHORIZING;
  // The body must carry the same names and values that signedParameters lists for this state, so a
  // change to one needs the same change to the other.
  send(kAccessTokenPath, "x_auth_mode=client_auth&x_auth_password=" + urlEncode(password) +
                             "&x_auth_username=" + urlEncode(username));
  return true;
}

bool TwitterXAuth::tweet(const std::string& text) {
  if (!readyForRequest()) return false;
  resetTimestamp();
  resetNonce();
  state = STATE_TWEETING;
  // Kept in a member because signedParameters reads it while send builds the header.
  tweetText = text;
  send(kStatusUpdatePath, "status=" + urlEncode(text));
  return true;
}

void TwitterXAuth::send(std::string path, std::string body) {
  // Must come before authorizationHeader, since the address is part of the signed text.
  twitterURL = "https://" + host + path;
  Platform::HttpRequest request;
  request.url = twitterURL;
  request.headers = {{"Authorization", authorizationHeader()},
                     {"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = std::move(body);
  // Set before the post, so that a completion run inside that call would not have its reset
  // overwritten.
  requestRunning = true;
  const std::weak_ptr<TwitterXAuth*> alive = self;
  transport.post(std::move(request), [alive](const Platform::HttpResponse& response) {
    if (const auto client = alive.lock()) (*client)->onResponse(response);
  });
}

void TwitterXAuth::onResponse(const Platform::HttpResponse& response) {
  // Cleared before any delegate call, so a callback may start the next request at once.
  requestRunning = false;
  if (response.failure) {
    fail(response.failure);
  } else if (response.status >= 400) {
    fail(Platform::SocialError{Platform::kHttpStatusErrorDomain, response.status,
                               "Server returned status code " + std::to_string(response.status)});
  } else {
    log(LOG_DEBUG, "connectionDidFinishLoading\n");
    if (state == STATE_TWEETING) {
      log(LOG_DEBUG, "tweet\n");
      if (delegate != nullptr) delegate->twitterXAuthDidTweet(*this);
    } else if (state == STATE_AUTHORIZING) {
      log(LOG_DEBUG, "authorize\n");
      finishAuthorize(response.body);
    }
  }
}

void TwitterXAuth::fail(const std::optional<Platform::SocialError>& error) {
  if (state == STATE_AUTHORIZING) {
    // The password goes on failure too, before the delegate runs, so a new attempt has to set it
    // again.
    password.clear();
    if (delegate != nullptr) delegate->twitterXAuthAuthorizationDidFail(*this, error);
  } else if (state == STATE_TWEETING) {
    if (delegate != nullptr) delegate->twitterXAuthTweetDidFail(*this, error);
  }
}

// Splits before decoding, so an encoded "&" or "=" inside a value cannot cut it apart.
// "oauth_token=ab&oauth_token_secret=c%2Bd" gives the token "ab" and the secret "c+d". Pieces
// without exactly one "=" are skipped, and the last of two equal names wins.
void TwitterXAuth::finishAuthorize(const std::string& answer) {
  std::map<std::string, std::string> values;
  for (const std::string& piece : split(answer, '&')) {
    const std::vector<std::string> parts = split(piece, '=');
    if (parts.size() == 2) values[formDecode(parts[0])] = formDecode(parts[1]);
  }
  const auto givenToken = values.find("oauth_token");
  const auto givenSecret = values.find("oauth_token_secret");
  // Checked before anything is stored, so an incomplete answer, an empty one included, leaves the
  // token and its secret as they were.
  if (givenToken == values.end() || givenSecret == values.end()) {
    log(LOG_ERROR, "TwitterXAuth: the access-token answer lacks oauth_token or oauth_token_secret\n");
    fail(std::nullopt);
    return;
  }
  password.clear();
  // Both are in place before the delegate is told, because the driver reads them back through the
  // getters inside that callback.
  tokenSecret = givenSecret->second;
  token = givenToken->second;
  if (delegate != nullptr) delegate->twitterXAuthDidAuthorize(*this);
}

}  // namespace Vesk
