#include "gui/editor/field_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <utility>

#include "gui/common/qt_pictures.h"
#include "gui/editor/field_painter.h"
#include "workbench/pin_zone.h"

namespace korvex {

namespace {

MouseInput inputOf(QMouseEvent* e) {
  return {e->button(), (e->modifiers() & Qt::ControlModifier) != 0, e->position().toPoint()};
}

}  // namespace

ElementPicture::ElementPicture(QWidget* parent, ElementImage* image) : QWidget(parent), image_(image) {
  setAttribute(Qt::WA_TranslucentBackground);
  setMouseTracking(true);
  hide();
}

void ElementPicture::refresh() {
  picture_ = toQImage(image_->Picture).convertToFormat(QImage::Format_ARGB32);
  if (!picture_.isNull()) {
    // The bottom-left pixel's colour is transparent.
    const QRgb key = picture_.pixel(0, picture_.height() - 1);
    for (int y = 0; y < picture_.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(picture_.scanLine(y));
      for (int x = 0; x < picture_.width(); ++x) {
        if (line[x] == key) line[x] = 0;
      }
    }
  }
  setGeometry(image_->Left, image_->Top, image_->Width, image_->Height);
  setVisible(image_->Visible);
  update();
}

void ElementPicture::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter p(this);
  const QSize size = picture_.size().scaled(this->size(), Qt::KeepAspectRatio);
  p.drawImage(QRect(QPoint(0, 0), size), picture_);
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
  if (e->button() == Qt::LeftButton && onDoubleClick) onDoubleClick(this);
  if (onPress) onPress(this, inputOf(e));
}

FieldImage::FieldImage(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void FieldImage::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.drawImage(e->rect().topLeft(), image, e->rect());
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
      emit netCountChanged(static_cast<int>(wb_.schematic.NetList.size()));
    });
  });
  pinMenu_ = new QMenu(this);
  pinMenu_->setObjectName("PopupMenu3");
  connect(pinMenu_->addAction("Отсоединить"), &QAction::triggered, this,
          [this] { guarded([this] { wb_.disconnectPin(wireSource_.Element, wireSource_.Pin); }); });
  wb_.schematic.addObserver(this);
}

FieldView::~FieldView() { wb_.schematic.removeObserver(this); }

void FieldView::DesktopSetup() {
  wb_.router.clearWires();
  const int g = wb_.GridStep;
  field_->image = makeFieldImage(g);
  paintBackground(field_->image, g, wb_.settings.Desktop, wb_.settings.Grid);
  field_->resize(field_->image.size());
  panel_->resize(field_->image.width() + 4, field_->image.height() + 4);
  field_->update();
}

void FieldView::DrawField() {
  korvex::DrawField(field_->image, wb_.router.WireGrid, wb_.router.NetGrid, wb_.GridStep, HoverNet);
  field_->update();
}

void FieldView::rerouteAndRedraw() {
  DrawField();
  wb_.reroute();
  DrawField();
}

void FieldView::RepaintElements() {
  const int g = wb_.GridStep, prev = wb_.PrevGridStep;
  for (int i = 1; i <= wb_.schematic.ElementCount; ++i) {
    ElementImage* img = wb_.schematic.element(i).Image.get();
    if (!img) continue;
    img->Width = img->Picture.width * g / 10;
    img->Height = img->Picture.height * g / 10;
    img->Left = (img->Left / prev) * g + 2;
    img->Top = (img->Top / prev) * g + 2;
  }
  syncPictures();
}

void FieldView::ComboBox1Change(int index) {
  wb_.PrevGridStep = wb_.GridStep;
  wb_.GridStep = index + 3;
  DesktopSetup();
  RepaintElements();
  // The wires come back at once at the new zoom.
  rerouteAndRedraw();
}

void FieldView::FormMouseWheel(bool shift, int delta) {
  const int d = delta / 8;
  QScrollBar* bar = shift ? horizontalScrollBar() : verticalScrollBar();
  bar->setValue(bar->value() - d);
}

void FieldView::wheelEvent(QWheelEvent* e) {
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  const QPoint delta = e->angleDelta();
  FormMouseWheel(shift, delta.y() != 0 ? delta.y() : delta.x());
  e->accept();
}

bool FieldView::event(QEvent* e) {
  if (e->type() != QEvent::ToolTip) return QScrollArea::event(e);
  const QPoint global = static_cast<QHelpEvent*>(e)->globalPos();
  const auto [k, pin] = viewport()->rect().contains(viewport()->mapFromGlobal(global))
                            ? pinAt(panel_->mapFromGlobal(global))
                            : std::pair{0, -1};
  const std::string text = describePin(wb_.schematic, k, pin, runIsOn && runIsOn());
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

void FieldView::imageCreated(ElementImage& image) {
  auto* pic = new ElementPicture(panel_, &image);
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
  delete it->second;
  pictures_.erase(it);
}

template <typename F>
void FieldView::guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    emit commandFailed(QString::fromStdString(e.what()));
  }
  syncPictures();
}

void FieldView::togglePinMark(PinMark& mark) {
  ElementImage* img = mark.image;
  if (!img || !wb_.schematic.validElement(img->Tag)) return;
  const TElement& e = wb_.schematic.element(img->Tag);
  if (mark.pin < 0 || static_cast<std::size_t>(mark.pin) >= e.Pins.size()) return;
  const TPin& p = e.Pins[static_cast<std::size_t>(mark.pin)];
  // Red where the picture shows the desktop colour.
  const std::uint32_t colour = (field_->image.pixel(1, 1) & 0x00FFFFFF) ^ 0x00FF0000;
  xorDot(img->Picture, p.DX * 10 + (p.DX == 0 ? 5 : -5), p.DY * 10, 10, colour);
  if (ElementPicture* pic = pictureOf(img->Id)) pic->refresh();
}

void FieldView::hidePinMark(PinMark& mark) {
  if (!mark.shown) return;
  togglePinMark(mark);
  mark.shown = false;
}

void FieldView::showPinMark(PinMark& mark, ElementImage* image, int pin) {
  mark = {true, image, pin};
  togglePinMark(mark);
}

void FieldView::toggleTargetNode() {
  const int g = wb_.GridStep;
  xorFieldDot(field_->image, targetNode_.c * g, targetNode_.r * g, 5 * (g / 5), 0x00FFFFFF);
  field_->update();
}

std::pair<int, int> FieldView::pinAt(QPoint p) const {
  for (int k = 1; k <= wb_.schematic.ElementCount; ++k) {
    const TElement& e = wb_.schematic.element(k);
    if (!e.Image) continue;
    const int hit = pinZoneHit(e, p.x() - e.Image->Left, p.y() - e.Image->Top, wb_.GridStep);
    if (hit >= 0) return {k, hit};
  }
  return {0, -1};
}

void FieldView::Image1MouseDown(ElementPicture* pic, const MouseInput& in) {
  if (in.button != Qt::LeftButton && in.button != Qt::RightButton) return;
  const int e = pic->image()->Tag;
  if (wiring_ || !wb_.schematic.validElement(e)) return;
  if (in.button == Qt::LeftButton) {
    releaseAbandoned_ = false;
    wb_.beginGesture();  // a drag is one step
  }
  const int hit = pinZoneHit(wb_.schematic.element(e), in.pos.x(), in.pos.y(), wb_.GridStep);
  if (in.button == Qt::RightButton) {
    if (hit >= 0 && wb_.IsPinConnected(e, hit)) {
      wireSource_ = {e, hit};
      pinMenu_->popup(pic->mapToGlobal(in.pos));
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
  if (!in.ctrl) dragArmed_ = true;
}

void FieldView::Image1MouseMove(ElementPicture* pic, const MouseInput& in) {
  const int e = pic->image()->Tag;
  if (!wb_.schematic.validElement(e)) return;
  if (wiring_) {
    const QPoint p = in.pos + pic->pos();
    hidePinMark(targetMark_);
    const auto [k, q] = pinAt(p);
    if (k) {
      showPinMark(targetMark_, wb_.schematic.element(k).Image.get(), q);
      return;
    }
    const int g = wb_.GridStep, h = g / 2;
    const int c = (p.x() + h) / g, r = (p.y() + h) / g;
    if (NodeGrid::inside(c, r) && wb_.router.NetGrid(c, r) != -1) {
      if (targetNode_.code != 0 && targetNode_.c == c && targetNode_.r == r) return;
      if (targetNode_.code != 0) toggleTargetNode();
      targetNode_ = {wb_.router.WireGrid(c, r), c, r};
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
  const int hit = pinZoneHit(wb_.schematic.element(e), in.pos.x(), in.pos.y(), wb_.GridStep);
  if (hit >= 0) showPinMark(hoverMark_, pic->image(), hit);
}

void FieldView::dragStep(ElementPicture* pressed, QPoint at) {
  Schematic& s = wb_.schematic;
  const int g = wb_.GridStep;
  const int side = g * 2000 / 10;
  if (s.element(pressed->image()->Tag).Selected) {
    for (int k = 1; k <= s.ElementCount; ++k) {
      TElement& e = s.element(k);
      if (!e.Selected || !e.Image) continue;
      ElementImage& img = *e.Image;
      const int nl = img.Left + at.x() - dragGrip_.x();
      const int nt = img.Top + at.y() - dragGrip_.y();
      if (0 < nl && nl < side - img.Width) img.Left = (nl / g) * g + 2;
      if (0 < nt && nt < side - img.Height) img.Top = (nt / g) * g + 2;
      e.X = img.Left / g;
      e.Y = img.Top / g;
      if (ElementPicture* pic = pictureOf(img.Id)) pic->move(img.Left, img.Top);
    }
  }
  if (wb_.settings.DrawConn) rerouteAndRedraw();
}

void FieldView::Image1MouseUp(ElementPicture* pic, const MouseInput& in) {
  if (in.button != Qt::LeftButton) return;
  if (std::exchange(releaseAbandoned_, false)) return;
  struct GestureEnd {
    Workbench& wb;
    ~GestureEnd() { wb.endGesture(); }
  } gestureEnd{wb_};
  dragArmed_ = false;
  const int e = pic->image()->Tag;
  if (!wb_.schematic.validElement(e)) return;
  Schematic& s = wb_.schematic;
  if (wiring_) {
    guarded([&] {
      const auto [k, q] = pinAt(in.pos + pic->pos());
      pic->unsetCursor();
      wiring_ = false;
      if (targetNode_.code != 0) {
        targetNode_.code = 0;
        toggleTargetNode();
        const int n = wb_.router.NetGrid(targetNode_.c, targetNode_.r);
        if (n >= 0 && static_cast<std::size_t>(n) < s.NetList.size()) {
          const TConn first = s.NetList[static_cast<std::size_t>(n)].front();
          wb_.ConnectPins(wireSource_.Element, wireSource_.Pin, first.Element, first.Pin);
          rerouteAndRedraw();
        }
      }
      hidePinMark(targetMark_);
      if (k && !(k == wireSource_.Element && q == wireSource_.Pin)) {
        wb_.ConnectPins(wireSource_.Element, wireSource_.Pin, k, q);
        emit netCountChanged(static_cast<int>(s.NetList.size()));
        rerouteAndRedraw();
      }
    });
    return;
  }
  guarded([&] {
    TElement& el = s.element(e);
    if (in.ctrl) {
      s.ToggleHighlight(el);
    } else if (!el.Selected) {
      s.DeselectAll();
      s.ToggleHighlight(el);
    }
    rerouteAndRedraw();
  });
}

void FieldView::Image1DblClick(ElementPicture* pic) {
  const int e = pic->image()->Tag;
  if (!wb_.schematic.validElement(e)) return;
  switch (wb_.schematic.element(e).kind()) {
    case ElementKind::Switch:
      if (hoverMark_.image == pic->image()) hoverMark_ = PinMark{};  // went with the old picture
      wb_.toggleSwitch(e);
      pic->refresh();
      break;
    case ElementKind::Generator:
      emit generatorDoubleClicked(e);
      break;
    case ElementKind::Oscilloscope:
      emit scopeDoubleClicked(e);
      break;
    default:
      break;
  }
}

void FieldView::Frame21Image1MouseDown(const MouseInput& in) {
  if (in.button == Qt::LeftButton) releaseAbandoned_ = false;
  if (in.button == Qt::RightButton) {
    if (HoverNet != -1) netMenu_->popup(field_->mapToGlobal(in.pos));
  } else if (in.button == Qt::LeftButton) {
    bandAnchor_ = bandCorner_ = in.pos;
    bandShown_ = true;
  }
}

void FieldView::Frame21Image1MouseMove(const MouseInput& in) {
  hidePinMark(hoverMark_);
  if (bandShown_) {
    DrawSelectionRectangle(field_->image, bandAnchor_, in.pos);
    DrawSelectionRectangle(field_->image, bandAnchor_, bandCorner_);
    bandCorner_ = in.pos;
    field_->update();
  }
  const int g = wb_.GridStep, h = g / 2;
  const int c = (in.pos.x() + h) / g, r = (in.pos.y() + h) / g;
  const int n = NodeGrid::inside(c, r) ? wb_.router.NetGrid(c, r) : -1;
  if (n == HoverNet) return;
  if (wb_.settings.SelConn) DrawField();
  HoverNet = n;
  if (wb_.settings.SelConn) DrawField();
}

void FieldView::Frame21Image1MouseUp(const MouseInput& in) {
  if (in.button != Qt::LeftButton) return;
  if (std::exchange(releaseAbandoned_, false)) return;
  Schematic& s = wb_.schematic;
  const QPoint end = in.pos;
  // A release inside the field image makes a click, which comes first.
  if (field_->rect().contains(end)) s.DeselectAll();
  if (bandShown_) {
    bandShown_ = false;
    DrawSelectionRectangle(field_->image, bandAnchor_, bandCorner_);
    field_->update();
  }
  if (end == bandAnchor_) {
    s.DeselectAll();
  } else {
    const int l = Min(bandAnchor_.x(), end.x()), t = Min(bandAnchor_.y(), end.y());
    const int r = Max(bandAnchor_.x(), end.x()), b = Max(bandAnchor_.y(), end.y());
    const auto inside = [&](int x, int y) { return l < x && x < r && t < y && y < b; };
    for (int k = 1; k <= s.ElementCount; ++k) {
      TElement& e = s.element(k);
      if (!e.Image) continue;
      const int el = e.Image->Left, et = e.Image->Top, er = el + e.Image->Width, eb = et + e.Image->Height;
      const bool take = wb_.settings.Full ? (l < el && t < et && er < r && eb < b)
                                          : (inside(el, et) || inside(er, et) || inside(er, eb) || inside(el, eb));
      if (take) s.Select(e);
    }
  }
  bandAnchor_ = QPoint(0, 0);
  syncPictures();
}

void FieldView::abandonGesture() {
  if (wiring_) {
    wiring_ = false;
    hidePinMark(targetMark_);
    if (targetNode_.code != 0) {
      toggleTargetNode();
      targetNode_.code = 0;
    }
    if (wb_.schematic.validElement(wireSource_.Element)) {
      if (const ElementImage* img = wb_.schematic.element(wireSource_.Element).Image.get()) {
        if (ElementPicture* pic = pictureOf(img->Id)) pic->unsetCursor();
      }
    }
    releaseAbandoned_ = true;
  }
  if (bandShown_) {
    bandShown_ = false;
    DrawSelectionRectangle(field_->image, bandAnchor_, bandCorner_);
    field_->update();
    bandAnchor_ = QPoint(0, 0);
    releaseAbandoned_ = true;
  }
  if (dragArmed_) {
    dragArmed_ = false;
    releaseAbandoned_ = true;
    rerouteAndRedraw();  // the wires follow the elements to where the drag left them
  }
  wb_.endGesture();
}

}  // namespace korvex
