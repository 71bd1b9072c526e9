#pragma once

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "sim/timeline.h"

namespace korvex {

// The rows of the timeline drawn on one time axis: names on the left, waves to the right.
class TimelineView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kNames = 150, kRow = 30, kTop = 24;

  TimelineView(const Timeline& timeline, QWidget* parent);

  double unitWidth = 4;   // pixels a time unit
  std::int64_t left = 0;  // the stamp at the left edge of the waves
  std::optional<std::int64_t> cursor;

  std::int64_t stampAt(int x) const;
  double xOf(std::int64_t stamp) const;
  // How many stamps the waves' width shows.
  std::int64_t visibleStamps() const;
  // The row under a point, or -1.
  int rowAt(QPoint p) const;

 signals:
  void cursorSet();
  void zoomAsked(int steps, int x);  // steps > 0: closer
  void scrollAsked(int units);
  void removeAsked(int row);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  const Timeline& timeline_;
};

// "Временная диаграмма": the oscilloscope channels and the nets the user added, on one time
// axis, with zoom, scrolling back over the run, a cursor and the exports.
class TimelineWindow : public QWidget {
  Q_OBJECT
 public:
  TimelineWindow(QWidget* parent, Timeline& timeline);

  // Follows the timeline: the scroll bar's range and, while following, the newest time.
  void refresh();
  // Zoom by a factor around the wave pixel x (kept under it).
  void zoom(double factor, int x);
  // The cursor's time and each row's level there; empty without a cursor.
  QString readoutText() const;
  // Writes PNG, SVG or VCD by the file's ending. Throws FileError naming the file.
  void exportTo(const QString& file);
  void exportClick();

  TimelineView* view;
  QScrollBar* scroll;
  QPushButton *zoomIn, *zoomOut, *fit, *exportButton;
  QLabel* readout;
  QLabel* bound;
  // The file dialog's answer; tests replace it. Empty when cancelled.
  std::function<QString()> askExportName;
  // Where failures go; tests replace it.
  std::function<void(const QString&)> message;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void scrolled(int value);
  Timeline& timeline_;
  QTimer* timer_;
  bool follow_ = true;  // the newest time stays at the right edge
  bool settingScroll_ = false;
};

}  // namespace korvex
