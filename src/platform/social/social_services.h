// The platform parts the social driver stands on, chosen at the edges: tests
// install fakes with ScopedSocialServices; with none installed, the system
// services are used (no device account store, libcurl over HTTPS, the secret
// file in the host's Documents folder, the process's main queue).
#pragma once

#include "platform/host/main_queue.h"
#include "platform/social/account_store.h"
#include "platform/social/http_transport.h"
#include "platform/social/secure_store.h"

namespace Vesk::Platform {

// All borrowed; the installer keeps them alive while installed.
struct SocialServices {
  AccountStore* accountStore = nullptr;  // null: the device has no account store
  HttpTransport* transport = nullptr;
  SecureStore* secureStore = nullptr;
  MainQueue* mainQueue = nullptr;
};

// The installed services, or the system ones, made on first use (which needs
// an installed host for the Documents folder) and kept until the process ends.
SocialServices socialServices();

class ScopedSocialServices {
 public:
  explicit ScopedSocialServices(const SocialServices& chosen);
  ~ScopedSocialServices();
  ScopedSocialServices(const ScopedSocialServices&) = delete;
  ScopedSocialServices& operator=(const ScopedSocialServices&) = delete;

 private:
  const SocialServices* previous;
  SocialServices services;
};

}  // namespace Vesk::Platform
