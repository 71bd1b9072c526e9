/*
 * Draws level histories on a shared time axis and wraps that drawing in a window with zoom,
 * scrolling, a cursor readout and export. Time is counted in stamps, two to a time unit, while
 * unitWidth and the scroll bar work in whole units, so factors of two appear wherever they meet.
 * The view keeps the left stamp, scale and cursor and reports user input through signals; the
 * window answers them, changes the shared state and calls refresh(). While the window is shown a
 * timer also calls refresh(), which is how a growing timeline reaches the screen.
 */
#include "gui/main/timeline_window.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "base/error.h"
#include "base/file_io.h"
#include "export/timeline_export.h"

namespace korvex {
namespace {

// Offsets from a row's top; y grows downward, so the high level has the smaller one.
constexpr int kHigh = 6, kLow = 24;
constexpr double kMinUnitWidth = 0.01, kMaxUnitWidth = 64;

// Stamps are half units: 7 reads "3,5" and 8 reads "4".
QString stampText(std::int64_t stamp) {
  return QString::number(stamp / 2) + (stamp % 2 ? ",5" : "");
}

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TimelineView::TimelineView(const Timeline& timeline, QWidget* parent)
    : QWidget(parent), timeline_(timeline) {
  setObjectName("TimelineView");
  setMinimumSize(400, 120);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

// Rounds to the nearest stamp rather than down. With left 0 and unitWidth 4 a stamp is 2 pixels
// wide, so x = 156 gives 3 and x = 157, half way on, gives 4.
std::int64_t TimelineView::stampAt(int x) const {
  return left + static_cast<std::int64_t>(std::floor((x - kNames) / (unitWidth / 2) + 0.5));
}

double TimelineView::xOf(std::int64_t stamp) const {
  return kNames + static_cast<double>(stamp - left) * (unitWidth / 2);
}

// The 4 pixels are a margin at the right edge that the fit button also subtracts. A view 554
// pixels wide at unitWidth 4 shows 400 / 2 = 200 stamps. The result can be 0 when the view is very
// narrow and the scale large, so callers that need a step raise it to 1.
std::int64_t TimelineView::visibleStamps() const {
  return static_cast<std::int64_t>(std::max(1, width() - kNames - 4) / (unitWidth / 2));
}

int TimelineView::rowAt(QPoint p) const {
  const int row = (p.y() - kTop) / kRow;
  // Integer division truncates toward zero, so y = 20 would also give row 0; the test against kTop
  // keeps the time scale from counting as the first row.
  if (p.y() < kTop || row >= static_cast<int>(timeline_.rows().size())) return -1;
  return row;
}

void TimelineView::paintEvent(QPaintEvent*) {
  QPainter g(this);
  const std::int64_t right = left + visibleStamps();
  const std::int64_t end = timeline_.end();
  // The time scale.
  const std::int64_t tick = tickUnits(unitWidth);
  g.setPen(QColor(0xdd, 0xdd, 0xdd));
  // Starts at the first multiple of the tick not below the left edge's whole unit: left 14 and
  // tick 5 give (7 + 4) / 5 * 5 = 10.
  for (std::int64_t u = std::max<std::int64_t>(0, (left / 2 + tick - 1) / tick * tick);
       u * 2 <= right; u += tick) {
    const int x = static_cast<int>(xOf(u * 2));
    g.setPen(QColor(0xdd, 0xdd, 0xdd));
    g.drawLine(x, 16, x, height());
    g.setPen(QColor(0x55, 0x55, 0x55));
    g.drawText(x + 2, 12, QString::number(u));
  }
  const auto& rows = timeline_.rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int top = kTop + static_cast<int>(i) * kRow;
    const Timeline::Row& r = rows[i];
    g.setPen(r.net < 0 && !r.scope ? Qt::gray : Qt::black);
    g.drawText(QRect(4, top, kNames - 8, kRow), Qt::AlignVCenter | Qt::TextSingleLine,
               text(r.name));
    g.setPen(QColor(0xee, 0xee, 0xee));
    g.drawLine(0, top + kRow - 1, width(), top + kRow - 1);
    const LevelHistory& h = r.history;
    // The wave is drawn only where the visible span and the kept history overlap.
    const std::int64_t from = std::max(left, h.begins());
    const std::int64_t to = std::min(right, end);
    // Before the history kept: shaded.
    if (h.begins() > left) {
      g.fillRect(QRectF(kNames, top + 2, xOf(std::min(h.begins(), right)) - kNames, kRow - 5),
                 QColor(0xf0, 0xf0, 0xf0));
    }
    if (from >= to) continue;
    QPainterPath wave;
    // levelAt() supplies the starting level, so the search below takes only changes later than
    // `from`. The binary search relies on the changes being sorted by stamp.
    bool level = h.levelAt(from);
    wave.moveTo(xOf(from), top + (level ? kHigh : kLow));
    const auto& changes = h.changes();
    auto it =
        std::upper_bound(changes.begin(), changes.end(), from,
                         [](std::int64_t s, const LevelHistory::Change& c) { return s < c.stamp; });
    for (; it != changes.end() && it->stamp <= to; ++it) {
      const double x = xOf(it->stamp);
      // Two points at the same x make the vertical edge: first the old level up to the change,
      // then the new one.
      wave.lineTo(x, top + (level ? kHigh : kLow));
      level = it->level;
      wave.lineTo(x, top + (level ? kHigh : kLow));
    }
    wave.lineTo(xOf(to), top + (level ? kHigh : kLow));
    g.setPen(QPen(QColor(0, 100, 0), 1.5));
    g.drawPath(wave);
  }
  g.setPen(Qt::lightGray);
  g.drawLine(kNames - 1, 0, kNames - 1, height());
  // A cursor scrolled out of sight is not drawn but keeps its stamp, and the readout goes on using
  // it.
  if (cursor && *cursor >= left && *cursor <= right) {
    const int x = static_cast<int>(xOf(*cursor));
    g.setPen(QPen(Qt::red, 1));
    g.drawLine(x, 14, x, height());
  }
}

void TimelineView::mousePressEvent(QMouseEvent* e) {
  // Clicks on the names must not move the cursor, as stampAt() would give a time before the left
  // edge there.
  if (e->button() != Qt::LeftButton || e->position().x() < kNames) return;
  cursor = std::max<std::int64_t>(0, stampAt(static_cast<int>(e->position().x())));
  update();
  emit cursorSet();
}

void TimelineView::wheelEvent(QWheelEvent* e) {
  // Qt reports 120 for one notch of a common wheel; smaller deltas come to zero steps and do
  // nothing.
  const int steps = e->angleDelta().y() / 120;
  if (steps == 0) return;
  if (e->modifiers() & Qt::ControlModifier) {
    emit zoomAsked(steps, static_cast<int>(e->position().x()));
  } else {
    // The receiver counts in units, so a twentieth of the visible stamps is about a tenth of the
    // width: 200 stamps are 100 units and one notch moves 10. Turning the wheel forward goes back
    // in time.
    emit scrollAsked(-steps * static_cast<int>(std::max<std::int64_t>(1, visibleStamps() / 20)));
  }
  e->accept();
}

void TimelineView::contextMenuEvent(QContextMenuEvent* e) {
  const int row = rowAt(e->pos());
  // Rows of oscilloscope channels get no menu, so only the other rows can be removed here.
  if (row < 0 || timeline_.rows()[static_cast<std::size_t>(row)].scope) return;
  QMenu menu(this);
  QAction* remove = menu.addAction("Убрать из диаграммы");
  if (menu.exec(e->globalPos()) == remove) emit removeAsked(row);
}

TimelineWindow::TimelineWindow(QWidget* parent, Timeline& timeline)
    : QWidget(parent, Qt::Window), timeline_(timeline) {
  setObjectName("TimelineWindow");
  setWindowTitle("Временная диаграмма");
  resize(760, 320);
  auto* col = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  zoomIn = new QPushButton("+", this);
  zoomIn->setObjectName("zoomIn");
  zoomIn->setToolTip("Крупнее (Ctrl+колесо)");
  zoomOut = new QPushButton("−", this);
  zoomOut->setObjectName("zoomOut");
  zoomOut->setToolTip("Мельче (Ctrl+колесо)");
  fit = new QPushButton("Весь прогон", this);
  fit->setObjectName("fit");
  exportButton = new QPushButton("Сохранить...", this);
  exportButton->setObjectName("exportButton");
  exportButton->setToolTip("Сохранить как PNG или SVG (видимая часть) или VCD (вся история)");
  for (QPushButton* b : {zoomIn, zoomOut}) b->setFixedWidth(32);
  bar->addWidget(zoomIn);
  bar->addWidget(zoomOut);
  bar->addWidget(fit);
  bar->addWidget(exportButton);
  readout = new QLabel("Щёлкните по диаграмме, чтобы поставить курсор", this);
  readout->setObjectName("readout");
  // A long reading wraps rather than widen the window.
  readout->setWordWrap(true);
  readout->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar->addStretch(1);
  col->addLayout(bar);
  col->addWidget(readout);
  view = new TimelineView(timeline_, this);
  col->addWidget(view, 1);
  scroll = new QScrollBar(Qt::Horizontal, this);
  scroll->setObjectName("scroll");
  col->addWidget(scroll);
  bound = new QLabel(QString("Хранятся последние %1 переключений каждой строки; правый щелчок по "
                             "проводу или выводу › «Добавить в диаграмму»")
                         .arg(LevelHistory::kMaxChanges),
                     this);
  bound->setObjectName("bound");
  bound->setStyleSheet("color: gray");
  bound->setWordWrap(true);
  col->addWidget(bound);

  message = [this](const QString& text) { readout->setText(text); };
  askExportName = [this] {
    QString name = QFileDialog::getSaveFileName(
        this, "Сохранить диаграмму", QString(),
        "Рисунок PNG (*.png);;Рисунок SVG (*.svg);;Value Change Dump (*.vcd)");
    return name;
  };
  // Passing the view's full width as the fixed point holds the right edge still, and zoom() then
  // lets following continue.
  connect(zoomIn, &QPushButton::clicked, this, [this] { zoom(2, view->width()); });
  connect(zoomOut, &QPushButton::clicked, this, [this] { zoom(0.5, view->width()); });
  connect(fit, &QPushButton::clicked, this, [this] {
    // A span of at least 2 stamps avoids dividing by zero on an empty run. For 600 free pixels and
    // 300 stamps the scale becomes 2 * 600 / 300 = 4. A run too long for the smallest scale shows
    // only its end, because following is switched on.
    const std::int64_t span = std::max<std::int64_t>(2, timeline_.end() - timeline_.begins());
    view->unitWidth = std::clamp(2.0 * (view->width() - TimelineView::kNames - 4) / span,
                                 kMinUnitWidth, kMaxUnitWidth);
    follow_ = true;
    refresh();
  });
  connect(exportButton, &QPushButton::clicked, this, &TimelineWindow::exportClick);
  connect(view, &TimelineView::cursorSet, this, [this] { readout->setText(readoutText()); });
  connect(view, &TimelineView::zoomAsked, this,
          [this](int steps, int x) { zoom(std::pow(2.0, steps), x); });
  // Going through the scroll bar limits the move to its range and leaves the update of left and
  // follow_ to scrolled().
  connect(view, &TimelineView::scrollAsked, this,
          [this](int units) { scroll->setValue(scroll->value() + units); });
  connect(view, &TimelineView::removeAsked, this, [this](int row) {
    timeline_.removeRow(static_cast<std::size_t>(row));
    refresh();
  });
  connect(scroll, &QScrollBar::valueChanged, this, &TimelineWindow::scrolled);
  timer_ = new QTimer(this);
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, &TimelineWindow::refresh);
}

void TimelineWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The timer runs only while the window is shown; the direct refresh() spares the first picture
  // the 100 ms wait.
  timer_->start();
  refresh();
}

void TimelineWindow::hideEvent(QHideEvent* e) {
  timer_->stop();
  QWidget::hideEvent(e);
}

void TimelineWindow::scrolled(int value) {
  // refresh() also moves the bar. Without this guard its own changes would come back here, round
  // an odd left stamp down to an even one and alter follow_.
  if (settingScroll_) return;
  view->left = std::int64_t{value} * 2;
  // Dragging the bar to its end resumes following; any other position stops it.
  follow_ = value >= scroll->maximum();
  view->update();
}

void TimelineWindow::refresh() {
  const std::int64_t visible = view->visibleStamps();
  const std::int64_t begin = timeline_.begins(), end = timeline_.end();
  // The left stamp that puts the newest time at the right edge, or the beginning when everything
  // fits. With begin 0, end 1000 and 200 visible it is 800, and the bar runs from 0 to 400 units.
  const std::int64_t last = std::max(begin, end - visible);
  if (follow_) view->left = last;
  // Also pulls the view forward when its left edge lies before the beginning of the timeline.
  view->left = std::clamp(view->left, begin, std::max(begin, last));
  settingScroll_ = true;
  scroll->setRange(static_cast<int>(begin / 2), static_cast<int>(last / 2));
  scroll->setPageStep(static_cast<int>(std::max<std::int64_t>(1, visible / 2)));
  scroll->setValue(static_cast<int>(view->left / 2));
  settingScroll_ = false;
  view->setMinimumHeight(TimelineView::kTop +
                         static_cast<int>(timeline_.rows().size()) * TimelineView::kRow + 4);
  if (view->cursor) readout->setText(readoutText());
  view->update();
}

void TimelineWindow::zoom(double factor, int x) {
  const double before = view->unitWidth;
  const double after = std::clamp(before * factor, kMinUnitWidth, kMaxUnitWidth);
  // At a zoom limit nothing may change, or the rounding below could still shift the view.
  if (after == before) return;
  // The time under x stays under x.
  const std::int64_t under = view->stampAt(std::max(x, TimelineView::kNames));
  view->unitWidth = after;
  const auto shift = static_cast<std::int64_t>(
      (std::max(x, TimelineView::kNames) - TimelineView::kNames) / (after / 2));
  view->left = under - shift;
  // Zooming around a point inside the waves ends following, since refresh() would otherwise
  // replace the left stamp just computed. A negative left after zooming out is clamped there.
  follow_ = follow_ && x >= view->width() - 4;
  refresh();
}

QString TimelineWindow::readoutText() const {
  if (!view->cursor) return {};
  const std::int64_t at = *view->cursor;
  QString out = "Время: " + stampText(at);
  for (const Timeline::Row& r : timeline_.rows()) {
    // The cursor is kept from going below 0 but may lie past the end or before a row's kept
    // history; such a row shows "?" and levelAt() is not asked.
    const bool known = at >= r.history.begins() && at <= timeline_.end();
    out += " | " + text(r.name) + ": " +
           (known ? QString(r.history.levelAt(at) ? "1" : "0") : QString("?"));
  }
  return out;
}

// The content is built in memory first, so an unknown ending throws before any file is touched.
// VCD takes the whole timeline, SVG the visible stamps, and PNG a grab of the view as painted,
// cursor included.
void TimelineWindow::exportTo(const QString& file) {
  const QString ending = QFileInfo(file).suffix().toLower();
  std::string bytes;
  if (ending == "vcd") {
    bytes = timelineVcd(timeline_);
  } else if (ending == "svg") {
    bytes = timelineSvg(timeline_, view->left, view->left + view->visibleStamps(), view->unitWidth);
  } else if (ending == "png") {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    view->grab().toImage().save(&buffer, "PNG");
    bytes = png.toStdString();
  } else {
    throw FileError("Диаграмма сохраняется в файлы .png, .svg или .vcd: «" + file.toStdString() +
                    "»");
  }
  writeFileReplacing(file.toStdString(), bytes, "диаграмма");
}

void TimelineWindow::exportClick() {
  QString name = askExportName();
  if (name.isEmpty()) return;
  // "run" becomes "run.png", while "run.txt" keeps its ending and is refused by exportTo(), whose
  // exception ends up in message.
  if (QFileInfo(name).suffix().isEmpty()) name += ".png";
  try {
    exportTo(name);
  } catch (const std::exception& e) {
    message(QString::fromStdString(e.what()));
  }
}

}  // namespace korvex
