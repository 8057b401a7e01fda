/*
 * Checks a store that keeps named secrets in one file, readable and writable by its owner only.
 * Each item is a line with the name, an equals sign and the value in hexadecimal. The tests write
 * through the store and look at the file, or write the file by hand and read it through the store.
 * Failures come back as false or as no value.
 */
#include "platform/social/secure_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/host/fake/temporary_folder.h"

namespace {

using Vesk::Platform::SecureStore;

class SecureStoreTest : public testing::Test {
 protected:
  unsigned modeOfFile() const {
    struct stat info {};
    if (::stat(store.path().c_str(), &info) != 0) return 0;
    // The mask drops the file type but keeps the set-id and sticky bits, so the comparison with
    // 0600 covers those too. A file that cannot be examined gives 0, which also fails it.
    return static_cast<unsigned>(info.st_mode & 07777);
  }

  Vesk::Platform::TemporaryFolder documents;
  SecureStore store{documents.pathOf("credentials")};
};

TEST_F(SecureStoreTest, ItemsRoundTripThroughAnOwnerOnlyFile) {
  // Any bytes survive: separators, a line feed, a NUL, high bytes.
  const std::string awkward = std::string("a=b&c\nd", 7) + std::string(1, '\0') + "\xC3\xA9";
  ASSERT_TRUE(store.set("token", "370773112-Gm"));
  ASSERT_TRUE(store.set("tokenSecret", awkward));
  EXPECT_EQ(modeOfFile(), 0600u);
  EXPECT_EQ(store.get("token"), "370773112-Gm");
  EXPECT_EQ(store.get("tokenSecret"), awkward);
  EXPECT_FALSE(store.get("missing").has_value());
  // The secrets are not in the file as plain text.
  EXPECT_EQ(documents.read("credentials").find("370773112"), std::string::npos);

  // A second store on the same file sees the same items; a replaced item keeps the mode.
  SecureStore again(store.path());
  ASSERT_TRUE(again.set("token", "other"));
  // The first store sees what the second one wrote, so values are read from the file and not kept
  // from earlier.
  EXPECT_EQ(store.get("token"), "other");
  EXPECT_EQ(modeOfFile(), 0600u);
}

TEST_F(SecureStoreTest, RemovingTheLastItemRemovesTheFile) {
  ASSERT_TRUE(store.set("token", "t"));
  ASSERT_TRUE(store.set("tokenSecret", "s"));
  EXPECT_TRUE(store.remove("token"));
  EXPECT_FALSE(store.has("token"));
  EXPECT_TRUE(store.has("tokenSecret"));
  EXPECT_TRUE(store.remove("tokenSecret"));
  EXPECT_FALSE(std::filesystem::exists(store.path()));
  EXPECT_TRUE(store.remove("tokenSecret"));  // already gone
}

TEST_F(SecureStoreTest, RefusesBadNamesAndSkipsDamagedLines) {
  // An equals sign or a line feed in a name would break the line format, so such names are refused
  // before a file is made.
  EXPECT_FALSE(store.set("", "v"));
  EXPECT_FALSE(store.set("a=b", "v"));
  EXPECT_FALSE(store.set("line\nbreak", "v"));
  EXPECT_FALSE(std::filesystem::exists(store.path()));

  // Here 6162 decodes to "ab". The line without an equals sign, the value that is not hexadecimal,
  // the one with three digits and the one without a name are skipped, and the good last line is
  // still read without a closing line feed.
  documents.write("credentials", "token=6162\nbroken\ntokenSecret=zz\nodd=616\n=6162\nuser=63");
  EXPECT_EQ(store.get("token"), "ab");
  EXPECT_FALSE(store.has("tokenSecret"));
  EXPECT_FALSE(store.has("odd"));
  EXPECT_EQ(store.get("user"), "c");
}

TEST_F(SecureStoreTest, AFailedWriteReportsFalse) {
  SecureStore nowhere(documents.pathOf("no-such-folder/credentials"));
  EXPECT_FALSE(nowhere.set("token", "t"));
  EXPECT_FALSE(nowhere.has("token"));
}

}  // namespace
