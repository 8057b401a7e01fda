/*
 * Hands out the set installed last, or a system set built on demand. Scopes nest like a stack:
 * each one remembers the pointer it replaced and puts it back, so they must end in reverse order
 * of their construction.
 */
#include "platform/social/social_services.h"

#include "platform/host/host.h"
#include "platform/social/curl_transport.h"

namespace Vesk::Platform {

namespace {

const SocialServices* installed = nullptr;

struct SystemSocialServices {
  CurlTransport transport{mainQueue()};
  SecureStore secureStore{host().documentsFolder() + "/" + kSecureStoreFileName};
};

}  // namespace

SocialServices socialServices() {
  if (installed != nullptr) return *installed;
  static SystemSocialServices system;
  return SocialServices{nullptr, &system.transport, &system.secureStore, &mainQueue()};
}

ScopedSocialServices::ScopedSocialServices(const SocialServices& chosen)
    : previous(installed), services(chosen) {
  // Points at the member copy, as the argument may be a temporary.
  installed = &this->services;
}

ScopedSocialServices::~ScopedSocialServices() { installed = previous; }

}  // namespace Vesk::Platform
