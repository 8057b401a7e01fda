// The seam for a device account store (Twitter accounts that the user set up
// on the device). Linux has none: the system services hold no account store,
// and the social driver then logs in through its own xAuth client. Tests use
// FakeAccountStore in fake/. Completions may run on any thread; the caller
// moves them to the main queue before it touches the engine.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/social/social_error.h"

namespace Vesk::Platform {

struct DeviceAccount {
  std::string identifier;
  std::string username;
};

// A Twitter account to add to the store: the user name and the OAuth token
// and token secret of an xAuth login.
struct NewDeviceAccount {
  std::string username;
  std::string token;
  std::string tokenSecret;
};

class AccountStore {
 public:
  using AccessCompletion = std::function<void(bool granted, std::optional<SocialError> error)>;
  using SaveCompletion = std::function<void(bool saved, std::optional<SocialError> error)>;
  // error is empty when the request completed, whatever HTTP status came back.
  using PostCompletion = std::function<void(std::optional<SocialError> error)>;

  virtual ~AccountStore() = default;

  // Asks the user for access to the device's Twitter accounts.
  virtual void requestAccess(AccessCompletion completion) = 0;
  // The Twitter accounts, in the store's order.
  virtual std::vector<DeviceAccount> accounts() const = 0;
  virtual std::optional<DeviceAccount> accountWithIdentifier(const std::string& identifier) const = 0;
  virtual void saveAccount(const NewDeviceAccount& account, SaveCompletion completion) = 0;
  // A signed POST of {"status": text} to the address, made by the platform
  // with the account's credentials.
  virtual void postStatus(const DeviceAccount& account, const std::string& url, const std::string& text,
                          PostCompletion completion) = 0;
};

}  // namespace Vesk::Platform
