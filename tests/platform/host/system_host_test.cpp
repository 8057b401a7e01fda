/*
 * Checks what the host takes from its surroundings and what it does with requests from the game.
 * The first tests set environment variables and compare the preferred language and the default
 * Documents folder derived from them. The folder tests then pass a HostFolders through
 * prepareHostFolders, which tidies the paths in place, makes the Documents folder and returns an
 * empty string on success or an error text. The last two capture standard output to see which
 * requests are logged, recorded or passed on to the view controller and the text fields.
 */
#include "platform/host/system_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "environment_fixture.h"
#include "platform/host/text_field.h"

namespace {

namespace fs = std::filesystem;
using Vesk::Platform::HostFolders;
using Vesk::Platform::SystemHost;

using LanguageTest = EnvironmentTest;

// The first English or Japanese entry of LANGUAGE's list and then the locale
// in effect.
TEST_F(LanguageTest, TheFirstOfEnglishAndJapaneseInTheUsersListIsPreferred) {
  struct Case {
    const char* language;
    const char* all;
    const char* messages;
    const char* lang;
    const char* expected;
  };
  // In "fr_FR:de::ja_JP.UTF-8:en" the French, German and empty entries are passed over, the
  // Japanese one is cut to "ja", and "en" is not reached. LC_ALL comes before LC_MESSAGES, and
  // that before LANG; an empty one gives way to the next, so two empty values and "ja-JP" give
  // "ja". "jav" and "eng" match nothing, since the whole language code is compared and not its
  // first two letters.
  const Case cases[] = {
      {"fr:ja", nullptr, nullptr, "en_US.UTF-8", "ja"},
      {"fr_FR:de::ja_JP.UTF-8:en", nullptr, nullptr, nullptr, "ja"},
      {"ja:en", "de_DE.UTF-8", nullptr, "fr_FR", "ja"},
      {"fr:de", nullptr, nullptr, "ja_JP", "ja"},  // the locale after the list
      {"fr", "de_DE", nullptr, "ja_JP", ""},        // LC_ALL is the locale in effect
      {"", "ja_JP.UTF-8", "en_GB", "en_US", "ja"},
      {nullptr, nullptr, "en_GB.UTF-8", "ja_JP", "en"},
      {nullptr, "", "", "ja-JP", "ja"},
      {nullptr, nullptr, nullptr, "ja.eucJP", "ja"},
      {nullptr, nullptr, nullptr, "en@euro", "en"},
      {nullptr, nullptr, nullptr, "C", ""},
      {nullptr, nullptr, nullptr, "pt_BR@euro", ""},
      {"jav:eng", nullptr, nullptr, nullptr, ""},
      {nullptr, nullptr, nullptr, nullptr, ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    // All four variables are set on each pass, so no row sees a value left by the row before or by
    // the machine running the test.
    setVariable("LANGUAGE", c.language);
    setVariable("LC_ALL", c.all);
    setVariable("LC_MESSAGES", c.messages);
    setVariable("LANG", c.lang);
    EXPECT_EQ(Vesk::Platform::languageFromEnvironment(), c.expected) << "expected " << c.expected;
    EXPECT_EQ(SystemHost({}).preferredLanguage(), c.expected);
  }
}

using HostFoldersTest = EnvironmentTest;

TEST_F(HostFoldersTest, DefaultDocumentsFolderFollowsXdgThenHome) {
  setVariable("XDG_DATA_HOME", (folder / "xdg").c_str());
  setVariable("HOME", (folder / "home").c_str());
  EXPECT_EQ(Vesk::Platform::defaultDocumentsFolder(), (folder / "xdg/orren-vale").string());
  // An empty XDG_DATA_HOME counts as not set, so the folder falls back to .local/share under HOME.
  // With neither there is no default, and the result is an empty string.
  setVariable("XDG_DATA_HOME", "");
  EXPECT_EQ(Vesk::Platform::defaultDocumentsFolder(), (folder / "home/.local/share/orren-vale").string());
  setVariable("HOME", nullptr);
  EXPECT_EQ(Vesk::Platform::defaultDocumentsFolder(), "");
}

TEST_F(HostFoldersTest, PreparingMakesTheDefaultDocumentsFolder) {
  setVariable("XDG_DATA_HOME", (folder / "xdg").c_str());
  // The trailing slashes must be gone after preparing, and the empty documents path asks for the
  // default folder. Both results are written back into this struct, so the host has to be built
  // from it afterwards.
  HostFolders folders{folder.string() + "//", ""};
  EXPECT_EQ(Vesk::Platform::prepareHostFolders(folders), "");
  EXPECT_EQ(folders.bundle, folder.string());
  EXPECT_EQ(folders.documents, (folder / "xdg/orren-vale").string());
  EXPECT_TRUE(fs::is_directory(folders.documents));

  const SystemHost host(folders);
  EXPECT_EQ(host.bundleFolder(), folder.string());
  EXPECT_EQ(host.documentsFolder(), folders.documents);
}

TEST_F(HostFoldersTest, GivenDocumentsFolderIsMadeWithItsParentsAndKeptWhenPresent) {
  // Neither a nor b exists yet, so making docs has to make the whole chain.
  const fs::path documents = folder / "a/b/docs";
  HostFolders folders{folder.string(), documents.string() + "/"};
  EXPECT_EQ(Vesk::Platform::prepareHostFolders(folders), "");
  EXPECT_EQ(folders.documents, documents.string());
  EXPECT_TRUE(fs::is_directory(documents));
  temporary.write("a/b/docs/savedata.bin", "kept");

  // Preparing a folder that already exists has to succeed and leave its contents alone, as on each
  // start after the first.
  HostFolders again{folder.string(), documents.string()};
  EXPECT_EQ(Vesk::Platform::prepareHostFolders(again), "");
  EXPECT_TRUE(fs::exists(documents / "savedata.bin"));
}

TEST_F(HostFoldersTest, FailuresNameTheFolder) {
  // A plain file standing where a folder is needed makes the call fail whatever rights the test
  // runs with, which a folder without write permission would not do for root.
  temporary.write("plain-file", "x");
  struct Case {
    std::string bundle;
    std::string documents;
    std::string error;
  };
  const std::string missing = (folder / "missing").string();
  const std::string underFile = (folder / "plain-file/docs").string();
  // The first two rows show that the data folder must already exist and is not made, unlike the
  // Documents folder. The last two fail on making a folder below a file and in place of one.
  const Case cases[] = {
      {missing, (folder / "docs").string(), "data folder \"" + missing + "\" is not a folder"},
      {(folder / "plain-file").string(), (folder / "docs").string(),
       "data folder \"" + (folder / "plain-file").string() + "\" is not a folder"},
      {folder.string(), underFile, "Documents folder \"" + underFile + "\" cannot be made: "},
      {folder.string(), (folder / "plain-file").string(),
       "Documents folder \"" + (folder / "plain-file").string() + "\" cannot be made: "},
  };
  for (const Case& c : cases) {
    HostFolders folders{c.bundle, c.documents};
    const std::string error = Vesk::Platform::prepareHostFolders(folders);
    // Only the beginning is compared, because the reason after the colon is not fixed by the test.
    // The next check makes sure that there is a reason at all.
    EXPECT_TRUE(error.starts_with(c.error)) << error;
    EXPECT_FALSE(error.ends_with(": ")) << "a reason follows: " << error;
  }
}

TEST_F(HostFoldersTest, NoDocumentsFolderWithoutXdgOrHome) {
  setVariable("XDG_DATA_HOME", nullptr);
  setVariable("HOME", nullptr);
  HostFolders folders{folder.string(), ""};
  EXPECT_EQ(Vesk::Platform::prepareHostFolders(folders), "no Documents folder: neither XDG_DATA_HOME nor HOME is set");
}

// Status-bar requests go to the root view controller, which logs nothing for
// them once it holds portrait.
TEST(SystemHost, AlertsAndViewTurnsAreLoggedAndRecordedAndOrientationRequestsGoToTheController) {
  SystemHost host({"data", "documents"});
  // This first capture swallows the lines that loading the view logs, so that the second one holds
  // only the output of the three calls below.
  testing::internal::CaptureStdout();
  host.viewController().viewDidLoad(320.0f, 480.0f);
  testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  host.showAlert("Saved!");
  host.setStatusBarOrientation(16);
  host.rotateView(180.0f, 3);
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();

  const std::vector<std::string> expected = {
      "Alert: Saved!",
      "view turned by 180.000000 degrees, status bar orientation 3",
  };
  // The notices hold the bare text, while standard output puts "Debug: " before the turn but not
  // before the alert. The orientation request of 16 appears in neither, and the mask stays at 2.
  EXPECT_EQ(host.notices(), expected);
  EXPECT_EQ(out, "Alert: Saved!\nDebug: " + expected[1] + "\n");
  EXPECT_EQ(host.viewController().supportedInterfaceOrientations(), 2);
  EXPECT_FALSE(host.isKeyboardShown());
  EXPECT_TRUE(host.isMultitaskingSupported());
}

// Records the editing events of a field; always lets go of the keyboard.
struct EditingRecord final : Vesk::Platform::TextFieldDelegate {
  bool textFieldShouldReturn(Vesk::Platform::TextField&) override { return false; }
  void textFieldDidBeginEditing(Vesk::Platform::TextField&) override { calls.push_back("begin"); }
  // The "end?" entry would show up if ducking tried to end the editing. Answering true lets the
  // later resign go through.
  bool textFieldShouldEndEditing(Vesk::Platform::TextField&) override {
    calls.push_back("end?");
    return true;
  }
  bool textFieldShouldChangeCharacters(Vesk::Platform::TextField&, const std::string&) override { return true; }
  std::vector<std::string> calls;
};

// The keyboard is the text fields'; the duck itself goes through the focused
// field's entity (the platform driver), so the host only logs it.
TEST(SystemHost, TheKeyboardIsTheTextFieldsAndADuckIsOnlyLogged) {
  SystemHost host({"data", "documents"});
  Vesk::Platform::TextField field({0.0f, 0.0f, 100.0f, 20.0f});
  EditingRecord record;
  field.setDelegate(&record);
  testing::internal::CaptureStdout();
  field.becomeFirstResponder();
  EXPECT_TRUE(host.isKeyboardShown());
  host.duckKeyboard();
  // Only "begin" is there after the duck: the field was not asked to end and is still first
  // responder. The keyboard goes away only when the field itself resigns.
  EXPECT_EQ(record.calls, std::vector<std::string>{"begin"});
  EXPECT_TRUE(field.isFirstResponder());
  field.resignFirstResponder();
  EXPECT_FALSE(host.isKeyboardShown());
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Debug: keyboard ducked\n");
}

}  // namespace
