// The social calls of Vesk.Engine: each reaches the one social driver through
// the engine, with only the user name, the password and the text crossing
// from the script; the driver's answers come back as the results.
#include <string>

#include "engine_api_fixture.h"

namespace {

TEST_F(EngineApiTest, SocialCallsReachTheDriverThroughTheEngine) {
  social->accounts = {"ann", "bob"};
  social->activeIndex = 1;
  const Case cases[] = {
      {"E:isLoggedInSocial()", "false", "social.isLoggedIn"},
      {"E:loginSocial('ann', 'secret')", "ann, secret", "social.login ann secret"},
      {"E:publishSocial('a~b;c')", "a~b;c", "social.publish abc"},
      {"E:publishSocial(';~;')", ";~;", "social.publish "},
      {"E:publishSocial(12)", "12", "social.publish 12"},
      {"E:logoutSocial()", "", "social.logout"},
      {"E:useiOSAccounts()", "false", "social.useiOSAccounts"},
      {"E:requestAccountsAccess()", "", "social.requestAccountsAccess"},
      {"E:saveXAuthAccountToiOSAccountStore()", "", "social.saveXAuthAccountToiOSAccountStore"},
      {"E:getiOSAccountCount()", "2", "social.getiOSAccountCount"},
      {"E:getActiveiOSAccountIndex()", "1", "social.getActiveiOSAccountIndex"},
      {"E:getiOSAccountAtIndex(1.9)", "bob", "social.getiOSAccountAtIndex 1"},
      {"E:getiOSAccountAtIndex(-1)", "ann", "social.getiOSAccountAtIndex 0"},  // clamped to 0
      {"E:setActiveiOSAccount(0)", "", "social.setActiveiOSAccount 0"},
      {"E:cleariOSAccounts()", "", ""},
  };
  expectAll(cases);

  social->loggedIn = true;
  social->accountStore = true;
  EXPECT_EQ(eval("E:isLoggedInSocial(), E:useiOSAccounts()"), "true, true");
}

TEST_F(EngineApiTest, SocialArgumentsAreCheckedBeforeTheDriverIsAsked) {
  const Case cases[] = {
      {"E:loginSocial('ann')",
       "error: error in function 'loginSocial'.\n     argument #3 is '[no object]'; 'string' expected.\n", ""},
      {"E:publishSocial({})",
       "error: error in function 'publishSocial'.\n     argument #2 is 'table'; 'string' expected.\n", ""},
      {"Vesk.Engine.publishSocial(nil, 'x')", "error: invalid 'self' in function 'publishSocial'", ""},
      // nil is the empty text.
      {"E:publishSocial(nil)", "", "social.publish "},
  };
  expectAll(cases);
}

}  // namespace
