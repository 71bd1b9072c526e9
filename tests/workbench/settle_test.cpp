#include "workbench/settle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/schematic_builder.h"

namespace korvex {
namespace {

struct Box {
  int x, y, w, h;
  bool moving;
};

struct SettleCase {
  const char* name;
  std::vector<Box> boxes;
  std::optional<CellShift> shift;
};

void PrintTo(const SettleCase& c, std::ostream* os) { *os << c.name; }

class NearestFreeShiftTest : public ::testing::TestWithParam<SettleCase> {};

TEST_P(NearestFreeShiftTest, FindsTheNearestPlaceOfTheGroup) {
  Schematic s;
  std::vector<int> moving;
  for (const Box& b : GetParam().boxes) {
    const int e = testing::addElement(s, "D1", b.x, b.y, b.w, b.h, "1", "1");
    if (b.moving) moving.push_back(e);
  }
  EXPECT_EQ(nearestFreeShift(s, moving), GetParam().shift);
}

// Bodies are nodes X .. X + Width: two that share an edge node overlap.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestFreeShiftTest,
    ::testing::Values(
        SettleCase{"AlreadyFree", {{10, 10, 6, 4, false}, {17, 10, 6, 4, true}}, CellShift{0, 0}},
        SettleCase{"SharedEdgeNodeMovesOneCell",
                   {{10, 10, 6, 4, false}, {16, 10, 6, 4, true}},
                   CellShift{1, 0}},
        // Down by 4 is nearer than right by 5, left by 9 or up by 6.
        SettleCase{
            "NearestSideWins", {{10, 10, 6, 4, false}, {12, 11, 6, 4, true}}, CellShift{0, 4}},
        SettleCase{"RightOnTopGoesTheShorterWay",
                   {{0, 0, 6, 4, false}, {0, 0, 6, 4, true}},
                   CellShift{0, 5}},
        // The pair keeps its shape: the free one must not land on the other either.
        SettleCase{"GroupMovesAsOne",
                   {{20, 20, 4, 4, false},
                    {20, 20, 4, 4, true},
                    {20, 25, 4, 4, true},
                    {20, 30, 4, 4, false}},
                   CellShift{-5, 0}},
        SettleCase{"StaysOnTheField",
                   {{190, 194, 10, 6, false}, {192, 195, 8, 5, true}},
                   CellShift{0, -7}},
        SettleCase{"NoRoomAnywhere", {{0, 0, 200, 200, false}, {5, 5, 2, 2, true}}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvex
