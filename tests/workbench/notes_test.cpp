/*
 * Tests that a list of messages is shortened in two ways: only the first few are shown, with
 * counts for the rest, and an overlong one is cut at a character boundary.
 */
#include "workbench/notes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/text.h"

namespace korvex {
namespace {

std::vector<std::string> numbered(std::size_t n) {
  std::vector<std::string> notes;
  for (std::size_t i = 1; i <= n; ++i)
    notes.push_back("Элемент «D" + std::to_string(i) + "» не найден");
  return notes;
}

// Counts the last line too, which has no newline; an empty string gives 1.
std::size_t lines(const std::string& s) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')) + 1;
}

TEST(SummariseNotes, FewAreAllShownManyAreCountedWithTheFirstFew) {
  EXPECT_EQ(summariseNotes(numbered(2)), "Элемент «D1» не найден\nЭлемент «D2» не найден");
  EXPECT_EQ(lines(summariseNotes(numbered(kNotesShown))), kNotesShown);

  const std::string many = summariseNotes(numbered(5000));
  // Two lines come on top of the notes shown; the text has to give the total, 5000, and the
  // remainder, 5000 - 10 = 4990.
  EXPECT_EQ(lines(many), kNotesShown + 2);
  EXPECT_NE(many.find("5000"), std::string::npos) << many;
  // The closing quote keeps D1 from matching D10.
  EXPECT_NE(many.find("«D1»"), std::string::npos);
  EXPECT_NE(many.find("«D10»"), std::string::npos);
  EXPECT_EQ(many.find("«D11»"), std::string::npos);
  EXPECT_NE(many.find("ещё 4990"), std::string::npos) << many;
}

TEST(SummariseNotes, ALongNoteIsCutWholeCharactersAndMarked) {
  const std::string note = "Элемент «" + std::string(1000, 'x') + "» и ещё буквы";
  std::string cyrillic;
  for (int i = 0; i < 500; ++i) cyrillic += "ж";
  const std::string cut = summariseNotes({note, cyrillic});
  const std::size_t nl = cut.find('\n');
  ASSERT_NE(nl, std::string::npos);
  // The limit counts characters, not bytes, and includes the ellipsis.
  EXPECT_EQ(charCount(cut.substr(0, nl)), kNoteChars);
  EXPECT_EQ(charCount(cut.substr(nl + 1)), kNoteChars);
  EXPECT_EQ(toUtf8(toUtf32(cut)), cut) << "no character broken";
  EXPECT_EQ(cut.substr(nl - 3, 3), "…");
}

}  // namespace
}  // namespace korvex
