/*
 * Checks the conversion between UTF-8 and code page 1251, and the helpers that count and cut text
 * by character instead of by byte.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace korvex {
namespace {

TEST(Text, Cp1251RoundTripOfRussianAndSymbols) {
  const std::string s = "Осциллограф1 Ёё №5 «D1.2»";
  const std::string bytes = toCp1251(s);
  // The code page uses one byte for each character, so the sizes match although the UTF-8 text is
  // longer.
  EXPECT_EQ(bytes.size(), charCount(s));
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xCE);  // О
  EXPECT_EQ(fromCp1251(bytes), s);
}

TEST(Text, UnrepresentableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(toCp1251("a\xE2\x82\xACz"), "a\x88z");  // the euro sign exists in 1251
  EXPECT_EQ(toCp1251("a\xE4\xB8\xADz"), "a?z");     // a CJK character does not
  EXPECT_EQ(toCp1251("a\xFFz"), "a?z");             // broken UTF-8
}

TEST(Text, CharacterHelpersCountCodePoints) {
  EXPECT_EQ(firstChar("Индикатор1"), U'И');
  EXPECT_EQ(firstChar(""), 0U);
  EXPECT_EQ(charCount("Генератор12"), 11U);
  // The eleven Cyrillic letters take 22 bytes, so an offset counted in bytes would land inside the
  // word.
  EXPECT_EQ(charSubstr("Осциллограф12", 11, 2), "12");
  EXPECT_EQ(charSubstr("Осциллограф", 11, 2), "");
  EXPECT_EQ(charSubstr("ab", 1), "b");
}

}  // namespace
}  // namespace korvex
