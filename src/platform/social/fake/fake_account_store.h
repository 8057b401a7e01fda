// A device account store for tests: the accounts are whatever the test set;
// every call is recorded, and each asynchronous call waits with its completion
// until the test answers it (answer* may be called from another thread, as a
// real store answers).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/social/account_store.h"

namespace Vesk::Platform {

class FakeAccountStore final : public AccountStore {
 public:
  struct Post {
    DeviceAccount account;
    std::string url;
    std::string text;
  };

  void requestAccess(AccessCompletion completion) override;
  std::vector<DeviceAccount> accounts() const override;
  std::optional<DeviceAccount> accountWithIdentifier(const std::string& identifier) const override;
  void saveAccount(const NewDeviceAccount& account, SaveCompletion completion) override;
  void postStatus(const DeviceAccount& account, const std::string& url, const std::string& text,
                  PostCompletion completion) override;

  void setAccounts(std::vector<DeviceAccount> list);

  // Answer the oldest waiting call of that kind; false when none waits.
  bool answerAccess(bool granted, std::optional<SocialError> error = std::nullopt);
  bool answerSave(bool saved, std::optional<SocialError> error = std::nullopt);
  bool answerPost(std::optional<SocialError> error = std::nullopt);

  // Records, oldest first.
  std::vector<std::string> calls() const;
  std::vector<NewDeviceAccount> savedAccounts() const;
  std::vector<Post> posts() const;

 private:
  mutable std::mutex mutex;
  std::vector<DeviceAccount> list;
  std::vector<AccessCompletion> waitingAccess;
  std::vector<SaveCompletion> waitingSave;
  std::vector<PostCompletion> waitingPost;
  std::vector<std::string> callLog;
  std::vector<NewDeviceAccount> saveLog;
  std::vector<Post> postLog;
};

}  // namespace Vesk::Platform
