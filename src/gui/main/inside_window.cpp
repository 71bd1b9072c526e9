/*
 * Shows a subcircuit element's own schematic in a dialog and colours its wires from the simulation
 * of the outer schematic. The constructor resolves the element to a definition, opens that
 * definition's bytes in a private Workbench and routes it, and only then builds the canvas that
 * paints it. The inner workbench supplies pictures and wire shapes, while the levels come from the
 * outer flat circuit through level(). A 100 ms timer repaints, so changes of level appear without
 * the simulation notifying this window.
 */
#include "gui/main/inside_window.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/error.h"
#include "export/field_drawing.h"
#include "sim/subcircuit.h"

namespace korvex {

class InsideWindow::Canvas : public QWidget {
 public:
  explicit Canvas(InsideWindow& owner) : QWidget(&owner), owner_(owner) {
    setObjectName("InsideField");
    const Schematic& s = owner.inside().model();
    // The field is at least 20 and at most 200 cells on a side, with two spare cells past the
    // outermost element: X = 30 and Width = 4 give 36 cells, so 361 pixels.
    int right = 20, bottom = 20;
    for (int i = 1; i <= s.ElementCount; ++i) {
      right = std::max(right, s.element(i).X + s.element(i).Width + 2);
      bottom = std::max(bottom, s.element(i).Y + s.element(i).Height + 2);
    }
    setFixedSize(std::min(right, 200) * kStep + 1, std::min(bottom, 200) * kStep + 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const Workbench& wb = owner_.inside();
    const Schematic& s = wb.model();
    for (int i = 1; i <= s.ElementCount; ++i) {
      const TElement& e = s.element(i);
      if (!e.Image) continue;
      const PixelRect r = pictureRect(e, kStep);
      p.drawImage(QRect(r.Left, r.Top, r.Width, r.Height), toQImage(e.Image->Picture));
    }
    const NodeGrid& wires = wb.wires().WireGrid;
    const NodeGrid& nets = wb.wires().NetGrid;
    const int half = kStep / 2;
    for (int c = 0; c < NodeGrid::kSide; ++c) {
      for (int r = 0; r < NodeGrid::kSide; ++r) {
        const int arms = wireArms(wires(c, r));
        if (arms < 0) continue;
        const int net = nets(c, r);
        const int level = net >= 0 ? owner_.level(static_cast<std::size_t>(net)) : -1;
        p.setPen(QPen(level > 0    ? QColor(220, 0, 0)
                      : level == 0 ? QColor(0, 0, 220)
                                   : Qt::gray,
                      2));
        const QPoint at(c * kStep, r * kStep);
        if (arms == 0) {
          p.setBrush(p.pen().color());
          p.drawEllipse(at, 3, 3);
          continue;
        }
        // An arm reaches half a step, 5 pixels, so the arms of two neighbouring cells meet in the
        // middle.
        if (arms & kWestArm) p.drawLine(at, at - QPoint(half, 0));
        if (arms & kEastArm) p.drawLine(at, at + QPoint(half, 0));
        if (arms & kNorthArm) p.drawLine(at, at - QPoint(0, half));
        if (arms & kSouthArm) p.drawLine(at, at + QPoint(0, half));
      }
    }
  }

 private:
  static constexpr int kStep = 10;
  InsideWindow& owner_;
};

InsideWindow::InsideWindow(QWidget* parent, Workbench& outer, int element)
    : QDialog(parent), outer_(outer), element_(element) {
  setObjectName("InsideWindow");
  const Schematic& s = outer.model();
  if (!s.validElement(element)) throw Refusal("Нет такого элемента");
  const TElement& e = s.element(element);
  const auto ref = e.Script ? subcircuitReference(*e.Script) : std::nullopt;
  const auto source = ref ? outer.subcircuits().sourceOf(*ref) : std::nullopt;
  if (!source) throw Refusal("Элемент " + e.Name + " не является микросхемой-схемой");
  elementName_ = e.Name;
  definition_ = *ref;
  inside_ = std::make_unique<Workbench>(outer.library(), &pictures_);
  inside_->openSchematicBytes(source->bytes, definition_);
  // Routing fills the wire and net grids that the canvas reads when it paints.
  inside_->reroute();
  setWindowTitle(QString::fromStdString("Схема внутри " + elementName_ + " — " + definition_ +
                                        " (только просмотр)"));
  auto* layout = new QVBoxLayout(this);
  status_ = new QLabel(this);
  layout->addWidget(status_);
  auto* scroll = new QScrollArea(this);
  canvas_ = new Canvas(*this);
  scroll->setWidget(canvas_);
  layout->addWidget(scroll);
  resize(std::min(canvas_->width() + 40, 900), std::min(canvas_->height() + 70, 700));
  connect(&timer_, &QTimer::timeout, this, &InsideWindow::refresh);
  timer_.start(100);
  refresh();
}

int InsideWindow::level(std::size_t n) const {
  const FlatCircuit* flat = outer_.simulation().builtFlatCircuit();
  const Schematic& s = outer_.model();
  // The outer schematic can change while this window is open: the element's number counts only as
  // long as it still carries the remembered name, and the instance must still have the remembered
  // definition. Otherwise -1 paints the wires grey.
  if (!flat || !s.validElement(element_) || s.element(element_).Name != elementName_) return -1;
  const SubcircuitInstance* inst = flat->instance(element_);
  if (!inst || inst->def->name != definition_ || n >= inst->netOf.size()) return -1;
  const auto& levels = outer_.simulation().NetLevels;
  // netOf translates an inner net to its number in the flat circuit: if netOf[2] is 17, net 2
  // takes its colour from levels[17].
  const std::uint32_t flatNet = inst->netOf[n];
  return flatNet < levels.size() ? levels[flatNet] != 0 : -1;
}

void InsideWindow::refresh() {
  status_->setText(QString::fromStdString(timeText(outer_.simulation().SimTime)));
  canvas_->update();
}

}  // namespace korvex
