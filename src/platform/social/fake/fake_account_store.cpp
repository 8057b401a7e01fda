/*
 * Splits each asynchronous call in two: the call itself logs its name and parks its completion,
 * and the matching answer method later takes that completion out and runs it. The three kinds wait
 * in separate queues, so a test can answer a save before an earlier access request. One mutex
 * guards the account list, the queues and the logs, and the getters hand out copies made under it.
 */
#include "platform/social/fake/fake_account_store.h"

#include <utility>

namespace Vesk::Platform {

namespace {

// Takes the oldest waiting completion out under the lock, so that it runs
// without the lock held.
template <typename Completion>
Completion takeOldest(std::mutex& mutex, std::vector<Completion>& waiting) {
  const std::lock_guard<std::mutex> lock(mutex);
  // An empty function tells the answer methods that nothing waits.
  if (waiting.empty()) return nullptr;
  Completion oldest = std::move(waiting.front());
  waiting.erase(waiting.begin());
  return oldest;
}

}  // namespace

void FakeAccountStore::requestAccess(AccessCompletion completion) {
  const std::lock_guard<std::mutex> lock(mutex);
  callLog.emplace_back("requestAccess");
  waitingAccess.push_back(std::move(completion));
}

std::vector<DeviceAccount> FakeAccountStore::accounts() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return list;
}

// A plain search that leaves no entry in the call log; with duplicate identifiers the first
// account wins.
std::optional<DeviceAccount> FakeAccountStore::accountWithIdentifier(const std::string& identifier) const {
  const std::lock_guard<std::mutex> lock(mutex);
  for (const auto& account : list) {
    if (account.identifier == identifier) return account;
  }
  return std::nullopt;
}

void FakeAccountStore::saveAccount(const NewDeviceAccount& account, SaveCompletion completion) {
  const std::lock_guard<std::mutex> lock(mutex);
  // The log entry and the waiting completion appear under one lock, so a thread that sees the call
  // in calls() can answer it straight away. The account goes to the save log but not into the
  // list, so accounts() stays as it was until setAccounts.
  callLog.emplace_back("saveAccount");
  saveLog.push_back(account);
  waitingSave.push_back(std::move(completion));
}

void FakeAccountStore::postStatus(const DeviceAccount& account, const std::string& url, const std::string& text,
                                  PostCompletion completion) {
  const std::lock_guard<std::mutex> lock(mutex);
  callLog.emplace_back("postStatus");
  postLog.push_back(Post{account, url, text});
  waitingPost.push_back(std::move(completion));
}

void FakeAccountStore::setAccounts(std::vector<DeviceAccount> accounts) {
  const std::lock_guard<std::mutex> lock(mutex);
  list = std::move(accounts);
}

// The completion runs on the caller's thread after takeOldest has released the mutex. It may
// therefore call the store again, which would deadlock on the non-recursive mutex if the lock were
// still held.
bool FakeAccountStore::answerAccess(bool granted, std::optional<SocialError> error) {
  AccessCompletion completion = takeOldest(mutex, waitingAccess);
  if (!completion) return false;
  completion(granted, std::move(error));
  return true;
}

bool FakeAccountStore::answerSave(bool saved, std::optional<SocialError> error) {
  SaveCompletion completion = takeOldest(mutex, waitingSave);
  if (!completion) return false;
  completion(saved, std::move(error));
  return true;
}

bool FakeAccountStore::answerPost(std::optional<SocialError> error) {
  PostCompletion completion = takeOldest(mutex, waitingPost);
  if (!completion) return false;
  completion(std::move(error));
  return true;
}

std::vector<std::string> FakeAccountStore::calls() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return callLog;
}

std::vector<NewDeviceAccount> FakeAccountStore::savedAccounts() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return saveLog;
}

std::vector<FakeAccountStore::Post> FakeAccountStore::posts() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return postLog;
}

}  // namespace Vesk::Platform
