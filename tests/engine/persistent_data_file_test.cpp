// The save file on disk: the engine's save and load, and a writer killed in
// the middle of a save leaving a whole file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/host/fake/fake_file_calls.h"
#include "services/file_system.h"
#include "services/lua_manager.h"
#include "services/persistent_data.h"
#include "services/save_buffer.h"
#include "engine_fixture.h"
#include "source_folder.h"

namespace {

using Vesk::PersistentData;

class SaveFileTest : public EngineTest {
 protected:
  SaveFileTest() {
    start();
    store = engine()->getPersistentData();
  }

  // Reads the Documents file of that name into the store; false unless it
  // reads whole.
  bool readBack(const std::string& name, PersistentData& into) {
    const std::string bytes = root.read("documents/" + name);
    Vesk::SaveBuffer buffer;
    buffer.assign(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::string problem;
    return buffer.readInto(into, problem) == Vesk::SaveBuffer::ReadResult::Whole;
  }

  // The bytes of a save of scene cave whose bag of lamp, key and map has one
  // flipped bit: its last "}" reads as "|".
  std::string saveWithAFlippedBag() {
    store->setScene("cave");
    store->setTable("bag", "{[1]=\"lamp\",[2]=\"key\",[3]=\"map\"}", true);
    engine()->saveGame("savedata.bin", "cave");
    std::string damaged = root.read("documents/savedata.bin");
    const std::size_t brace = damaged.find("\"map\"}") + 5;
    damaged[brace] = static_cast<char>(damaged[brace] ^ 0x01);
    return damaged;
  }

  PersistentData* store = nullptr;
};

TEST_F(SaveFileTest, SavingRecordsTheSceneAndWritesTheStore) {
  root.makeFolder("bundle/scenes/cave");
  engine()->switchScene("cave", false);
  store->setScene("cave");
  store->set("torch", true, true);
  engine()->saveGame();
  store->reset();
  engine()->loadGame("savedata.bin");
  store->setScene("engine");
  EXPECT_EQ(store->getString("theScene"), "cave");
  store->setScene("cave");
  EXPECT_TRUE(store->getBool("torch"));
}

TEST_F(SaveFileTest, MenuScenesAreNotRecorded) {
  for (const char* scene : {"titlescreen", "comicszone", "credits"}) {
    store->setScene("engine");
    store->set("theScene", "cave", true);
    engine()->saveGame("savedata.bin", scene);
    store->setScene("engine");
    EXPECT_EQ(store->getString("theScene"), "cave") << scene;
  }
}

TEST_F(SaveFileTest, NoAutoSaveWritesNothingToTheSaveFileButOtherNamesStill) {
  engine()->setAutoSaving(false);
  engine()->saveGame();
  EXPECT_EQ(root.read("documents/savedata.bin"), "");
  engine()->saveGame("backup.bin");
  EXPECT_NE(root.read("documents/backup.bin"), "");
}

// A damaged save is kept beside the next one before that save replaces it,
// so the progress in it is not lost. One that does not read loads nothing;
// one whose length field covers less than the bytes behind the header (a
// save is exactly its header and payload) reads as its header says.
TEST_F(SaveFileTest, ADamagedSaveIsKeptBesideTheNextOne) {
  store->setScene("cave");
  store->set("torch", true, true);
  engine()->saveGame("savedata.bin", "cave");
  const std::string whole = root.read("documents/savedata.bin");
  const auto withLength = [&whole](uint32_t length) {
    std::string bytes = whole;
    for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<char>(length >> (8 * i));
    return bytes;
  };
  std::string flipped = whole;
  flipped[8] = static_cast<char>(flipped[8] ^ 0x04);
  // The payload begins with the scene "cave" and its boolean.
  const std::string caveOnly = "\x01" "cave" "\x01" "\x04" "torch=true" "\x04";
  ASSERT_EQ(whole.substr(12, caveOnly.size()), caveOnly);
  const std::string ignored = "ignored: ";
  const std::string readInPart = "read only as far as its header says: its header gives a payload of ";
  const struct {
    const char* damage;
    std::string bytes;
    const std::string& warning;
    bool torch;
  } cases[] = {
      {"the last byte cut off", whole.substr(0, whole.size() - 1), ignored, false},
      {"a bit of the length flipped", flipped, ignored, false},
      {"a length of 0", withLength(0), readInPart, false},
      {"a length over the first scene", withLength(static_cast<uint32_t>(caveOnly.size())), readInPart, true},
  };
  for (const auto& c : cases) {
    root.write("documents/savedata.bin", c.bytes);
    store->reset();
    testing::internal::CaptureStdout();
    engine()->loadGame("savedata.bin");
    const std::string logged = testing::internal::GetCapturedStdout();
    const std::string file = root.pathOf("documents/savedata.bin");
    EXPECT_NE(logged.find("Warning: Save file \"" + file + "\" " + c.warning), std::string::npos) << c.damage << logged;
    EXPECT_NE(logged.find("; it is kept as \"" + file + ".damaged\"\n"), std::string::npos) << c.damage << logged;
    store->setScene("cave");
    EXPECT_EQ(store->hasBool("torch"), c.torch) << c.damage;

    engine()->saveGame("savedata.bin", "cave");
    EXPECT_EQ(root.read("documents/savedata.bin.damaged"), c.bytes) << c.damage;
    EXPECT_TRUE(readBack("savedata.bin", *store)) << c.damage;
    // Each case starts with no copy kept.
    std::filesystem::remove(root.pathOf("documents/savedata.bin.damaged"));
  }
}

// Every damaged save gets a copy of its own, and no copy is ever replaced: a
// second damaged save leaves the copy of the first (its player "Ada") as it
// was. A save whose bytes a copy holds already is not copied again, and the
// warning names that copy.
TEST_F(SaveFileTest, EveryDamagedSaveKeepsACopyOfItsOwn) {
  const auto cutSaveOf = [&](const std::string& player) {
    store->reset();
    store->setScene("title");
    store->set("name", player, true);
    engine()->saveGame("savedata.bin", "title");
    const std::string whole = root.read("documents/savedata.bin");
    return whole.substr(0, whole.size() - 1);
  };
  const std::string ada = cutSaveOf("Ada"), bo = cutSaveOf("Bo"), cy = cutSaveOf("Cy");
  const std::string copy = root.pathOf("documents/savedata.bin.damaged");
  const struct {
    const std::string& bytes;
    std::string kept;
  } loads[] = {
      {ada, "it is kept as \"" + copy + "\""},
      {bo, "it is kept as \"" + copy + ".2\""},
      {bo, "it is already kept as \"" + copy + ".2\""},
      {ada, "it is already kept as \"" + copy + "\""},
      {cy, "it is kept as \"" + copy + ".3\""},
  };
  for (const auto& load : loads) {
    root.write("documents/savedata.bin", load.bytes);
    Vesk::DriverFileSystem::getSingleton()->releaseAll();
    testing::internal::CaptureStdout();
    engine()->loadGame("savedata.bin");
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("; " + load.kept + "\n"), std::string::npos) << load.kept << "\n" << logged;
  }
  EXPECT_EQ(root.read("documents/savedata.bin.damaged"), ada);
  EXPECT_EQ(root.read("documents/savedata.bin.damaged.2"), bo);
  EXPECT_EQ(root.read("documents/savedata.bin.damaged.3"), cy);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root.pathOf("documents")))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"savedata.bin", "savedata.bin.damaged", "savedata.bin.damaged.2",
                                             "savedata.bin.damaged.3"}));
}

// Where no copy of a damaged save can be made (the disk is full), the save
// file holds the only copy of its bytes, so nothing replaces it and each save
// says why progress is not saved. Saving works again once a copy is made or
// found, or once the file is gone or holds other bytes.
TEST_F(SaveFileTest, ADamagedSaveThatCannotBeCopiedIsNotReplaced) {
  store->setScene("cave");
  store->set("torch", true, true);
  engine()->saveGame("savedata.bin", "cave");
  const std::string whole = root.read("documents/savedata.bin");
  const std::string damaged = whole.substr(0, whole.size() - 1);
  const std::string file = root.pathOf("documents/savedata.bin");
  const std::string copy = file + ".damaged";
  const std::string cannotBeCopied =
      "it holds the only copy of a damaged save, which could not be kept as \"" + copy + "\": No space left on device\n";
  const struct {
    const char* then;
    void (*change)(const Vesk::Platform::TemporaryFolder& root, const std::string& damaged);
    const char* logged;  // after the file's name
    bool copied;
  } cases[] = {
      {"the disk has room again", [](const Vesk::Platform::TemporaryFolder&, const std::string&) {},
       "\" is now kept as \"", true},
      {"a copy is made by hand",
       [](const Vesk::Platform::TemporaryFolder& r, const std::string& d) { r.write("documents/savedata.bin.damaged", d); },
       "\" is already kept as \"", true},
      {"the file is replaced",
       [](const Vesk::Platform::TemporaryFolder& r, const std::string&) { r.write("documents/savedata.bin", "other"); },
       nullptr, false},
      {"the file is gone",
       [](const Vesk::Platform::TemporaryFolder& r, const std::string&) {
         std::filesystem::remove(r.pathOf("documents/savedata.bin"));
       },
       nullptr, false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(copy);
    root.write("documents/savedata.bin", damaged);
    Vesk::DriverFileSystem::getSingleton()->releaseAll();
    Vesk::Platform::FakeFileCalls calls;
    const Vesk::Platform::ScopedFileCalls fullDisk(calls);
    calls.fail(Vesk::Platform::FakeFileCalls::Call::Write, ENOSPC);

    testing::internal::CaptureStdout();
    engine()->loadGame("savedata.bin");
    engine()->saveGame("savedata.bin", "cave");
    std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("Warning: Save file \"" + file + "\" ignored: "), std::string::npos) << c.then << logged;
    EXPECT_NE(logged.find("; it could not be kept as \"" + copy +
                          "\": No space left on device, so progress is not being saved while it is the only copy "
                          "of that save\n"),
              std::string::npos)
        << c.then << logged;
    EXPECT_NE(logged.find("Error: Progress is not being saved to \"" + file + "\": " + cannotBeCopied),
              std::string::npos)
        << c.then << logged;
    EXPECT_EQ(root.read("documents/savedata.bin"), damaged) << c.then;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root.pathOf("documents")))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"savedata.bin"}) << c.then;

    c.change(root, damaged);
    calls.fail(Vesk::Platform::FakeFileCalls::Call::Write, 0);
    testing::internal::CaptureStdout();
    engine()->saveGame("savedata.bin", "cave");
    logged = testing::internal::GetCapturedStdout();
    if (c.logged != nullptr) {
      EXPECT_EQ(logged, "Warning: Damaged save file \"" + file + c.logged + copy + "\"\n") << c.then;
    } else {
      EXPECT_EQ(logged, "") << c.then;
    }
    EXPECT_EQ(std::filesystem::exists(copy), c.copied) << c.then;
    if (c.copied) {
      EXPECT_EQ(root.read("documents/savedata.bin.damaged"), damaged) << c.then;
    }
    EXPECT_FALSE(std::filesystem::exists(copy + ".2")) << c.then;
    ASSERT_TRUE(readBack("savedata.bin", *store)) << c.then;
    store->setScene("cave");
    EXPECT_TRUE(store->getBool("torch")) << c.then;
  }
}

// A new game (deleteSave, then reloadGameAndGoToScene) starts without the
// old progress whatever the disk holds room for. A damaged save (two bytes
// too many, so its progress is read) that owes its copy is copied first where
// it can be; where it cannot (the disk is full), it is deleted all the same,
// with a warning naming it, the copy and why. Saving then goes on.
TEST_F(SaveFileTest, ANewGameStartsWithoutTheOldProgressEvenOnAFullDisk) {
  root.makeFolder("bundle/scenes/cave");
  store->setScene("cave");
  store->set("torch", true, true);
  engine()->saveGame("savedata.bin", "cave");
  const std::string damaged = root.read("documents/savedata.bin") + "\n\n";
  const std::string file = root.pathOf("documents/savedata.bin");
  const std::string copy = file + ".damaged";
  const struct {
    const char* disk;
    bool fullAtLoad;
    bool fullAtDelete;
    std::string logged;  // by the delete
    bool copied;
  } cases[] = {
      {"full at the load and the delete", true, true,
       "Warning: The save \"" + file + "\" is deleted as asked, but it held the only copy of a damaged save, which "
       "could not be kept as \"" + copy + "\": No space left on device\n",
       false},
      {"full at the load only", true, false,
       "Warning: Damaged save file \"" + file + "\" is now kept as \"" + copy + "\"\n", true},
      {"never full", false, false, "", true},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(copy);
    root.write("documents/savedata.bin", damaged);
    Vesk::DriverFileSystem::getSingleton()->releaseAll();
    store->reset();
    Vesk::Platform::FakeFileCalls calls;
    const Vesk::Platform::ScopedFileCalls fileCallsInstalled(calls);
    const auto fillDisk = [&calls](bool full) {
      calls.fail(Vesk::Platform::FakeFileCalls::Call::Write, full ? ENOSPC : 0);
    };
    fillDisk(c.fullAtLoad);
    testing::internal::CaptureStdout();
    engine()->loadGame("savedata.bin");
    testing::internal::GetCapturedStdout();
    store->setScene("cave");
    ASSERT_TRUE(store->getBool("torch")) << c.disk;

    fillDisk(c.fullAtDelete);
    testing::internal::CaptureStdout();
    engine()->deleteSave();
    engine()->reloadGameAndGoToScene("cave");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.logged) << c.disk;
    store->setScene("cave");
    EXPECT_FALSE(store->hasBool("torch")) << c.disk;
    EXPECT_EQ(std::filesystem::exists(copy), c.copied) << c.disk;
    if (c.copied) {
      EXPECT_EQ(root.read("documents/savedata.bin.damaged"), damaged) << c.disk;
    }

    fillDisk(false);
    store->setScene("cave");
    store->set("lamp", true, true);
    testing::internal::CaptureStdout();
    engine()->saveGame("savedata.bin", "cave");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.disk;
    store->reset();
    ASSERT_TRUE(readBack("savedata.bin", *store)) << c.disk;
    store->setScene("cave");
    EXPECT_TRUE(store->getBool("lamp")) << c.disk;
    EXPECT_FALSE(store->hasBool("torch")) << c.disk;
  }
}

// A save whose framing is whole but whose bag's text has one flipped bit
// (its last "}" read as "|") loads without a word, as it must: its other
// entries are whole. The read of the bag then fails, and before the script
// gets nil the save that holds the text is kept as a damaged copy, which the
// warning names; so the next save, which holds the new bag that the script
// makes, replaces no only copy of lamp, key and map (it did). Where no copy
// can be made (a full disk), that save does not replace the file.
TEST_F(SaveFileTest, ATableTextThatDoesNotReadBackKeepsTheSaveThatHoldsIt) {
  const std::string damaged = saveWithAFlippedBag();
  ASSERT_NE(damaged.find("\"map\"|"), std::string::npos);
  const std::string file = root.pathOf("documents/savedata.bin");
  const std::string copy = file + ".damaged";
  root.makeFolder("bundle/scenes/cave");
  const struct {
    const char* disk;
    int writeError;
    std::string kept;
  } cases[] = {
      {"with room", 0, "is kept as \"" + copy + "\""},
      {"full", ENOSPC,
       "could not be kept as \"" + copy +
           "\": No space left on device, so progress is not being saved while it is the only copy of that save"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(copy);
    root.write("documents/savedata.bin", damaged);
    Vesk::DriverFileSystem::getSingleton()->releaseAll();
    store->reset();
    testing::internal::CaptureStdout();
    engine()->loadGame("savedata.bin");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.disk;
    // A scene whose scripts hold the demo's reader.
    engine()->switchScene("cave", false);
    Vesk::LuaManager* lua = Vesk::LuaManager::getSingleton();
    testing::internal::CaptureStdout();
    lua->resetState();
    lua->executeString(readDemoBundleFile("scenes/common/tables.lua").c_str(), "tables");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.disk;

    Vesk::Platform::FakeFileCalls calls;
    const Vesk::Platform::ScopedFileCalls disk(calls);
    calls.fail(Vesk::Platform::FakeFileCalls::Call::Write, c.writeError);
    testing::internal::CaptureStdout();
    lua->executeString("bag = persistence.cave.bag or {} persistence.cave.bag = bag");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: PersistentData: \"bag\" of scene \"cave\" could not be read back as a table: save table:1: "
              "'}' expected near '|'; its text is damaged, and the save \"" +
                  file + "\" that holds it " + c.kept + "\n")
        << c.disk;
    testing::internal::CaptureStdout();
    engine()->saveGame("savedata.bin", "cave");
    testing::internal::GetCapturedStdout();
    if (c.writeError == 0) {
      EXPECT_EQ(root.read("documents/savedata.bin.damaged"), damaged) << c.disk;
      store->reset();
      ASSERT_TRUE(readBack("savedata.bin", *store)) << c.disk;
      store->setScene("cave");
      EXPECT_EQ(store->getTable("bag"), "{}") << c.disk;
    } else {
      EXPECT_FALSE(std::filesystem::exists(copy)) << c.disk;
      EXPECT_EQ(root.read("documents/savedata.bin"), damaged) << c.disk;
    }
  }
}

// A damaged text that the scripts only read stays in the store, so every
// save after holds it and differs from the copy made at the first read in
// its other entries. Each later read, of this run or the next, names that
// copy: one copy for one damaged text, however often it is read and saved.
TEST_F(SaveFileTest, ADamagedTextReadAgainAndAgainIsKeptOnce) {
  const std::string damaged = saveWithAFlippedBag();
  root.write("documents/savedata.bin", damaged);
  Vesk::DriverFileSystem::getSingleton()->releaseAll();
  store->reset();
  root.makeFolder("bundle/scenes/cave");
  const std::string file = root.pathOf("documents/savedata.bin");
  const std::string copy = file + ".damaged";
  const std::string warning =
      "Warning: PersistentData: \"bag\" of scene \"cave\" could not be read back as a table: save table:1: "
      "'}' expected near '|'; its text is damaged, and the save \"" +
      file + "\" that holds it ";
  for (int run = 1; run <= 2; ++run) {
    store->reset();
    testing::internal::CaptureStdout();
    engine()->loadGame("savedata.bin");
    engine()->switchScene("cave", false);
    Vesk::LuaManager* lua = Vesk::LuaManager::getSingleton();
    lua->resetState();
    lua->executeString(readDemoBundleFile("scenes/common/tables.lua").c_str(), "tables");
    testing::internal::GetCapturedStdout();
    for (int read = 1; read <= 3; ++read) {
      testing::internal::CaptureStdout();
      lua->executeString("local seen = persistence.cave.bag");
      const bool first = run == 1 && read == 1;
      EXPECT_EQ(testing::internal::GetCapturedStdout(),
                warning + (first ? "is kept as \"" : "is already kept as \"") + copy + "\"\n")
          << "run " << run << ", read " << read;
      store->setScene("cave");
      store->set("steps", static_cast<float>(10 * run + read), true);
      testing::internal::CaptureStdout();
      engine()->saveGame("savedata.bin", "cave");
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "run " << run << ", read " << read;
    }
  }
  EXPECT_EQ(root.read("documents/savedata.bin.damaged"), damaged);
  EXPECT_FALSE(std::filesystem::exists(copy + ".2"));
}

// The reader does not look at the magic: a file whose entries are whole but
// whose first bytes are damaged loads whole, and nothing is kept aside.
TEST_F(SaveFileTest, ASaveWithDamagedFirstBytesReadsBackWhole) {
  store->setScene("cave");
  store->set("torch", true, true);
  engine()->saveGame("savedata.bin", "cave");
  const std::string whole = root.read("documents/savedata.bin");
  for (const std::string& first : {std::string("\0\0\0\0", 4), std::string("XYZ\x07", 4), std::string("O&V\xff", 4)}) {
    root.write("documents/savedata.bin", first + whole.substr(4));
    store->reset();
    testing::internal::CaptureStdout();
    engine()->loadGame("savedata.bin");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    store->setScene("cave");
    EXPECT_TRUE(store->getBool("torch"));
    EXPECT_FALSE(std::filesystem::exists(root.pathOf("documents/savedata.bin.damaged")));
  }
}

// The format has no lengths, so a persistent entry that would end early in the
// file is refused at set, with a warning naming its key, and nothing stored
// is cut: the store keeps what it held, and the file reads back whole.
TEST_F(SaveFileTest, EntriesTheFileCouldNotKeepWholeAreRefusedAtSet) {
  const struct {
    const char* what;
    const char* scene;
    std::string key;
    void (*store)(PersistentData&, const std::string&);
    const char* reason;
  } cases[] = {
      {"a text holding byte 2", "cave", "name",
       [](PersistentData& s, const std::string& k) { s.set(k, std::string("Ada\x02Lovelace"), true); },
       "the text holds byte 2"},
      {"a table holding byte 5", "cave", "bag",
       [](PersistentData& s, const std::string& k) { s.setTable(k, std::string("{\"\x05\"}"), true); },
       "the table's text holds byte 5"},
      {"a key holding =", "cave", "key=with",
       [](PersistentData& s, const std::string& k) { s.set(k, 1.0f, true); }, "the key holds \"=\""},
      {"a scene name holding byte 1", "hall\x01way", "lit",
       [](PersistentData& s, const std::string& k) { s.set(k, true, true); }, "the scene's name holds byte 1"},
  };
  for (const auto& c : cases) {
    store->reset();
    store->setScene("cave");
    store->set("name", std::string("before"), true);
    store->set("torch", true, true);
    store->setScene(c.scene);
    testing::internal::CaptureStdout();
    c.store(*store, c.key);
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(logged, "Warning: PersistentData: \"" + c.key +
                          "\" not stored, the save file could not keep it whole: " + c.reason + "\n")
        << c.what;

    engine()->saveGame("savedata.bin", "cave");
    store->reset();
    ASSERT_TRUE(readBack("savedata.bin", *store)) << c.what;
    store->setScene(c.scene);
    EXPECT_FALSE(store->hasTable(c.key) || store->hasFloat(c.key) || store->hasBool(c.key)) << c.what;
    store->setScene("cave");
    EXPECT_EQ(store->getString("name"), "before") << c.what;
    EXPECT_TRUE(store->getBool("torch")) << c.what;
  }
  // Volatile entries never reach the file, so they are kept whole.
  store->setScene("hall\x01way");
  store->set("name", std::string("Ada\x02Lovelace"), false);
  EXPECT_EQ(store->getString("name"), "Ada\x02Lovelace");
}

// The reason of a failed write is the system's.
TEST_F(SaveFileTest, AFailedSaveSaysWhy) {
  std::filesystem::remove_all(root.pathOf("documents"));
  root.write("documents", "a file where the folder was");
  testing::internal::CaptureStdout();
  engine()->saveGame("savedata.bin", "cave");
  engine()->deleteSave();
  const std::string logged = testing::internal::GetCapturedStdout();
  EXPECT_NE(logged.find("The game could not be saved to \"" + root.pathOf("documents/savedata.bin") +
                        "\": Not a directory\n"),
            std::string::npos)
      << logged;
  EXPECT_NE(logged.find("could not be deleted: Not a directory\n"), std::string::npos) << logged;
}

// A child process saves again and again, each save with a new version and a
// payload of a megabyte, and is killed after some saves have
// completed, mostly in the middle of the next one. Whatever the moment, the
// file reads back whole: the old save or the new one, never a mix.
TEST_F(SaveFileTest, AWriterKilledInTheMiddleLeavesTheOldOrTheNewFileWhole) {
  constexpr std::size_t kFiller = 1024 * 1024;
  for (int round = 1; round <= 4; ++round) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeEnds[0]);
      for (int version = 1; version <= 200; ++version) {
        store->setScene("progress");
        store->set("version", static_cast<float>(version), true);
        store->set("filler", std::string(kFiller, static_cast<char>('a' + version % 26)), true);
        engine()->saveGame();
        const char done = 1;
        if (::write(pipeEnds[1], &done, 1) != 1) break;
      }
      ::_exit(0);
    }
    ::close(pipeEnds[1]);
    for (int saves = 0; saves < round; ++saves) {
      char done = 0;
      ASSERT_EQ(::read(pipeEnds[0], &done, 1), 1);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeEnds[0]);

    store->reset();
    ASSERT_TRUE(readBack("savedata.bin", *store)) << "round " << round;
    store->setScene("progress");
    const int version = static_cast<int>(store->getFloat("version"));
    EXPECT_GE(version, round);
    EXPECT_EQ(store->getString("filler"), std::string(kFiller, static_cast<char>('a' + version % 26)))
        << "round " << round;
  }
}

}  // namespace
