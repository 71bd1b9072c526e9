/*
 * Follows the life of navigator nodes and the elements made from them: adding chips and special
 * nodes, placing, selecting and deleting. Adding a node puts nothing on the schematic; placing it
 * creates an element, and the node then holds that element's number and a different icon.
 * Deletions renumber the elements, so several tests check that the remaining nodes were linked
 * anew. Others edit the shared library first, to see how placement and numbering deal with odd or
 * missing values.
 */
#include "workbench/workbench.h"

#include <gtest/gtest.h>

#include "support/workbench_fixture.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

using testing::WorkbenchTest;

TEST_F(WorkbenchTest, AddingChipsNumbersThemAndPutsThemOnTop) {
  // Starting from 6 gives the next two chips 7 and 8. A chip with several elements numbers them
  // D7.1 and on, while a chip with a single element is just D8.
  inside(*bench).ChipCounter = 6;
  addChip("К155ЛА3");  // four elements
  addChip("К155ЛА2");  // one element
  EXPECT_EQ(texts(),
            (std::vector<std::string>{"К155ЛА2", "D8", "К155ЛА3", "D7.1", "D7.2", "D7.3", "D7.4"}));
  EXPECT_EQ(inside(*bench).tree.top()[1]->Data, 7);
  EXPECT_EQ(inside(*bench).tree.top()[0]->Children[0]->ImageIndex, kIconNotPlaced);
  EXPECT_EQ(inside(*bench).tree.top()[0]->ImageIndex, kIconGroup);
  EXPECT_EQ(inside(*bench).schematic.ElementCount, 0);  // nothing placed
}

TEST_F(WorkbenchTest, ElementCountIsRoundedAndNonPositiveGivesNoChildren) {
  struct Case {
    const char* count;
    std::vector<std::string> children;
  };
  inside(*bench).ChipCounter = 8;
  // Halves go to the even neighbour: 2.5 and 1.5 both give two children. The three chips without
  // children still use up 10, 11 and 12, so the last case starts at D13.
  for (const Case& c : {Case{"2.5", {"D9.1", "D9.2"}}, Case{"0", {}}, Case{"", {}}, Case{"-3", {}},
                        Case{"1.5", {"D13.1", "D13.2"}}}) {
    // Repeated in each round because both the edit and addCurrentChip work on the record the
    // library's cursor stands on.
    ASSERT_TRUE(library.findChip("К155ЛИ1"));
    library.microchips.Edit();
    library.microchips.setText("Elem_Count", c.count);
    library.microchips.Post();
    bench->addCurrentChip();
    std::vector<std::string> children;
    for (const auto& ch : inside(*bench).tree.top()[0]->Children) children.push_back(ch->Text);
    EXPECT_EQ(children, c.children) << c.count;
  }
}

TEST_F(WorkbenchTest, SpecialNodesKeepTheirKindTogetherInTheLastGroup) {
  addChip("К155ЛА2");
  bench->addSpecialNode(ElementKind::Indicator);
  bench->addSpecialNode(ElementKind::Indicator);
  bench->addSpecialNode(ElementKind::Switch);
  bench->addSpecialNode(ElementKind::Indicator);
  EXPECT_EQ(texts(), (std::vector<std::string>{"К155ЛА2", "D1", "Спец. элементы", "Индикатор1",
                                               "Индикатор2", "Индикатор3", "Переключатель1"}));
  addChip("К155ЛА2");  // chips still go on top, the special group stays last
  EXPECT_EQ(inside(*bench).tree.top().back()->Text, "Спец. элементы");
  // Leaves indicators 1 and 3. The next number follows the highest one in use, so it is 4 and not
  // the free 2.
  inside(*bench).tree.remove(node("Индикатор2"));
  bench->addSpecialNode(ElementKind::Indicator);
  EXPECT_NE(node("Индикатор4"), nullptr);  // gaps are not filled
}

TEST_F(WorkbenchTest, AtMostFiveOscilloscopesAndTheCountFollows) {
  for (int i = 1; i <= 5; ++i) {
    ASSERT_NE(bench->addSpecialNode(ElementKind::Oscilloscope), nullptr);
    EXPECT_EQ(inside(*bench).schematic.ScopeCount, i);
  }
  // The sixth is refused with a null pointer instead of an exception, and the tree stays as it
  // was.
  EXPECT_EQ(bench->addSpecialNode(ElementKind::Oscilloscope), nullptr);
  EXPECT_EQ(inside(*bench).tree.top()[0]->Children.size(), 5U);
  // Deleting the group removes all five nodes at once, after which the count and the numbering
  // begin again at 1.
  inside(*bench).tree.selected = node("Спец. элементы");
  bench->deleteSelectedNode();
  EXPECT_TRUE(inside(*bench).tree.empty());
  bench->addSpecialNode(ElementKind::Oscilloscope);
  EXPECT_NE(node("Осциллограф1"), nullptr);
  EXPECT_EQ(inside(*bench).schematic.ScopeCount, 1);
}

TEST_F(WorkbenchTest, PlacingSpecialElements) {
  bench->addSpecialNode(ElementKind::Generator);
  const int g = place("Генератор1");
  ASSERT_EQ(g, 1);
  const TElement& gen = inside(*bench).schematic.element(g);
  EXPECT_EQ(gen.Width, 7);
  EXPECT_EQ(gen.Height, 8);
  EXPECT_EQ(gen.X, 0);
  EXPECT_EQ(gen.Y, 0);
  EXPECT_EQ(gen.TimeLH, 100);
  EXPECT_EQ(gen.TimeHL, 100);
  ASSERT_EQ(gen.Pins.size(), 2U);
  // Pin offsets are in cells from the element's corner. Both outputs lie on the right edge, so DX
  // equals the width of 7.
  EXPECT_EQ(gen.Pins[0].DX, 7);
  EXPECT_EQ(gen.Pins[0].DY, 2);
  EXPECT_EQ(gen.Pins[1].DY, 6);
  EXPECT_EQ(gen.Image->Tag, 1);
  EXPECT_EQ(node("Генератор1")->ImageIndex, kIconPlaced);
  EXPECT_EQ(node("Генератор1")->Element, 1);

  for (int i = 0; i < 3; ++i) bench->addSpecialNode(ElementKind::Oscilloscope);
  const int o = place("Осциллограф3");
  // The slot follows the 3 in the name, not the order of placement: this is the only oscilloscope
  // on the schematic, yet slot 3 holds it.
  EXPECT_EQ(inside(*bench).schematic.ScopeSlots[3], o);
  EXPECT_EQ(inside(*bench).schematic.element(o).Pins[0].DY, 4);

  bench->setGridStep(7);
  bench->addSpecialNode(ElementKind::Switch);
  const TElement& sw = inside(*bench).schematic.element(place("Переключатель1"));
  // Pixels at the current step, with the fraction dropped: 21 * 7 / 10 gives 14.
  EXPECT_EQ(pictureRect(sw, 7).Width, 21 * 7 / 10);
  EXPECT_EQ(sw.Pins[0].DX, 2);
  EXPECT_FALSE(sw.Pins[0].IsInput);  // placement ends with a reset
}

TEST_F(WorkbenchTest, PlacingAChipElementReadsTheLibrary) {
  addChip("К155ЛА3");
  const TElement& e = inside(*bench).schematic.element(place("D1.2"));
  EXPECT_EQ(e.Name, "D1.2");
  EXPECT_EQ(e.Width, 6);
  EXPECT_EQ(e.Height, 4);
  EXPECT_EQ(e.TimeLH, 11);
  EXPECT_EQ(e.TimeHL, 7);
  ASSERT_EQ(e.Pins.size(), 3U);
  EXPECT_EQ(e.Pins[2].DX, 6);
  EXPECT_EQ(e.Pins[2].DY, 2);
  EXPECT_EQ(*e.Script, std::vector<std::string>{"Y=~1+~2"});
}

TEST_F(WorkbenchTest, DoubleClickOnGroupOrPlacedNodeOrEmptyTreeDoesNothing) {
  // Called on an empty tree, where no node is selected.
  bench->placeSelectedNode();
  addChip("К155ЛА2");
  place("К155ЛА2");
  EXPECT_EQ(inside(*bench).schematic.ElementCount, 0);
  place("D1");
  place("D1");
  EXPECT_EQ(inside(*bench).schematic.ElementCount, 1);
}

TEST_F(WorkbenchTest, NavigatorClicksSelect) {
  addChip("К155ЛА3");
  bench->addSpecialNode(ElementKind::Indicator);
  place("D1.1");
  place("D1.3");
  place("Индикатор1");
  inside(*bench).tree.selected = node("К155ЛА3");
  bench->selectNodeElements();
  const auto& s = inside(*bench).schematic;
  EXPECT_TRUE(s.element(1).Selected);
  EXPECT_TRUE(s.element(2).Selected);
  EXPECT_FALSE(s.element(3).Selected);
  inside(*bench).tree.selected = node("Спец. элементы");
  bench->selectNodeElements();
  // The special group selects none of its elements, but the click still clears what the chip group
  // had selected.
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(s.element(i).Selected);
  inside(*bench).tree.selected = node("Индикатор1");
  bench->selectNodeElements();
  EXPECT_TRUE(s.element(3).Selected);
}

TEST_F(WorkbenchTest, DeletingAPlacedNodeKeepsItReadyToPlaceAgain) {
  addChip("К155ЛА3");
  place("D1.1");
  place("D1.2");
  // Written directly into the list. Once D1.1 is gone only one member would be left, so the whole
  // net is removed.
  inside(*bench).schematic.NetList.push_back({{1, 2}, {2, 0}});
  inside(*bench).tree.selected = node("D1.1");
  bench->deleteSelectedNode();
  EXPECT_EQ(inside(*bench).schematic.ElementCount, 1);
  EXPECT_TRUE(inside(*bench).schematic.NetList.empty());
  EXPECT_EQ(node("D1.1")->ImageIndex, kIconNotPlaced);
  EXPECT_EQ(node("D1.2")->Element, 1);  // re-linked after the renumbering
  // D1.2 has become element 1, so the element placed anew gets number 2 and starts at the corner.
  place("D1.1");
  EXPECT_EQ(inside(*bench).schematic.element(2).X, 0);
  EXPECT_EQ(node("D1.1")->ImageIndex, kIconPlaced);
  inside(*bench).tree.selected = node("К155ЛА3");  // the whole group goes
  bench->deleteSelectedNode();
  EXPECT_EQ(inside(*bench).schematic.ElementCount, 0);
  EXPECT_TRUE(inside(*bench).tree.empty());
}

TEST_F(WorkbenchTest, RefusalsChangeNothing) {
  addChip("К155ЛА3");
  // Placement finds the chip by the text of the group node, so renaming the parent is enough to
  // make the search fail.
  node("К155ЛА3")->Text = "К155ЛА99";  // no such chip
  EXPECT_THROW(place("D1.1"), Refusal);
  node("К155ЛА99")->Text = "К155ЛА3";
  ASSERT_TRUE(library.findChip("К155ЛА3"));
  library.microchips.Edit();
  // Delays must be whole numbers. The refusal has to quote the offending text, and an empty field
  // is refused as well.
  library.microchips.setText("React_Time_LH", "2.5");
  library.microchips.Post();
  try {
    place("D1.1");
    FAIL() << "placed with a fractional delay";
  } catch (const Refusal& r) {
    EXPECT_NE(std::string(r.what()).find("2.5"), std::string::npos);
  }
  library.microchips.Edit();
  library.microchips.setText("React_Time_LH", "");
  library.microchips.Post();
  EXPECT_THROW(place("D1.1"), Refusal);
  EXPECT_EQ(inside(*bench).schematic.ElementCount, 0);
  EXPECT_EQ(node("D1.1")->ImageIndex, kIconNotPlaced);

  // Comes last because it fills the schematic to its limit with bare elements. The switch itself
  // could be placed, so the refusal is due to the count alone.
  for (int i = 0; i < Schematic::kMaxElements; ++i) inside(*bench).schematic.appendElement();
  bench->addSpecialNode(ElementKind::Switch);
  EXPECT_THROW(place("Переключатель1"), Refusal);
  EXPECT_EQ(inside(*bench).schematic.ElementCount, Schematic::kMaxElements);
}

TEST_F(WorkbenchTest, PlacementWithCreationSelectionSelects) {
  inside(*bench).settings.CreationSelection = true;
  bench->addSpecialNode(ElementKind::Indicator);
  EXPECT_TRUE(inside(*bench).schematic.element(place("Индикатор1")).Selected);
}

TEST_F(WorkbenchTest, GeneratorPeriodsStopAtTheFirstTextThatIsNoNumber) {
  struct Case {
    const char* high;
    const char* low;
    std::int32_t timeHL, timeLH;
  };
  bench->addSpecialNode(ElementKind::Generator);
  const int g = place("Генератор1");
  // Values carry over from case to case. "7" with an empty low changes only the high period,
  // giving 7 and 40; an empty high stops before the "9" is looked at. 99999999999 does not fit 32
  // bits and counts as no number, while 0 is accepted.
  for (const Case& c : {Case{"30", "40", 30, 40}, Case{"7", "", 7, 40}, Case{"", "9", 7, 40},
                        Case{"99999999999", "1", 7, 40}, Case{"0", "0", 0, 0}}) {
    bench->setGeneratorPeriods(g, c.high, c.low);
    EXPECT_EQ(inside(*bench).schematic.element(g).TimeHL, c.timeHL) << c.high << "/" << c.low;
    EXPECT_EQ(inside(*bench).schematic.element(g).TimeLH, c.timeLH) << c.high << "/" << c.low;
  }
}

TEST_F(WorkbenchTest, DeletingSelectedElementsMarksTheirNodesUnplaced) {
  bench->addSpecialNode(ElementKind::Switch);
  bench->addSpecialNode(ElementKind::Indicator);
  place("Переключатель1");
  place("Индикатор1");
  inside(*bench).schematic.DeselectAll();
  inside(*bench).schematic.Select(inside(*bench).schematic.element(1));
  bench->deleteSelectedElements();
  EXPECT_EQ(inside(*bench).schematic.ElementCount, 1);
  EXPECT_EQ(inside(*bench).schematic.element(1).Name, "Индикатор1");
  EXPECT_EQ(node("Переключатель1")->ImageIndex, kIconNotPlaced);
  // The indicator was element 2 and moved down to 1; its node has to follow.
  EXPECT_EQ(node("Индикатор1")->Element, 1);
}

TEST_F(WorkbenchTest, PlacementLeavesTheSharedCursorsWhereTheyAre) {
  addChip("К155ЛА3");
  // Puts the cursor on a chip other than the one to be placed, so that reading the wrong record
  // would show in the pins.
  ASSERT_TRUE(library.findChip("К155ЛИ1"));
  const int chip = library.microchips.position(), element = library.elements.position();
  int moves = 0;
  // Counts scroll notifications. Comparing positions alone would miss a placement that moves the
  // cursor and then puts it back.
  library.microchips.addAfterScroll([&] { ++moves; });
  const int e = place("D1.1");
  ASSERT_EQ(e, 1);
  EXPECT_EQ(inside(*bench).schematic.element(e).Pins.size(), 3U);  // К155ЛА3's 2И-НЕ, not К155ЛИ1's
  EXPECT_EQ(library.microchips.position(), chip);
  EXPECT_EQ(library.elements.position(), element);
  EXPECT_EQ(moves, 0);
}

}  // namespace
}  // namespace korvex
