/*
 * Checks that Schematic keeps its cross-references consistent. Elements are numbered from 1, and
 * nets, image tags and scope slots refer to them by that number, so removing one has to renumber
 * the rest in those places. Other tests cover the selection highlight, the limit on elements and
 * the grid points derived from nets.
 */
#include "model/schematic.h"

#include <gtest/gtest.h>

#include "support/schematic_builder.h"

namespace korvex {
namespace {

using testing::addElement;
using testing::addNet;

// Keeps ids and slot numbers instead of references, because a freed image cannot be looked at
// afterwards.
class Recorder : public SchematicObserver {
 public:
  std::vector<std::uint64_t> created, freed;
  std::vector<int> cleared;
  void imageCreated(ElementImage& i) override { created.push_back(i.Id); }
  void imageFreed(ElementImage& i) override { freed.push_back(i.Id); }
  void scopeSlotCleared(int slot) override { cleared.push_back(slot); }
};

class RemoveSelectedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.addObserver(&rec);
    // The patterns give each element three pins: inputs 0 and 1 on rows 1 and 3, then output 2 on
    // row 2.
    for (int i = 1; i <= 4; ++i)
      addElement(s, std::string("D").append(std::to_string(i)), 10 * i, 10, 6, 4, "101", "010");
  }
  Schematic s;
  Recorder rec;
};

TEST_F(RemoveSelectedTest, RenumbersNetsAndTagsAndDropsShortNets) {
  // Removing element 2 leaves the first two nets with one member each, so they go. In the third, 3
  // becomes 2 and 4 becomes 3, giving {2, 1} and {3, 0}.
  addNet(s, {{1, 0}, {2, 1}});
  addNet(s, {{2, 0}, {3, 0}});
  addNet(s, {{3, 1}, {4, 0}});
  const auto id3 = s.element(3).Image->Id;
  s.Select(s.element(2));
  s.RemoveSelected();

  EXPECT_EQ(s.ElementCount, 3);
  ASSERT_EQ(s.NetList.size(), 1U);
  EXPECT_EQ(s.NetList[0], (TConns{{2, 1}, {3, 0}}));
  EXPECT_EQ(s.element(2).Name, "D3");
  EXPECT_EQ(s.element(2).Image->Id, id3);
  EXPECT_EQ(s.element(2).Image->Tag, 2);
  EXPECT_EQ(s.element(3).Image->Tag, 3);
  EXPECT_EQ(s.element(4).Name, "");
  EXPECT_FALSE(s.element(4).Image);
  EXPECT_TRUE(s.element(4).Pins.empty());
  EXPECT_EQ(rec.freed.size(), 1U);
}

TEST_F(RemoveSelectedTest, AdjacentNetsFallingToOneMemberBothGo) {
  // These two nets are neighbours on purpose: a loop that erases one and then steps on would miss
  // the second.
  addNet(s, {{1, 0}, {3, 0}});
  addNet(s, {{3, 1}, {4, 0}});
  addNet(s, {{1, 1}, {2, 0}, {4, 1}});
  s.Select(s.element(3));
  s.RemoveSelected();
  ASSERT_EQ(s.NetList.size(), 1U);
  EXPECT_EQ(s.NetList[0], (TConns{{1, 1}, {2, 0}, {3, 1}}));
}

TEST_F(RemoveSelectedTest, ScopeSlotsFollowAndClear) {
  s.ScopeSlots[1] = 3;
  s.ScopeSlots[2] = 4;
  s.ScopeCount = 2;
  s.Select(s.element(1));
  s.Select(s.element(4));
  s.RemoveSelected();
  EXPECT_EQ(s.ScopeSlots[1], 2);  // moved down with its element
  EXPECT_EQ(s.ScopeSlots[2], 0);  // its element went
  EXPECT_EQ(s.ScopeCount, 2);
  EXPECT_EQ(rec.cleared, std::vector<int>{2});
  EXPECT_EQ(s.ElementCount, 2);
}

TEST_F(RemoveSelectedTest, RemovingAllEmptiesEverything) {
  addNet(s, {{1, 0}, {2, 1}, {3, 0}, {4, 1}});
  s.SelectAll();
  s.RemoveSelected();
  EXPECT_EQ(s.ElementCount, 0);
  EXPECT_TRUE(s.NetList.empty());
  EXPECT_EQ(rec.freed.size(), 4U);
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(s.element(i).Image) << i;
}

TEST(Selection, SelectTwiceHighlightsOnceAndDeselectRestores) {
  Schematic s;
  const int i = addElement(s, "Индикатор1", 0, 0, 2, 2, "1", "");
  TElement& e = s.element(i);
  for (auto& p : e.Image->Picture.pixels) p = 0x00808080;
  const Bitmap original = e.Image->Picture;
  s.Select(e);
  const Bitmap once = e.Image->Picture;
  // The highlight is a toggle, so a repeated Select must not apply it again or the picture would
  // look unselected.
  s.Select(e);
  EXPECT_TRUE(e.Selected);
  EXPECT_EQ(e.Image->Picture, once);
  EXPECT_NE(once, original);
  s.Deselect(e);
  EXPECT_FALSE(e.Selected);
  EXPECT_EQ(e.Image->Picture, original);
  EXPECT_TRUE(s.ToggleHighlight(e));
  EXPECT_FALSE(s.ToggleHighlight(e));
  EXPECT_EQ(e.Image->Picture, original);
}

TEST(Table, AThousandAndFirstElementIsRefusedWithNothingChanged) {
  Schematic s;
  for (int i = 0; i < Schematic::kMaxElements; ++i) ASSERT_EQ(s.appendElement(), i + 1);
  EXPECT_TRUE(s.full());
  // Numbers start at 1, which leaves 0 free to mean that no element was added.
  EXPECT_EQ(s.appendElement(), 0);
  EXPECT_EQ(s.ElementCount, Schematic::kMaxElements);
}

TEST(NetPoints, RebuiltFromPositionsAndMissingMembersFallOffTheGrid) {
  Schematic s;
  addElement(s, "D1", 7, 10, 6, 4, "101", "010");
  addElement(s, "D2", 30, 10, 6, 4, "101", "010");
  // Element 3 and pin 9 do not exist. Such members become (-1, -1) and keep their place in the
  // net. The first member is D1's output: 7 + 6 = 13 and 10 + 2 = 12.
  addNet(s, {{1, 2}, {2, 0}, {3, 0}, {2, 9}});
  s.RebuildNetPoints();
  ASSERT_EQ(s.NetPoints.size(), 1U);
  EXPECT_EQ(s.NetPoints[0], (TCons{{13, 12}, {30, 11}, {-1, -1}, {-1, -1}}));
}

}  // namespace
}  // namespace korvex
