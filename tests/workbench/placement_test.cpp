/*
 * Checks where new elements land on the 200-cell field. Three table-driven suites cover the parts
 * separately: the row-by-row search for a free cell inside an area, the search for the free cell
 * closest to a wanted one, and the conversion of a scrolled view in pixels to the cells it shows.
 * The workbench tests at the end join them: the visible cells become the placement area, which
 * steers newly placed elements but not those read from a file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/workbench_fixture.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

// Position and size in grid cells. A body reaches from x to x + width inclusive, so x = 30 with
// width 7 takes nodes 30 to 37.
struct Body {
  int x, y, width, height;
};

// Element bodies where the case puts them, nothing else about the elements.
void place(Schematic& s, const std::vector<Body>& bodies) {
  for (const Body& b : bodies) {
    TElement& e = s.element(s.appendElement());
    e.X = b.x;
    e.Y = b.y;
    e.Width = b.width;
    e.Height = b.height;
  }
}

// The area limits where the body's top left cell may go, edges included; the body itself may reach
// beyond the area.
struct FreeCellCase {
  const char* name;
  std::vector<Body> placed;
  int width, height;
  CellRect area;
  GridCell expected;
};
// Cases print as their names.
void PrintTo(const FreeCellCase& c, std::ostream* os) { *os << c.name; }

class FirstFreeCell : public ::testing::TestWithParam<FreeCellCase> {};

// The area is scanned along each row, then downwards. If it has no room the whole field is scanned
// the same way, and if that is full too the area's own top left is returned, so the caller gets a
// cell in every case, even an occupied one.
TEST_P(FirstFreeCell, FindsTheCellTheRuleNames) {
  const FreeCellCase& c = GetParam();
  Schematic s;
  // This is the free function above. In the WorkbenchTest cases further down, the fixture's own
  // place(name) hides it.
  place(s, c.placed);
  EXPECT_EQ(firstFreeCell(s, c.width, c.height, c.area), c.expected);
}

// A row of 7 x 8 generators filling the field's top band from column 0 on.
std::vector<Body> bandOfGenerators(int rows) {
  std::vector<Body> out;
  // With rows = 27 this gives bands at y = 0, 9 and 18, each with bodies at x = 0, 8, up to 192.
  // The gaps between them are too narrow for another element.
  for (int y = 0; y < rows; y += 9) {
    for (int x = 0; x + 7 <= 200; x += 8) out.push_back({x, y, 7, 8});
  }
  return out;
}

// Bodies keep a free cell between them, so the next origin is the old origin plus its size plus 3:
// 12 + 7 + 3 = 22 across, 0 + 5 + 3 = 8 down, and 18 + 8 + 3 = 29 below the generator bands. A
// body must also end by 200, which makes 193 the last column for width 7 and rules out an area
// starting at 196.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstFreeCell,
    ::testing::Values(
        FreeCellCase{"EmptyFieldGivesTheAreasTopLeft", {}, 7, 8, {12, 30, 60, 70}, {12, 30}},
        FreeCellCase{
            "NextToAnElementAlreadyThere", {{12, 30, 7, 8}}, 2, 2, {12, 30, 60, 70}, {22, 30}},
        FreeCellCase{"OneFreeCellStaysBetween", {{0, 0, 2, 2}}, 2, 2, {0, 0, 199, 199}, {5, 0}},
        FreeCellCase{
            "BodyAboveTheAreaBlocksItsFirstRows", {{0, 0, 50, 5}}, 2, 2, {0, 3, 40, 40}, {0, 8}},
        FreeCellCase{
            "AreaRowFullGoesToTheNextRow", {{10, 10, 20, 2}}, 2, 2, {10, 10, 30, 40}, {10, 15}},
        FreeCellCase{"BodyMustEndInsideTheGrid", {}, 7, 8, {196, 195, 199, 199}, {0, 0}},
        FreeCellCase{
            "FullAreaFallsBackToTheWholeField", {{20, 20, 40, 40}}, 7, 8, {25, 25, 50, 50}, {0, 0}},
        FreeCellCase{
            "FullFieldGivesTheAreasTopLeft", {{0, 0, 200, 200}}, 2, 2, {40, 50, 90, 90}, {40, 50}},
        FreeCellCase{"ElementsPartlyOffTheFieldCountWhereTheyLie",
                     {{-5, -5, 8, 8}},
                     2,
                     2,
                     {0, 0, 199, 199},
                     {6, 0}},
        FreeCellCase{
            "ScansPastAFullBandOfElements", bandOfGenerators(27), 7, 8, {0, 0, 199, 199}, {0, 29}}),
    [](const ::testing::TestParamInfo<FreeCellCase>& info) {
      return std::string(info.param.name);
    });

struct NearestCase {
  const char* name;
  std::vector<Body> placed;
  int width, height;
  GridCell wanted, expected;
};
void PrintTo(const NearestCase& c, std::ostream* os) { *os << c.name; }

class NearestFreeCell : public ::testing::TestWithParam<NearestCase> {};

TEST_P(NearestFreeCell, FindsTheClosestCellWithRoom) {
  const NearestCase& c = GetParam();
  Schematic s;
  place(s, c.placed);
  EXPECT_EQ(nearestFreeCell(FieldRoom(s), c.width, c.height, c.wanted), c.expected);
}

// From the wanted cell 46,44 the way out to the right is shortest: column 40 + 7 + 3 = 50 is 4
// cells away, against 7 down, 9 up and 11 left. Past the edge, the cell is first brought back to
// 200 - 7 = 193 and 200 - 8 = 192.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestFreeCell,
    ::testing::Values(
        NearestCase{"FreeCellItself", {{0, 0, 7, 8}}, 2, 2, {40, 40}, {40, 40}},
        NearestCase{"OnABodyGoesToItsNearestSide", {{40, 40, 7, 8}}, 2, 2, {46, 44}, {50, 44}},
        NearestCase{"TooCloseMovesOutOfTheGap", {{40, 40, 7, 8}}, 2, 2, {48, 44}, {50, 44}},
        NearestCase{"PastTheEdgeIsClipped", {}, 7, 8, {198, 199}, {193, 192}}),
    [](const ::testing::TestParamInfo<NearestCase>& info) { return std::string(info.param.name); });

struct VisibleCase {
  const char* name;
  int left, top, width, height, gridStep;
  CellRect expected;
};
void PrintTo(const VisibleCase& c, std::ostream* os) { *os << c.name; }

class VisibleCells : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleCells, CellsWhoseTopLeftNodeIsSeen) {
  const VisibleCase& c = GetParam();
  const CellRect r = visibleCells(c.left, c.top, c.width, c.height, c.gridStep);
  EXPECT_EQ(r.Left, c.expected.Left);
  EXPECT_EQ(r.Top, c.expected.Top);
  EXPECT_EQ(r.Right, c.expected.Right);
  EXPECT_EQ(r.Bottom, c.expected.Bottom);
}

// The first cell is left / gridStep rounded up, the last is the highest one whose node lies before
// left + width, and both are held within 0 to 199. For left 105, width 400 and step 10 that is 11
// to 50; for left 110 the end falls exactly on 510, so node 51 is out and the last cell is again
// 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, VisibleCells,
    ::testing::Values(
        VisibleCase{"NotScrolled", -2, -2, 800, 600, 10, {0, 0, 79, 59}},
        VisibleCase{"ScrolledBetweenNodes", 105, 37, 400, 300, 10, {11, 4, 50, 33}},
        VisibleCase{"ScrolledOntoANode", 110, 40, 400, 300, 10, {11, 4, 50, 33}},
        VisibleCase{"SmallZoom", 31, 0, 300, 300, 3, {11, 0, 110, 99}},
        VisibleCase{"ViewLargerThanTheField", -2, -2, 3000, 3000, 10, {0, 0, 199, 199}},
        VisibleCase{"ScrolledToTheEnd", 1500, 1500, 600, 600, 10, {150, 150, 199, 199}}),
    [](const ::testing::TestParamInfo<VisibleCase>& info) { return std::string(info.param.name); });

using testing::WorkbenchTest;

TEST_F(WorkbenchTest, PlacementStartsAtTheVisibleTopLeftAndNeverStacks) {
  bench->addSpecialNode(ElementKind::Generator);
  bench->addSpecialNode(ElementKind::Generator);
  bench->addSpecialNode(ElementKind::Indicator);
  inside(*bench).GridStep = 20;
  bench->setPlacementArea(visibleCells(600, 400, 500, 400, 20));  // cells 30.. x 20..
  const TElement& first = inside(*bench).schematic.element(place("Генератор1"));
  EXPECT_EQ(first.X, 30);
  EXPECT_EQ(first.Y, 20);
  EXPECT_EQ(pictureRect(first, 20).Left, 30 * 20 + 2);
  EXPECT_EQ(pictureRect(first, 20).Top, 20 * 20 + 2);
  const TElement& second = inside(*bench).schematic.element(place("Генератор2"));
  EXPECT_EQ(second.X, 40);  // one free cell after the first's body, nodes 30 to 37
  EXPECT_EQ(second.Y, 20);
  // Moved away, the first leaves its cell to the next one.
  inside(*bench).schematic.element(1).X = 100;
  EXPECT_EQ(inside(*bench).schematic.element(place("Индикатор1")).X, 30);
}

TEST_F(WorkbenchTest, OpenKeepsThePositionsOfTheFileWhereverTheViewIs) {
  bench->addSpecialNode(ElementKind::Switch);
  bench->addSpecialNode(ElementKind::Indicator);
  place("Переключатель1");
  place("Индикатор1");
  inside(*bench).schematic.element(2).X = 40;
  inside(*bench).schematic.element(2).Y = 7;
  bench->saveSchematic(dir.path() / "s.tsv");
  // Had Open placed the elements by this area, their columns would be 100 or more instead of the
  // saved 0 and 40.
  bench->setPlacementArea({100, 100, 150, 150});
  bench->openSchematic(dir.path() / "s.tsv");
  ASSERT_EQ(inside(*bench).schematic.ElementCount, 2);
  EXPECT_EQ(inside(*bench).schematic.element(1).X, 0);
  EXPECT_EQ(inside(*bench).schematic.element(2).X, 40);
  EXPECT_EQ(inside(*bench).schematic.element(2).Y, 7);
  EXPECT_EQ(pictureRect(inside(*bench).schematic.element(2), 10).Left, 40 * 10 + 2);
}

}  // namespace
}  // namespace korvex
