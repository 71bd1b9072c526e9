// Mouse moves over the field of the 16-bit adder at 200 % in the main window (offscreen), as
// the window system hands them in: each move is delivered and the field repainted before the
// next, so a move's time is the program's whole work for it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <vector>

#include "bench_app.h"
#include "gui/main/main_window.h"
#include "library/default_library.h"
#include "support/schematic_builder.h"
#include "support/temp_dir.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

// One event where the window system puts it: to the widget under the pointer or the one
// holding the grab.
void deliver(QWidget* w, QPoint pos, QEvent::Type type, Qt::MouseButton button) {
  QWindow* win = w->window()->windowHandle();
  const QPointF global = w->mapToGlobal(QPointF(pos));
  if (type == QEvent::MouseButtonPress) QTestPrivate::qtestMouseButtons |= button;
  if (type == QEvent::MouseButtonRelease) QTestPrivate::qtestMouseButtons &= ~button;
  QTest::lastMouseTimestamp += type == QEvent::MouseButtonPress ? 1000 : 16;
  qt_handleMouseEvent(win, win->mapFromGlobal(global), global, QTestPrivate::qtestMouseButtons,
                      button, type, {}, QTest::lastMouseTimestamp);
  QCoreApplication::processEvents();
}

// The adder on the field at 200 %, the wires drawn, the view at the top-left corner. Made once
// per benchmark and never destroyed, as the application is (see benchApp).
class AdderWindow {
 public:
  AdderWindow() {
    benchApp();
    createDefaultLibrary(folder_.path() / "bases");
    window_ = std::make_unique<TForm1>(folder_.path());
    window_->askRecover = [](const RecoveryCopy&) { return false; };
    window_->resize(1280, 900);
    window_->show();
    QCoreApplication::processEvents();
    Schematic& s = inside(wb()).schematic;
    testing::buildAdder(s);
    // White gate pictures with a black frame, shown as placed ones are.
    for (int i = 1; i <= s.ElementCount; ++i) {
      ElementImage& img = *s.element(i).Image;
      Bitmap b(img.Picture.width, img.Picture.height, 0x00FFFFFF);
      for (int x = 0; x < b.width; ++x) b.at(x, 0) = b.at(x, b.height - 1) = 0;
      for (int y = 0; y < b.height; ++y) b.at(0, y) = b.at(b.width - 1, y) = 0;
      img.Picture = std::move(b);
      img.Visible = true;
    }
    s.changed();
    window_->ComboBox1->setCurrentIndex(17);  // 200 %
    window_->Button4Click();
    window_->field()->syncPictures();
    // Laid out and painted before the first move.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  Workbench& wb() { return window_->workbench(); }
  QWidget* panel() { return window_->field()->panel(); }
  QWidget* fieldWidget() { return window_->field()->fieldWidget(); }
  ElementPicture* picture(int e) {
    return window_->field()->pictureOf(inside(wb()).schematic.element(e).Image->Id);
  }
  // Points (panel pixels) on the wires of two nets in the visible part of the field, each
  // away from elements and from other nets' wires.
  std::vector<QPoint> wiresOfTwoNets() {
    const Router& router = inside(wb()).router;
    const QSize view = window_->field()->viewport()->size();
    std::vector<QPoint> found;
    int first = -1;
    for (int c = 2; c < view.width() / 20 - 2 && found.size() < 2; ++c) {
      for (int r = 2; r < view.height() / 20 - 2 && found.size() < 2; ++r) {
        const int n = router.NetGrid(c, r);
        if (n < 0 || n == first || router.WireGrid(c, r) != code::kWestEast) continue;
        if (router.NetGrid(c, r - 1) >= 0 || router.NetGrid(c, r + 1) >= 0) continue;
        bool nearBody = false;
        for (int dc = -2; dc <= 2; ++dc) {
          for (int dr = -2; dr <= 2; ++dr)
            nearBody |= router.WireGrid(c + dc, r + dr) == code::kBody;
        }
        if (nearBody) continue;
        found.push_back(QPoint(c * 20 + 2, r * 20 + 2));
        first = n;
      }
    }
    return found;
  }
  // An element's point in panel pixels at 200 %.
  QPoint at(int e, int dx, int dy) {
    const TElement& el = inside(wb()).schematic.element(e);
    return QPoint((el.X + dx) * 20 + 2, (el.Y + dy) * 20 + 2);
  }

 private:
  testing::TempDir folder_;
  std::unique_ptr<TForm1> window_;
};

// Moves back and forth along a path, one move per iteration.
template <typename F>
void movesAlong(benchmark::State& state, QWidget* w, const std::vector<QPoint>& path, F&& before) {
  std::size_t k = 0;
  int step = 1;
  for (auto _ : state) {
    before();
    deliver(w, path[k], QEvent::MouseMove, Qt::NoButton);
    if (k + 1 == path.size()) step = -1;
    if (k == 0) step = 1;
    k += static_cast<std::size_t>(step);
  }
}

std::vector<QPoint> line(QPoint from, QPoint to, int steps) {
  std::vector<QPoint> path;
  for (int i = 0; i <= steps; ++i) path.push_back(from + (to - from) * i / steps);
  return path;
}

// The pointer over the field, from a wire of one net to a wire of another and back: every
// move changes the net under it, the costliest hover.
void BM_FieldMouse_Hover_Adder200(benchmark::State& state) {
  static AdderWindow& w = *new AdderWindow;  // built once: the runs measure the moves alone
  const std::vector<QPoint> path = w.wiresOfTwoNets();
  if (path.size() < 2) state.SkipWithError("no wires");
  movesAlong(state, w.panel(), path, [] {});
}
BENCHMARK(BM_FieldMouse_Hover_Adder200)->Unit(benchmark::kMillisecond);

// The pointer from a gate's body onto its output pin and back: the pin's mark comes and goes.
void BM_FieldMouse_PinHover_Adder200(benchmark::State& state) {
  static AdderWindow& w = *new AdderWindow;  // built once: the runs measure the moves alone
  constexpr int kGate = 18;
  const TPin& out = inside(w.wb()).schematic.element(kGate).Pins.back();
  const QPoint pin = w.at(kGate, out.DX, out.DY) - QPoint(10, 0);
  movesAlong(state, w.panel(), {w.at(kGate, 3, 2), pin}, [] {});
}
BENCHMARK(BM_FieldMouse_PinHover_Adder200)->Unit(benchmark::kMillisecond);

// The rubber band from an empty spot, growing over the first block and shrinking again.
void BM_FieldMouse_Band_Adder200(benchmark::State& state) {
  static AdderWindow& w = *new AdderWindow;  // built once: the runs measure the moves alone
  const QPoint anchor(250, 30);
  deliver(w.panel(), anchor, QEvent::MouseButtonPress, Qt::LeftButton);
  movesAlong(state, w.panel(), line(anchor + QPoint(10, 10), QPoint(1050, 800), 100), [] {});
  deliver(w.panel(), anchor, QEvent::MouseButtonRelease, Qt::LeftButton);
}
BENCHMARK(BM_FieldMouse_Band_Adder200)->Unit(benchmark::kMillisecond);

// A gate of the first block dragged by a cell at a time, to and fro.
void BM_FieldMouse_Drag_Adder200(benchmark::State& state) {
  static AdderWindow& w = *new AdderWindow;  // built once: the runs measure the moves alone
  constexpr int kGate = 18;  // the first block's first gate, after the 17 generators
  const QPoint grip = w.at(kGate, 3, 2);
  deliver(w.panel(), grip, QEvent::MouseButtonPress, Qt::LeftButton);  // selects it
  deliver(w.panel(), grip, QEvent::MouseButtonRelease, Qt::LeftButton);
  deliver(w.panel(), grip, QEvent::MouseButtonPress, Qt::LeftButton);
  if (!inside(w.wb()).schematic.element(kGate).Selected) state.SkipWithError("no drag");
  movesAlong(state, w.panel(), line(grip, grip + QPoint(0, 200), 10), [] {});
  deliver(w.panel(), grip, QEvent::MouseButtonRelease, Qt::LeftButton);
}
BENCHMARK(BM_FieldMouse_Drag_Adder200)->Unit(benchmark::kMillisecond);

// A wire drawn from a gate's output, the pointer going from a wire of one net to another's:
// every move moves the target node's mark.
void BM_FieldMouse_Wire_Adder200(benchmark::State& state) {
  static AdderWindow& w = *new AdderWindow;  // built once: the runs measure the moves alone
  constexpr int kGate = 18;
  const TPin& out = inside(w.wb()).schematic.element(kGate).Pins.back();
  const QPoint pin = w.at(kGate, out.DX, out.DY) - QPoint(10, 0);  // inside the output's zone
  const std::size_t nets = inside(w.wb()).schematic.NetList.size();
  deliver(w.panel(), pin, QEvent::MouseButtonPress, Qt::LeftButton);
  if (w.picture(kGate)->cursor().shape() != Qt::CrossCursor) state.SkipWithError("no wire");
  const std::vector<QPoint> path = w.wiresOfTwoNets();
  if (path.size() < 2) state.SkipWithError("no wires");
  movesAlong(state, w.panel(), path, [] {});
  // Released over nothing, so that it connects nothing and the next run finds the same wires.
  const QPoint empty(250, 30);
  deliver(w.panel(), empty, QEvent::MouseMove, Qt::NoButton);
  deliver(w.panel(), empty, QEvent::MouseButtonRelease, Qt::LeftButton);
  if (inside(w.wb()).schematic.NetList.size() != nets) state.SkipWithError("connected");
}
BENCHMARK(BM_FieldMouse_Wire_Adder200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvex
