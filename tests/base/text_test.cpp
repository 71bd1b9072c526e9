/*
 * Tests the text helpers on multi-byte UTF-8, where byte and character counts differ: conversion
 * to and from CP1251, counting and slicing by code point, and clipping with an ellipsis.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace korvex {
namespace {

TEST(Text, Cp1251RoundTripOfRussianAndSymbols) {
  const std::string s = "Осциллограф1 Ёё №5 «D1.2»";
  const std::string bytes = toCp1251(s);
  EXPECT_EQ(bytes.size(), charCount(s));
  // The cast matters where char is signed: 0xCE would otherwise compare as -50.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xCE);  // О
  EXPECT_EQ(fromCp1251(bytes), s);
}

TEST(Text, UnrepresentableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(toCp1251("a\xE2\x82\xACz"), "a\x88z");  // the euro sign exists in 1251
  EXPECT_EQ(toCp1251("a\xE4\xB8\xADz"), "a?z");     // a CJK character does not
  // 0xFF occurs nowhere in valid UTF-8; the one bad byte gives one question mark and the z after
  // it survives.
  EXPECT_EQ(toCp1251("a\xFFz"), "a?z");             // broken UTF-8
}

TEST(Text, CharacterHelpersCountCodePoints) {
  EXPECT_EQ(firstChar("Индикатор1"), U'И');
  EXPECT_EQ(firstChar(""), 0U);
  EXPECT_EQ(charCount("Генератор12"), 11U);
  EXPECT_EQ(charSubstr("Осциллограф12", 11, 2), "12");
  // A start equal to the length, here 11, gives an empty string.
  EXPECT_EQ(charSubstr("Осциллограф", 11, 2), "");
  EXPECT_EQ(charSubstr("ab", 1), "b");
}

// The ellipsis counts towards the limit: at 80, a text of 80 characters stays whole, while 81
// become 79 and the ellipsis.
TEST(Text, ClippedKeepsShortTextsAndCutsLongOnesAtWholeCharacters) {
  std::string cyrillic;
  for (int i = 0; i < 100; ++i) cyrillic += "ж";
  struct Case {
    std::string text;
    std::size_t chars;
    std::string want;
  };
  for (const Case& c : {Case{"", 80, ""}, Case{"D1.1", 80, "D1.1"},
                        Case{std::string(80, 'x'), 80, std::string(80, 'x')},
                        Case{std::string(81, 'x'), 80, std::string(79, 'x') + "…"},
                        Case{std::string(4000000, 'x'), 80, std::string(79, 'x') + "…"},
                        Case{cyrillic, 10, charSubstr(cyrillic, 0, 9) + "…"}}) {
    EXPECT_EQ(clipped(c.text, c.chars), c.want) << c.text.substr(0, 20) << " " << c.chars;
  }
  EXPECT_EQ(clipped(std::string(100, 'x')), std::string(kQuotedChars - 1, 'x') + "…");
}

}  // namespace
}  // namespace korvex
