/*
 * Checks the text-to-integer parsers and the little-endian byte helpers. Each row of a table goes
 * through the decimal parser and the settings parser, so one text shows where the two agree and
 * where blanks, hex prefixes or range set them apart. An empty optional is the expected answer for
 * refused text. The 32-bit parser and the byte helpers have tests of their own below.
 */
#include "base/numbers.h"

#include <gtest/gtest.h>

#include <string>

#include "base/binary.h"

namespace korvex {
namespace {

struct NumberCase {
  const char* name;
  std::string text;
  std::optional<std::int64_t> decimal;
  // Unlike the decimal form, this one skips surrounding blanks and reads $ and 0x as hex, so "$FF"
  // gives 255. Its upper bound is the unsigned 32-bit maximum: 4294967296 is refused here although
  // the decimal parser takes it.
  std::optional<std::int64_t> ini;
};
// Cases print as their names.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class ParseNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumbers, DecimalAndSettingsForms) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(parseDecimal(c.text), c.decimal);
  EXPECT_EQ(parseIniInteger(c.text), c.ini);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseNumbers,
    ::testing::Values(
        NumberCase{"Plain", "42", 42, 42}, NumberCase{"Negative", "-7", -7, -7},
        NumberCase{"PlusSign", "+7", 7, 7}, NumberCase{"SignOnly", "-", std::nullopt, std::nullopt},
        NumberCase{"TwoSigns", "+-5", std::nullopt, std::nullopt},
        NumberCase{"Empty", "", std::nullopt, std::nullopt},
        NumberCase{"Blanks", " 5 ", std::nullopt, 5},
        NumberCase{"Trailing", "5x", std::nullopt, std::nullopt},
        NumberCase{"DollarHex", "$FF", std::nullopt, 255},
        NumberCase{"ZeroXHex", "0x10", std::nullopt, 16},
        NumberCase{"Int64Min", "-9223372036854775808", INT64_MIN, std::nullopt},
        NumberCase{"Int64Overflow", "9223372036854775808", std::nullopt, std::nullopt},
        NumberCase{"Uint32MaxInSettings", "4294967295", 4294967295LL, 4294967295LL},
        NumberCase{"AboveUint32InSettings", "4294967296", 4294967296LL, std::nullopt},
        NumberCase{"SixteenHexDigits", "0xB1BBBBBBBBBBBBB1", std::nullopt, std::nullopt},
        NumberCase{"NegatedHexBeyond64Bits", "-0xFFFFFFFFFFFFFFFF", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

TEST(ParseInt32, RefusesWhatDoesNotFit) {
  EXPECT_EQ(parseInt32("2147483647"), 2147483647);
  EXPECT_EQ(parseInt32("-2147483648"), INT32_MIN);
  EXPECT_EQ(parseInt32("2147483648"), std::nullopt);
  // Leading zeros must not count as overflow, so the check has to go by value and not by length.
  EXPECT_EQ(parseInt32("00000000000012"), 12);
}

TEST(LittleEndian, RoundTripsSignedAndShortFields) {
  std::string s;
  putLE32(s, -2);
  putLE(s, 0x0102, 2);
  // As 32 bits -2 is 0xFFFFFFFE, stored low byte first; 0x0102 in two bytes becomes 02 01.
  ASSERT_EQ(s, std::string("\xFE\xFF\xFF\xFF\x02\x01", 6));
  EXPECT_EQ(getLE32(s, 0), -2);
  EXPECT_EQ(getLE(s, 4, 2), 0x0102U);
}

}  // namespace
}  // namespace korvex
