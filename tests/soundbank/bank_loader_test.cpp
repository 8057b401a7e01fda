// The bank loader: request order, results and pending counts, update-driven
// and on its own thread, and the results of reading bank files from disk.
#include "fixtures.h"
#include "loader_fixture.h"
#include "soundbank/bank_loader.h"

#include "platform/host/fake/temporary_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace SoundBankTest {
namespace {

using namespace Vesk::SoundBank;

// A model that reads from a path. The source keeps its default kind, unlike the memory banks,
// which set theirs.
std::unique_ptr<BankModel> modelAt(const std::string& path) {
  auto bank = std::make_unique<BankModel>();
  LoadSource source;
  source.path = path;
  bank->setLoadSource(source);
  return bank;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Binary mode, because in text mode Windows would write every 0x0A byte as two bytes and shift
  // the rest of the bank. The stream closes on return, so the file is complete before a test reads
  // it.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class BankLoading : public testing::Test {
 protected:
  std::string bankFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder.pathOf(name);
    writeFile(path, bytes);
    return path;
  }

  Vesk::Platform::TemporaryFolder folder;
  FMOD::System system;
};

TEST_F(BankLoading, FilesOnDiskGiveTheirResults) {
  const std::vector<uint8_t> good = SoundBankFixtures::wholeBank(142).bytes();
  BankBuilder::Bank old = SoundBankFixtures::wholeBank(142);
  // Set on a bank built as 142: the version number alone must cause FMOD_ERR_VERSION.
  old.version = 43;
  BankBuilder::Bank future = SoundBankFixtures::wholeBank(142);
  future.compatible = 143;
  struct Case {
    const char* name;
    std::string path;
    FMOD_RESULT result;
  };
  // The files are written while this table is built, before the first read. The missing one just
  // gets a path.
  const Case cases[] = {
      {"missing", folder.pathOf("Missing.bank"), FMOD_ERR_FILE_NOTFOUND},
      {"truncated", bankFile("Cut.bank", {good.begin(), good.begin() + 300}), FMOD_ERR_FILE_BAD},
      {"version 43", bankFile("Old.bank", old.bytes()), FMOD_ERR_VERSION},
      {"compatible 143", bankFile("Future.bank", future.bytes()), FMOD_ERR_VERSION},
      {"good", bankFile("Good.bank", good), FMOD_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<BankModel> bank = modelAt(c.path);
    EXPECT_EQ(BankLoader::readBank(*bank, system), c.result);
  }
}

TEST_F(BankLoading, UpdateDrivenRequestsRunOneAPumpInQueueOrder) {
  const std::string path = bankFile("Good.bank", SoundBankFixtures::wholeBank(142).bytes());
  std::unique_ptr<BankModel> a = modelAt(path), b = modelAt(folder.pathOf("Missing.bank")), c = modelAt(path);
  BankLoader loader;
  ASSERT_EQ(loader.initialise(system, false), FMOD_OK);
  // A second initialise is refused, and with false as the second argument no thread is started:
  // requests then run inside pump().
  EXPECT_EQ(loader.initialise(system, false), FMOD_ERR_INTERNAL);
  EXPECT_FALSE(loader.thread().started());

  ASSERT_EQ(loader.queueRequest({kLoadBank, FMOD_OK, a.get()}, false), FMOD_OK);
  ASSERT_EQ(loader.queueRequest({kLoadBank, FMOD_OK, b.get()}, false), FMOD_OK);
  // An unload of a bank with no queued load jumps to the front; one whose
  // load is queued goes behind it.
  ASSERT_EQ(loader.queueRequest({kUnloadBank, FMOD_OK, c.get()}, true), FMOD_OK);
  ASSERT_EQ(loader.queueRequest({kUnloadBank, FMOD_OK, a.get()}, false), FMOD_OK);
  // Queued but not yet run, all four count as pending.
  EXPECT_EQ(loader.pending(), 4);

  BankLoadRequest result;
  // No request has run yet, so there is no result to take; this is the normal answer to a poll,
  // and it leaves bank null.
  EXPECT_EQ(loader.popResult(result), FMOD_ERR_EVENT_NOTFOUND);
  EXPECT_EQ(result.bank, nullptr);
  // From a, b the queue grows to c, a, b and then c, a, b, a: the unload of c overtakes both
  // loads, while that of a waits behind its own load. The failed load of b does not stop the
  // unload after it.
  const std::vector<std::pair<BankModel*, FMOD_RESULT>> expected = {
      {c.get(), FMOD_OK}, {a.get(), FMOD_OK}, {b.get(), FMOD_ERR_FILE_NOTFOUND}, {a.get(), FMOD_OK}};
  const uint32_t kinds[] = {kUnloadBank, kLoadBank, kLoadBank, kUnloadBank};
  for (size_t i = 0; i < expected.size(); ++i) {
    loader.pump();
    ASSERT_EQ(loader.popResult(result), FMOD_OK) << i;
    EXPECT_EQ(result.bank, expected[i].first) << i;
    EXPECT_EQ(result.kind, kinds[i]) << i;
    EXPECT_EQ(result.result, expected[i].second) << i;
    // A second pop finds nothing, so one pump ran exactly one request.
    EXPECT_EQ(loader.popResult(result), FMOD_ERR_EVENT_NOTFOUND) << i;
    // The caller reports each result as handled; after the fourth report pending() is back to 0.
    loader.completeRequest();
  }
  EXPECT_EQ(loader.pending(), 0);
  // The last request for a was its unload, yet its events are still there: the loader's unload
  // step leaves the model's contents alone.
  EXPECT_EQ(a->events.size(), 1u);
  loader.pump();  // nothing waits: nothing is posted
  EXPECT_EQ(loader.popResult(result), FMOD_ERR_EVENT_NOTFOUND);
}

TEST_F(BankLoading, ThreadReadsBanksAndShutdownFinishesTheQueue) {
  CallbackBank bytes(SoundBankFixtures::wholeBank(142).bytes());
  // Held by pointer because the loader is given raw addresses, which must stay valid when
  // push_back moves the vector's elements.
  std::vector<std::unique_ptr<BankModel>> banks;
  BankLoader loader;
  ASSERT_EQ(loader.initialise(system, true), FMOD_OK);
  EXPECT_EQ(loader.thread().name(), "FMOD Studio bank load thread");
  EXPECT_EQ(loader.thread().type(), FMOD::FMOD_THREAD_TYPE_STUDIO_LOAD_BANK);
  for (int i = 0; i < 3; ++i) {
    banks.push_back(std::make_unique<BankModel>());
    banks.back()->setLoadSource(bytes.source());
    ASSERT_EQ(loader.queueRequest({kLoadBank, FMOD_OK, banks.back().get()}, false), FMOD_OK);
  }
  // The stop request goes behind the loads, so all three are read first.
  ASSERT_EQ(loader.release(), FMOD_OK);
  BankLoadRequest result;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(loader.popResult(result), FMOD_OK);
    EXPECT_EQ(result.bank, banks[static_cast<size_t>(i)].get());
    EXPECT_EQ(result.result, FMOD_OK);
    loader.completeRequest();
  }
  EXPECT_EQ(loader.popResult(result), FMOD_ERR_EVENT_NOTFOUND);
  EXPECT_EQ(loader.pending(), 0);
  // The source's read callbacks ran on the load thread and on no other, so the caller's thread
  // never read the bank itself.
  EXPECT_EQ(bytes.readerThreads(), std::set<std::string>{"FMOD Studio bank load thread"});
}

TEST_F(BankLoading, ThreadedLoadsCompleteWhileTheCallerPolls) {
  CallbackBank bytes(SoundBankFixtures::wholeBank(142).bytes());
  BankModel bank;
  bank.setLoadSource(bytes.source());
  // Declared after the bank and its bytes, so it is destroyed before them.
  BankLoader loader;
  ASSERT_EQ(loader.initialise(system, true), FMOD_OK);
  // Must come before the request is queued, or the thread could finish reading before it is held.
  bytes.hold();
  ASSERT_EQ(loader.queueRequest({kLoadBank, FMOD_OK, &bank}, false), FMOD_OK);
  // Waits until the thread is inside a read. From here until release() the load cannot finish, so
  // the two checks below do not depend on timing.
  bytes.waitForHeldRead();
  BankLoadRequest result;
  EXPECT_EQ(loader.popResult(result), FMOD_ERR_EVENT_NOTFOUND);  // still reading
  EXPECT_EQ(loader.pending(), 1);
  // The result now arrives at a moment the test cannot know, hence the polling loop.
  bytes.release();
  while (loader.popResult(result) != FMOD_OK) std::this_thread::yield();
  EXPECT_EQ(result.result, FMOD_OK);
  loader.completeRequest();
  EXPECT_EQ(loader.pending(), 0);
}

}  // namespace
}  // namespace SoundBankTest
