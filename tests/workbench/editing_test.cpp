#include "workbench/editing.h"

#include <gtest/gtest.h>

#include "support/workbench_fixture.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

// Three switches (2 x 2 cells, output pin at (2, 1)) at grid step 10: at (5, 5), (20, 5) and
// (5, 20), their pictures where the editor puts them, in panel pixels.
class EditingTest : public testing::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    for (int i = 0; i < 3; ++i) bench->addSpecialNode(ElementKind::Switch);
    for (int i = 1; i <= 3; ++i) place("Переключатель" + std::to_string(i));
    moveTo(1, 5, 5);
    moveTo(2, 20, 5);
    moveTo(3, 5, 20);
  }
  void moveTo(int e, int x, int y) {
    TElement& el = s().element(e);
    el.X = x;
    el.Y = y;
  }
  Schematic& s() { return inside(*bench).schematic; }
  bool selected(int e) { return s().element(e).Selected; }
  TPoint at(int e) { return {s().element(e).X, s().element(e).Y}; }
  // A node the wire of net n passes, (-1, -1) for none.
  TPoint aNodeOf(int n) {
    for (int c = 0; c <= 200; ++c) {
      for (int r = 0; r <= 200; ++r) {
        if (inside(*bench).router.NetGrid(c, r) == n) return {c, r};
      }
    }
    return {-1, -1};
  }
};

TEST_F(EditingTest, DragMovesTheSelectionInWholeCells) {
  s().Select(s().element(1));
  s().Select(s().element(2));
  EXPECT_EQ(dragSelection(s(), 1, 7, 0, 10), (std::vector<int>{1, 2}));
  EXPECT_EQ(at(1), (TPoint{5, 5}));  // 7 pixels: not yet a cell
  dragSelection(s(), 1, 8, 0, 10);   // 8 pixels: one cell right
  EXPECT_EQ(at(1), (TPoint{6, 5}));
  EXPECT_EQ(at(2), (TPoint{21, 5}));
  EXPECT_EQ(pictureRect(s().element(2), 10).Left, 212);
  dragSelection(s(), 1, -3, 0, 10);  // three pixels left: one cell back
  EXPECT_EQ(at(1), (TPoint{5, 5}));
  dragSelection(s(), 1, 0, 25, 10);
  EXPECT_EQ(at(2), (TPoint{20, 7}));
  EXPECT_EQ(at(3), (TPoint{5, 20}));  // not selected, not moved
}

TEST_F(EditingTest, DragOfAnUnselectedElementMovesNothing) {
  s().Select(s().element(2));
  EXPECT_TRUE(dragSelection(s(), 1, 40, 40, 10).empty());
  EXPECT_EQ(at(1), (TPoint{5, 5}));
  EXPECT_EQ(at(2), (TPoint{20, 5}));
}

TEST_F(EditingTest, AnElementAtTheEdgeKeepsThatCoordinateWhileTheOthersMove) {
  moveTo(1, 0, 5);
  s().Select(s().element(1));
  s().Select(s().element(2));
  dragSelection(s(), 2, -20, 10, 10);
  EXPECT_EQ(at(1), (TPoint{0, 6}));  // it would leave the field to the left
  EXPECT_EQ(at(2), (TPoint{18, 6}));
}

TEST_F(EditingTest, ClickSelectsAloneCtrlTogglesAndASelectedOneKeepsTheGroup) {
  selectByClick(s(), 1, false);
  selectByClick(s(), 2, true);
  EXPECT_TRUE(selected(1) && selected(2));
  selectByClick(s(), 1, false);  // already selected: the group stays for a drag
  EXPECT_TRUE(selected(2));
  selectByClick(s(), 3, false);
  EXPECT_FALSE(selected(1) || selected(2));
  EXPECT_TRUE(selected(3));
  selectByClick(s(), 3, true);
  EXPECT_FALSE(selected(3));
}

struct BandCase {
  const char* name;
  TPoint anchor, end;
  bool full;
  bool first, second;  // switches 1 (52..73) and 2 (202..223) afterwards
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class BandTest : public EditingTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(BandTest, SelectsWhatTheBandTakesIn) {
  const BandCase& c = GetParam();
  selectInBand(s(), c.anchor, c.end, c.full, 10);
  EXPECT_EQ(selected(1), c.first);
  EXPECT_EQ(selected(2), c.second);
  EXPECT_FALSE(selected(3));
}

INSTANTIATE_TEST_SUITE_P(
    Bands, BandTest,
    ::testing::Values(BandCase{"OneCornerInside", {45, 45}, {70, 70}, false, true, false},
                      BandCase{"DrawnBackwards", {70, 70}, {45, 45}, false, true, false},
                      BandCase{
                          "CornerOnTheEdgeIsNotInside", {52, 40}, {70, 70}, false, false, false},
                      BandCase{"AcrossWithoutACorner", {55, 40}, {70, 90}, false, false, false},
                      BandCase{"ZeroWidth", {60, 40}, {60, 90}, false, false, false},
                      BandCase{"BothElements", {40, 40}, {210, 60}, false, true, true},
                      BandCase{"FullNeedsTheWholePicture", {45, 45}, {70, 70}, true, false, false},
                      BandCase{"FullWhollyInside", {45, 45}, {80, 80}, true, true, false},
                      BandCase{"FullTouchingIsNotInside", {52, 52}, {80, 80}, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditingTest, BandOnlyAddsAndAReleaseAtTheAnchorClears) {
  s().Select(s().element(3));
  selectInBand(s(), {45, 45}, {70, 70}, false, 10);
  EXPECT_TRUE(selected(1) && selected(3));
  selectInBand(s(), {100, 100}, {100, 100}, false, 10);
  EXPECT_FALSE(selected(1) || selected(3));
}

TEST_F(EditingTest, PinsAndNodesUnderThePointer) {
  // Switch 1's output pin (2, 1): its zone runs from one cell into the picture to one beyond.
  EXPECT_EQ(pinUnder(s(), {52 + 20, 52 + 10}, 10), (TConn{1, 0}));
  EXPECT_EQ(pinUnder(s(), {52 + 29, 52 + 14}, 10), (TConn{1, 0}));
  EXPECT_EQ(pinUnder(s(), {52 + 30, 52 + 10}, 10).Element, 0);
  EXPECT_EQ(pinUnder(s(), {52 + 5, 52 + 10}, 10).Element, 0);  // first column: no pin there
  EXPECT_EQ(nearestNode({124, 65}, 10), (TPoint{12, 7}));
  EXPECT_EQ(nearestNode({125, 64}, 10), (TPoint{13, 6}));
  EXPECT_EQ(nearestNode({-20, 3}, 10), (TPoint{-1, 0}));  // integer division towards zero
  bench->ConnectPins(1, 0, 2, 0);
  bench->reroute();
  const TPoint wire = aNodeOf(0);
  EXPECT_EQ(netUnder(inside(*bench).router, {wire.X * 10 + 4, wire.Y * 10 - 4}, 10), 0);
  EXPECT_EQ(netUnder(inside(*bench).router, {120, 150}, 10), -1);
  EXPECT_EQ(netUnder(inside(*bench).router, {5000, 61}, 10), -1);  // outside the field
}

TEST_F(EditingTest, DroppingAWireJoinsTheNetOrThePin) {
  EXPECT_FALSE(dropWire(*bench, {1, 0}, -1, {1, 0}));  // back on its own pin: nothing
  EXPECT_TRUE(s().NetList.empty());
  EXPECT_TRUE(dropWire(*bench, {1, 0}, -1, {2, 0}));
  EXPECT_EQ(s().NetList, (std::vector<TConns>{{{1, 0}, {2, 0}}}));
  EXPECT_GE(aNodeOf(0).X, 0);                          // routed at once
  EXPECT_FALSE(dropWire(*bench, {3, 0}, 0, {0, -1}));  // onto the wire: its net's first member
  EXPECT_EQ(s().NetList, (std::vector<TConns>{{{1, 0}, {2, 0}, {3, 0}}}));
  EXPECT_FALSE(dropWire(*bench, {3, 0}, 7, {0, -1}));  // no such net
  EXPECT_EQ(s().NetList.size(), 1U);
}

TEST_F(EditingTest, ADropOnAWireAndAPinMakesBothJoinsTheWiresFirst) {
  s().NetList = {{{1, 0}, {2, 0}}};
  // The wire's net takes the source first, so the pin join then finds both in one net.
  EXPECT_TRUE(dropWire(*bench, {3, 0}, 0, {2, 0}));
  EXPECT_EQ(s().NetList, (std::vector<TConns>{{{1, 0}, {2, 0}, {3, 0}}}));
}

}  // namespace
}  // namespace korvex
