// The social driver: posts a short message to Twitter through a device
// account (where the platform has an account store) or through its own xAuth
// login. It remembers who is logged in between runs (the user name and the
// chosen device account in the save store's section "twitter", the access
// token and its secret in the secure credential store), lets scripts list and
// pick device accounts, and can hand an xAuth login to the account store.
// Every result reaches the scripts as a notice to "engine" ("onRequestSucceeded"
// or "onRequestFailed"): a request that cannot be made is refused with its
// notice inside the call; the answers of the network come on the main thread
// and those of the account store through the main queue. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "drivers/xauth_client.h"
#include "platform/social/social_services.h"

namespace Vesk {

class ConfigFile;
class PersistentData;

// The social-network interface the engine's facade talks to.
class WebTwoPointO {
 public:
  virtual ~WebTwoPointO() = default;

  virtual void login(const std::string& user, const std::string& password) = 0;
  virtual bool isLoggedIn() = 0;
  virtual void logout() = 0;
  virtual void publish(const std::string& text) = 0;
  virtual bool useiOSAccounts() const = 0;
  virtual void requestAccountsAccess() = 0;
  virtual void saveXAuthAccountToiOSAccountStore() = 0;
  virtual int32_t getiOSAccountCount() const = 0;
  virtual int32_t getActiveiOSAccountIndex() = 0;
  virtual std::string getiOSAccountAtIndex(uint32_t index) const = 0;
  virtual bool hasiOSAccount(const std::string& identifier) const = 0;
  virtual void setActiveiOSAccount(uint32_t index) = 0;
};

class DriverTwitter final : public WebTwoPointO {
 public:
  // Settings of the application, handed to the driver: the consumer key and
  // secret have no built-in value (without them login and publish fail), the
  // host is the service's API host (and port) for every HTTPS request.
  struct Settings {
    std::string consumerKey;
    std::string consumerSecret;
    std::string host = "api.twitter.com";
  };
  // Reads "twitterConsumerKey", "twitterConsumerSecret" and "twitterHost".
  static Settings settingsFrom(ConfigFile& config);

  static constexpr const char* kSaveSection = "twitter";
  static constexpr const char* kDeviceStatusPath = "/1/statuses/update.xml";

  // services: the transport, secure store and main queue must be set; they
  // outlive the driver (the main queue also every completion still pending in
  // the account store). A null account store means the device has none.
  DriverTwitter(const Settings& settings, const Platform::SocialServices& services);
  ~DriverTwitter() override;
  DriverTwitter(const DriverTwitter&) = delete;
  DriverTwitter& operator=(const DriverTwitter&) = delete;

  // Logs out first when logged in, then starts an xAuth login ("onRequestFailed"
  // at once when the client cannot send it).
  void login(const std::string& user, const std::string& password) override;
  // With an account store: the chosen device account still exists; without:
  // a token and token secret are stored.
  bool isLoggedIn() override;
  // Forgets the client's token and removes every stored item.
  void logout() override;
  void publish(const std::string& text) override;
  bool useiOSAccounts() const override { return services.accountStore != nullptr; }
  void requestAccountsAccess() override;
  // Moves the xAuth login (user name, token, secret) into the account store.
  void saveXAuthAccountToiOSAccountStore() override;
  int32_t getiOSAccountCount() const override;
  // -1 when not logged in or the chosen account is no longer listed.
  int32_t getActiveiOSAccountIndex() override;
  // The user name of that account; empty when the index is outside the list.
  std::string getiOSAccountAtIndex(uint32_t index) const override;
  bool hasiOSAccount(const std::string& identifier) const override;
  // Stores that account's identifier as the chosen one; nothing when outside.
  void setActiveiOSAccount(uint32_t index) override;

  // Borrowed; lives as long as the driver. For tests and the facade's checks.
  const TwitterXAuth& getClient() const { return client; }

 private:
  class Delegate;
  friend class Delegate;

  // The save store with "twitter" current; null when there is none.
  PersistentData* twitterSection() const;
  // Moves a token and secret left in the save store by older versions into
  // the secure store, once they are safe there.
  void migrateLegacyTokens();
  std::optional<std::string> storedSecret(const char* name);
  void notify(const char* name, const std::optional<Platform::SocialError>& error);
  // Work for the main queue, dropped if the driver is gone by then. postToMain
  // may be called from any thread (it touches no member).
  using MainWork = std::function<void(DriverTwitter&)>;
  static void postToMain(Platform::MainQueue& queue, const std::weak_ptr<DriverTwitter*>& alive, MainWork work);

  void onAuthorized();

  Platform::SocialServices services;
  TwitterXAuth client;
  std::unique_ptr<Delegate> delegate;
  bool legacyTokensMigrated = false;
  std::shared_ptr<DriverTwitter*> self;
};

}  // namespace Vesk
