/*
 * Tests the free functions of the element model without building a schematic. Leg patterns are
 * turned into pins, a name's first character selects the element kind, and the highlight is
 * applied straight to bitmaps. The highlight tests rest on it being an exclusive-or, which a
 * second application undoes.
 */
#include "model/element.h"

#include <gtest/gtest.h>

namespace korvex {
namespace {

// Character n of a pattern, counted from 1, stands for row n, and a '1' there makes a pin with DY
// = n. Inputs get DX 0 and outputs get DX equal to the width.
struct PinCase {
  const char* name;
  std::string inputs;
  std::string outputs;
  int width;
  std::vector<std::pair<int, int>> pins;  // (DX, DY)
};
// Cases print as their names.
void PrintTo(const PinCase& c, std::ostream* os) { *os << c.name; }

class BuildPins : public ::testing::TestWithParam<PinCase> {};

TEST_P(BuildPins, FromLegPatterns) {
  const PinCase& c = GetParam();
  TElement e;
  e.Width = c.width;
  e.Pins.resize(3);  // stale pins must go
  buildPins(e, c.inputs, c.outputs);
  ASSERT_EQ(e.Pins.size(), c.pins.size());
  for (std::size_t i = 0; i < c.pins.size(); ++i) {
    EXPECT_EQ(e.Pins[i].DX, c.pins[i].first) << i;
    EXPECT_EQ(e.Pins[i].DY, c.pins[i].second) << i;
    EXPECT_FALSE(e.Pins[i].Value);
    EXPECT_FALSE(e.Pins[i].NextValue);
  }
}

// In InputsThenOutputs, "0101" gives (0, 2) and (0, 4), then "001" at width 5 gives (5, 3). Input
// pins come before output pins, and pin indexes in nets depend on that order.
INSTANTIATE_TEST_SUITE_P(
    Patterns, BuildPins,
    ::testing::Values(PinCase{"OneInput", "1", "", 2, {{0, 1}}},
                      PinCase{"TwoOutputsOnTheRightColumn", "", "010001", 7, {{7, 2}, {7, 6}}},
                      PinCase{"InputLowDown", "0001", "", 7, {{0, 4}}},
                      PinCase{"NoLegs", "", "", 3, {}}, PinCase{"OnlyZeros", "000", "0", 3, {}},
                      PinCase{"InputsThenOutputs", "0101", "001", 5, {{0, 2}, {0, 4}, {5, 3}}},
                      PinCase{"OtherCharactersAreNoLeg", "1x1", "2", 4, {{0, 1}, {0, 3}}}),
    [](const ::testing::TestParamInfo<PinCase>& info) { return std::string(info.param.name); });

TEST(ElementKind, ByFirstCharacter) {
  EXPECT_EQ(kindOf("D3.2"), ElementKind::Chip);
  EXPECT_EQ(kindOf("Индикатор1"), ElementKind::Indicator);
  EXPECT_EQ(kindOf("Переключатель2"), ElementKind::Switch);
  EXPECT_EQ(kindOf("Генератор1"), ElementKind::Generator);
  EXPECT_EQ(kindOf("Осциллограф5"), ElementKind::Oscilloscope);
  EXPECT_EQ(kindOf("d1"), ElementKind::None);
  EXPECT_EQ(kindOf("Спец. элементы"), ElementKind::None);
  EXPECT_EQ(kindOf(""), ElementKind::None);
}

TEST(MinMax, ReturnTheSmallerAndTheLarger) {
  EXPECT_EQ(Min(3, -2), -2);
  EXPECT_EQ(Min(-2, 3), -2);
  EXPECT_EQ(Max(3, -2), 3);
  EXPECT_EQ(Max(4, 4), 4);
}

TEST(Highlight, TwiceRestoresBitForBit) {
  Bitmap b(61, 41);
  // Varied pixel values make a highlight that overwrites or clamps colours fail, since it could
  // not be undone exactly.
  for (std::size_t i = 0; i < b.pixels.size(); ++i)
    b.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
  const Bitmap original = b;
  applyHighlight(b, 4);
  EXPECT_NE(b, original);
  applyHighlight(b, 4);
  EXPECT_EQ(b, original);
}

TEST(Highlight, CoversSpecialPicturesWhollyAndTogglesRedAndGreen) {
  for (int height : {6, 21, 42}) {
    Bitmap b(21, 21, 0x00123456);
    applyHighlight(b, height);
    // The low byte is left alone: 0x00123456 becomes 0x00EDCB56.
    for (auto p : b.pixels) ASSERT_EQ(p, 0x00123456u ^ 0x00FFFF00u) << height;
  }
}

TEST(Highlight, LeavesFarPixelsOfAWidePictureAtSmallZoom) {
  Bitmap b(300, 50, 0);
  // The checked pairs lie 20 and 21 pixels from (25, 40), so the radius itself still counts as
  // inside.
  applyHighlight(b, 2);  // radius 20 around the segment
  EXPECT_EQ(b.at(25, 20), 0x00FFFF00u);
  EXPECT_EQ(b.at(25, 19), 0u);
  EXPECT_EQ(b.at(45, 40), 0x00FFFF00u);
  EXPECT_EQ(b.at(46, 40), 0u);
  EXPECT_EQ(b.at(299, 0), 0u);
}

}  // namespace
}  // namespace korvex
