// Shared set-up of the social driver tests: a fake host whose Documents folder
// is a fresh temporary folder, the save store, a Lua state whose notifyObject
// records the notices, a main queue the test drains, and the whole run's
// standard output captured so that tests can look for secrets in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "drivers/social_driver.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"
#include "platform/host/main_queue.h"
#include "platform/social/secure_store.h"
#include "services/lua_manager.h"
#include "services/persistent_data.h"

class SocialDriverFixture : public testing::Test {
 protected:
  SocialDriverFixture() {
    host.setDocumentsFolder(documents.path());
    testing::internal::CaptureStdout();
    Vesk::PersistentData::initialise();
    Vesk::LuaManager::initialise();
    Vesk::LuaManager::getSingleton()->executeString(
        "notices = {}\n"
        "function notifyObject(object, name, text, code, a, b)\n"
        "  notices[#notices + 1] = table.concat({object, name, text, tostring(code), tostring(a), tostring(b)}, ' ')\n"
        "end\n"
        "function takeNotices() local all = table.concat(notices, '|'); notices = {}; return all end\n");
  }
  ~SocialDriverFixture() override {
    driver.reset();
    Vesk::LuaManager::shutdown();
    Vesk::PersistentData::shutdown();
    endCapture();
  }

  void makeDriver(const Vesk::DriverTwitter::Settings& settings, const Vesk::Platform::SocialServices& services) {
    driver = std::make_unique<Vesk::DriverTwitter>(settings, services);
  }

  // The notices sent since the last call, "|" between them; each is the six
  // arguments of notifyObject, nil for those not given.
  std::string notices() {
    std::string all;
    Vesk::LuaManager::getSingleton()->callFunction("takeNotices", ">T", &all);
    return all;
  }

  // Drains the main queue, then takes the notices.
  std::string drainedNotices() {
    queue.drain();
    return notices();
  }

  // Everything printed so far in this test.
  std::string logged() {
    endCapture();
    testing::internal::CaptureStdout();
    return log;
  }

  Vesk::PersistentData& save() {
    Vesk::PersistentData* store = Vesk::PersistentData::getSingleton();
    store->setScene("twitter");
    return *store;
  }

  static constexpr const char* kSucceeded = "engine onRequestSucceeded twitter nil nil nil";
  static std::string failed(int code) { return "engine onRequestFailed twitter " + std::to_string(code) + " nil nil"; }
  static constexpr const char* kFailedWithoutCode = "engine onRequestFailed twitter nil nil nil";

  Vesk::Platform::TemporaryFolder documents;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installed{host};
  Vesk::Platform::MainQueue queue;
  Vesk::Platform::SecureStore secrets{documents.pathOf(Vesk::Platform::kSecureStoreFileName)};
  std::unique_ptr<Vesk::DriverTwitter> driver;

 private:
  void endCapture() {
    std::fflush(stdout);
    log += testing::internal::GetCapturedStdout();
  }

  std::string log;
};
