#include <gtest/gtest.h>

#include "support/workbench_fixture.h"

namespace korvex {
namespace {

class ClipboardTest : public testing::WorkbenchTest {
 protected:
  Schematic& s() { return inside(*bench).schematic; }
};

// Text that is no copy, or a damaged one, is refused with nothing changed.
TEST_F(ClipboardTest, TextThatIsNoCopyIsRefused) {
  bench->enableUndo();
  for (const char* text :
       {"", "hello", "Korvex fragment 1\nE\tD1.1\n",
        "Korvex fragment 1\nE\tИндикатор1\t\tx\t0\t0\t0\n", "Korvex fragment 1\nN\t1-0\t2:0\n"}) {
    EXPECT_THROW(bench->paste(text, GridCell{10, 10}), Refusal) << text;
  }
  EXPECT_EQ(s().ElementCount, 0);
  EXPECT_TRUE(inside(*bench).tree.nodes().empty());
  EXPECT_FALSE(bench->canUndo());
}

// A chip the library does not hold is left out with a note; the rest is pasted, with the net
// members that lead to the element left out dropped.
TEST_F(ClipboardTest, ACopiedChipMissingFromTheLibraryIsLeftOut) {
  const std::vector<std::string> notes = bench->paste(
      "Korvex fragment 1\n"
      "E\tD7.1\tК999ЛА1\t10\t10\t5\t5\n"
      "E\tГенератор4\t\t0\t10\t30\t70\n"
      "E\tИндикатор1\t\t20\t10\t0\t0\n"
      "N\t1:0\t2:0\t3:0\n",
      GridCell{50, 60});
  ASSERT_EQ(notes.size(), 1U);
  EXPECT_NE(notes[0].find("К999ЛА1"), std::string::npos);
  ASSERT_EQ(s().ElementCount, 2);
  EXPECT_EQ(s().element(1).Name, "Генератор1");
  EXPECT_EQ(s().element(1).X, 50);
  EXPECT_EQ(s().element(1).Y, 60);
  EXPECT_EQ(s().element(1).TimeLH, 30);
  EXPECT_EQ(s().element(1).TimeHL, 70);
  EXPECT_EQ(s().element(2).X, 70);
  EXPECT_EQ(s().NetList, (std::vector<TConns>{{{1, 0}, {2, 0}}}));
}

}  // namespace
}  // namespace korvex
