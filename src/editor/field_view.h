#pragma once

#include <QImage>
#include <QScrollArea>
#include <QWidget>
#include <map>

#include "model/workbench.h"

namespace korvex {

// An element's picture control: the bitmap scaled with its proportions kept, the colour of
// its bottom-left pixel left out.
class ElementPicture : public QWidget {
  Q_OBJECT
 public:
  ElementPicture(QWidget* parent, const ElementImage* image);
  void refresh();  // takes the bitmap and geometry from the model
  const ElementImage* image() const { return image_; }

 signals:
  void clicked(int tag);
  void doubleClicked(int tag);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  const ElementImage* image_;
  QImage picture_;
};

// The persistent field image.
class FieldImage : public QWidget {
 public:
  explicit FieldImage(QWidget* parent) : QWidget(parent) {}
  QImage image;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// Frame21: the scrolling frame with the field panel, the field image and the pictures.
class FieldView : public QScrollArea, public SchematicObserver {
  Q_OBJECT
 public:
  explicit FieldView(Workbench& wb, QWidget* parent = nullptr);
  ~FieldView() override;

  // Clears WireGrid, sizes the panel, paints background and dots.
  void DesktopSetup();
  // XOR-draws the wires of WireGrid: once to draw, once more to erase.
  void DrawField();
  // Erase, route, draw.
  void Button4Click();
  void RepaintElements();
  void ComboBox1Change(int index);
  // Scrolls by delta / 8 pixels; vertically, or horizontally with Shift.
  void FormMouseWheel(bool shift, int delta);
  // Brings every picture control in line with the model (bitmap, geometry).
  void syncPictures();

  QImage& fieldImage() { return field_->image; }
  QWidget* panel() const { return panel_; }
  ElementPicture* pictureOf(std::uint64_t id) const;
  int HoverNet = -1;

  void imageCreated(ElementImage& image) override;
  void imageFreed(ElementImage& image) override;

 signals:
  void elementClicked(int index);
  void elementDoubleClicked(int index);

 protected:
  void wheelEvent(QWheelEvent* e) override;

 private:
  Workbench& wb_;
  QWidget* panel_;
  FieldImage* field_;
  std::map<std::uint64_t, ElementPicture*> pictures_;
};

}  // namespace korvex
