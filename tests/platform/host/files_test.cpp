#include "platform/host/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/fake/fake_file_calls.h"
#include "platform/host/fake/temporary_folder.h"

namespace {

using Vesk::Platform::FakeFileCalls;
using Vesk::Platform::TemporaryFolder;

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HostFiles, ReadsWholeRegularFilesOnly) {
  TemporaryFolder folder;
  const std::string binary("a\0b\r\nc", 6);
  folder.write("data.bin", binary);
  folder.write("empty.txt", "");
  folder.makeFolder("sub");

  EXPECT_EQ(Vesk::Platform::readWholeFile(folder.pathOf("data.bin")), bytesOf(binary));
  const auto empty = Vesk::Platform::readWholeFile(folder.pathOf("empty.txt"));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(Vesk::Platform::readWholeFile(folder.pathOf("missing")).has_value());
  EXPECT_FALSE(Vesk::Platform::readWholeFile(folder.pathOf("sub")).has_value());
}

TEST(HostFiles, ListsEveryEntrySortedByName) {
  TemporaryFolder folder;
  for (const char* name : {"b.xml", "a.xml", ".hidden", "B.xml", "sub/inner.xml", "a.xml.bak"})
    folder.write(name, "x");
  const std::vector<std::string> expected = {".hidden", "B.xml", "a.xml", "a.xml.bak", "b.xml", "sub"};
  EXPECT_EQ(Vesk::Platform::listFolder(folder.path()), expected);
  EXPECT_TRUE(Vesk::Platform::listFolder(folder.pathOf("missing")).empty());
  EXPECT_TRUE(Vesk::Platform::listFolder(folder.pathOf("b.xml")).empty());
}

TEST(HostFiles, TellsFoldersFromFiles) {
  TemporaryFolder folder;
  folder.write("file", "x");
  folder.makeFolder("sub");
  std::filesystem::create_directory_symlink(folder.pathOf("sub"), folder.pathOf("link"));
  EXPECT_TRUE(Vesk::Platform::isDirectory(folder.pathOf("sub")));
  EXPECT_TRUE(Vesk::Platform::isDirectory(folder.pathOf("link")));
  EXPECT_FALSE(Vesk::Platform::isDirectory(folder.pathOf("file")));
  EXPECT_FALSE(Vesk::Platform::isDirectory(folder.pathOf("missing")));
}

TEST(HostFiles, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
  TemporaryFolder folder;
  const std::string path = folder.pathOf("save.bin");
  const std::string first("new\0data", 8);
  ASSERT_TRUE(Vesk::Platform::writeFileAtomically(path, first.data(), first.size()));
  EXPECT_EQ(folder.read("save.bin"), first);
  ASSERT_TRUE(Vesk::Platform::writeFileAtomically(path, "2", 1));
  EXPECT_EQ(folder.read("save.bin"), "2");
  ASSERT_TRUE(Vesk::Platform::writeFileAtomically(path, nullptr, 0));
  EXPECT_EQ(folder.read("save.bin"), "");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"save.bin"});
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Every failure keeps what was there and leaves no temporary file behind. The
// cases hold under root too, which ignores folder permissions.
TEST(HostFiles, FailedAtomicWriteKeepsTheOldFile) {
  TemporaryFolder folder;
  folder.write("docs/save.bin", "old");
  folder.write("notAFolder", "plain");
  folder.makeFolder("docs/folder.bin");
  const std::string data = "new contents";

  // The folder is a file: no temporary file can be made.
  EXPECT_FALSE(Vesk::Platform::writeFileAtomically(folder.pathOf("notAFolder/save.bin"), data.data(),
                                                  data.size()));
  EXPECT_EQ(folder.read("notAFolder"), "plain");

  // The target is a folder: the rename fails.
  EXPECT_FALSE(Vesk::Platform::writeFileAtomically(folder.pathOf("docs/folder.bin"), data.data(),
                                                  data.size()));
  EXPECT_TRUE(std::filesystem::is_directory(folder.pathOf("docs/folder.bin")));

  // No bytes to write.
  EXPECT_FALSE(Vesk::Platform::writeFileAtomically(folder.pathOf("docs/save.bin"), nullptr, 4));

  // The write itself fails half-way (the file-size limit binds root as well).
  {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = Vesk::Platform::writeFileAtomically(folder.pathOf("docs/save.bin"),
                                                             data.data(), data.size());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
  }

  // A read-only folder, where permissions bind (not as root).
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(folder.pathOf("docs").c_str(), 0555), 0);
    EXPECT_FALSE(Vesk::Platform::writeFileAtomically(folder.pathOf("docs/save.bin"), data.data(),
                                                    data.size()));
    chmod(folder.pathOf("docs").c_str(), 0755);
  }

  EXPECT_EQ(folder.read("docs/save.bin"), "old");
  EXPECT_EQ(namesIn(folder.pathOf("docs")), (std::vector<std::string>{"folder.bin", "save.bin"}));
}

// A new file never takes the place of anything: a second write of the name,
// or one over a folder, is refused with EEXIST and leaves what was there and
// no temporary file.
TEST(HostFiles, NewFileWriteNeverReplacesAnything) {
  TemporaryFolder folder;
  folder.makeFolder("docs/folder.bin");
  const std::string path = folder.pathOf("docs/copy.bin");
  const std::string first("first\0copy", 10);
  ASSERT_TRUE(Vesk::Platform::writeNewFileAtomically(path, first.data(), first.size()));
  EXPECT_EQ(folder.read("docs/copy.bin"), first);
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  for (const char* name : {"docs/copy.bin", "docs/folder.bin"}) {
    errno = 0;
    EXPECT_FALSE(Vesk::Platform::writeNewFileAtomically(folder.pathOf(name), "second", 6)) << name;
    EXPECT_EQ(errno, EEXIST) << name;
  }
  EXPECT_EQ(folder.read("docs/copy.bin"), first);
  EXPECT_TRUE(std::filesystem::is_directory(folder.pathOf("docs/folder.bin")));
  EXPECT_EQ(namesIn(folder.pathOf("docs")), (std::vector<std::string>{"copy.bin", "folder.bin"}));
  EXPECT_FALSE(Vesk::Platform::writeNewFileAtomically(folder.pathOf("missing/copy.bin"), "x", 1));
}

// An atomic write's temporary file is named for what it is, and the clean-up
// removes every one of those, whatever it holds. A file of the older form,
// without the mark, goes only where the judge of older ones says so, and it
// is handed the name written and the file's path; without a judge it stays.
TEST(HostFiles, LeftoverTemporaryFilesOfTheOlderFormGoOnlyWhereJudgedUnfinished) {
  const struct {
    const char* name;
    bool removedWithJudge;  // that removes what holds "part"
    bool removedWithout;
  } cases[] = {
      {".save.bin.unfinished-write.a1B2c3", true, true},
      {".save.bin.unfinished-write.backup", true, true},
      {".save.bin.backup", false, false},
      {".save.bin.a1B2c3", true, false},
      {".save.bin.unfinished-write", false, false},
      {".save.bin.unfinished-write.toolong", false, false},
      {".save.bin.unfinished-write.a1-2c3", false, false},
      {".other.bin.unfinished-write.a1B2c3", false, false},
      {".other.bin.a1B2c3", false, false},
      {"save.bin", false, false},
  };
  for (const bool judged : {true, false}) {
    for (const auto& c : cases) {
      TemporaryFolder folder;
      folder.write(c.name, std::string_view(c.name).ends_with("backup") ? "whole" : "part");
      std::vector<std::string> judgedNames;
      const auto judge = [&](std::string_view name, const std::string& path) {
        judgedNames.push_back(std::string(name) + " " + path);
        return folder.read(path.substr(folder.path().size() + 1)) == "part";
      };
      const auto isWritten = [](std::string_view name) { return name == "save.bin"; };
      const int removed = judged ? Vesk::Platform::removeLeftoverTemporaryFiles(folder.path(), isWritten, judge)
                                 : Vesk::Platform::removeLeftoverTemporaryFiles(folder.path(), isWritten);
      const bool expected = judged ? c.removedWithJudge : c.removedWithout;
      EXPECT_EQ(removed, expected ? 1 : 0) << c.name << (judged ? " judged" : "");
      EXPECT_EQ(std::filesystem::exists(folder.pathOf(c.name)), !expected) << c.name << (judged ? " judged" : "");
      const std::string_view name = c.name;
      const bool older = name.starts_with(".save.bin.") && name.find("unfinished") == std::string_view::npos;
      if (judged && older) {
        EXPECT_EQ(judgedNames, std::vector<std::string>{"save.bin " + folder.pathOf(c.name)}) << c.name;
      } else {
        EXPECT_TRUE(judgedNames.empty()) << c.name;
      }
    }
  }
  // Folders and links of those names stay.
  TemporaryFolder folder;
  folder.makeFolder(".save.bin.unfinished-write.folder");
  folder.write("save.bin", "saved");
  std::filesystem::create_symlink(folder.pathOf("save.bin"), folder.pathOf(".save.bin.unfinished-write.link00"));
  EXPECT_EQ(Vesk::Platform::removeLeftoverTemporaryFiles(folder.path(), [](std::string_view) { return true; }), 0);
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{".save.bin.unfinished-write.folder",
                                                              ".save.bin.unfinished-write.link00", "save.bin"}));
}

// File systems that cannot rename without replacing (an old kernel, a file
// system without that rename), and some without hard links as well.
struct MissingCalls {
  const char* what;
  int renameError;
  int linkError;
};
constexpr MissingCalls kMissingCalls[] = {
    {"every call there", 0, 0},
    {"no renameat2 in the kernel", ENOSYS, 0},
    {"no renameat2 in the file system", EINVAL, 0},
    {"no renameat2, no hard links", ENOSYS, EPERM},
    {"neither in the file system", EINVAL, EPERM},
    {"neither supported", EOPNOTSUPP, EOPNOTSUPP},
};

void install(FakeFileCalls& calls, const MissingCalls& missing) {
  calls.fail(FakeFileCalls::Call::RenameWithoutReplacing, missing.renameError);
  calls.fail(FakeFileCalls::Call::Link, missing.linkError);
}

// Whichever calls the file system lacks, a new file is written whole and
// never takes the place of anything.
TEST(HostFiles, NewFileWriteNeverReplacesOnAnyFileSystem) {
  for (const MissingCalls& missing : kMissingCalls) {
    TemporaryFolder folder;
    folder.makeFolder("folder.bin");
    FakeFileCalls calls;
    install(calls, missing);
    const Vesk::Platform::ScopedFileCalls installed(calls);

    const std::string first("first\0copy", 10);
    ASSERT_TRUE(Vesk::Platform::writeNewFileAtomically(folder.pathOf("copy.bin"), first.data(), first.size()))
        << missing.what << ": " << std::strerror(errno);
    EXPECT_EQ(folder.read("copy.bin"), first) << missing.what;
    EXPECT_EQ(std::filesystem::status(folder.pathOf("copy.bin")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << missing.what;
    for (const char* name : {"copy.bin", "folder.bin"}) {
      errno = 0;
      EXPECT_FALSE(Vesk::Platform::writeNewFileAtomically(folder.pathOf(name), "second", 6)) << missing.what;
      EXPECT_EQ(errno, EEXIST) << missing.what << ", " << name;
    }
    EXPECT_EQ(folder.read("copy.bin"), first) << missing.what;
    EXPECT_TRUE(std::filesystem::is_directory(folder.pathOf("folder.bin"))) << missing.what;
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"copy.bin", "folder.bin"})) << missing.what;
  }
}

// A child writes a new file with every write cut short and is killed before
// its first call, then before its second, and on until it finishes. Wherever
// the kill comes, the file's name holds nothing, nothing but a claim on the
// name (an empty file) or the whole file, never a part of it; everything else
// left is a temporary file that the clean-up removes.
TEST(HostFiles, NewFileWriteKilledAnywhereLeavesNoPartOfTheFile) {
  constexpr int kKilled = 3;
  const std::string bytes = "0123456789abcdef";
  for (const MissingCalls& missing : kMissingCalls) {
    TemporaryFolder folder;
    const std::string path = folder.pathOf("copy.bin");
    bool finished = false;
    for (int killedAt = 1; !finished && killedAt < 100; ++killedAt) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        FakeFileCalls calls;
        install(calls, missing);
        calls.setLongestWrite(3);
        int made = 0;
        calls.beforeEachCall = [&](FakeFileCalls::Call) {
          if (++made == killedAt) ::_exit(kKilled);
        };
        const Vesk::Platform::ScopedFileCalls installed(calls);
        ::_exit(Vesk::Platform::writeNewFileAtomically(path, bytes.data(), bytes.size()) ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status)) << missing.what;
      ASSERT_NE(WEXITSTATUS(status), 1) << missing.what << ", killed at call " << killedAt;
      finished = WEXITSTATUS(status) == 0;

      const bool named = std::filesystem::exists(path);
      if (named) {
        const std::string held = folder.read("copy.bin");
        EXPECT_TRUE(held == bytes || held.empty()) << missing.what << ", killed at call " << killedAt << ": " << held;
      }
      if (finished) {
        EXPECT_EQ(folder.read("copy.bin"), bytes) << missing.what;
      }
      Vesk::Platform::removeLeftoverTemporaryFiles(folder.path(),
                                                   [](std::string_view name) { return name == "copy.bin"; });
      EXPECT_EQ(namesIn(folder.path()), named ? std::vector<std::string>{"copy.bin"} : std::vector<std::string>{})
          << missing.what << ", killed at call " << killedAt;
      std::filesystem::remove(path);
    }
    EXPECT_TRUE(finished) << missing.what;
  }
}

}  // namespace
