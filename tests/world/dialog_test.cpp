// The dialogue table: keys of continuation lines, remembered speakers and
// icons, language columns, and stepping through a conversation.
#include "world/character_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "services/spreadsheet.h"

namespace {

// Columns: key, user, icon, portrait, then languages, and the image code in
// column 9.
const char* const kTable =
    "key\tuser\ticon\tportrait\tEnglish\tJapanese\t*notes\t\t\t*image\n"
    "k\tOwl\towl.png\towl_big\tHello\tこんにちは\t\t\t\tsun\n"
    "\t\t\t\tHow are you?\t\n"
    "\tFox\t\tfox_big\tFine.\tげんき\n"
    "other\t\tbare\t\tAlone\n"
    "\t\t\t\tStill alone\n";

std::unique_ptr<CharacterDialog> loaded(const char* text, const std::string& language) {
  Vesk::Spreadsheet sheet(12, 675);
  sheet.parse(text);
  auto dialog = std::make_unique<CharacterDialog>();
  EXPECT_TRUE(dialog->load(sheet, language));
  return dialog;
}

TEST(Dialog, ContinuationLinesStepToNil) {
  auto dialog = loaded(kTable, "English");
  const DialogEntry* first = dialog->startDialog("k");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->user, "Owl");
  EXPECT_EQ(first->icon, "owl.png");
  EXPECT_EQ(first->portrait, "owl_big");
  EXPECT_EQ(first->text, "Hello");
  EXPECT_EQ(first->imageCode, "sun");

  const DialogEntry* second = dialog->nextDialog();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second, dialog->startDialog("k__1"));
  EXPECT_EQ(second->user, "Owl");  // empty speaker and icon repeat the line before
  EXPECT_EQ(second->icon, "owl.png");
  EXPECT_EQ(second->portrait, "");  // a portrait is not repeated
  EXPECT_EQ(second->text, "How are you?");

  dialog->startDialog("k");
  dialog->nextDialog();
  const DialogEntry* third = dialog->nextDialog();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->user, "Fox");
  EXPECT_EQ(third->icon, "owl.png");
  EXPECT_EQ(third->text, "Fine.");
  EXPECT_EQ(dialog->nextDialog(), nullptr);
  EXPECT_EQ(dialog->nextDialog(), nullptr);  // the counter keeps counting

  // A key line remembers its own speaker and icon, empty ones too.
  const DialogEntry* other = dialog->startDialog("other");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->user, "");
  const DialogEntry* alone = dialog->nextDialog();
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(alone->user, "");
  EXPECT_EQ(alone->icon, "bare");
}

TEST(Dialog, MissingKeyKeepsTheConversation) {
  auto dialog = loaded(kTable, "English");
  dialog->startDialog("k");
  EXPECT_EQ(dialog->startDialog("nobody"), nullptr);
  const DialogEntry* next = dialog->nextDialog();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->text, "How are you?");

  // After a missing line the counter has moved on: the next call looks past it.
  dialog->startDialog("other");
  dialog->nextDialog();
  EXPECT_EQ(dialog->nextDialog(), nullptr);
  EXPECT_EQ(dialog->nextDialog(), nullptr);
}

TEST(Dialog, LanguageColumns) {
  auto japanese = loaded(kTable, "Japanese");
  EXPECT_EQ(japanese->startDialog("k")->text, "こんにちは");
  EXPECT_EQ(japanese->startDialog("k__1")->text, "How are you?");  // empty cell: column 4
  EXPECT_EQ(loaded(kTable, "French")->startDialog("k")->text, "Hello");

  // The language in two columns: the later one wins.
  auto twice = loaded("key\tuser\ticon\tportrait\tEnglish\tJapanese\tJapanese\n"
                      "k\tOwl\t\t\tHello\tfirst\tsecond\n",
                      "Japanese");
  EXPECT_EQ(twice->startDialog("k")->text, "second");

  // A header of fewer than five cells names no language.
  auto narrow = loaded("key\tuser\ticon\n"
                       "k\tOwl\t\t\tHello\tこんにちは\n",
                       "Japanese");
  EXPECT_EQ(narrow->startDialog("k")->text, "Hello");
}

TEST(Dialog, EmptyTableHasNoLines) {
  CharacterDialog dialog;
  EXPECT_EQ(dialog.startDialog("k"), nullptr);
  EXPECT_EQ(dialog.nextDialog(), nullptr);
  auto headerOnly = loaded("key\tuser\ticon\tportrait\tEnglish\n", "English");
  EXPECT_EQ(headerOnly->startDialog("key"), nullptr);
}

}  // namespace
