/*
 * Shows the schematic as a scrollable field and turns mouse, wheel, key and drop input into calls
 * on the Workbench. Wires lie in one XOR layer, the rubber band and target dot in a second;
 * element pictures are child widgets above them, found by image Id. The widgets hand their mouse
 * events through callbacks to FieldView, which holds the state of the gesture under way. XOR
 * drawing is undone by repeating it, so wires must be erased before the grids change and drawn
 * again after, which wiresAboutToChange() and wiresChanged() do.
 */
#include "gui/editor/field_view.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

#include "gui/common/qt_pictures.h"
#include "gui/editor/field_painter.h"
#include "workbench/check.h"
#include "workbench/editing.h"
#include "workbench/pin_zone.h"

namespace korvex {

namespace {

// The position is relative to the widget that got the event, so one from an element picture needs
// pic->pos() added before it means a place on the panel.
MouseInput inputOf(QMouseEvent* e) {
  return {e->button(), (e->modifiers() & Qt::ControlModifier) != 0, e->position().toPoint()};
}

TPoint pointOf(QPoint p) { return {p.x(), p.y()}; }

// Shortest pause in milliseconds between two routes of a drag, about sixty a second.
constexpr int kFrameMs = 16;

}  // namespace

// Starts hidden and without a place; refresh() gives it both. Mouse tracking brings moves with no
// button held, which the hover mark on pins needs.
ElementPicture::ElementPicture(QWidget* parent, const ElementImage* image, const Workbench& wb)
    : QWidget(parent), image_(image), wb_(wb) {
  setAttribute(Qt::WA_TranslucentBackground);
  setMouseTracking(true);
  hide();
}

// A second call with the same four values removes the mark, so a caller erases by repeating its
// call. The change is seen only after refresh().
void ElementPicture::toggleMark(int cx, int cy, int diameter, std::uint32_t colour) {
  const Mark m{cx, cy, diameter, colour};
  const auto it = std::find(marks_.begin(), marks_.end(), m);
  if (it == marks_.end()) {
    marks_.push_back(m);
  } else {
    marks_.erase(it);
  }
}

// Brings the widget in line with the model. The geometry comes first because the bitmap is then
// fitted into the widget's new size; an element index that is no longer valid leaves the place as
// it was.
void ElementPicture::refresh() {
  const Schematic& s = wb_.model();
  if (s.validElement(image_->Tag)) {
    const PixelRect r = pictureRect(s.element(image_->Tag), wb_.gridStep());
    setGeometry(r.Left, r.Top, r.Width, r.Height);
  }
  setVisible(image_->Visible);
  const std::int32_t desktop = wb_.options().Desktop;
  Bitmap marked;
  // Marks go onto a copy at the bitmap's own scale, so the model's picture stays unmarked and the
  // dots are scaled along with it.
  if (!marks_.empty()) {
    marked = image_->Picture;
    for (const Mark& m : marks_) xorDot(marked, m.cx, m.cy, m.diameter, m.colour);
  }
  const Bitmap& b = marks_.empty() ? image_->Picture : marked;
  const QSize size =
      b.empty() ? QSize() : QSize(b.width, b.height).scaled(this->size(), Qt::KeepAspectRatio);
  // syncPictures() comes here for every picture after each guarded command, so keying and scaling
  // are skipped while nothing has changed. The bitmap compared includes the marks, so a toggled
  // dot counts as a change.
  if (b == source_ && size == sourceSize_ && desktop == sourceDesktop_) return;
  source_ = b;
  sourceSize_ = size;
  sourceDesktop_ = desktop;
  QImage picture = toQImage(b).convertToFormat(QImage::Format_ARGB32);
  if (!picture.isNull()) {
    // The bottom-left pixel's colour is transparent.
    const QRgb key = picture.pixel(0, picture.height() - 1);
    for (int y = 0; y < picture.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < picture.width(); ++x) {
        // Zero clears the alpha too, which scalePicture() takes as transparent.
        if (line[x] == key) line[x] = 0;
      }
    }
  }
  shown_ = scalePicture(picture, size, toRgb(desktop));
  update();
}

void ElementPicture::paintEvent(QPaintEvent*) {
  if (shown_.isNull()) return;
  QPainter p(this);
  p.drawImage(QPoint(0, 0), shown_);
}

void ElementPicture::mousePressEvent(QMouseEvent* e) {
  if (onPress) onPress(this, inputOf(e));
}

void ElementPicture::mouseMoveEvent(QMouseEvent* e) {
  if (onMove) onMove(this, inputOf(e));
}

void ElementPicture::mouseReleaseEvent(QMouseEvent* e) {
  if (onRelease) onRelease(this, inputOf(e));
}

void ElementPicture::mouseDoubleClickEvent(QMouseEvent* e) {
  // The double-click comes in place of the second press, which is handled as usual after it.
  const MouseInput in = inputOf(e);
  // The double-click handler may end with this widget deleted through imageFreed(). The QPointer
  // is null then, and no member may be touched any more.
  QPointer<ElementPicture> self(this);
  if (e->button() == Qt::LeftButton && onDoubleClick) onDoubleClick(this);
  if (!self) return;
  if (onPress) onPress(this, in);
  // A modal dialog opened by the double click took the release that ends it: give it to the
  // picture now, so that no press stays armed without a button held.
  if (self && !(QGuiApplication::mouseButtons() & e->button()) && onRelease) onRelease(this, in);
}

FieldImage::FieldImage(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

// Both layers are made anew for the grid step and cleared, so wires, band and target dot are gone
// afterwards and the owner has to reset what it holds as drawn.
void FieldImage::setBackground(int gridStep, QRgb desktop, QRgb grid) {
  gridStep_ = gridStep;
  desktop_ = desktop & 0xFFFFFF;
  grid_ = grid & 0xFFFFFF;
  layer_ = makeFieldImage(gridStep);
  layer_.fill(0);
  marks_ = QImage(layer_.size(), QImage::Format_Grayscale8);
  marks_.fill(0);
  resize(layer_.size());
  update();
}

// Builds the visible pixels of an area by XORing both layers onto the desktop colour. On desktop
// FFFFFF a wire value of FFFFFF shows as 000000, and a mark on top of that wire gives FFFFFF
// again. The image starts at the clipped area's corner, hence the subtraction of r.top() and
// r.left().
QImage FieldImage::compose(const QRect& area) const {
  const QRect r = area & layer_.rect();
  QImage out(r.size(), QImage::Format_RGB32);
  const int g = gridStep_;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const auto* wires = reinterpret_cast<const QRgb*>(layer_.constScanLine(y));
    const uchar* marks = marks_.constScanLine(y);
    auto* to = reinterpret_cast<QRgb*>(out.scanLine(y - r.top()));
    const bool dotRow = y % g == 0;
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb v = wires[x] & 0xFFFFFF;
      const uchar m = marks[x];
      QRgb shown;
      // Grid dots show only where both layers are empty, so erasing a wire brings its dots back
      // without drawing the grid again. With a step of 10 they lie at 0, 10, 20 and so on.
      if (v == 0 && m == 0) {
        shown = dotRow && x % g == 0 ? grid_ : desktop_;
      } else {
        shown = desktop_ ^ v ^ (m ? 0xFFFFFFu : 0u);
      }
      to[x - r.left()] = 0xFF000000u | shown;
    }
  }
  return out;
}

QImage FieldImage::composed() const { return compose(layer_.rect()); }

void FieldImage::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  // Composing just the exposed rectangles keeps small updates, such as the target dot's, cheap.
  for (const QRect& area : e->region()) {
    const QRect r = area & layer_.rect();
    if (!r.isEmpty()) p.drawImage(r.topLeft(), compose(r));
  }
}

void FieldImage::mousePressEvent(QMouseEvent* e) {
  if (onPress) onPress(inputOf(e));
}

void FieldImage::mouseMoveEvent(QMouseEvent* e) {
  if (onMove) onMove(inputOf(e));
}

void FieldImage::mouseReleaseEvent(QMouseEvent* e) {
  if (onRelease) onRelease(inputOf(e));
}

// Builds the panel, the field, three context menus and the routing timer, then registers with the
// workbench and the application. The workbench must outlive the view, because the destructor takes
// these registrations back.
FieldView::FieldView(Workbench& wb, QWidget* parent) : QScrollArea(parent), wb_(wb) {
  setObjectName("Frame21");
  panel_ = new QWidget;
  panel_->setObjectName("Panel1");
  panel_->setAutoFillBackground(true);
  QPalette pal = panel_->palette();
  pal.setColor(QPalette::Window, Qt::white);
  panel_->setPalette(pal);
  field_ = new FieldImage(panel_);
  field_->setObjectName("Image1");
  // The field sits 2 pixels inside the panel, so panel coordinates, in which the pictures are
  // placed, are field coordinates plus 2.
  field_->move(2, 2);
  setWidget(panel_);
  setWidgetResizable(false);
  field_->onPress = [this](const MouseInput& in) { Frame21Image1MouseDown(in); };
  field_->onMove = [this](const MouseInput& in) { Frame21Image1MouseMove(in); };
  field_->onRelease = [this](const MouseInput& in) { Frame21Image1MouseUp(in); };
  netMenu_ = new QMenu(this);
  netMenu_->setObjectName("PopupMenu2");
  connect(netMenu_->addAction("Удалить все соединение"), &QAction::triggered, this, [this] {
    guarded([this] {
      wb_.deleteNet(HoverNet);
      emit netCountChanged(static_cast<int>(wb_.model().NetList.size()));
    });
  });
  connect(netMenu_->addAction("Добавить в диаграмму"), &QAction::triggered, this, [this] {
    const auto& nets = wb_.model().NetList;
    // menuNet_ dates from the moment the menu opened, so it is checked against the net list as it
    // is now.
    if (menuNet_ < 0 || menuNet_ >= static_cast<int>(nets.size())) return;
    const auto& members = nets[static_cast<std::size_t>(menuNet_)];
    if (!members.empty()) emit addToTimeline(members.front().Element, members.front().Pin);
  });
  pinMenu_ = new QMenu(this);
  pinMenu_->setObjectName("PopupMenu3");
  connect(pinMenu_->addAction("Отсоединить"), &QAction::triggered, this,
          [this] { guarded([this] { wb_.disconnectPin(wireSource_.Element, wireSource_.Pin); }); });
  connect(pinMenu_->addAction("Добавить в диаграмму"), &QAction::triggered, this,
          [this] { emit addToTimeline(wireSource_.Element, wireSource_.Pin); });
  insideMenu_ = new QMenu(this);
  insideMenu_->setObjectName("PopupMenu4");
  connect(insideMenu_->addAction("Показать схему внутри"), &QAction::triggered, this,
          [this] { emit insideRequested(insideOf_); });
  // Single shot, because dragStep() starts it again whenever another route is needed.
  dragRoute_.setSingleShot(true);
  connect(&dragRoute_, &QTimer::timeout, this, [this] { guarded([this] { rerouteAndRedraw(); }); });
  sinceRoute_.start();
  wb_.addSchematicObserver(this);
  wb_.setWireView(this);
  // A filter on the application sees the wheel events of all the window's controls, which
  // eventFilter() turns over to the field.
  qApp->installEventFilter(this);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
}

FieldView::~FieldView() {
  qApp->removeEventFilter(this);
  wb_.setWireView(nullptr);
  wb_.removeSchematicObserver(this);
}

// Sets the field up for the current grid step and colours. The wires are cleared together with the
// layer, so they stay away until the next route; ComboBox1Change() asks for one right after.
void FieldView::DesktopSetup() {
  wb_.clearWires();
  field_->setBackground(wb_.gridStep(), toRgb(wb_.options().Desktop), toRgb(wb_.options().Grid));
  // The layer starts empty, which is how the emptied WireGrid looks drawn; no band on it.
  wiresDrawn_ = true;
  drawnHover_ = -1;
  drawnShorts_.clear();
  bandDrawn_ = false;
  panel_->resize(field_->width() + 4, field_->height() + 4);
  // Line art follows the desktop colour.
  syncPictures();
}

// XORed onto the desktop, this pen gives pure blue: desktop FFFFFF makes the pen FFFF00, and
// FFFFFF ^ FFFF00 is 0000FF.
QRgb FieldView::highlightPen() const { return field_->desktop() ^ 0x0000FF; }

// Draws the wires when they are off and erases them when they are on, by the same XOR. The hovered
// and shorted nets are recorded on drawing and reused on erasing, because another pen would leave
// coloured remains. The grids and the grid step must be the same for both calls too.
void FieldView::DrawField() {
  // Without Sel_conn no net is coloured, whatever HoverNet says.
  if (!wiresDrawn_) {
    drawnHover_ = wb_.options().SelConn ? HoverNet : -1;
    drawnShorts_ = shortedNets(wb_.model());
  }
  korvex::DrawField(field_->layer(), wb_.wires().WireGrid, wb_.wires().NetGrid, wb_.gridStep(),
                    drawnHover_, highlightPen(), drawnShorts_, field_->desktop() ^ 0xFF0000);
  wiresDrawn_ = !wiresDrawn_;
  field_->update();
}

// Moves the highlight to another net, or to none for -1. With highlighting off only HoverNet is
// stored. If the wires are off, or were drawn with another net than HoverNet, the whole layer is
// toggled twice, which leaves it on or off as it was.
void FieldView::changeHover(int net) {
  const bool coloured = wb_.options().SelConn;
  if (!coloured || !wiresDrawn_ || drawnHover_ != HoverNet) {
    if (coloured) DrawField();
    HoverNet = net;
    if (coloured) DrawField();
    return;
  }
  // Only the wires of the two nets change colour: erased and drawn again where they lie.
  const QRect area = netsArea(wb_.wires().NetGrid, wb_.gridStep(), drawnHover_, net);
  korvex::DrawField(field_->layer(), wb_.wires().WireGrid, wb_.wires().NetGrid, wb_.gridStep(),
                    drawnHover_, highlightPen(), drawnShorts_, field_->desktop() ^ 0xFF0000, area);
  // The net changes between the two calls: the first erases with the old pens, the second draws
  // with the new ones, inside an area that covers both nets.
  HoverNet = drawnHover_ = net;
  korvex::DrawField(field_->layer(), wb_.wires().WireGrid, wb_.wires().NetGrid, wb_.gridStep(),
                    drawnHover_, highlightPen(), drawnShorts_, field_->desktop() ^ 0xFF0000, area);
  field_->update(area);
}

void FieldView::rerouteAndRedraw() { wb_.rerouteAndRedraw(); }

// A route still waiting in the timer is dropped, as this change takes its place. The erasing has
// to happen now, while the grids still hold the wires that were drawn.
void FieldView::wiresAboutToChange() {
  dragRoute_.stop();
  DrawField();
}

void FieldView::wiresChanged() {
  DrawField();
  // Counted from the end of a route, so the time spent routing does not shorten the pause before
  // the next one.
  sinceRoute_.restart();
}

void FieldView::RepaintElements() {
  // The pictures' places follow from the cells at the new zoom.
  syncPictures();
}

// Index 0 is a step of 3 pixels, index 7 one of 10. The layer must have its new size before the
// wires are drawn into it, so the route comes last.
void FieldView::ComboBox1Change(int index) {
  wb_.setGridStep(index + 3);
  DesktopSetup();
  RepaintElements();
  // The wires come back at once at the new zoom.
  rerouteAndRedraw();
}

// Scrolls down the field, or across it with shift; a common wheel notch of 120 moves the bar by
// 15. A band on show is taken off first, since the field moves away under the pointer.
void FieldView::FormMouseWheel(bool shift, int delta) {
  if (bandShown_) {
    // The anchor stays: the release still selects.
    if (bandDrawn_) toggleBand(bandCorner_);
    bandDrawn_ = false;
    bandShown_ = false;
    field_->update();
  }
  const int d = delta / 8;
  QScrollBar* bar = shift ? horizontalScrollBar() : verticalScrollBar();
  bar->setValue(bar->value() - d);
}

void FieldView::wheelEvent(QWheelEvent* e) {
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  const QPoint delta = e->angleDelta();
  // A wheel that reports only sideways movement is used as well, its x taking the place of y.
  FormMouseWheel(shift, delta.y() != 0 ? delta.y() : delta.x());
  e->accept();
}

// Takes wheel events from the controls of the view's own window and scrolls the field with them.
// Those of other windows pass through, and so do all of them when the view is itself the window.
bool FieldView::eventFilter(QObject* watched, QEvent* e) {
  // The scroll area follows its panel's size through the same hook.
  if (e->type() != QEvent::Wheel || !watched->isWidgetType()) {
    return QScrollArea::eventFilter(watched, e);
  }
  auto* w = static_cast<QWidget*>(watched);
  if (w->window() != window() || window() == this) return QScrollArea::eventFilter(watched, e);
  auto* wheel = static_cast<QWheelEvent*>(e);
  // Judged by what lies under the pointer, at whichever parent the event has reached.
  const QWidget* under =
      window()->childAt(window()->mapFromGlobal(wheel->globalPosition().toPoint()));
  const bool keeper =
      wheelKeeper_ && under && (under == wheelKeeper_ || wheelKeeper_->isAncestorOf(under));
  // wheelKeeper_ and its children keep their wheel, except while a band is shown; the field then
  // scrolls whatever lies under the pointer.
  if (keeper && !bandShown_) return false;
  // The window's wheel is the field's, and no other control acts on it.
  wheelEvent(wheel);
  // True stops the event here, so the control under the pointer does not act on it too.
  return true;
}

// Shows the description of the pin under the pointer. A point outside the viewport counts as no
// pin, element 0 and pin -1, since parts of the panel scrolled out of sight would otherwise answer
// there.
bool FieldView::event(QEvent* e) {
  if (e->type() != QEvent::ToolTip) return QScrollArea::event(e);
  const QPoint global = static_cast<QHelpEvent*>(e)->globalPos();
  const TConn under =
      viewport()->rect().contains(viewport()->mapFromGlobal(global))
          ? pinUnder(wb_.model(), pointOf(panel_->mapFromGlobal(global)), wb_.gridStep())
          : TConn{0, -1};
  const std::string text = describePin(wb_.model(), under.Element, under.Pin, runIsOn && runIsOn());
  if (text.empty()) {
    QToolTip::hideText();
    e->ignore();
  } else {
    QToolTip::showText(global, QString::fromStdString(text), this);
  }
  return true;
}

ElementPicture* FieldView::pictureOf(std::uint64_t id) const {
  const auto it = pictures_.find(id);
  return it == pictures_.end() ? nullptr : it->second;
}

void FieldView::syncPictures() {
  for (auto& [id, pic] : pictures_) pic->refresh();
}

// The panel owns the widget as its parent, while pictures_ finds it by the image's Id. It stays
// hidden until its first refresh().
void FieldView::imageCreated(ElementImage& image) {
  auto* pic = new ElementPicture(panel_, &image, wb_);
  pic->onPress = [this](ElementPicture* p, const MouseInput& in) { Image1MouseDown(p, in); };
  pic->onMove = [this](ElementPicture* p, const MouseInput& in) { Image1MouseMove(p, in); };
  pic->onRelease = [this](ElementPicture* p, const MouseInput& in) { Image1MouseUp(p, in); };
  pic->onDoubleClick = [this](ElementPicture* p) { Image1DblClick(p); };
  pictures_[image.Id] = pic;
}

void FieldView::imageFreed(ElementImage& image) {
  // A pin mark on a picture that goes is forgotten, never drawn again.
  for (PinMark* m : {&hoverMark_, &targetMark_}) {
    if (m->image == &image) *m = PinMark{};
  }
  const auto it = pictures_.find(image.Id);
  if (it == pictures_.end()) return;
  // The widget holds a pointer to the image, so it must not outlast it.
  delete it->second;
  pictures_.erase(it);
}

template <typename F>
void FieldView::guarded(F&& f) {
  // An exception becomes a commandFailed signal here and does not travel on into Qt's event loop.
  // The pictures are refreshed either way, so they show the model as the command left it.
  try {
    f();
  } catch (const std::exception& e) {
    emit commandFailed(QString::fromStdString(e.what()));
  }
  syncPictures();
}

// Adds the pin's dot to its picture or, called again, removes it. A mark whose element or pin is
// not in the model is passed over.
void FieldView::togglePinMark(PinMark& mark) {
  const ElementImage* img = mark.image;
  if (!img || !wb_.model().validElement(img->Tag)) return;
  const TElement& e = wb_.model().element(img->Tag);
  if (mark.pin < 0 || static_cast<std::size_t>(mark.pin) >= e.Pins.size()) return;
  const TPin& p = e.Pins[static_cast<std::size_t>(mark.pin)];
  // Red where the picture shows the desktop colour.
  const std::uint32_t colour = field_->desktop() ^ 0x00FF0000;
  if (ElementPicture* pic = pictureOf(img->Id)) {
    // In bitmap pixels, 10 to a cell, with the dot set 5 inwards from the side: DX 0 and DY 2 give
    // (5, 20), DX 4 and DY 2 give (35, 20).
    pic->toggleMark(p.DX * 10 + (p.DX == 0 ? 5 : -5), p.DY * 10, 10, colour);
    pic->refresh();
  }
}

void FieldView::hidePinMark(PinMark& mark) {
  // Toggling a mark that is not shown would draw it, so this test lets callers hide at any time.
  if (!mark.shown) return;
  togglePinMark(mark);
  mark.shown = false;
}

// Overwrites the old mark without erasing it, so callers hide that one first.
void FieldView::showPinMark(PinMark& mark, const ElementImage* image, int pin) {
  mark = {true, image, pin};
  togglePinMark(mark);
}

// Draws or erases the dot from the node's c and r alone, so callers may clear its code before or
// after. The diameter is a multiple of 5: a step of 12 gives 10, and a step of 4 gives 0, which
// still marks one pixel.
void FieldView::toggleTargetNode() {
  const int g = wb_.gridStep();
  const int d = 5 * (g / 5);
  xorFieldDot(field_->marks(), targetNode_.c * g, targetNode_.r * g, d, 0x00FFFFFF);
  field_->update(QRect(targetNode_.c * g - d, targetNode_.r * g - d, 2 * d + 1, 2 * d + 1));
}

// XORs the band from the anchor to this corner; erasing it takes the same corner and an unmoved
// anchor.
void FieldView::toggleBand(QPoint corner) {
  DrawSelectionRectangle(field_->marks(), bandAnchor_, corner);
  // Its four sides only.
  const QRect r = QRect(bandAnchor_, corner).normalized();
  field_->update(QRect(r.left(), r.top(), r.width(), 1));
  field_->update(QRect(r.left(), r.bottom(), r.width(), 1));
  field_->update(QRect(r.left(), r.top(), 1, r.height()));
  field_->update(QRect(r.right(), r.top(), 1, r.height()));
}

// A left press on a pin starts a wire. Without Ctrl a drag is armed as well, but the move and
// release handlers look at wiring_ first. A right press opens a menu for a connected pin, or for
// the body of a chip whose script refers to a subcircuit. Presses during wiring are ignored.
void FieldView::Image1MouseDown(ElementPicture* pic, const MouseInput& in) {
  if (in.button != Qt::LeftButton && in.button != Qt::RightButton) return;
  const int e = pic->image()->Tag;
  if (wiring_ || !wb_.model().validElement(e)) return;
  if (in.button == Qt::LeftButton) {
    releaseAbandoned_ = false;
    wb_.beginGesture();  // a drag is one step
  }
  const int hit = pinZoneHit(wb_.model().element(e), in.pos.x(), in.pos.y(), wb_.gridStep());
  if (in.button == Qt::RightButton) {
    if (hit >= 0 && wb_.IsPinConnected(e, hit)) {
      wireSource_ = {e, hit};
      pinMenu_->popup(pic->mapToGlobal(in.pos));
    } else if (hit < 0) {
      const TElement& el = wb_.model().element(e);
      if (el.kind() == ElementKind::Chip && el.Script && subcircuitReference(*el.Script)) {
        insideOf_ = e;
        insideMenu_->popup(pic->mapToGlobal(in.pos));
      }
    }
    return;
  }
  if (hit >= 0) {
    wiring_ = true;
    wireSource_ = {e, hit};
    targetMark_.shown = false;
    pic->setCursor(Qt::CrossCursor);
  }
  dragGrip_ = in.pos;
  if (!in.ctrl) {
    dragArmed_ = true;
    // An unselected element pressed becomes the selection, so that this very drag moves it.
    if (hit < 0 && !wb_.model().element(e).Selected) {
      wb_.selectByClick(e, false);
      syncPictures();
    }
  }
}

// While wiring, marks the pin under the pointer or, failing that, the node of a net there;
// otherwise it drags, or marks the hovered pin. The pressed picture keeps receiving the moves
// wherever the pointer goes, so its position is added to find what lies beneath.
void FieldView::Image1MouseMove(ElementPicture* pic, const MouseInput& in) {
  const int e = pic->image()->Tag;
  if (!wb_.model().validElement(e)) return;
  if (wiring_) {
    const QPoint p = in.pos + pic->pos();
    hidePinMark(targetMark_);
    const TConn pin = pinUnder(wb_.model(), pointOf(p), wb_.gridStep());
    if (pin.Element) {
      showPinMark(targetMark_, wb_.model().element(pin.Element).Image.get(), pin.Pin);
      return;
    }
    const TPoint node = nearestNode(pointOf(p), wb_.gridStep());
    const int c = node.X, r = node.Y;
    if (NodeGrid::inside(c, r) && wb_.wires().NetGrid(c, r) != -1) {
      // Code 0 means no dot is drawn, so each toggle is tied to a test of it. On the same node the
      // dot simply stays.
      if (targetNode_.code != 0 && targetNode_.c == c && targetNode_.r == r) return;
      if (targetNode_.code != 0) toggleTargetNode();
      targetNode_ = {wb_.wires().WireGrid(c, r), c, r};
      if (targetNode_.code != 0) toggleTargetNode();
    } else {
      if (targetNode_.code != 0) toggleTargetNode();
      targetNode_.code = 0;
    }
    return;
  }
  if (dragArmed_) {
    dragStep(pic, in.pos);
    return;
  }
  hidePinMark(hoverMark_);
  const int hit = pinZoneHit(wb_.model().element(e), in.pos.x(), in.pos.y(), wb_.gridStep());
  if (hit >= 0) showPinMark(hoverMark_, pic->image(), hit);
}

// Positions are relative to the pressed picture, which itself moves during the drag, so the
// distance from dragGrip_ is what the picture still lags behind, not the whole way. With the grip
// at x 5 and the pointer at x 17, that is 12 pixels.
void FieldView::dragStep(ElementPicture* pressed, QPoint at) {
  const QPoint d = at - dragGrip_;
  for (int k : wb_.dragSelection(pressed->image()->Tag, d.x(), d.y())) {
    const TElement& e = wb_.model().element(k);
    if (ElementPicture* pic = pictureOf(e.Image->Id)) {
      const PixelRect r = pictureRect(e, wb_.gridStep());
      pic->move(r.Left, r.Top);
    }
  }
  // Routing follows the latest positions once a frame; mouse moves in between only move
  // pictures, so a slow route never holds the pointer back.
  if (wb_.options().DrawConn && !dragRoute_.isActive()) {
    // Waits out the rest of the frame: 5 ms after the last route leaves 11 ms, and 40 ms after it
    // leaves 0.
    dragRoute_.start(std::max<qint64>(0, kFrameMs - sinceRoute_.elapsed()));
  }
}

void FieldView::Image1MouseUp(ElementPicture* pic, const MouseInput& in) {
  if (in.button != Qt::LeftButton) return;
  // abandonGesture() has already ended this gesture, so its late release only clears the flag.
  if (std::exchange(releaseAbandoned_, false)) return;
  // Ends the gesture on every way out below, after the commands have run, even when the element is
  // gone.
  struct GestureEnd {
    Workbench& wb;
    ~GestureEnd() { wb.endGesture(); }
  } gestureEnd{wb_};
  dragArmed_ = false;
  const int e = pic->image()->Tag;
  if (!wb_.model().validElement(e)) return;
  if (wiring_) {
    guarded([&] {
      const TConn target = pinUnder(wb_.model(), pointOf(in.pos + pic->pos()), wb_.gridStep());
      pic->unsetCursor();
      // Cleared before dropWire(), so that an exception from it does not leave the view wiring.
      wiring_ = false;
      int wireNet = -1;
      // The dot is erased and its net read before dropWire() can change the grids.
      if (targetNode_.code != 0) {
        targetNode_.code = 0;
        toggleTargetNode();
        wireNet = wb_.wires().NetGrid(targetNode_.c, targetNode_.r);
      }
      hidePinMark(targetMark_);
      if (dropWire(wb_, wireSource_, wireNet, target)) {
        emit netCountChanged(static_cast<int>(wb_.model().NetList.size()));
      }
    });
    return;
  }
  guarded([&] {
    wb_.settleDrop();  // never left hidden under another element
    wb_.selectByClick(e, in.ctrl);
    // Routed at once even with DrawConn off, when the drag itself asked for no routes.
    rerouteAndRedraw();
  });
}

void FieldView::Image1DblClick(ElementPicture* pic) {
  const int e = pic->image()->Tag;
  if (!wb_.model().validElement(e)) return;
  switch (kindInfo(wb_.model().element(e).kind()).doubleClick) {
    case DoubleClick::Toggle:
      if (hoverMark_.image == pic->image()) hoverMark_ = PinMark{};  // went with the old picture
      wb_.toggleSwitch(e);
      pic->refresh();
      break;
    case DoubleClick::GeneratorDialog:
      emit generatorDoubleClicked(e);
      break;
    case DoubleClick::ShowScopes:
      emit scopeDoubleClicked(e);
      break;
    case DoubleClick::None:
      break;
  }
}

// A right press relies on the net that the last mouse move found under the pointer. A left press
// only sets the anchor; the band is first drawn by a move.
void FieldView::Frame21Image1MouseDown(const MouseInput& in) {
  if (in.button == Qt::LeftButton) releaseAbandoned_ = false;
  if (in.button == Qt::RightButton) {
    if (HoverNet != -1) {
      menuNet_ = HoverNet;
      netMenu_->popup(field_->mapToGlobal(in.pos));
    }
  } else if (in.button == Qt::LeftButton) {
    bandAnchor_ = bandCorner_ = in.pos;
    bandShown_ = true;
    bandDrawn_ = false;
  }
}

void FieldView::Frame21Image1MouseMove(const MouseInput& in) {
  hidePinMark(hoverMark_);
  if (bandShown_) {
    // The new band goes on before the old one comes off. With XOR the order makes no difference,
    // and pixels that both share end up on.
    toggleBand(in.pos);
    if (bandDrawn_) toggleBand(bandCorner_);
    bandDrawn_ = true;
    bandCorner_ = in.pos;
  }
  const int n = netUnder(wb_.wires(), pointOf(in.pos), wb_.gridStep());
  // Moves along the same net redraw nothing.
  if (n != HoverNet) changeHover(n);
}

void FieldView::Frame21Image1MouseUp(const MouseInput& in) {
  if (in.button != Qt::LeftButton) return;
  if (std::exchange(releaseAbandoned_, false)) return;
  // A release inside the field image makes a click, which comes first.
  if (field_->rect().contains(in.pos)) wb_.deselectAll();
  if (bandShown_) {
    bandShown_ = false;
    if (bandDrawn_) toggleBand(bandCorner_);
    bandDrawn_ = false;
    field_->update();
  }
  // Runs even when a wheel turn has taken the band off the screen, from the pressed point to the
  // released one.
  wb_.selectInBand(pointOf(bandAnchor_), pointOf(in.pos), wb_.options().Full);
  bandAnchor_ = QPoint(0, 0);
  syncPictures();
}

// acceptedDrop names the one MIME type taken; while it is empty the field refuses all drops.
void FieldView::dragEnterEvent(QDragEnterEvent* e) {
  if (!acceptedDrop.isEmpty() && e->mimeData()->hasFormat(acceptedDrop)) {
    e->acceptProposedAction();
  } else {
    e->ignore();
  }
}

void FieldView::dragMoveEvent(QDragMoveEvent* e) {
  if (!acceptedDrop.isEmpty() && e->mimeData()->hasFormat(acceptedDrop)) {
    e->acceptProposedAction();
  } else {
    e->ignore();
  }
}

void FieldView::dropEvent(QDropEvent* e) {
  if (acceptedDrop.isEmpty() || !e->mimeData()->hasFormat(acceptedDrop)) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  // Mapping from the viewport takes in both the scroll position and the panel's margin.
  const QPoint at = field_->mapFrom(viewport(), e->position().toPoint());
  const int g = wb_.gridStep();
  // Rounds down below zero too, where plain division goes towards zero: with a step of 10, -5
  // gives -1 and not 0, and -10 gives -1.
  const auto floorDiv = [g](int v) { return v >= 0 ? v / g : -((-v + g - 1) / g); };
  emit dropped(e->mimeData(), floorDiv(at.x()), floorDiv(at.y()));
}

// Arrow keys move the selection by 1, or by 5 with Shift. With nothing selected, another modifier
// held or a mouse gesture under way, the key goes to the scroll area.
void FieldView::keyPressEvent(QKeyEvent* e) {
  const int k = e->key();
  const bool arrow =
      k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down;
  // Arrows on the number pad carry this modifier and should work like the others.
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  const Schematic& s = wb_.model();
  bool anySelected = false;
  for (int i = 1; i <= s.ElementCount && !anySelected; ++i) anySelected = s.element(i).Selected;
  if (!arrow || (mods != Qt::NoModifier && mods != Qt::ShiftModifier) || !anySelected || wiring_ ||
      dragArmed_ || bandShown_) {
    QScrollArea::keyPressEvent(e);
    return;
  }
  const int step = mods == Qt::ShiftModifier ? 5 : 1;
  const int dx = k == Qt::Key_Left ? -step : k == Qt::Key_Right ? step : 0;
  const int dy = k == Qt::Key_Up ? -step : k == Qt::Key_Down ? step : 0;
  // The presses of one run, the key held or pressed again before it was let go, are one step.
  if (!keyRun_) {
    wb_.beginGesture();
    keyRun_ = true;
  }
  guarded([&] {
    // An empty result means that nothing moved, so no route is needed.
    if (!wb_.moveSelection(dx, dy).empty()) rerouteAndRedraw();
  });
  e->accept();
}

void FieldView::keyReleaseEvent(QKeyEvent* e) {
  const int k = e->key();
  const bool arrow =
      k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down;
  // A held key can send releases marked as auto-repeat; only a real one ends the run.
  if (arrow && keyRun_ && !e->isAutoRepeat()) {
    keyRun_ = false;
    wb_.endGesture();
  }
  QScrollArea::keyReleaseEvent(e);
}

void FieldView::focusOutEvent(QFocusEvent* e) {
  // Without the focus the key's release may not arrive here, so the run ends now.
  if (std::exchange(keyRun_, false)) wb_.endGesture();
  QScrollArea::focusOutEvent(e);
}

// Breaks off the gesture under way without waiting for its release. A wire is not made and a band
// selects nothing, while dragged elements stay about where they are. releaseAbandoned_ then makes
// the release handlers skip the release still to come.
void FieldView::abandonGesture() {
  keyRun_ = false;
  if (wiring_) {
    wiring_ = false;
    hidePinMark(targetMark_);
    if (targetNode_.code != 0) {
      toggleTargetNode();
      targetNode_.code = 0;
    }
    if (wb_.model().validElement(wireSource_.Element)) {
      if (const ElementImage* img = wb_.model().element(wireSource_.Element).Image.get()) {
        if (ElementPicture* pic = pictureOf(img->Id)) pic->unsetCursor();
      }
    }
    releaseAbandoned_ = true;
  }
  if (bandShown_) {
    bandShown_ = false;
    if (bandDrawn_) toggleBand(bandCorner_);
    bandDrawn_ = false;
    field_->update();
    bandAnchor_ = QPoint(0, 0);
    releaseAbandoned_ = true;
  }
  if (dragArmed_) {
    dragArmed_ = false;
    releaseAbandoned_ = true;
    wb_.settleDrop();
    rerouteAndRedraw();  // the wires follow the elements to where the drag left them
  }
  // Comes last, so that the settling and the route above still belong to the gesture.
  wb_.endGesture();
}

}  // namespace korvex
