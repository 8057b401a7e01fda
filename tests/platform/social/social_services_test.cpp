/*
 * Checks that socialServices returns the services installed by a scope object while it lives, and
 * the system's own before and after.
 */
#include "platform/social/social_services.h"

#include <gtest/gtest.h>

#include "platform/host/fake/fake_host.h"
#include "platform/social/fake/fake_account_store.h"
#include "platform/social/fake/fake_http_transport.h"

namespace {

using Vesk::Platform::SocialServices;
using Vesk::Platform::socialServices;

TEST(SocialServicesTest, InstalledServicesWinUntilTheirScopeEnds) {
  Vesk::Platform::FakeHost host;
  host.setDocumentsFolder("/documents");
  // The host has to be installed before the system's services are asked for, because the path of
  // their secure store comes from its Documents folder.
  const Vesk::Platform::ScopedHost installedHost(host);

  // With nothing installed: the system's, which have no device account store.
  const SocialServices system = socialServices();
  EXPECT_EQ(system.accountStore, nullptr);
  ASSERT_NE(system.transport, nullptr);
  ASSERT_NE(system.secureStore, nullptr);
  EXPECT_EQ(system.secureStore->path(), "/documents/credentials");
  EXPECT_EQ(system.mainQueue, &Vesk::Platform::mainQueue());

  Vesk::Platform::FakeAccountStore accounts;
  Vesk::Platform::FakeHttpTransport transport;
  Vesk::Platform::SecureStore secrets("/elsewhere/credentials");
  Vesk::Platform::MainQueue queue;
  {
    const Vesk::Platform::ScopedSocialServices installed({&accounts, &transport, &secrets, &queue});
    const SocialServices chosen = socialServices();
    EXPECT_EQ(chosen.accountStore, &accounts);
    EXPECT_EQ(chosen.transport, &transport);
    EXPECT_EQ(chosen.secureStore, &secrets);
    EXPECT_EQ(chosen.mainQueue, &queue);
  }
  // The same transport as before the scope is expected, so the system's services are kept and not
  // made anew on each call.
  EXPECT_EQ(socialServices().transport, system.transport);
}

}  // namespace
