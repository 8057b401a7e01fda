/*
 * Checks the file-system driver on real files in a temporary folder that holds a bundle and a
 * Documents folder. Loads go through a cache that lasts until releaseAll, while saves are written
 * to Documents and drop their cached entry. Starting the driver also clears out temporary files
 * left by unfinished saves, so those tests shut it down, lay out the folder and start it again.
 * The last tests use static helpers that need no running driver: byte swapping, reading an open
 * file, and feeding libpng from memory.
 */
#include "services/file_system.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"

namespace {

using Vesk::DriverFileSystem;
using Vesk::FilePath;
using Vesk::t_FileEntry;

std::string textOf(const t_FileEntry* entry) {
  // The string is built from the counted size and not up to the first NUL, so a text entry whose
  // size counts its NUL would show it here. The entry must not be null.
  return {reinterpret_cast<const char*>(entry->data), entry->size};
}

// A driver over a bundle and a Documents folder in a fresh temporary folder;
// the process's current folder is elsewhere.
class FileSystem : public testing::Test {
 protected:
  // Both folders are named and made before the driver starts, because start-up already looks
  // through Documents for leftovers.
  void SetUp() override {
    host.setBundleFolder(root.pathOf("bundle"));
    host.setDocumentsFolder(root.pathOf("documents"));
    root.makeFolder("bundle");
    root.makeFolder("documents");
    ASSERT_EQ(DriverFileSystem::initialise(), 0);
    files = DriverFileSystem::getSingleton();
  }
  void TearDown() override { DriverFileSystem::shutdown(); }

  void bundleFile(const std::string& name, const std::string& contents) {
    root.write("bundle/" + name, contents);
  }
  void documentsFile(const std::string& name, const std::string& contents) {
    root.write("documents/" + name, contents);
  }
  // The names in the Documents folder, sorted.
  std::vector<std::string> documentsNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root.pathOf("documents")))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Destruction runs from the bottom up: installed before the host it was built from, and the
  // temporary folder last.
  Vesk::Platform::TemporaryFolder root;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installed{host};
  // Borrowed from the driver started in SetUp. A test that shuts that driver down must fetch the
  // singleton again and not use this pointer.
  DriverFileSystem* files = nullptr;
};

TEST_F(FileSystem, InitialiseLogsAndPublishesAnEmptyDriver) {
  // SetUp has already started a driver, so it is stopped first to catch the log of a fresh start.
  DriverFileSystem::shutdown();
  testing::internal::CaptureStdout();
  EXPECT_EQ(DriverFileSystem::initialise(), 0);
  // The log is compared whole, so a start over an empty Documents folder must not add a warning
  // about removed files.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Debug: Vesk::DriverFileSystem::initialise() OK!\n");
  ASSERT_NE(DriverFileSystem::getSingleton(), nullptr);
}

// The first load of a name decides its size; every buffer, binary ones too,
// carries one NUL after its counted bytes.
TEST_F(FileSystem, CachedLoadsCountTheTextNulAndKeepAHiddenOne) {
  bundleFile("ten.txt", "0123456789");
  bundleFile("bin.dat", "0123456789");
  bundleFile("empty.txt", "");

  const t_FileEntry* text = files->loadResource("ten.txt", false);
  ASSERT_NE(text, nullptr);
  // Ten characters and the counted NUL make 11. data[10] is that NUL, and data[11] is the hidden
  // one behind the counted bytes.
  EXPECT_EQ(text->size, 11u);
  EXPECT_EQ(text->data[10], 0);
  EXPECT_EQ(text->data[11], 0);
  // Asking for the same name as binary gives the same entry, and its size stays 11.
  EXPECT_EQ(files->loadResource("ten.txt", true), text);
  EXPECT_EQ(text->size, 11u);

  const t_FileEntry* binary = files->loadResource("bin.dat", true);
  ASSERT_NE(binary, nullptr);
  EXPECT_EQ(textOf(binary), "0123456789");
  EXPECT_EQ(binary->data[10], 0);
  // The reverse case: loaded as binary first, the entry keeps its size of 10 when asked for as
  // text.
  EXPECT_EQ(files->loadResource("bin.dat", false)->size, 10u);

  const t_FileEntry* emptyBinary = files->loadResource("empty.txt", true);
  ASSERT_NE(emptyBinary, nullptr);
  EXPECT_EQ(emptyBinary->size, 0u);
  // Even an empty file gets a buffer, because the hidden NUL needs one byte.
  ASSERT_NE(emptyBinary->data, nullptr);
  EXPECT_EQ(emptyBinary->data[0], 0);
  // Without this the name would keep the size of 0 from its binary load, and the text case could
  // not be seen.
  files->releaseAll();
  const t_FileEntry* emptyText = files->loadResource("empty.txt", false);
  ASSERT_NE(emptyText, nullptr);
  EXPECT_EQ(emptyText->size, 1u);
  EXPECT_EQ(emptyText->data[0], 0);
}

TEST_F(FileSystem, FilesAreReadOncePerSceneAndMissingOnesAreLookedForAgain) {
  bundleFile("a.xml", "old");
  // The failed load leaves no entry behind, so the file written further down is found without
  // releaseAll.
  EXPECT_EQ(files->loadResource("missing.xml", false), nullptr);
  ASSERT_NE(files->loadResource("a.xml", true), nullptr);

  bundleFile("a.xml", "new");
  bundleFile("missing.xml", "here");
  // The file on disk has changed, but the cached entry answers until releaseAll.
  EXPECT_EQ(textOf(files->loadResource("a.xml", true)), "old");
  ASSERT_NE(files->loadResource("missing.xml", true), nullptr);
  EXPECT_EQ(textOf(files->loadResource("missing.xml", true)), "here");

  files->releaseAll();
  EXPECT_EQ(textOf(files->loadResource("a.xml", true)), "new");
  EXPECT_EQ(files->loadResource("scenes", true), nullptr);  // a folder, not a file
  EXPECT_EQ(files->loadResource(nullptr, true), nullptr);
}

TEST_F(FileSystem, SaveFileNamesReadTheDocumentsFolder) {
  for (const char* name : {"savedata.bin", "savedata.binx", "other.bin"}) {
    bundleFile(name, std::string("bundle ") + name);
    documentsFile(name, std::string("documents ") + name);
  }
  struct Case { const char* name; bool loadFile; const char* expected; };
  // loadFile sends savedata.binx to Documents as well, so the choice does not ask for the exact
  // save name. loadResource stays in the bundle even for savedata.bin.
  const Case cases[] = {
      {"savedata.bin", true, "documents savedata.bin"},
      {"savedata.binx", true, "documents savedata.binx"},
      {"other.bin", true, "bundle other.bin"},
      {"savedata.bin", false, "bundle savedata.bin"},
  };
  for (const Case& c : cases) {
    // The first and last cases load the same name from different folders, so each case starts with
    // an empty cache.
    files->releaseAll();
    const t_FileEntry* entry = c.loadFile ? files->loadFile(c.name, true) : files->loadResource(c.name, true);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(textOf(entry), c.expected) << c.name << (c.loadFile ? " loadFile" : " loadResource");
  }
}

TEST_F(FileSystem, WritingASaveReplacesItAndDropsItsCachedEntry) {
  documentsFile("savedata.bin", "first");
  // This load puts the old bytes in the cache. Had the write left that entry there, the last check
  // would read "first" again.
  ASSERT_EQ(textOf(files->loadFile("savedata.bin", true)), "first");

  const std::string second = "second save";
  ASSERT_TRUE(files->writeFile("savedata.bin", second.data(), second.size()));
  EXPECT_EQ(root.read("documents/savedata.bin"), second);
  EXPECT_EQ(textOf(files->loadFile("savedata.bin", true)), second);
}

// A new Documents file never replaces one, and a Documents file is read as
// it is on disk, whatever the cache holds.
TEST_F(FileSystem, NewDocumentsFilesNeverReplaceOnesThatAreThere) {
  documentsFile("savedata.bin.damaged", "first copy");
  ASSERT_EQ(textOf(files->loadFile("savedata.bin.damaged", true)), "first copy");
  // errno is cleared so that the EEXIST below can only come from this call.
  errno = 0;
  EXPECT_FALSE(files->writeNewFile("savedata.bin.damaged", "second", 6));
  EXPECT_EQ(errno, EEXIST);
  ASSERT_TRUE(files->writeNewFile("savedata.bin.damaged.2", "second", 6));
  EXPECT_EQ(root.read("documents/savedata.bin.damaged"), "first copy");
  EXPECT_EQ(root.read("documents/savedata.bin.damaged.2"), "second");

  // The cache still holds "first copy" from the load above, so reading the new text shows that
  // readDocument went to the disk.
  documentsFile("savedata.bin.damaged", "changed on disk");
  const std::optional<std::vector<uint8_t>> read = files->readDocument("savedata.bin.damaged");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(std::string(read->begin(), read->end()), "changed on disk");
  EXPECT_FALSE(files->readDocument("savedata.bin.damaged.3").has_value());

  testing::internal::CaptureStdout();
  EXPECT_FALSE(files->writeNewFile("../outside.txt", "lost", 4));
  // This path leads back into Documents, yet it is refused: the climbing segment decides, not
  // where the path ends.
  EXPECT_FALSE(files->readDocument("../documents/savedata.bin.damaged").has_value());
  const std::string logged = testing::internal::GetCapturedStdout();
  EXPECT_NE(logged.find("refused to write \"../outside.txt\""), std::string::npos) << logged;
  EXPECT_NE(logged.find("refused to open \"../documents/savedata.bin.damaged\""), std::string::npos) << logged;
  EXPECT_FALSE(std::filesystem::exists(root.pathOf("outside.txt")));
}

// Saves killed in the middle left ".savedata.bin.XXXXXX" files before their
// temporary files were named for what they are; start-up removes those that
// hold no whole save, and nothing else.
TEST_F(FileSystem, StartUpRemovesTheTemporaryFilesOfUnfinishedSaves) {
  DriverFileSystem::shutdown();
  // Each file holds "x", which is no whole save. The first two names end in six letters or digits
  // and go; seven characters, an empty ending, the save itself and another file's name stay.
  for (const char* name : {".savedata.bin.a1B2c3", ".savedata.bin.ZZZZZZ", ".savedata.bin.toolong", ".savedata.bin.",
                           "savedata.bin", ".other.bin.a1B2c3"})
    documentsFile(name, "x");
  // "folder" has six letters and fits the pattern, so this entry stays only because it is not a
  // plain file.
  root.makeFolder("documents/.savedata.bin.folder");
  testing::internal::CaptureStdout();
  ASSERT_EQ(DriverFileSystem::initialise(), 0);
  const std::string logged = testing::internal::GetCapturedStdout();
  EXPECT_NE(logged.find("Warning: Removed 2 unfinished save file(s) beside \"" + root.pathOf("documents/savedata.bin")),
            std::string::npos)
      << logged;
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(root.pathOf("documents")))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".other.bin.a1B2c3", ".savedata.bin.", ".savedata.bin.folder",
                                            ".savedata.bin.toolong", "savedata.bin"}));
}

// Copies of damaged saves were written through ".savedata.bin.damaged.XXXXXX"
// and ".savedata.bin.damaged.N.XXXXXX"; start-up removes those of copies that
// were never finished (here the start of what the save holds), and leaves
// the copies, the save and names that only look like such temporary files.
TEST_F(FileSystem, StartUpRemovesTheTemporaryFilesOfUnfinishedCopies) {
  DriverFileSystem::shutdown();
  // The part between "damaged" and the six-character ending may be missing or a number such as 2
  // or 17. An ending of digits alone counts too.
  const std::vector<std::string> removed = {".savedata.bin.damaged.a1B2c3", ".savedata.bin.damaged.2.ZZZZZZ",
                                            ".savedata.bin.damaged.17.q9Q9q9", ".savedata.bin.000000"};
  // Every file here holds "x", which is also what the save holds, so the bytes alone would allow
  // removal and the names must prevent it. Kept are the numbers 1, 02, -2 and 99999999999, endings
  // of five or seven characters or with a dash, and names that lack the leading dot.
  const std::vector<std::string> kept = {
      "savedata.bin", "savedata.bin.damaged", "savedata.bin.damaged.2", "savedata.bin.damaged.17",
      "savedata.bin.damaged.a1B2c3", ".savedata.bin.damaged", ".savedata.bin.damaged.1.a1B2c3",
      ".savedata.bin.damaged.02.a1B2c3", ".savedata.bin.damaged.x.a1B2c3", ".savedata.bin.damaged..a1B2c3",
      ".savedata.bin.damaged.-2.a1B2c3", ".savedata.bin.damaged.2.a1B2c", ".savedata.bin.damaged.2.a1B2c3d",
      ".savedata.bin.damaged.2.a1-2c3", ".savedata.bin.damagedX.a1B2c3", ".savedata.bin.damaged.toolong",
      ".savedata.binx.damaged.a1B2c3", ".other.bin.damaged.a1B2c3", ".savedata.bin.damaged.99999999999.a1B2c3"};
  for (const std::vector<std::string>* names : {&removed, &kept})
    for (const std::string& name : *names) documentsFile(name, "x");
  root.makeFolder("documents/.savedata.bin.damaged.folder");
  // "link00" fits the six-character ending, but a symbolic link is not a plain file. The link must
  // stay, and so must the copy it points to, which is read at the end.
  std::filesystem::create_symlink(root.pathOf("documents/savedata.bin.damaged"),
                                  root.pathOf("documents/.savedata.bin.damaged.link00"));
  testing::internal::CaptureStdout();
  ASSERT_EQ(DriverFileSystem::initialise(), 0);
  const std::string logged = testing::internal::GetCapturedStdout();
  const std::string removal = "Warning: Removed 4 unfinished save file(s) beside \"" + root.pathOf("documents/savedata.bin");
  EXPECT_NE(logged.find(removal), std::string::npos) << logged;
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {".savedata.bin.damaged.folder", ".savedata.bin.damaged.link00"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(documentsNames(), expected);
  EXPECT_EQ(root.read("documents/savedata.bin.damaged"), "x");
}

// Temporary files are named for what they are (".savedata.bin.unfinished-
// write.XXXXXX"), and start-up removes every one of them. Writes before named
// them ".savedata.bin.XXXXXX", as a player's own file may be named; one of
// those goes only where it is what a write cut short left: for the save, no
// whole save (its header, and the payload the header gives); for a damaged
// copy, whose bytes may be anything, the start of the bytes the save file or
// that copy holds whole.
TEST_F(FileSystem, StartUpRemovesOnlyWhatUnfinishedWritesLeft) {
  // Builds a save from a fixed 8-byte start, the payload's length in four bytes with the lowest
  // first, and the payload. The header is thus 12 bytes long, and a payload of 18 bytes gives the
  // length bytes 18, 0, 0, 0.
  const auto save = [](const std::string& payload) {
    // The length of 8 is passed because the literal contains NULs, at the first of which a plain
    // conversion would stop.
    std::string bytes("O&V\0\x0c\0\0\0", 8);
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(payload.size() >> (8 * i));
    return bytes + payload;
  };
  // The literals are split because a hex escape takes in all hex digits after it, and "cave"
  // begins with two of them. The payload has 18 bytes, so the whole save has 30, and damaged has
  // 32 with its two newlines.
  const std::string whole = save("\x01" "cave" "\x01" "\x04" "torch=true" "\x04");
  const std::string damaged = whole + "\n\n";         // what savedata.bin holds
  // What savedata.bin.damaged.2 holds, and bytes held nowhere else.
  const std::string otherDamaged = save("\x01" "attic" "\x01" "\x02" "name=Bo" "\x02").substr(0, 25);
  // The full save would have 18 bytes, so this one lacks its last byte.
  const std::string elsewhere = save("\x01" "dell" "\x01").substr(0, 17);
  // "backup" has six letters and so fits the old pattern, and only its bytes protect it. An empty
  // payload still makes a whole save of 12 bytes, while 11 bytes do not even fill the header. The
  // first 30 bytes of damaged are a whole save by themselves, yet under a copy's name they go,
  // being the start of what savedata.bin holds. An added "x" breaks that match.
  const struct {
    const char* name;
    std::string bytes;
    bool removed;
  } cases[] = {
      {".savedata.bin.backup", whole, false},
      {".savedata.bin.backup", damaged, false},
      {".savedata.bin.a1B2c3", save(""), false},
      {".savedata.bin.b2C3d4", whole.substr(0, whole.size() - 1), true},
      {".savedata.bin.c3D4e5", whole.substr(0, 11), true},
      {".savedata.bin.d4E5f6", "", true},
      {".savedata.bin.unfinished-write.a1B2c3", whole, true},
      {".savedata.bin.unfinished-write.backup", damaged, true},
      {".savedata.bin.damaged.unfinished-write.a1B2c3", elsewhere, true},
      {".savedata.bin.damaged.2.unfinished-write.ZZZZZZ", elsewhere, true},
      {".savedata.bin.damaged.e5F6g7", damaged.substr(0, 30), true},
      {".savedata.bin.damaged.f6G7h8", damaged, true},
      {".savedata.bin.damaged.2.g7H8i9", otherDamaged, true},
      {".savedata.bin.damaged.2.h8I9j0", otherDamaged.substr(0, 3), true},
      {".savedata.bin.damaged.i9J0k1", otherDamaged, false},
      {".savedata.bin.damaged.2.j0K1l2", damaged.substr(0, 30) + "x", false},
      {".savedata.bin.damaged.backup", elsewhere, false},
      {".savedata.bin.unfinished-write.toolong", whole, false},
      {".other.bin.unfinished-write.a1B2c3", "", false},
  };
  for (const auto& c : cases) {
    // Each case in a folder of its own, beside the same save and copy.
    DriverFileSystem::shutdown();
    // The folder itself is removed too, and the writes that follow have to make it again.
    std::filesystem::remove_all(root.pathOf("documents"));
    documentsFile("savedata.bin", damaged);
    documentsFile("savedata.bin.damaged.2", otherDamaged);
    documentsFile(c.name, c.bytes);
    testing::internal::CaptureStdout();
    ASSERT_EQ(DriverFileSystem::initialise(), 0);
    const std::string logged = testing::internal::GetCapturedStdout();
    // The save and the numbered copy must be there after every case, whatever happens to the third
    // file.
    std::vector<std::string> expected = {"savedata.bin", "savedata.bin.damaged.2"};
    if (!c.removed) expected.push_back(c.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(documentsNames(), expected) << c.name << " holding " << c.bytes.size() << " bytes";
    // The warning must appear exactly when the file was removed, so a case that keeps its file
    // also checks for silence.
    EXPECT_EQ(logged.find("Removed 1 unfinished save file(s)") != std::string::npos, c.removed) << c.name << logged;
    EXPECT_EQ(root.read("documents/savedata.bin"), damaged) << c.name;
    EXPECT_EQ(root.read("documents/savedata.bin.damaged.2"), otherDamaged) << c.name;
  }
}

// Names from files and scripts never reach outside the bundle or Documents.
TEST_F(FileSystem, NamesThatLeaveTheirFolderAreRefused) {
  root.write("outside.txt", "secret");
  root.write("bundle/sprites/x.txt", "inside");
  testing::internal::CaptureStdout();
  // The path enters sprites and then climbs two levels, which ends beside the bundle where
  // outside.txt lies.
  EXPECT_EQ(files->loadResource("sprites/../../outside.txt", true), nullptr);
  EXPECT_EQ(files->loadResource("../outside.txt", false), nullptr);
  EXPECT_EQ(files->loadResource(root.pathOf("outside.txt").c_str(), true), nullptr);
  // This name begins like a save file, so it tests the same refusal on the way into Documents.
  EXPECT_EQ(files->loadFile("savedata.bin/../../outside.txt", true), nullptr);
  EXPECT_FALSE(files->writeFile("../outside.txt", "lost", 4));
  std::vector<FilePath> listed;
  files->listDirectory(FilePath("scenes/../.."), listed);
  const std::string logged = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(listed.empty());
  // The refused write left the file outside untouched.
  EXPECT_EQ(root.read("outside.txt"), "secret");
  EXPECT_NE(logged.find("Error: File system: refused to open \"sprites/../../outside.txt\": it has a \"..\" segment\n"),
            std::string::npos)
      << logged;
  EXPECT_NE(logged.find("refused to open \"" + root.pathOf("outside.txt") + "\": it is an absolute path\n"),
            std::string::npos)
      << logged;
  EXPECT_NE(logged.find("refused to write \"../outside.txt\""), std::string::npos) << logged;
  EXPECT_NE(logged.find("refused to list \"scenes/../..\""), std::string::npos) << logged;
  // Names inside the bundle still load, "." and empty segments included.
  ASSERT_NE(files->loadResource("sprites/./x.txt", true), nullptr);
  EXPECT_EQ(textOf(files->loadResource("sprites//x.txt", true)), "inside");
}

TEST_F(FileSystem, FailedWriteKeepsTheFileAndTheCache) {
  documentsFile("savedata.bin", "kept");
  const t_FileEntry* cached = files->loadFile("savedata.bin", true);
  ASSERT_NE(cached, nullptr);

  // The path now names a file, so nothing can be created below it and the write has to fail.
  host.setDocumentsFolder(root.pathOf("documents/savedata.bin"));  // a file, not a folder
  EXPECT_FALSE(files->writeFile("savedata.bin", "lost", 4));
  // The real folder is set again before the checks, which load the save through the driver.
  host.setDocumentsFolder(root.pathOf("documents"));

  EXPECT_EQ(root.read("documents/savedata.bin"), "kept");
  // The same pointer comes back, so the failed write did not drop the entry as a successful one
  // does.
  EXPECT_EQ(files->loadFile("savedata.bin", true), cached);
  EXPECT_EQ(textOf(cached), "kept");
}

TEST_F(FileSystem, ListingIsSortedAndItsPathsResolveUnderTheBundle) {
  for (const char* name : {"scenes/common/b.xml", "scenes/common/a.xml", "scenes/common/.hidden",
                           "scenes/common/sub/inner.xml"})
    bundleFile(name, "x");
  // The relative paths below do not exist under the process's folder, so they can only be found by
  // resolving them under the bundle.
  ASSERT_NE(root.path(), std::filesystem::current_path());

  std::vector<FilePath> listed;
  // An entry already in the list shows that listing appends and does not clear what the caller
  // had.
  listed.emplace_back("earlier");
  files->listDirectory(FilePath("scenes/common"), listed);
  std::vector<std::string> paths;
  for (const FilePath& path : listed) paths.push_back(path.toString());
  // Hidden files are listed, and the folder sub appears as one entry without the file inside it.
  EXPECT_EQ(paths, (std::vector<std::string>{"earlier", "scenes/common/.hidden", "scenes/common/a.xml",
                                             "scenes/common/b.xml", "scenes/common/sub"}));
  EXPECT_FALSE(listed[2].isDirectory());
  EXPECT_TRUE(listed[4].isDirectory());
  // An absolute path is used as it stands and is not placed under the bundle.
  EXPECT_TRUE(FilePath(root.pathOf("bundle/scenes")).isDirectory());
  EXPECT_FALSE(FilePath("scenes/none").isDirectory());

  files->listDirectory(FilePath("scenes/none"), listed);
  // A folder that does not exist adds nothing and leaves the five entries alone.
  EXPECT_EQ(listed.size(), 5u);
}

TEST_F(FileSystem, PathsAndExtensions) {
  EXPECT_EQ(files->getResourcePath("sounds/a.bank"), root.pathOf("bundle/sounds/a.bank"));
  EXPECT_EQ(files->getDocumentPath("savedata.bin"), root.pathOf("documents/savedata.bin"));

  struct Case { const char* path; const char* extension; };
  // The extension is what follows the last dot of the last segment: "b.tar.xml" gives "xml". The
  // dot in the folder "a.d" does not count, and a dot at the very end gives an empty extension.
  const Case cases[] = {
      {"scenes/a/b.tar.xml", "xml"}, {"scenes/a/readme", ""}, {"scenes/a.d/readme", ""},
      {"scripts/main.luac64", "luac64"}, {"a.", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FilePath(c.path).getExtension(), c.extension) << c.path;
  EXPECT_STREQ(FilePath("scenes/x").c_str(), "scenes/x");
}

TEST(FileSystemByteOrder, SwapsBytes) {
  EXPECT_EQ(DriverFileSystem::swap32(0x11223344u), 0x44332211u);
  EXPECT_EQ(DriverFileSystem::swap16(0x1234u), 0x3412u);
  // The argument is wider than 16 bits and its upper half is dropped: 0xABCD1234 swaps as 0x1234
  // does.
  EXPECT_EQ(DriverFileSystem::swap16(0xABCD1234u), 0x3412u);
  EXPECT_TRUE(DriverFileSystem::isLittleEndian());
}

TEST(FileSystemReadFile, ReadsAnOpenFileWhole) {
  Vesk::Platform::TemporaryFolder root;
  // The length is given because the bytes contain a NUL. The read must return all nine and not
  // stop there.
  root.write("image.png", std::string("\x89PNG\0rest", 9));
  std::FILE* file = std::fopen(root.pathOf("image.png").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::fgetc(file);  // the read starts at the beginning wherever the file stands
  int32_t size = -1;
  const std::unique_ptr<uint8_t[]> bytes = DriverFileSystem::readFile(file, &size);
  std::fclose(file);
  ASSERT_NE(bytes, nullptr);
  ASSERT_EQ(size, 9);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.get()), 9), std::string("\x89PNG\0rest", 9));
  // The byte after the counted nine is a NUL, so the buffer is one longer than the size reported.
  EXPECT_EQ(bytes[9], 0);
}

// A pipe cannot be measured by seeking to its end. Although three bytes are waiting in it, the
// read gives null and sets the size to 0.
TEST(FileSystemReadFile, RefusesFilesWithoutALength) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "abc", 3), 3);
  std::FILE* pipeFile = fdopen(ends[0], "rb");
  ASSERT_NE(pipeFile, nullptr);
  int32_t size = -1;
  EXPECT_EQ(DriverFileSystem::readFile(pipeFile, &size), nullptr);
  EXPECT_EQ(size, 0);
  // Closing the stream also closes the read end it was opened on; the write end is closed
  // separately.
  std::fclose(pipeFile);
  close(ends[1]);
  EXPECT_EQ(DriverFileSystem::readFile(nullptr, &size), nullptr);
}

// A 3 by 2 RGBA image encoded in memory with libpng.
std::vector<uint8_t> encodedPng(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng hands each piece of output to this function, which finds the vector again through the
  // io pointer. The vector must therefore live until png_write_end has returned.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* target = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        target->insert(target->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, 3, 2, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // A row takes 12 bytes: three pixels of four channels, one byte each.
  for (int row = 0; row < 2; ++row) png_write_row(png, pixels.data() + row * 12);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Decodes through the callback from a buffer of exactly recordedLength bytes
// (so a read beyond it would be a heap overflow). False when libpng reported
// an error.
bool decodeThroughCallback(const std::vector<uint8_t>& file, int32_t recordedLength,
                           std::vector<uint8_t>& pixels) {
  // The copy is cut to the recorded length, which must lie between 0 and the size of the file.
  std::vector<uint8_t> exact(file.begin(), file.begin() + recordedLength);
  // Holds the bytes, their count and a read position that starts at 0. libpng keeps a pointer to
  // it, so it must outlive the decoding.
  Vesk::t_PngReadBuffer buffer{exact.data(), recordedLength, 0};
  // Two rows of 12 bytes make 24. The zeros also clear what an earlier decode left in the caller's
  // vector.
  pixels.assign(24, 0);
  std::vector<png_bytep> rows = {pixels.data(), pixels.data() + 12};
  // No error function is given, so libpng's own handler jumps to the setjmp point below. The empty
  // warning function keeps warnings out of the output.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr,
                                           [](png_structp, png_const_charp) {});
  png_infop info = png_create_info_struct(png);
  png_set_read_fn(png, &buffer, DriverFileSystem::pngReadCallback);
  // setjmp returns 0 when it is first called, and an error inside libpng comes back here with
  // another value. The vectors are built before this point, so the jump does not skip their
  // destructors.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_read_info(png, info);
  png_read_image(png, rows.data());
  // Reads on to the closing chunk, so a file whose image data is complete but whose end is missing
  // fails as well.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

TEST(FileSystemPng, CallbackFeedsTheDecoderUpToTheRecordedLength) {
  std::vector<uint8_t> pixels(24);
  // The values run from 0 to 230 in steps of ten, so each fits a byte and a swapped or shifted one
  // would be noticed.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 10);
  const std::vector<uint8_t> file = encodedPng(pixels);

  std::vector<uint8_t> decoded;
  ASSERT_TRUE(decodeThroughCallback(file, static_cast<int32_t>(file.size()), decoded));
  EXPECT_EQ(decoded, pixels);

  // 0 and 7 bytes end before the 8-byte signature is complete. 40 is past the signature and the
  // 25-byte header chunk, but inside the start of the next chunk. Dropping 13 bytes removes the
  // 12-byte closing chunk and the last checksum byte of the chunk before it.
  for (int32_t truncated : {0, 7, 40, static_cast<int32_t>(file.size()) - 13})
    EXPECT_FALSE(decodeThroughCallback(file, truncated, decoded)) << truncated << " bytes";
}

}  // namespace
