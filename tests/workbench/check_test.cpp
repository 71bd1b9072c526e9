#include "workbench/check.h"

#include "support/workbench_fixture.h"

namespace korvex {
namespace {

class CheckTest : public testing::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    addChip("К155ЛА3");
    bench->addSpecialNode(ElementKind::Generator);
    bench->addSpecialNode(ElementKind::Indicator);
    gate = place("D1.1");
    gen = place("Генератор1");
    ind = place("Индикатор1");
  }
  Schematic& s() { return inside(*bench).schematic; }
  int gate = 0, gen = 0, ind = 0;
};

// Both generator outputs on one net short it; an output and inputs do not, nor does the same
// output listed twice.
TEST_F(CheckTest, ANetWithTwoOutputsIsAShort) {
  s().NetList = {{{gen, 0}, {gate, 0}, {gen, 1}}, {{gate, 2}, {ind, 0}, {gate, 2}}};
  EXPECT_EQ(shortedNets(s()), (std::vector<bool>{true, false}));
  const std::vector<Finding> f = checkSchematic(*bench);
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f[0].kind, FindingKind::Short);
  EXPECT_EQ(f[0].pins, (std::vector<TConn>{{gen, 0}, {gen, 1}}));
  EXPECT_EQ(describeFinding(s(), f[0]),
            "Замыкание выходов: Генератор1 (выход 1), Генератор1 (выход 2)");
  ASSERT_EQ(f.size(), 2U);
  EXPECT_EQ(findingLine(s(), f[1]), "unconnected\tD1.1:in2");
}

// A chip taken out of the library after its element was placed is reported with the element,
// so that the window can select it; its nodes not placed follow.
TEST_F(CheckTest, APlacedChipGoneFromTheLibraryIsMissing) {
  s().NetList = {{{gen, 0}, {gate, 0}, {gate, 1}}, {{gate, 2}, {ind, 0}}};
  EXPECT_TRUE(checkSchematic(*bench).empty());
  ASSERT_TRUE(library.findChip("К155ЛА3"));
  library.microchips.Delete();
  const std::vector<Finding> f = checkSchematic(*bench);
  ASSERT_EQ(f.size(), 4U);
  EXPECT_EQ(f[0], (Finding{FindingKind::MissingChip, -1, {}, gate, "D1.1", "К155ЛА3"}));
  EXPECT_EQ(f[1], (Finding{FindingKind::MissingChip, -1, {}, 0, "D1.2", "К155ЛА3"}));
  EXPECT_EQ(f[3].name, "D1.4");
}

}  // namespace
}  // namespace korvex
