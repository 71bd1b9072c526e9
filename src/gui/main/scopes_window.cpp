/*
 * Draws recorded traces as strips, with a ticked list that chooses which strips are shown. Ticks
 * are kept in channels_; after a change the layout is computed from them and the schematic, and
 * showChannels() copies the result into the widgets. Plotting is a separate step: plotChannels()
 * takes each visible strip's element from the schematic and draws its history up to the given
 * time.
 */
#include "gui/main/scopes_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>

namespace korvex {

ScopePanel::ScopePanel(QWidget* parent, int channel) : QWidget(parent) {
  setFixedSize(403, 60);
  auto* number = new QLabel(QString::number(channel), this);
  QFont f = number->font();
  f.setPointSize(24);
  f.setBold(true);
  number->setFont(f);
  number->setGeometry(2, 0, 22, 44);
  Image = new QLabel(this);
  Image->setGeometry(24, 1, 321, 40);
  auto* bar = new QScrollBar(Qt::Horizontal, this);
  bar->setGeometry(24, 43, 321, 14);
  bar->setValue(100);
  auto* scale = new QLabel("Масштаб", this);
  QFont small = scale->font();
  small.setPointSize(7);
  scale->setFont(small);
  scale->setGeometry(350, 0, 53, 14);
  auto* edit = new QLineEdit("10", this);
  edit->setGeometry(350, 16, 50, 20);
  auto* on = new QCheckBox("Вкл", this);
  on->setChecked(true);
  on->setGeometry(350, 40, 50, 18);
  // A strip stays hidden until showChannels() places it and makes it visible.
  hide();
}

// Builds a fresh pixmap on every call, so nothing of the previous plot remains.
void ScopePanel::plot(const TraceHistory& trace, std::int32_t simTime) {
  const int w = Image->width();
  QPixmap pm(w, 40);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setPen(QPen(Qt::black, 1));
  const std::vector<PlotPoint> pts = ScopePlot(trace, simTime, w);
  // Each point is joined to the one before it, so a plot of no points or a single one stays white.
  for (std::size_t i = 1; i < pts.size(); ++i) {
    p.drawLine(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y);
  }
  // Painting is ended before the pixmap is handed to the label, as it should not be copied while a
  // painter is active on it.
  p.end();
  Image->setPixmap(pm);
}

void TForm17::keyPressEvent(QKeyEvent* e) {
  // QDialog's own handler would reject the dialog on this key, so the event stops here. Esc with a
  // modifier still goes through.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) return;
  QDialog::keyPressEvent(e);
}

TForm17::TForm17(QWidget* parent, const Schematic& schematic)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      schematic_(schematic) {
  setObjectName("TForm17");
  setWindowTitle("Осциллографы");
  resize(614, 374);
  CheckListBox1 = new QListWidget(this);
  CheckListBox1->setFixedWidth(149);
  CheckListBox1->setMinimumHeight(60);
  auto* group = new QGroupBox("Показания осциллографов", this);
  auto* frame = new QWidget(group);
  frame->setObjectName("Frame181");
  frame->setMinimumSize(410, 60);
  // Strips are numbered from 1 and slot 0 stays null, so loops over the panels must start at 1.
  for (int n = 1; n <= 5; ++n) panels[static_cast<std::size_t>(n)] = new ScopePanel(frame, n);
  auto* gl = new QVBoxLayout(group);
  gl->addWidget(frame, 1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(CheckListBox1);
  layout->addWidget(group, 1);
  connect(CheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // itemChanged also fires when showChannels() sets the check states. Without this test the
    // handler would start a new layout from inside the one being shown.
    if (updating_) return;
    const int i = CheckListBox1->row(item);
    if (i >= 0 && static_cast<std::size_t>(i) < channels_.ticked.size()) {
      channels_.ticked[static_cast<std::size_t>(i)] = item->checkState() == Qt::Checked;
    }
    CheckListBox1ClickCheck();
  });
}

void TForm17::showChannels(const ScopeChannels& c) {
  updating_ = true;
  // Items are rebuilt only when their number changes, so a tick does not destroy the item whose
  // signal is being handled. New texts in a list of equal length are not noticed here.
  if (CheckListBox1->count() != static_cast<int>(c.items.size())) {
    CheckListBox1->clear();
    for (const auto& text : c.items) {
      auto* item = new QListWidgetItem(QString::fromStdString(text), CheckListBox1);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
  }
  // `ticked` must not be longer than `items`, since item() returns null past the end of the list.
  for (std::size_t i = 0; i < c.ticked.size(); ++i) {
    CheckListBox1->item(static_cast<int>(i))
        ->setCheckState(c.ticked[i] ? Qt::Checked : Qt::Unchecked);
  }
  for (int n = 1; n <= 5; ++n) {
    ScopePanel* p = panels[static_cast<std::size_t>(n)];
    p->move(0, c.panelTop[static_cast<std::size_t>(n)]);
    p->setVisible(c.panelVisible[static_cast<std::size_t>(n)]);
  }
  resize(width(), c.windowHeight);
  updating_ = false;
}

void TForm17::RefreshScopeList() {
  // The qualified name is needed: inside the class, the plain one means this method.
  korvex::RefreshScopeList(channels_, schematic_);
  // Emptying the list makes showChannels() rebuild it even when the number of channels is the
  // same, so that renamed ones get their new text.
  CheckListBox1->clear();
  showChannels(channels_);
}

void TForm17::CheckListBox1ClickCheck() {
  korvex::layoutScopeChannels(channels_, schematic_);
  showChannels(channels_);
}

void TForm17::tickChannel(int n) {
  // Channels count from 1 and ticks from 0: channel 3 sets ticked[2]. A number out of range ticks
  // nothing, but the layout is still refreshed.
  if (n >= 1 && static_cast<std::size_t>(n) <= channels_.ticked.size()) {
    channels_.ticked[static_cast<std::size_t>(n - 1)] = true;
  }
  CheckListBox1ClickCheck();
}

void TForm17::plotChannels(std::int32_t simTime) {
  for (int n = 1; n <= 5; ++n) {
    ScopePanel* p = panels[static_cast<std::size_t>(n)];
    // In Qt a child of a hidden window is not visible either, so nothing is drawn until the window
    // is shown.
    if (!p->isVisible()) continue;
    // The slot gives the element for strip n. If it names no valid element, an empty history is
    // plotted, which replaces the strip's old picture.
    const int e = schematic_.ScopeSlots[static_cast<std::size_t>(n)];
    static const TraceHistory kNone;
    p->plot(schematic_.validElement(e) ? schematic_.element(e).Trace : kNone, simTime);
  }
}

}  // namespace korvex
