#include "gui/gui_fixture.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

TEST_F(GuiTest, DrawFieldTwiceRestoresTheFieldAtEveryZoom) {
  Workbench& wb = window->workbench();
  window->library().findChip("К155ЛА3");
  wb.addCurrentChip();
  doubleClick("D1.1");
  doubleClick("D1.2");
  inside(wb).schematic.element(1).X = 10;
  inside(wb).schematic.element(1).Y = 10;
  inside(wb).schematic.element(2).X = 30;
  inside(wb).schematic.element(2).Y = 20;
  inside(wb).schematic.NetList = {{{1, 2}, {2, 0}}, {{2, 2}, {1, 1}}};
  inside(wb).schematic.changed();
  for (int index : {0, 1, 7, 17}) {
    window->field()->HoverNet = index % 2 ? 0 : -1;
    window->ComboBox1->setCurrentIndex(index);
    const QImage drawn = window->field()->fieldImage().copy();
    window->field()->DrawField();
    EXPECT_NE(window->field()->fieldImage(), drawn) << index;  // the wires went
    window->field()->DrawField();
    EXPECT_EQ(window->field()->fieldImage(), drawn) << index;
  }
}

// The exported image shows the wires as the field does, dots covered, at odd and even zooms.
TEST_F(GuiTest, ExportedFieldMatchesTheShownOneAroundThePictures) {
  Workbench& wb = window->workbench();
  window->library().findChip("К155ЛА3");
  wb.addCurrentChip();
  doubleClick("D1.1");
  doubleClick("D1.2");
  inside(wb).schematic.element(2).X = 30;
  inside(wb).schematic.element(2).Y = 20;
  inside(wb).schematic.NetList = {{{1, 2}, {2, 0}}, {{2, 2}, {1, 1}}};
  for (int index : {0, 4, 7, 17}) {
    window->ComboBox1->setCurrentIndex(index);
    window->Button4Click();
    const QImage shown = window->field()->fieldImage();
    const QImage exported = renderField(
        {inside(wb).schematic, inside(wb).router.WireGrid, inside(wb).router.NetGrid,
         inside(wb).GridStep, inside(wb).settings.Desktop, inside(wb).settings.Grid, true});
    ASSERT_EQ(exported.size(), shown.size());
    QRegion pictures;
    for (int e = 1; e <= 2; ++e) pictures += picture(e)->geometry().translated(-2, -2);
    int differ = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        if (!pictures.contains(QPoint(x, y)) && shown.pixel(x, y) != exported.pixel(x, y)) ++differ;
      }
    }
    EXPECT_EQ(differ, 0) << "at index " << index;
  }
}

TEST_F(GuiTest, CornersAndStraightPiecesJoinWithoutGaps) {
  QImage field = makeFieldImage(10);
  paintBackground(field, 10, 0xFFFFFF, 0xFFFFFF);  // plain white
  // A 0 in the wire grid means no wire and a -1 in the net grid no net, so only the three nodes
  // set below are drawn.
  NodeGrid wires(0), nets(-1);
  // The wire enters at node (5, 5), turns south at (6, 5) and goes on through (6, 6).
  wires(5, 5) = code::kWestEast;
  wires(6, 5) = code::kWestSouth;
  wires(6, 6) = code::kNorthSouth;
  for (auto [x, y] : {std::pair{5, 5}, std::pair{6, 5}, std::pair{6, 6}}) nets(x, y) = 0;
  DrawField(field, wires, nets, 10, -1);
  // At step 10 a piece reaches half a step either side of its node, so the straight one covers x
  // 45 to 55 and the corner carries on to 60.
  for (int x = 45; x <= 60; ++x) EXPECT_EQ(field.pixel(x, 50) & 0xFFFFFF, 0u) << x;  // black
  for (int y = 50; y <= 64; ++y) EXPECT_EQ(field.pixel(60, y) & 0xFFFFFF, 0u) << y;
  // One pixel before the wire's start at 45, so the piece must not spill past its half step.
  EXPECT_EQ(field.pixel(44, 50) & 0xFFFFFF, 0xFFFFFFu);
}

// A drawing clipped to a rectangle gives there exactly what the whole drawing gives, with the
// highlighted and the warned nets in their own pens, and changes nothing outside it.
TEST_F(GuiTest, AClippedDrawingIsTheWholeOneInsideTheClip) {
  const int g = 10;
  QImage whole = makeFieldImage(g);
  paintBackground(whole, g, 0xFFFFFF, 0x000000);
  QImage clipped = whole.copy();
  const QImage before = whole.copy();
  NodeGrid wires(0), nets(-1);
  for (int c = 3; c <= 12; ++c) {
    for (int r : {4, 6, 8}) {
      wires(c, r) = code::kWestEast;
      nets(c, r) = r / 2 - 2;  // nets 0, 1 and 2
    }
  }
  const std::vector<bool> warned{false, false, true};
  const QRect clip(55, 35, 40, 50);
  DrawField(whole, wires, nets, g, 1, 0x00FF00, warned, 0xFF0000);
  DrawField(clipped, wires, nets, g, 1, 0x00FF00, warned, 0xFF0000, clip);
  for (int y = 0; y < whole.height(); ++y) {
    for (int x = 0; x < whole.width(); ++x) {
      const QImage& expected = clip.contains(x, y) ? whole : before;
      ASSERT_EQ(clipped.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
    }
  }
}

class JunctionTest : public ::testing::TestWithParam<int> {};

// A junction with wires west, east and south, and another net's wire passing just north of it:
// the wires run into the dot without a background pixel between, nothing goes north, and a
// second drawing leaves the field exactly as it was.
TEST_P(JunctionTest, WiresMeetTheDotWithoutAGap) {
  const int g = GetParam() / 10;
  QImage field = makeFieldImage(g);
  paintBackground(field, g, 0xFFFFFF, 0xFFFFFF);  // plain white: the wires show black
  const QImage before = field.copy();
  NodeGrid wires(0), nets(-1);
  const auto put = [&](int c, int r, std::int32_t v, int net) {
    wires(c, r) = v;
    nets(c, r) = net;
  };
  put(9, 10, code::kWestEast, 0);
  put(10, 10, code::kJunction, 0);
  put(11, 10, code::kWestEast, 0);
  put(10, 11, code::kNorthSouth, 0);
  put(9, 9, code::kWestEast, 1);
  put(10, 9, code::kWestEast, 1);
  put(11, 9, code::kWestEast, 1);
  DrawField(field, wires, nets, g, -1);
  const int px = 10 * g, py = 10 * g;
  const QRgb wire = 0;
  for (int x = px - g; x <= px + g; ++x) EXPECT_EQ(field.pixel(x, py) & 0xFFFFFF, wire) << x;
  for (int y = py; y <= py + g; ++y) EXPECT_EQ(field.pixel(px, y) & 0xFFFFFF, wire) << y;
  const WirePen pen(g);
  for (int y = py - pen.junctionRadius - 1; y > py - g + pen.hi; --y) {
    EXPECT_EQ(field.pixel(px, y) & 0xFFFFFF, 0xFFFFFFu) << "north " << y;
  }
  DrawField(field, wires, nets, g, -1);
  EXPECT_EQ(field, before);
}

INSTANTIATE_TEST_SUITE_P(EveryZoom, JunctionTest, ::testing::Range(30, 210, 10),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace korvex
