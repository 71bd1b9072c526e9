#pragma once

#include <QImage>
#include <QMenu>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <map>

#include "workbench/workbench.h"

namespace korvex {

struct MouseInput {
  Qt::MouseButton button;
  bool ctrl;
  QPoint pos;  // relative to the control that got the press
};

// An element's picture control: the bitmap scaled with its proportions kept, the colour of
// its bottom-left pixel left out. Its mouse events go to the field's handlers.
class ElementPicture : public QWidget {
 public:
  ElementPicture(QWidget* parent, ElementImage* image);
  void refresh();  // takes the bitmap and geometry from the model
  ElementImage* image() const { return image_; }

  std::function<void(ElementPicture*, const MouseInput&)> onPress, onMove, onRelease;
  std::function<void(ElementPicture*)> onDoubleClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  ElementImage* image_;
  QImage picture_;
};

// The persistent field image.
class FieldImage : public QWidget {
 public:
  explicit FieldImage(QWidget* parent);
  QImage image;
  std::function<void(const MouseInput&)> onPress, onMove, onRelease;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
};

// Frame21: the scrolling frame with the field panel, the field image and the pictures, and
// the editor's mouse handling on them: selection, dragging, the net under the mouse, wiring.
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
  void rerouteAndRedraw();
  void RepaintElements();
  void ComboBox1Change(int index);
  // Scrolls by delta / 8 pixels; vertically, or horizontally with Shift.
  void FormMouseWheel(bool shift, int delta);
  // Brings every picture control in line with the model (bitmap, geometry).
  void syncPictures();
  // Ends what the mouse is doing: a wire being drawn or a band goes without a trace, a drag
  // stops where it is; the release that follows does nothing.
  void abandonGesture();

  QImage& fieldImage() { return field_->image; }
  QWidget* panel() const { return panel_; }
  FieldImage* fieldWidget() const { return field_; }
  ElementPicture* pictureOf(std::uint64_t id) const;
  int HoverNet = -1;
  // Whether a run is on, for the pins' tool tips (they show levels then).
  std::function<bool()> runIsOn;

  // Mouse handlers, public so that tests can drive them.
  void Image1MouseDown(ElementPicture* pic, const MouseInput& in);
  void Image1MouseMove(ElementPicture* pic, const MouseInput& in);
  void Image1MouseUp(ElementPicture* pic, const MouseInput& in);
  void Image1DblClick(ElementPicture* pic);
  void Frame21Image1MouseDown(const MouseInput& in);
  void Frame21Image1MouseMove(const MouseInput& in);
  void Frame21Image1MouseUp(const MouseInput& in);

  void imageCreated(ElementImage& image) override;
  void imageFreed(ElementImage& image) override;

 signals:
  void netCountChanged(int nets);      // Label1
  void generatorDoubleClicked(int e);  // the period dialog
  void scopeDoubleClicked(int e);      // the oscilloscopes window
  void commandFailed(const QString& text);

 protected:
  void wheelEvent(QWheelEvent* e) override;
  // Tool tips over pins; the pictures and the field pass theirs up here.
  bool event(QEvent* e) override;

 private:
  struct PinMark {
    bool shown = false;
    ElementImage* image = nullptr;
    int pin = 0;
  };
  void togglePinMark(PinMark& mark);
  void hidePinMark(PinMark& mark);
  void showPinMark(PinMark& mark, ElementImage* image, int pin);
  void toggleTargetNode();
  void dragStep(ElementPicture* pressed, QPoint at);
  // The first element whose pin zone holds the panel point, with the pin.
  std::pair<int, int> pinAt(QPoint panelPoint) const;
  template <typename F>
  void guarded(F&& f);

  Workbench& wb_;
  QWidget* panel_;
  FieldImage* field_;
  std::map<std::uint64_t, ElementPicture*> pictures_;
  QMenu* netMenu_;
  QMenu* pinMenu_;

  bool dragArmed_ = false;
  QPoint dragGrip_;
  bool wiring_ = false;
  TConn wireSource_{};
  PinMark hoverMark_, targetMark_;
  struct {
    std::int32_t code = 0;
    int c = 0, r = 0;
  } targetNode_;
  bool bandShown_ = false;
  QPoint bandAnchor_, bandCorner_;
  bool releaseAbandoned_ = false;
};

}  // namespace korvex
