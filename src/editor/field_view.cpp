/*
 * Shows the schematic in a scroll area: one raster image holds the background and wires, and a
 * child widget for each element image lies above it. FieldView observes the schematic, creating
 * and deleting those widgets as element images come and go, and finds them by image Id. A zoom
 * change rebuilds the raster, rescales the element images from the old grid step to the new one,
 * then reroutes and redraws the wires.
 */
#include "editor/field_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/qt_pictures.h"
#include "editor/field_painter.h"

namespace korvex {

// Keeps a pointer to the image without owning it, so the image must outlive this widget. The
// widget stays hidden until refresh applies the image's geometry and visibility.
ElementPicture::ElementPicture(QWidget* parent, const ElementImage* image)
    : QWidget(parent), image_(image) {
  setAttribute(Qt::WA_TranslucentBackground);
  hide();
}

void ElementPicture::refresh() {
  // The 32-bit format lets the loop below treat each scan line as an array of QRgb.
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
  // A 40x20 picture in a 60x60 widget is drawn 60x30 from the top-left corner, leaving the rest
  // transparent.
  const QSize size = picture_.size().scaled(this->size(), Qt::KeepAspectRatio);
  p.drawImage(QRect(QPoint(0, 0), size), picture_);
}

void ElementPicture::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) emit clicked(image_->Tag);
}

void ElementPicture::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(image_->Tag); }

void FieldImage::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  // Copies just the exposed part, unscaled, so the widget must be resized whenever the image
  // changes size.
  p.drawImage(e->rect().topLeft(), image, e->rect());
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
  // Registered last, since imageCreated needs panel_ as the parent of its widgets.
  wb_.schematic.addObserver(this);
}

// The schematic must still exist here, or the removal would touch a dead object.
FieldView::~FieldView() { wb_.schematic.removeObserver(this); }

void FieldView::DesktopSetup() {
  wb_.router.clearWires();
  const int g = wb_.GridStep;
  field_->image = makeFieldImage(g);
  paintBackground(field_->image, g, wb_.settings.Desktop, wb_.settings.Grid);
  field_->resize(field_->image.size());
  // Two pixels of margin on each side, matching the field's position at (2, 2).
  panel_->resize(field_->image.width() + 4, field_->image.height() + 4);
  field_->update();
}

void FieldView::DrawField() {
  // The qualification is needed: the member of the same name hides the free function.
  korvex::DrawField(field_->image, wb_.router.WireGrid, wb_.router.NetGrid, wb_.GridStep, HoverNet);
  field_->update();
}

void FieldView::Button4Click() {
  DrawField();
  wb_.reroute();
  DrawField();
}

void FieldView::RepaintElements() {
  const int g = wb_.GridStep, prev = wb_.PrevGridStep;
  for (int i = 1; i <= wb_.schematic.ElementCount; ++i) {
    ElementImage* img = wb_.schematic.element(i).Image.get();
    if (!img) continue;
    // Pictures are at natural size at grid step 10; a width of 40 becomes 20 at step 5.
    img->Width = img->Picture.width * g / 10;
    img->Height = img->Picture.height * g / 10;
    // Integer division drops the 2-pixel margin, which is then added back: 52 at step 10 is cell
    // 5, so step 5 gives 27. PrevGridStep must be the step the current positions were laid out
    // with.
    img->Left = (img->Left / prev) * g + 2;
    img->Top = (img->Top / prev) * g + 2;
  }
  syncPictures();
}

void FieldView::ComboBox1Change(int index) {
  // Must be saved before GridStep changes, because RepaintElements divides by it. Index 0 selects
  // step 3.
  wb_.PrevGridStep = wb_.GridStep;
  wb_.GridStep = index + 3;
  DesktopSetup();
  RepaintElements();
  // The wires come back at once at the new zoom.
  Button4Click();
}

void FieldView::FormMouseWheel(bool shift, int delta) {
  // Qt reports eighths of a degree, so a common 120-unit notch moves the bar by 15.
  const int d = delta / 8;
  QScrollBar* bar = shift ? horizontalScrollBar() : verticalScrollBar();
  bar->setValue(bar->value() - d);
}

void FieldView::wheelEvent(QWheelEvent* e) {
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  const QPoint delta = e->angleDelta();
  // Purely horizontal movement is used when there is no vertical part; Shift alone still chooses
  // the bar.
  FormMouseWheel(shift, delta.y() != 0 ? delta.y() : delta.x());
  e->accept();
}

ElementPicture* FieldView::pictureOf(std::uint64_t id) const {
  const auto it = pictures_.find(id);
  return it == pictures_.end() ? nullptr : it->second;
}

void FieldView::syncPictures() {
  for (auto& [id, pic] : pictures_) pic->refresh();
}

void FieldView::imageCreated(ElementImage& image) {
  // Stays hidden until the next syncPictures.
  auto* pic = new ElementPicture(panel_, &image);
  connect(pic, &ElementPicture::clicked, this, &FieldView::elementClicked);
  connect(pic, &ElementPicture::doubleClicked, this, &FieldView::elementDoubleClicked);
  pictures_[image.Id] = pic;
}

void FieldView::imageFreed(ElementImage& image) {
  const auto it = pictures_.find(image.Id);
  if (it == pictures_.end()) return;
  // Deleting the widget now leaves nothing holding a pointer to the freed image; Qt also detaches
  // it from panel_.
  delete it->second;
  pictures_.erase(it);
}

}  // namespace korvex
