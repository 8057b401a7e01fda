// The social driver over a recording transport, without and with a device
// account store.
#include "drivers/social_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "platform/social/fake/fake_account_store.h"
#include "platform/social/fake/fake_http_transport.h"
#include "services/config_file.h"
#include "services/file_system.h"
#include "social_driver_fixture.h"

namespace {

using Vesk::DriverTwitter;
using Vesk::Platform::DeviceAccount;
using Vesk::Platform::FakeAccountStore;
using Vesk::Platform::FakeHttpTransport;
using Vesk::Platform::SocialError;

const DriverTwitter::Settings kSettings{"ck", "cs", "api.example.com"};
// The smallest answer that completes a login: both the token and its secret.
constexpr const char* kTokenAnswer = "oauth_token=T1&oauth_token_secret=S1";

// Runs the driver without an account store. The transport keeps each request until the test
// answers it, so a test can look at the state between sending and answering.
class SocialDriverTest : public SocialDriverFixture {
 protected:
  SocialDriverTest() { makeDriver(kSettings, {nullptr, &transport, &secrets, &queue}); }
  ~SocialDriverTest() override { driver.reset(); }  // before the transport goes

  // A completed xAuth login of "amy" with token T1 and secret S1.
  void logIn() {
    // A failed ASSERT leaves only this helper, not the test that called it. The success notice is
    // taken here, so the next call of notices() shows only what came after the login.
    driver->login("amy", "pw");
    ASSERT_TRUE(transport.answer(200, kTokenAnswer));
    ASSERT_EQ(drainedNotices(), kSucceeded);
  }

  FakeHttpTransport transport;
};

TEST_F(SocialDriverTest, SettingsComeFromTheConfigurationWithNoBuiltInKeys) {
  // The bundle folder is the temporary folder, so the config.txt written there is the one
  // ConfigFile reads by its bare name.
  host.setBundleFolder(documents.path());
  ASSERT_EQ(Vesk::DriverFileSystem::initialise(), 0);
  // The lines mix both spellings, with "=" and with only a space, and the host value keeps its
  // colon and port.
  documents.write("config.txt", "twitterConsumerKey = abc\ntwitterConsumerSecret def\ntwitterHost 127.0.0.1:8443\n");
  Vesk::ConfigFile config("config.txt", true);
  const DriverTwitter::Settings set = DriverTwitter::settingsFrom(config);
  EXPECT_EQ(set.consumerKey, "abc");
  EXPECT_EQ(set.consumerSecret, "def");
  EXPECT_EQ(set.host, "127.0.0.1:8443");

  // With no file to read, the keys stay empty and only the host has a default.
  Vesk::ConfigFile empty("missing.txt", true);
  const DriverTwitter::Settings unset = DriverTwitter::settingsFrom(empty);
  EXPECT_EQ(unset.consumerKey, "");
  EXPECT_EQ(unset.consumerSecret, "");
  EXPECT_EQ(unset.host, "api.twitter.com");
  Vesk::DriverFileSystem::shutdown();
}

TEST_F(SocialDriverTest, LoginKeepsTheTokenSecretAndTheUserName) {
  EXPECT_FALSE(driver->isLoggedIn());
  logIn();
  EXPECT_TRUE(driver->isLoggedIn());
  EXPECT_EQ(secrets.get("token"), "T1");
  EXPECT_EQ(secrets.get("tokenSecret"), "S1");
  EXPECT_EQ(save().getString("username"), "amy");
  // The save store holds the user name only; the token and its secret belong in the secure store.
  EXPECT_FALSE(save().hasString("token"));
  EXPECT_EQ(driver->getClient().getPassword(), "");
  EXPECT_EQ(Vesk::PersistentData::getSingleton()->getSceneName(), "twitter");
}

// A request that cannot be made is refused inside the call, as the client's
// answers are given when they come: nothing waits in the main queue.
TEST_F(SocialDriverTest, RefusalsAndTheClientsAnswersAreNotifiedAtOnce) {
  driver->login("amy", "pw");
  // The answer is given without draining the queue, yet the notice is already there on the next
  // line.
  transport.answer(200, kTokenAnswer);
  EXPECT_EQ(notices(), kSucceeded);
  // There is no account store to ask, so the driver refuses inside the call.
  driver->requestAccountsAccess();
  EXPECT_EQ(notices(), kFailedWithoutCode);
  EXPECT_EQ(queue.drain(), 0);
}

TEST_F(SocialDriverTest, LoginWhileLoggedInLogsOutFirstAndAFailedLoginStaysLoggedOut) {
  logIn();
  driver->login("bob", "pw2");
  // These checks come before the answer to bob's login: amy's data goes when the new login starts,
  // not when it succeeds. The 401 that follows therefore brings nothing back.
  EXPECT_FALSE(secrets.has("token"));
  EXPECT_FALSE(save().hasString("username"));
  EXPECT_FALSE(driver->isLoggedIn());
  ASSERT_TRUE(transport.answer(401, ""));
  EXPECT_EQ(drainedNotices(), failed(401));
  EXPECT_FALSE(driver->isLoggedIn());

  // Also when the client cannot send the new login.
  logIn();
  // The new driver shares the secure store and the save store, so it starts out logged in as amy
  // although its client has no consumer keys.
  makeDriver(DriverTwitter::Settings{"", "", "api.example.com"}, {nullptr, &transport, &secrets, &queue});
  ASSERT_TRUE(driver->isLoggedIn());
  driver->login("bob", "pw2");
  EXPECT_EQ(notices(), kFailedWithoutCode);
  EXPECT_FALSE(driver->isLoggedIn());
  EXPECT_FALSE(secrets.has("token"));
  EXPECT_FALSE(save().hasString("username"));
}

// A token without its secret cannot sign requests, so a 200 answer alone does not make a login.
TEST_F(SocialDriverTest, AnAnswerWithoutBothTokensFailsTheLogin) {
  driver->login("amy", "pw");
  ASSERT_TRUE(transport.answer(200, "oauth_token=T1"));
  EXPECT_EQ(drainedNotices(), kFailedWithoutCode);
  EXPECT_FALSE(driver->isLoggedIn());
  EXPECT_FALSE(save().hasString("username"));
}

TEST_F(SocialDriverTest, WithoutConsumerSettingsLoginAndPublishFailAndSendNothing) {
  makeDriver(DriverTwitter::Settings{"", "", "api.example.com"}, {nullptr, &transport, &secrets, &queue});
  driver->login("amy", "pw");
  driver->publish("hello");
  // One notice for the refused login and one for the refused publish, joined by the "|" that
  // takeNotices puts between them.
  EXPECT_EQ(notices(), std::string(kFailedWithoutCode) + "|" + kFailedWithoutCode);
  EXPECT_TRUE(transport.requests().empty());
  EXPECT_NE(logged().find("no consumer key or consumer secret is set"), std::string::npos);
}

// The client carries one request at a time. A refused second request must neither replace the
// running one nor take its answer.
TEST_F(SocialDriverTest, ASecondRequestWhileOneRunsFailsAndLeavesTheFirstAlone) {
  logIn();
  driver->publish("one");
  driver->publish("two");
  EXPECT_EQ(notices(), kFailedWithoutCode);
  EXPECT_TRUE(driver->isLoggedIn());
  // Refused too, after logging out: a login always starts from logged out.
  driver->login("bob", "pw2");
  EXPECT_EQ(notices(), kFailedWithoutCode);
  EXPECT_FALSE(driver->isLoggedIn());
  // The two are the login of logIn() and the publish of "one"; "two" and bob's login never reached
  // the transport.
  EXPECT_EQ(transport.requests().size(), 2u);
  // The first publish is still open after the logout, and its answer is reported as usual.
  ASSERT_TRUE(transport.answer(200, "{}"));
  EXPECT_EQ(drainedNotices(), kSucceeded);
  EXPECT_EQ(transport.requests().back().body, "status=one");
}

TEST_F(SocialDriverTest, PublishUsesTheStoredToken) {
  logIn();
  // A new driver (the next run) has no token in its client until it publishes.
  makeDriver(kSettings, {nullptr, &transport, &secrets, &queue});
  // The client starts empty even though the stores hold a login; publish() copies the token and
  // its secret into it before signing.
  EXPECT_FALSE(driver->getClient().getToken().has_value());
  driver->publish("hello");
  EXPECT_EQ(driver->getClient().getToken(), "T1");
  EXPECT_EQ(driver->getClient().getTokenSecret(), "S1");
  EXPECT_NE(transport.requests().back().headers[0].second.find("oauth_token=\"T1\""), std::string::npos);
  ASSERT_TRUE(transport.answer(200, "{}"));
  EXPECT_EQ(drainedNotices(), kSucceeded);
}

TEST_F(SocialDriverTest, LogoutRemovesEveryStoredItem) {
  logIn();
  // This item is written by hand, as no account store is present here. Logging out has to clear it
  // all the same.
  save().set("iOSActiveAccount", "acct-1", true);
  driver->logout();
  EXPECT_FALSE(driver->isLoggedIn());
  // The file itself must be gone, not merely emptied of its entries.
  EXPECT_FALSE(std::filesystem::exists(secrets.path()));
  EXPECT_FALSE(save().hasString("username"));
  EXPECT_FALSE(save().hasString("iOSActiveAccount"));
  EXPECT_FALSE(driver->getClient().getToken().has_value());
  EXPECT_EQ(driver->getClient().getTokenSecret(), "");
}

TEST_F(SocialDriverTest, LegacyTokensMoveOutOfTheSaveStore) {
  save().set("token", "old-T", true);
  save().set("tokenSecret", "old-S", true);
  save().set("username", "amy", true);
  // The question itself does the move: isLoggedIn() finds the tokens in the save store, writes
  // them to the secure store and then removes the old copies. The user name stays where it was.
  EXPECT_TRUE(driver->isLoggedIn());
  EXPECT_EQ(secrets.get("token"), "old-T");
  EXPECT_EQ(secrets.get("tokenSecret"), "old-S");
  EXPECT_FALSE(save().hasString("token"));
  EXPECT_FALSE(save().hasString("tokenSecret"));
  EXPECT_EQ(save().getString("username"), "amy");
}

TEST_F(SocialDriverTest, LegacyTokensStayWhenTheSecureStoreCannotTakeThem) {
  // The folder in this path does not exist yet, so writing the file fails until the test creates
  // it.
  Vesk::Platform::SecureStore unwritable(documents.pathOf("missing-folder/credentials"));
  makeDriver(kSettings, {nullptr, &transport, &unwritable, &queue});
  save().set("token", "old-T", true);
  save().set("tokenSecret", "old-S", true);
  // The old copies may be removed only after the secure store has taken both values; otherwise a
  // failed write would lose the login.
  EXPECT_FALSE(driver->isLoggedIn());
  EXPECT_EQ(save().getString("token"), "old-T");
  EXPECT_EQ(save().getString("tokenSecret"), "old-S");
  // Once the store can take them, the next look moves them.
  std::filesystem::create_directory(documents.pathOf("missing-folder"));
  EXPECT_TRUE(driver->isLoggedIn());
  EXPECT_FALSE(save().hasString("token"));
}

TEST_F(SocialDriverTest, WithoutAnAccountStoreTheDeviceAccountCallsAnswerNothing) {
  EXPECT_FALSE(driver->useiOSAccounts());
  driver->saveXAuthAccountToiOSAccountStore();  // no login yet
  EXPECT_EQ(notices(), kFailedWithoutCode);

  logIn();
  // Without a store the getters give neutral values, 0, -1 and an empty string, even while an
  // xAuth login is active.
  EXPECT_EQ(driver->getiOSAccountCount(), 0);
  EXPECT_EQ(driver->getActiveiOSAccountIndex(), -1);
  EXPECT_EQ(driver->getiOSAccountAtIndex(0), "");
  EXPECT_FALSE(driver->hasiOSAccount(""));
  // With no account at index 0, nothing may be written to the save store as the active account.
  driver->setActiveiOSAccount(0);
  EXPECT_FALSE(save().hasString("iOSActiveAccount"));
  driver->requestAccountsAccess();
  EXPECT_EQ(notices(), kFailedWithoutCode);
  // Nothing can take the login over, so it stays.
  driver->saveXAuthAccountToiOSAccountStore();
  EXPECT_EQ(notices(), kFailedWithoutCode);
  EXPECT_TRUE(driver->isLoggedIn());
  EXPECT_EQ(save().getString("username"), "amy");
}

// The same driver with a store of two device accounts. The transport is still there, so tests can
// also log in through xAuth or check that nothing was sent over HTTP.
class SocialDriverAccountsTest : public SocialDriverFixture {
 protected:
  SocialDriverAccountsTest() {
    accounts.setAccounts({{"id-a", "amy"}, {"id-b", "bob"}});
    makeDriver(kSettings, {&accounts, &transport, &secrets, &queue});
  }
  // The driver is held by the base fixture and points to accounts and transport, which are
  // destroyed before the base, so it has to go first.
  ~SocialDriverAccountsTest() override { driver.reset(); }

  FakeAccountStore accounts;
  FakeHttpTransport transport;
};

TEST_F(SocialDriverAccountsTest, ListingAndChoosingAccounts) {
  EXPECT_TRUE(driver->useiOSAccounts());
  EXPECT_EQ(driver->getiOSAccountCount(), 2);
  EXPECT_EQ(driver->getiOSAccountAtIndex(1), "bob");
  // Index 2 is one past the last account and gives an empty name.
  EXPECT_EQ(driver->getiOSAccountAtIndex(2), "");
  EXPECT_TRUE(driver->hasiOSAccount("id-a"));
  EXPECT_FALSE(driver->hasiOSAccount("id-c"));
  // Accounts being available is not a login; one has to be chosen first.
  EXPECT_FALSE(driver->isLoggedIn());
  EXPECT_EQ(driver->getActiveiOSAccountIndex(), -1);

  driver->setActiveiOSAccount(1);
  // The identifier is kept, not the index or the name, so the choice is looked up again in the
  // store's current list. That is why it no longer counts once id-b leaves the list below.
  EXPECT_EQ(save().getString("iOSActiveAccount"), "id-b");
  EXPECT_TRUE(driver->isLoggedIn());
  EXPECT_EQ(driver->getActiveiOSAccountIndex(), 1);
  driver->setActiveiOSAccount(7);  // outside: nothing changes
  EXPECT_EQ(save().getString("iOSActiveAccount"), "id-b");

  // The store forgets the chosen account.
  accounts.setAccounts({{"id-a", "amy"}});
  EXPECT_EQ(driver->getActiveiOSAccountIndex(), -1);
  EXPECT_FALSE(driver->isLoggedIn());
}

TEST_F(SocialDriverAccountsTest, AccessAnswersComeThroughTheMainQueue) {
  struct Case {
    bool granted;
    std::optional<SocialError> error;
    std::string notice;
    const char* printed;
  };
  const Case cases[] = {
      {true, std::nullopt, kSucceeded, nullptr},
      {false, SocialError{"Accounts", 6, "access refused by the user"}, failed(6), "access refused by the user\n"},
      {false, std::nullopt, kFailedWithoutCode, nullptr},
  };
  for (const Case& c : cases) {
    driver->requestAccountsAccess();
    // logged() returns everything printed in the test so far, so this length marks where the
    // output of the present case begins.
    const std::string before = logged();
    // The store answers on a thread of its own.
    std::thread answering([&] { accounts.answerAccess(c.granted, c.error); });
    // After the join the answer has certainly been given, so the empty notices on the next line
    // show that it waits in the main queue instead of running on the answering thread.
    answering.join();
    EXPECT_EQ(notices(), "");
    EXPECT_EQ(drainedNotices(), c.notice);
    const std::string printed = logged().substr(before.size());
    // Only a refusal that carries an error prints its text. A plain refusal prints nothing and its
    // notice has no code.
    EXPECT_EQ(printed, c.printed != nullptr ? c.printed : "");
  }
}

TEST_F(SocialDriverAccountsTest, ANoticeQueuedForAGoneDriverIsDropped) {
  driver->requestAccountsAccess();
  accounts.answerAccess(true, std::nullopt);
  driver.reset();
  // The queued task still runs and is counted, but it finds its driver gone and sends no notice.
  EXPECT_EQ(queue.drain(), 1);
  EXPECT_EQ(notices(), "");
}

TEST_F(SocialDriverAccountsTest, PublishPostsThroughTheChosenAccount) {
  driver->publish("hello");  // none chosen yet
  EXPECT_EQ(notices(), kFailedWithoutCode);
  EXPECT_TRUE(accounts.posts().empty());

  driver->setActiveiOSAccount(0);
  driver->publish("hello");
  ASSERT_EQ(accounts.posts().size(), 1u);
  EXPECT_EQ(accounts.posts()[0].account.identifier, "id-a");
  // Posts through a device account use the .xml address on the configured host.
  EXPECT_EQ(accounts.posts()[0].url, "https://api.example.com/1/statuses/update.xml");
  EXPECT_EQ(accounts.posts()[0].text, "hello");
  // An answer without an error means success; the one with an error below passes its code 7 on to
  // the notice.
  accounts.answerPost();
  EXPECT_EQ(drainedNotices(), kSucceeded);
  driver->publish("again");
  accounts.answerPost(SocialError{"Transport", 7, "could not connect"});
  EXPECT_EQ(drainedNotices(), failed(7));
  // The account store does the posting, so the driver's own transport must stay unused.
  EXPECT_TRUE(transport.requests().empty());
}

TEST_F(SocialDriverAccountsTest, AnXAuthLoginMovesIntoTheAccountStore) {
  driver->login("amy", "pw");
  ASSERT_TRUE(transport.answer(200, kTokenAnswer));
  EXPECT_EQ(drainedNotices(), kSucceeded);

  driver->saveXAuthAccountToiOSAccountStore();
  ASSERT_EQ(accounts.savedAccounts().size(), 1u);
  EXPECT_EQ(accounts.savedAccounts()[0].username, "amy");
  EXPECT_EQ(accounts.savedAccounts()[0].token, "T1");
  EXPECT_EQ(accounts.savedAccounts()[0].tokenSecret, "S1");
  // Removed at once, whatever the store answers.
  EXPECT_FALSE(save().hasString("username"));
  EXPECT_FALSE(secrets.has("token"));
  EXPECT_FALSE(secrets.has("tokenSecret"));
  // The stored login is already gone here, so a failed save reports code 3 and does not restore
  // it.
  accounts.answerSave(false, SocialError{"Accounts", 3, "save failed"});
  EXPECT_EQ(drainedNotices(), failed(3));

  driver->saveXAuthAccountToiOSAccountStore();  // nothing left to move
  EXPECT_EQ(notices(), kFailedWithoutCode);
  // The second call is refused before it reaches the store, so the count stays at 1.
  EXPECT_EQ(accounts.savedAccounts().size(), 1u);
}

}  // namespace
