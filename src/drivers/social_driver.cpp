/*
 * Posts messages and keeps the login along two routes, chosen by whether services.accountStore is
 * null: the device's account store, or the driver's own xAuth client. An xAuth login starts in
 * login, comes back through the nested delegate to onAuthorized, and ends with the token and its
 * secret in the secure store, where isLoggedIn and publish look for them. Answers of the account
 * store can outlive the driver, so they travel through postToMain with a weak pointer. Both routes
 * report to the scripts through notify.
 */
#include "drivers/social_driver.h"

#include <utility>

#include "core/log.h"
#include "services/config_file.h"
#include "services/lua_manager.h"
#include "services/persistent_data.h"

namespace Vesk {

namespace {

// These names are keys of data kept between runs, so changing one orphans what players already
// have stored. The user name and active account live in the save store; the token and its secret
// live in the secure store, and under the same names in the save store until migrateLegacyTokens
// has moved them.
constexpr const char* kUsername = "username";
constexpr const char* kToken = "token";
constexpr const char* kTokenSecret = "tokenSecret";
constexpr const char* kActiveAccount = "iOSActiveAccount";
constexpr const char* kSucceeded = "onRequestSucceeded";
constexpr const char* kFailed = "onRequestFailed";

// Clamps instead of wrapping: a size of 3000000000 comes out as 2147483647, not as a negative
// number that callers could take for the -1 of "no account".
int32_t countOf(std::size_t size) { return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size); }

}  // namespace

// Answers of the xAuth client, which arrive on the main thread.
class DriverTwitter::Delegate final : public TwitterXAuthDelegate {
 public:
  explicit Delegate(DriverTwitter& owner) : m_driver(owner) {}

  // Takes a detour through onAuthorized because success is announced only once the token is
  // stored; the other callbacks notify directly.
  void twitterXAuthDidAuthorize(TwitterXAuth&) override { m_driver.onAuthorized(); }
  void twitterXAuthAuthorizationDidFail(TwitterXAuth&, const std::optional<Platform::SocialError>& error) override {
    m_driver.notify(kFailed, error);
  }
  void twitterXAuthDidTweet(TwitterXAuth&) override { m_driver.notify(kSucceeded, std::nullopt); }
  void twitterXAuthTweetDidFail(TwitterXAuth&, const std::optional<Platform::SocialError>& error) override {
    m_driver.notify(kFailed, error);
  }

 private:
  DriverTwitter& m_driver;
};

// An absent key or secret stays empty, which the client's readyForRequest later refuses. The host
// falls back to the default that Settings already holds.
DriverTwitter::Settings DriverTwitter::settingsFrom(ConfigFile& config) {
  Settings settings;
  settings.consumerKey = config.get("twitterConsumerKey", "");
  settings.consumerSecret = config.get("twitterConsumerSecret", "");
  settings.host = config.get("twitterHost", settings.host);
  return settings;
}

// The transport pointer is dereferenced here, so it must be set before construction. The delegate
// receives a half-built driver but only keeps the reference. self is a small cell holding this;
// callbacks hold it weakly and so can tell whether the driver still exists.
DriverTwitter::DriverTwitter(const Settings& settings, const Platform::SocialServices& chosen)
    : services(chosen),
      client(*chosen.transport, settings.host),
      delegate(std::make_unique<Delegate>(*this)),
      self(std::make_shared<DriverTwitter*>(this)) {
  client.setConsumerKey(settings.consumerKey);
  client.setConsumerSecret(settings.consumerSecret);
}

// Defined here because Delegate is incomplete in the header and unique_ptr needs the full type to
// delete it. Destroying self is what makes work still waiting in the main queue do nothing.
DriverTwitter::~DriverTwitter() = default;

void DriverTwitter::postToMain(Platform::MainQueue& queue, const std::weak_ptr<DriverTwitter*>& alive,
                               MainWork work) {
  // The pointer is locked when the work runs, not when it is posted. Locking keeps only the cell
  // alive, not the driver, so the check holds because the driver is used and destroyed on that
  // same main thread.
  queue.post([alive, work = std::move(work)] {
    if (const auto driver = alive.lock()) work(**driver);
  });
}

PersistentData* DriverTwitter::twitterSection() const {
  PersistentData* store = PersistentData::getSingleton();
  // The current section is state of the shared store, so it is selected anew on each access rather
  // than once at start.
  if (store != nullptr) store->setScene(kSaveSection);
  return store;
}

// Runs before every read of a secret. Each item is written to the secure store first and unset in
// the save store only after that succeeded, so a failure between the two never loses it. If the
// token moves and the secret does not, the next call finds only the secret left to move.
void DriverTwitter::migrateLegacyTokens() {
  if (legacyTokensMigrated) return;
  PersistentData* store = twitterSection();
  // Returns without setting the flag, so the move is tried again once a save store exists.
  if (store == nullptr) return;
  bool allMoved = true;
  for (const char* name : {kToken, kTokenSecret}) {
    if (!store->hasString(name)) continue;
    if (services.secureStore->set(name, store->getString(name))) {
      store->unset(name);
    } else {
      // Left in the save store, so nothing is lost; tried again next time.
      log(LOG_ERROR, "DriverTwitter: could not move the stored %s into %s\n", name,
          services.secureStore->path().c_str());
      allMoved = false;
    }
  }
  legacyTokensMigrated = allMoved;
}

std::optional<std::string> DriverTwitter::storedSecret(const char* name) {
  migrateLegacyTokens();
  return services.secureStore->get(name);
}

// The letters of the format string pair up with the six arguments after it, so both must change
// together. Scripts receive the error's code but not its description. Without a Lua manager the
// notice is dropped.
void DriverTwitter::notify(const char* name, const std::optional<Platform::SocialError>& error) {
  LuaManager* lua = LuaManager::getSingleton();
  if (lua == nullptr) return;
  if (error) {
    int32_t code = error->code;
    lua->callFunction("notifyObject", "sssInn", "engine", name, "twitter", &code, nullptr, nullptr);
  } else {
    lua->callFunction("notifyObject", "sssnnn", "engine", name, "twitter", nullptr, nullptr, nullptr);
  }
}

void DriverTwitter::login(const std::string& user, const std::string& password) {
  // A login always starts from logged out, also one the client then refuses.
  if (isLoggedIn()) logout();
  // Checked before the credentials are touched, so a refused login does not overwrite those of a
  // request still running. The result of authorize is ignored below, which makes this the place
  // where a refusal gets its notice.
  if (!client.readyForRequest()) {
    notify(kFailed, std::nullopt);
    return;
  }
  client.setUsername(user);
  client.setPassword(password);
  client.setDelegate(delegate.get());
  client.setToken(std::nullopt);
  // The token secret is part of the signing key in every state, so one left from an earlier login
  // would spoil the signature of this request.
  client.setTokenSecret("");
  client.authorize();
}

void DriverTwitter::onAuthorized() {
  if (PersistentData* store = twitterSection(); store != nullptr && !client.getUsername().empty()) {
    store->set(kUsername, client.getUsername(), true);
  }
  // The secret is written only if the token was. isLoggedIn wants both, so on failure both are
  // removed rather than leaving half a login behind.
  const bool stored = services.secureStore->set(kToken, client.getToken().value_or("")) &&
                      services.secureStore->set(kTokenSecret, client.getTokenSecret());
  if (!stored) {
    services.secureStore->remove(kToken);
    services.secureStore->remove(kTokenSecret);
    log(LOG_ERROR, "DriverTwitter: could not keep the access token in %s; the login is not remembered\n",
        services.secureStore->path().c_str());
    notify(kFailed, std::nullopt);
    return;
  }
  notify(kSucceeded, std::nullopt);
}

// With an account store only the chosen device account counts, and stored xAuth tokens are not
// looked at. An account since deleted from the device reads as logged out even though its
// identifier is still saved. Without an account store the call may also move old tokens, through
// storedSecret.
bool DriverTwitter::isLoggedIn() {
  if (services.accountStore != nullptr) {
    PersistentData* store = twitterSection();
    if (store == nullptr || !store->hasString(kActiveAccount)) return false;
    return services.accountStore->accountWithIdentifier(store->getString(kActiveAccount)).has_value();
  }
  return storedSecret(kToken).has_value() && storedSecret(kTokenSecret).has_value();
}

void DriverTwitter::logout() {
  if (!isLoggedIn()) return;
  // publish prefers a token held by the client over the stored one, so clearing the store alone
  // would let it go on posting with the old login.
  client.setToken(std::nullopt);
  client.setTokenSecret("");
  if (!services.secureStore->remove(kToken) || !services.secureStore->remove(kTokenSecret)) {
    log(LOG_ERROR, "DriverTwitter: could not remove the access token from %s\n",
        services.secureStore->path().c_str());
  }
  if (PersistentData* store = twitterSection(); store != nullptr) {
    store->unset(kUsername);
    store->unset(kActiveAccount);
  }
}

void DriverTwitter::publish(const std::string& text) {
  if (services.accountStore != nullptr) {
    PersistentData* store = twitterSection();
    const std::string identifier = store != nullptr ? store->getString(kActiveAccount) : std::string();
    const auto account = services.accountStore->accountWithIdentifier(identifier);
    if (!account) {
      log(LOG_WARNING, "DriverTwitter: no device account is chosen; nothing is posted\n");
      notify(kFailed, std::nullopt);
      return;
    }
    // The completion captures copies of the queue pointer and the weak pointer, never this,
    // because it may run on another thread or after the driver is gone.
    services.accountStore->postStatus(
        *account, "https://" + client.getHost() + kDeviceStatusPath, text,
        [queue = services.mainQueue, alive = std::weak_ptr<DriverTwitter*>(self)](
            std::optional<Platform::SocialError> error) {
          postToMain(*queue, alive, [error = std::move(error)](DriverTwitter& driver) {
            driver.notify(error ? kFailed : kSucceeded, error);
          });
        });
    return;
  }

  // tweet only returns false when refused and calls no delegate, so the failure notice has to be
  // sent from here.
  if (!client.readyForRequest()) {
    notify(kFailed, std::nullopt);
    return;
  }
  // In a new run the client starts without a token, so the first post loads the stored pair; later
  // posts reuse it.
  if (!client.getToken()) {
    client.setToken(storedSecret(kToken));
    client.setTokenSecret(storedSecret(kTokenSecret).value_or(""));
  }
  // login sets the delegate, but a remembered login never passes through there. Without this line
  // the outcome of the post would reach nobody.
  if (client.getDelegate() == nullptr) client.setDelegate(delegate.get());
  client.tweet(text);
}

void DriverTwitter::requestAccountsAccess() {
  if (services.accountStore == nullptr) {
    log(LOG_WARNING, "DriverTwitter: this system has no device account store\n");
    notify(kFailed, std::nullopt);
    return;
  }
  services.accountStore->requestAccess([queue = services.mainQueue, alive = std::weak_ptr<DriverTwitter*>(self)](
                                           bool granted, std::optional<Platform::SocialError> error) {
    postToMain(*queue, alive, [granted, error = std::move(error)](DriverTwitter& driver) {
      // The grant decides alone: an error that comes along with it is ignored.
      if (granted) {
        driver.notify(kSucceeded, std::nullopt);
        return;
      }
      if (error) log(0, "%s\n", error->description.c_str());
      driver.notify(kFailed, error);
    });
  });
}

void DriverTwitter::saveXAuthAccountToiOSAccountStore() {
  PersistentData* store = twitterSection();
  const std::optional<std::string> token = storedSecret(kToken);
  const std::optional<std::string> tokenSecret = storedSecret(kTokenSecret);
  // The new device account needs all three items, so a missing one refuses the request before
  // anything is changed.
  if (store == nullptr || !store->hasString(kUsername) || !token || !tokenSecret) {
    notify(kFailed, std::nullopt);
    return;
  }
  if (services.accountStore == nullptr) {
    // Nothing could take the login over, so it stays where it is.
    log(LOG_WARNING, "DriverTwitter: this system has no device account store; the xAuth login stays\n");
    notify(kFailed, std::nullopt);
    return;
  }
  const Platform::NewDeviceAccount account{store->getString(kUsername), *token, *tokenSecret};
  services.accountStore->saveAccount(
      account, [queue = services.mainQueue, alive = std::weak_ptr<DriverTwitter*>(self)](
                   bool saved, std::optional<Platform::SocialError> error) {
        postToMain(*queue, alive, [saved, error = std::move(error)](DriverTwitter& driver) {
          // A success notice carries no error code, even if the store supplied an error.
          driver.notify(saved ? kSucceeded : kFailed, saved ? std::nullopt : error);
        });
      });
  store->unset(kUsername);
  services.secureStore->remove(kToken);
  services.secureStore->remove(kTokenSecret);
}

int32_t DriverTwitter::getiOSAccountCount() const {
  return services.accountStore != nullptr ? countOf(services.accountStore->accounts().size()) : 0;
}

// The position is looked up by identifier on each call, since the device's list can change between
// calls and a remembered index could then point at another account.
int32_t DriverTwitter::getActiveiOSAccountIndex() {
  if (!isLoggedIn() || services.accountStore == nullptr) return -1;
  PersistentData* store = twitterSection();
  if (store == nullptr) return -1;
  const std::string identifier = store->getString(kActiveAccount);
  const auto accounts = services.accountStore->accounts();
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    if (accounts[i].identifier == identifier) return countOf(i);
  }
  return -1;
}

std::string DriverTwitter::getiOSAccountAtIndex(uint32_t index) const {
  if (services.accountStore == nullptr) return {};
  const auto accounts = services.accountStore->accounts();
  // The -1 of getActiveiOSAccountIndex, passed on unsigned, becomes 4294967295 and so yields the
  // empty name.
  return index < accounts.size() ? accounts[index].username : std::string();
}

bool DriverTwitter::hasiOSAccount(const std::string& identifier) const {
  return services.accountStore != nullptr && services.accountStore->accountWithIdentifier(identifier).has_value();
}

// An index outside the list leaves the earlier choice in place. No notice is sent in either case.
void DriverTwitter::setActiveiOSAccount(uint32_t index) {
  if (services.accountStore == nullptr) return;
  const auto accounts = services.accountStore->accounts();
  if (index >= accounts.size()) return;
  if (PersistentData* store = twitterSection(); store != nullptr) {
    store->set(kActiveAccount, accounts[index].identifier, true);
  }
}

}  // namespace Vesk
