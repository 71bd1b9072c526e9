#include <QTimer>
#include <map>

#include "gui/gui_fixture.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

TEST_F(GuiTest, WheelScrollsFifteenPixelsANotch) {
  window->resize(700, 500);
  QCoreApplication::processEvents();
  FieldView* f = window->field();
  f->verticalScrollBar()->setValue(300);
  f->horizontalScrollBar()->setValue(300);
  f->FormMouseWheel(false, 120);
  EXPECT_EQ(f->verticalScrollBar()->value(), 285);
  f->FormMouseWheel(true, -120);
  EXPECT_EQ(f->horizontalScrollBar()->value(), 315);
}

TEST_F(EditorTest, ClicksSelectAloneCtrlTogglesAndASelectedOneKeepsTheGroup) {
  clickOn(1);
  EXPECT_TRUE(selected(1));
  clickOn(2, true);
  EXPECT_TRUE(selected(1));
  EXPECT_TRUE(selected(2));
  clickOn(1);  // already selected: the group stays
  EXPECT_TRUE(selected(2));
  clickOn(3);
  EXPECT_FALSE(selected(1));
  EXPECT_FALSE(selected(2));
  EXPECT_TRUE(selected(3));
  clickOn(3, true);
  EXPECT_FALSE(selected(3));
}

TEST_F(EditorTest, DraggingMovesTheSelectionInWholeCells) {
  FieldView* f = window->field();
  Schematic& s = inside(window->workbench()).schematic;
  clickOn(1);
  clickOn(2, true);
  f->Image1MouseDown(picture(1), left(10, 3));
  f->Image1MouseMove(picture(1), left(17, 3));  // 7 pixels: not yet a cell
  EXPECT_EQ(s.element(1).X, 5);
  f->Image1MouseMove(picture(1), left(18, 3));  // 8 pixels: one cell right
  EXPECT_EQ(s.element(1).X, 6);
  EXPECT_EQ(s.element(2).X, 21);
  EXPECT_EQ(picture(2)->pos(), QPoint(212, 52));
  f->Image1MouseMove(picture(1), left(7, 3));  // 3 pixels left of the grip
  EXPECT_EQ(s.element(1).X, 5);
  f->Image1MouseUp(picture(1), left(7, 3));
  EXPECT_EQ(s.element(3).X, 5);                 // not selected, not moved
  f->Image1MouseDown(picture(3), left(10, 3));  // an unselected element pressed moves alone
  f->Image1MouseMove(picture(3), left(40, 3));
  EXPECT_EQ(s.element(3).X, 8);
  EXPECT_EQ(s.element(1).X, 5);
  f->Image1MouseUp(picture(3), left(10, 3));
  EXPECT_TRUE(selected(3));
  EXPECT_FALSE(selected(1));
}

TEST_F(EditorTest, WiringFromPinToPinMakesANetAndRoutesIt) {
  FieldView* f = window->field();
  Workbench& wb = window->workbench();
  // The switch's output pin is at (2, 1) cells in its picture; the indicator's input at (0, 1).
  f->Image1MouseDown(picture(1), left(20, 10));
  const QPoint target = QPoint(20 * 10 + 2 + 1, 5 * 10 + 2 + 10) - picture(1)->pos();
  f->Image1MouseMove(picture(1), left(target.x(), target.y()));
  f->Image1MouseUp(picture(1), left(target.x(), target.y()));
  EXPECT_EQ(inside(wb).schematic.NetList, (std::vector<TConns>{{{1, 0}, {2, 0}}}));
  EXPECT_EQ(window->Label1->text().toStdString(), "1");
  EXPECT_EQ(inside(wb).router.WireGrid(7, 6), code::kWestEast);
  EXPECT_EQ(inside(wb).router.NetGrid(20, 6), 0);

  // From the generator's first output onto that wire: the generator joins its net.
  f->Image1MouseDown(picture(3), left(70, 20));
  const QPoint wire = QPoint(12 * 10 + 2, 6 * 10 + 2) - picture(3)->pos();
  f->Image1MouseMove(picture(3), left(wire.x(), wire.y()));
  f->Image1MouseUp(picture(3), left(wire.x(), wire.y()));
  EXPECT_EQ(inside(wb).schematic.NetList, (std::vector<TConns>{{{1, 0}, {2, 0}, {3, 0}}}));
  EXPECT_EQ(inside(wb).router.NetGrid(12, 22),
            0);  // the generator's pin now ends a wire of the net
}

TEST_F(EditorTest, PressAndReleaseOnOnePinConnectsNothing) {
  FieldView* f = window->field();
  f->Image1MouseDown(picture(1), left(20, 10));
  f->Image1MouseUp(picture(1), left(20, 10));
  EXPECT_TRUE(inside(window->workbench()).schematic.NetList.empty());
  EXPECT_EQ(window->Label1->text().toStdString(), "Label1");
}

TEST_F(EditorTest, RubberBandSelectsByCornersOrWhollyWithFull) {
  FieldView* f = window->field();
  f->Frame21Image1MouseDown(left(45, 45));
  f->Frame21Image1MouseMove(left(70, 70));
  f->Frame21Image1MouseUp(left(70, 70));  // holds the switch's top-left corner (52, 52)
  EXPECT_TRUE(selected(1));
  EXPECT_FALSE(selected(2));
  inside(window->workbench()).settings.Full = true;
  f->Frame21Image1MouseDown(left(45, 45));
  f->Frame21Image1MouseUp(left(70, 70));
  EXPECT_FALSE(selected(1));  // the click cleared it and the band does not hold it wholly
  f->Frame21Image1MouseDown(left(45, 45));
  f->Frame21Image1MouseUp(left(80, 80));
  EXPECT_TRUE(selected(1));
  f->Frame21Image1MouseDown(left(100, 100));
  f->Frame21Image1MouseUp(left(100, 100));  // a release at the press point clears
  EXPECT_FALSE(selected(1));
}

TEST_F(EditorTest, NetUnderTheMouseIsHighlightedAndDeletedFromItsMenu) {
  Workbench& wb = window->workbench();
  FieldView* f = window->field();
  wb.ConnectPins(1, 0, 2, 0);
  window->Button4Click();
  const QImage plain = f->fieldImage().copy();
  f->Frame21Image1MouseMove(left(120, 61));  // near node (12, 6), on the wire
  EXPECT_EQ(f->HoverNet, 0);
  EXPECT_EQ(f->fieldImage().pixel(123, 60) & 0xFFFFFF, 0x0000FFu);  // blue on white, off the dot
  f->Frame21Image1MouseMove(left(120, 150));
  EXPECT_EQ(f->HoverNet, -1);
  EXPECT_EQ(f->fieldImage(), plain);

  f->Frame21Image1MouseMove(left(120, 61));
  auto* menu = f->findChild<QMenu*>("PopupMenu2");
  ASSERT_NE(menu, nullptr);
  menu->actions().front()->trigger();  // "Удалить все соединение"
  EXPECT_TRUE(inside(wb).schematic.NetList.empty());
  EXPECT_EQ(window->Label1->text().toStdString(), "0");
  EXPECT_EQ(inside(wb).router.WireGrid(12, 6), 0);
}

TEST_F(EditorTest, SwitchAndGeneratorDoubleClicks) {
  Workbench& wb = window->workbench();
  FieldView* f = window->field();
  const Bitmap off = inside(wb).schematic.element(1).Image->Picture;
  f->Image1DblClick(picture(1));
  EXPECT_TRUE(inside(wb).schematic.element(1).State);
  EXPECT_NE(inside(wb).schematic.element(1).Image->Picture, off);
  window->runGeneratorDialog = [](TForm16* d) {
    EXPECT_EQ(d->Edit1->text().toStdString(), "100");
    d->Edit1->setText("30");
    d->Edit2->setText("");  // an empty low box keeps the low period
    return static_cast<int>(QDialog::Accepted);
  };
  inside(wb).sim.Paused = true;
  f->Image1DblClick(picture(3));
  EXPECT_EQ(inside(wb).schematic.element(3).TimeHL, 30);
  EXPECT_EQ(inside(wb).schematic.element(3).TimeLH, 100);
  EXPECT_FALSE(inside(wb).sim.Paused);  // cleared whatever it was before
}

}  // namespace
}  // namespace korvex

namespace korvex {
namespace {

// Every colour on the field, with how many pixels show it.
std::map<QRgb, int> coloursOf(const QImage& field) {
  std::map<QRgb, int> seen;
  for (int y = 0; y < field.height(); ++y) {
    for (int x = 0; x < field.width(); ++x) ++seen[field.pixel(x, y) & 0xFFFFFF];
  }
  return seen;
}

// Runs f once w is showing (a modal dialog's own loop is running then).
void whenShown(QWidget* w, std::function<void()> f) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, w, f] {
    if (!w->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    f();
  });
  timer->start(5);
}

class RealInputTest : public EditorTest {
 protected:
  FieldView* f() { return window->field(); }
  QWidget* field() { return window->field()->fieldWidget(); }
  Workbench& wb() { return window->workbench(); }
};

TEST_F(RealInputTest, GeneratorDoubleClickEndsSelectedAndLeavesNoDragBehind) {
  ElementPicture* gen = picture(3);
  const QPoint body(35, 40);
  // The double click's last release comes while the period dialog is open, and the dialog's
  // modal loop keeps it from the picture.
  whenShown(window->Form16, [&] {
    input::release(gen, body);
    input::key(window->Form16, Qt::Key_Return);
  });
  input::doubleClickHeld(gen, body);
  EXPECT_FALSE(window->Form16->isVisible());
  EXPECT_TRUE(selected(3));
  // No button is held now: moving over the picture moves nothing and marks the pin hovered,
  // on the screen only: the element's bitmap is the library's and stays as it was.
  const Bitmap before = inside(wb()).schematic.element(3).Image->Picture;
  const QImage shownBefore = gen->grab().toImage();
  input::move(gen, QPoint(45, 40));
  input::move(gen, QPoint(68, 20));  // on the first output's zone
  EXPECT_EQ(inside(wb()).schematic.element(3).X, 5);
  EXPECT_EQ(gen->pos(), QPoint(52, 202));
  EXPECT_EQ(inside(wb()).schematic.element(3).Image->Picture, before);
  EXPECT_NE(gen->grab().toImage(), shownBefore);
  input::move(gen, QPoint(45, 40));  // off the pin: the mark goes
  EXPECT_EQ(gen->grab().toImage(), shownBefore);
}

TEST_F(RealInputTest, WithSelConnOffADragLeavesNoColourBehind) {
  inside(wb()).settings.SelConn = false;
  wb().ConnectPins(1, 0, 2, 0);
  window->Button4Click();
  input::click(picture(2), QPoint(10, 3));
  input::move(field(), QPoint(120, 61));  // over the wire
  EXPECT_EQ(f()->HoverNet, 0);
  // The indicator goes three cells down: the wire takes another way.
  QWidget* panel = f()->panel();  // the pointer's way, in panel pixels
  input::press(picture(2), QPoint(10, 3));
  for (int y = 58; y <= 85; y += 3) input::move(panel, QPoint(212, y));
  input::release(panel, QPoint(212, 85));
  EXPECT_EQ(inside(wb()).schematic.element(2).Y, 8);
  const auto colours = coloursOf(f()->fieldImage());
  EXPECT_EQ(colours.size(), 2U) << "only the white desktop and the black wires and dots";
  EXPECT_TRUE(colours.count(0xFFFFFF) && colours.count(0x000000));
  input::move(field(), QPoint(120, 300));  // off the wire; the next re-route erases as drawn
  input::click(picture(1), QPoint(10, 3));
  EXPECT_EQ(coloursOf(f()->fieldImage()).size(), 2U);
  const QImage now = f()->fieldImage().copy();
  window->DesktopSetup();
  window->Button4Click();
  EXPECT_EQ(f()->fieldImage(), now);
}

// A drag that ends over another element leaves the dragged one at the nearest place where it
// covers nothing, the wires routed there; one undo takes the whole gesture back.
TEST_F(RealInputTest, AnElementDroppedOnAnotherMovesBesideIt) {
  auto& model = inside(wb()).schematic;
  QWidget* panel = f()->panel();
  const TElement& sw = model.element(1);
  const TElement& lamp = model.element(2);
  // Pressed at (10, 3) of the switch at cell (5, 5); released where it lies on the indicator.
  input::click(picture(1), QPoint(10, 3));
  input::press(picture(1), QPoint(10, 3));
  for (int x = 62; x <= 212; x += 10) input::move(panel, QPoint(x, 55));
  input::move(panel, QPoint(212, 65));
  input::release(panel, QPoint(212, 65));
  const int x0 = sw.X, y0 = sw.Y;
  const bool apart = sw.X > lamp.X + lamp.Width || lamp.X > sw.X + sw.Width ||
                     sw.Y > lamp.Y + lamp.Height || lamp.Y > sw.Y + sw.Height;
  EXPECT_TRUE(apart) << x0 << "," << y0;
  EXPECT_EQ(x0, 20);  // below the indicator, the nearest way out
  EXPECT_EQ(y0, lamp.Y + lamp.Height + 1);
  EXPECT_EQ(picture(1)->pos(), QPoint(x0 * 10 + 2, y0 * 10 + 2));
  input::key(window.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(sw.X, 5);
  EXPECT_EQ(sw.Y, 5);
  // A click alone moves nothing, even on elements that overlap already.
  moveTo(1, 21, 6);
  input::click(picture(1), QPoint(10, 3));
  EXPECT_EQ(sw.X, 21);
  EXPECT_EQ(sw.Y, 6);
}

// The pointer going from one net's wire to another's recolours only those two nets; each time
// the field holds exactly what whole redraws give: erased once more, only the background stays.
TEST_F(RealInputTest, HoverRecoloursTwoNetsExactlyAtEveryZoom) {
  wb().addSpecialNode(ElementKind::Indicator);
  doubleClick("Индикатор2");
  moveTo(4, 20, 20);
  wb().ConnectPins(1, 0, 2, 0);
  wb().ConnectPins(3, 0, 4, 0);
  for (int zoom : {0, 4, 17}) {
    window->ComboBox1->setCurrentIndex(zoom);
    const int g = inside(wb()).GridStep;
    // A node of each net's wire away from the pictures, in field pixels.
    std::map<int, QPoint> onWire;
    const Router& router = inside(wb()).router;
    for (int c = 2; c < 60; ++c) {
      for (int r = 2; r < 60; ++r) {
        const int n = router.NetGrid(c, r);
        if (n < 0 || onWire.count(n) || router.WireGrid(c, r) < code::kWestEast) continue;
        bool nearBody = false;
        for (int dc = -2; dc <= 2; ++dc) {
          for (int dr = -2; dr <= 2; ++dr)
            nearBody |= router.WireGrid(c + dc, r + dr) == code::kBody;
        }
        const QSize view = f()->viewport()->size();
        if (!nearBody && c * g < view.width() - 10 && r * g < view.height() - 10) {
          onWire[n] = QPoint(c * g, r * g);
        }
      }
    }
    ASSERT_EQ(onWire.size(), 2U) << zoom;
    f()->DrawField();
    const QImage bare = f()->fieldImage().copy();
    f()->DrawField();
    for (const QPoint at : {onWire[0], onWire[1], onWire[0], QPoint(2, 2)}) {
      input::move(field(), at);
      const int expected = at == QPoint(2, 2) ? -1 : (at == onWire[0] ? 0 : 1);
      ASSERT_EQ(f()->HoverNet, expected) << zoom;
      const QImage shown = f()->fieldImage().copy();
      f()->DrawField();
      EXPECT_EQ(f()->fieldImage(), bare) << "zoom " << zoom << " at " << at.x() << "," << at.y();
      f()->DrawField();
      EXPECT_EQ(f()->fieldImage(), shown);
    }
  }
}

TEST_F(RealInputTest, RubberBandLeavesTheFieldAsItWas) {
  window->Button4Click();
  const QImage before = f()->fieldImage().copy();
  input::press(field(), QPoint(300, 300));
  input::move(field(), QPoint(340, 330));
  EXPECT_NE(f()->fieldImage(), before);
  input::move(field(), QPoint(300, 300));  // back onto the anchor
  input::move(field(), QPoint(360, 350));
  input::release(field(), QPoint(360, 350));
  EXPECT_EQ(f()->fieldImage(), before);
}

TEST_F(RealInputTest, WheelDuringABandDragErasesTheBandAndTheReleaseStillSelects) {
  window->resize(700, 500);
  QCoreApplication::processEvents();
  window->Button4Click();
  const QImage before = f()->fieldImage().copy();
  input::press(field(), QPoint(45, 45));
  input::move(field(), QPoint(60, 60));
  EXPECT_NE(f()->fieldImage(), before);
  input::wheel(field(), QPoint(60, 60), -120);
  EXPECT_EQ(f()->verticalScrollBar()->value(), 15);
  EXPECT_EQ(f()->fieldImage(), before);
  input::move(field(), QPoint(70, 70));  // the band stays hidden to the release
  EXPECT_EQ(f()->fieldImage(), before);
  input::release(field(), QPoint(70, 70));
  EXPECT_TRUE(selected(1));
  EXPECT_EQ(f()->fieldImage(), before);
}

// Routes run so far: with one net each run routes or reuses it once.
std::uint64_t runs(const Router& r) { return r.stats().routes + r.stats().replayed; }

bool sameGrids(const Router& a, const Router& b) {
  for (int i = 0; i < NodeGrid::kNodes; ++i) {
    if (a.WireGrid[i] != b.WireGrid[i] || a.NetGrid[i] != b.NetGrid[i]) return false;
  }
  return true;
}

TEST_F(RealInputTest, WithDrawConnADragRoutesOnceAFrameForTheLatestPlaceAndAtTheRelease) {
  inside(wb()).settings.DrawConn = true;
  wb().ConnectPins(1, 0, 2, 0);
  window->Button4Click();
  input::click(picture(2), QPoint(10, 3));  // the indicator is selected
  QWidget* panel = f()->panel();
  input::press(picture(2), QPoint(10, 3));
  const std::uint64_t before = runs(inside(wb()).router);
  // A burst of moves that the window system hands over at once, as it does while a route
  // holds the program up.
  std::vector<QPoint> path;
  for (int y = 58; y <= 85; y += 3) path.push_back(QPoint(212, y));
  input::burst(panel, path);
  EXPECT_EQ(inside(wb()).schematic.element(2).Y, 8);  // the picture followed every move
  QTest::qWait(50);
  EXPECT_EQ(runs(inside(wb()).router) - before, 1U);
  Router fresh;
  inside(wb()).schematic.RebuildNetPoints();
  fresh.RouteAll(inside(wb()).schematic);
  EXPECT_TRUE(sameGrids(inside(wb()).router, fresh)) << "routed for the last place";
  // One more cell and the release straight after it: the release routes the final place
  // itself, and nothing is left pending.
  input::burst(panel, {QPoint(212, 95)});
  const std::uint64_t beforeRelease = runs(inside(wb()).router);
  input::release(panel, QPoint(212, 95));
  EXPECT_EQ(inside(wb()).schematic.element(2).Y, 9);
  EXPECT_EQ(runs(inside(wb()).router) - beforeRelease, 1U);
  inside(wb()).schematic.RebuildNetPoints();
  fresh.RouteAll(inside(wb()).schematic);
  EXPECT_TRUE(sameGrids(inside(wb()).router, fresh));
  QTest::qWait(50);
  EXPECT_EQ(runs(inside(wb()).router) - beforeRelease, 1U);
}

TEST_F(GuiTest, WheelScrollsTheFieldAnywhereInTheWindowButOverTheTree) {
  window->resize(700, 500);
  QCoreApplication::processEvents();
  FieldView* f = window->field();
  f->verticalScrollBar()->setValue(300);
  auto* add = window->findChild<QPushButton*>("Button3");
  input::wheel(add, add->rect().center(), 120);
  EXPECT_EQ(f->verticalScrollBar()->value(), 285);
  input::wheel(window->ComboBox1, window->ComboBox1->rect().center(), 120);
  EXPECT_EQ(f->verticalScrollBar()->value(), 270);
  EXPECT_EQ(window->ComboBox1->currentIndex(), 7);  // the zoom stays
  QWidget* tree = window->TreeView1->viewport();
  input::wheel(tree, tree->rect().center(), 120);
  EXPECT_EQ(f->verticalScrollBar()->value(), 270);
}

struct HoleCase {
  const char* name;
  int zoomIndex;
  std::int32_t desktop, grid;
};
void PrintTo(const HoleCase& c, std::ostream* os) {
  *os << c.name << " at " << (c.zoomIndex + 3) * 10 << " %";
}

class WireHoleTest : public EditorTest, public ::testing::WithParamInterface<HoleCase> {};

// Each wire node lies on a grid dot; the wire must cover it in the wire's own colour.
TEST_P(WireHoleTest, NoGridDotShowsThroughAWire) {
  const HoleCase& c = GetParam();
  Workbench& wb = window->workbench();
  inside(wb).settings.Desktop = c.desktop;
  inside(wb).settings.Grid = c.grid;
  window->ComboBox1->setCurrentIndex(c.zoomIndex);
  // One output and two inputs: a junction, and no short to draw in the warning colour.
  wb.addSpecialNode(ElementKind::Oscilloscope);
  doubleClick("Осциллограф1");
  moveTo(4, 20, 20);
  wb.ConnectPins(1, 0, 2, 0);
  wb.ConnectPins(4, 0, 2, 0);
  window->DesktopSetup();
  window->Button4Click();
  const QImage field = window->field()->fieldImage().copy();
  const QRgb wire = toRgb(c.desktop ^ 0xFFFFFF) & 0xFFFFFF;
  const int g = inside(wb).GridStep, h = g / 2;
  int nodes = 0;
  for (int col = 0; col <= 200; ++col) {
    for (int row = 0; row <= 200; ++row) {
      const std::int32_t v = inside(wb).router.WireGrid(col, row);
      if (v < code::kWestEast || v > code::kCrossing) continue;
      ++nodes;
      ASSERT_EQ(field.pixel(col * g, row * g) & 0xFFFFFF, wire) << col << "," << row;
      if (v == code::kWestEast) {  // the whole half-cell on each side, without a dash
        for (int x = col * g - h; x < col * g + g - h; ++x) {
          ASSERT_EQ(field.pixel(x, row * g) & 0xFFFFFF, wire) << col << "," << row << " x " << x;
        }
      }
    }
  }
  EXPECT_GT(nodes, 20);
  window->field()->DrawField();
  window->field()->DrawField();
  EXPECT_EQ(window->field()->fieldImage(), field);
  window->field()->DrawField();  // without the wires the dots are back
  const QImage bare = window->field()->fieldImage();
  EXPECT_EQ(bare.pixel(12 * g, 6 * g) & 0xFFFFFF, toRgb(c.grid) & 0xFFFFFF);
}

std::vector<HoleCase> holeCases() {
  std::vector<HoleCase> cases;
  for (int zoom = 0; zoom < 18; ++zoom) {
    cases.push_back({"WhiteDesktop", zoom, 0xFFFFFF, 0x000000});
    cases.push_back({"BlackDesktop", zoom, 0x000000, 0xFFFFFF});
    cases.push_back({"YellowGrid", zoom, 0xFFFFFF, 0x00FFFF});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryZoomAndColour, WireHoleTest, ::testing::ValuesIn(holeCases()),
                         [](const auto& info) {
                           return std::string(info.param.name) + "At" +
                                  std::to_string((info.param.zoomIndex + 3) * 10);
                         });

}  // namespace
}  // namespace korvex

namespace korvex {
namespace {

// What a picture control paints, on a transparent ground.
QImage painted(QWidget* w) {
  QImage out(w->size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(0);
  w->render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
  return out.convertToFormat(QImage::Format_ARGB32);
}

class PictureZoomTest : public GuiTest, public ::testing::WithParamInterface<int> {};

// Every line pixel of the stored picture shows in the pixel of the control that covers it,
// and what is the transparent colour stays transparent.
TEST_P(PictureZoomTest, OutlinesAndLegsStayAtEveryZoomAndOnADarkDesktop) {
  Workbench& wb = window->workbench();
  window->library().findChip("К155ЛА3");
  wb.addCurrentChip();
  doubleClick("D1.1");
  window->ComboBox1->setCurrentIndex(GetParam());
  const Bitmap source = inside(wb).schematic.element(1).Image->Picture;
  const std::uint32_t key = source.at(0, source.height - 1);
  for (const std::int32_t desktop : {0xFFFFFF, 0x000000}) {
    inside(wb).settings.Desktop = desktop;
    window->DesktopSetup();
    const QImage shown = painted(picture(1));
    // The control keeps the picture's proportions within its size.
    const QSize size = QSize(source.width, source.height).scaled(shown.size(), Qt::KeepAspectRatio);
    const int sw = source.width, sh = source.height, tw = size.width(), th = size.height();
    ASSERT_EQ(shown.width(), sw * inside(wb).GridStep / 10);
    int lines = 0;
    for (int ty = 0; ty < th; ++ty) {
      for (int tx = 0; tx < tw; ++tx) {
        // The covered block holds a line pixel; one on the transparent ground (line art, not
        // text on a label); a dark pixel on an opaque label; only the key.
        bool line = false, art = false, label = false, all = true;
        for (int y = ty * sh / th; y < std::max(ty * sh / th + 1, (ty + 1) * sh / th); ++y) {
          for (int x = tx * sw / tw; x < std::max(tx * sw / tw + 1, (tx + 1) * sw / tw); ++x) {
            const std::uint32_t p = source.at(x, y);
            const bool darkPixel = qGray(static_cast<QRgb>(p)) < 100;
            bool ground = false, light = false;  // beside the key; beside a light pixel
            for (int ny = std::max(0, y - 1); ny <= std::min(sh - 1, y + 1); ++ny) {
              for (int nx = std::max(0, x - 1); nx <= std::min(sw - 1, x + 1); ++nx) {
                const std::uint32_t n = source.at(nx, ny);
                ground = ground || n == key;
                light = light || (n != key && qGray(static_cast<QRgb>(n)) > 200);
              }
            }
            line = line || darkPixel;
            art = art || (darkPixel && ground && !light);
            label = label || (darkPixel && !ground);
            all = all && p == key;
          }
        }
        const QRgb q = shown.pixel(tx, ty);
        if (all) {
          ASSERT_EQ(qAlpha(q), 0) << tx << "," << ty;
        }
        if (!line) continue;
        ++lines;
        ASSERT_GT(qAlpha(q), 0) << "a line is lost at " << tx << "," << ty;
        if (desktop == 0 && art) {
          ASSERT_GT(qGray(q), 128) << "a dark line on the dark desktop at " << tx << "," << ty;
        }
        if (desktop == 0 && label && !art && tw == sw) {
          ASSERT_LT(qGray(q), 128) << "label text turned light at " << tx << "," << ty;
        }
      }
    }
    EXPECT_GT(lines, tw + th);
  }
}

INSTANTIATE_TEST_SUITE_P(BelowAndAtFullSize, PictureZoomTest, ::testing::Range(0, 8),
                         [](const auto& info) {
                           return "Zoom" + std::to_string((info.param + 3) * 10);
                         });

}  // namespace
}  // namespace korvex
