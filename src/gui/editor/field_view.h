#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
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
// its bottom-left pixel left out, its line art kept visible at every size and on a dark
// desktop. Its mouse events go to the field's handlers.
class ElementPicture : public QWidget {
 public:
  ElementPicture(QWidget* parent, const ElementImage* image, const Workbench& wb);
  // Takes the bitmap from the model and the place from the element's cell at the zoom.
  void refresh();
  const ElementImage* image() const { return image_; }
  // XORs a filled dot onto the shown bitmap (bitmap pixels), or takes it off when the same
  // dot is on; the model's bitmap stays as it is.
  void toggleMark(int cx, int cy, int diameter, std::uint32_t colour);

  std::function<void(ElementPicture*, const MouseInput&)> onPress, onMove, onRelease;
  std::function<void(ElementPicture*)> onDoubleClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  struct Mark {
    int cx, cy, diameter;
    std::uint32_t colour;
    bool operator==(const Mark&) const = default;
  };
  const ElementImage* image_;
  const Workbench& wb_;
  std::vector<Mark> marks_;
  // What the shown picture was made from, so that an unchanged one is not made again.
  Bitmap source_;
  QSize sourceSize_;
  std::int32_t sourceDesktop_ = -1;
  QImage shown_;
};

// The persistent field image, in layers. At the bottom the background, the desktop colour
// with one dot per grid node; over it two XOR layers, where things are drawn and drawn again
// to go: the wires, and the markers (rubber band, target node) in the white pen. Where both
// layers hold 0 the background shows; anywhere else the field shows the desktop colour XOR
// the two, so a wire or a marker covers the dots it passes and erasing it brings them back.
class FieldImage : public QWidget {
 public:
  explicit FieldImage(QWidget* parent);
  // Sizes the field for the grid step, with the colours given and an empty layer.
  void setBackground(int gridStep, QRgb desktop, QRgb grid);
  QImage& layer() { return layer_; }  // the wires: 24-bit pens
  QImage& marks() { return marks_; }  // the markers: on or off
  QRgb desktop() const { return desktop_; }
  QImage composed() const;  // the field as it is shown
  std::function<void(const MouseInput&)> onPress, onMove, onRelease;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QImage compose(const QRect& area) const;
  QImage layer_;
  QImage marks_;
  int gridStep_ = 10;
  QRgb desktop_ = 0xFFFFFF, grid_ = 0;
};

// Frame21: the scrolling frame with the field panel, the field image and the pictures, and
// the editor's mouse handling on them: selection, dragging, the net under the mouse, wiring.
class FieldView : public QScrollArea, public SchematicObserver, public WireView {
  Q_OBJECT
 public:
  explicit FieldView(Workbench& wb, QWidget* parent = nullptr);
  ~FieldView() override;

  // Clears WireGrid, sizes the panel, paints background and dots.
  void DesktopSetup();
  // XOR-draws the wires of WireGrid: once to draw, once more to erase. An erase uses the
  // colours its draw used.
  void DrawField();
  // Erase, route, draw.
  void rerouteAndRedraw();
  // WireView: the wires drawn now are erased before a re-route and drawn after it.
  void wiresAboutToChange() override;
  void wiresChanged() override;
  void RepaintElements();
  void ComboBox1Change(int index);
  // Takes a rubber band off the field, then scrolls by delta / 8 pixels; vertically, or
  // horizontally with Shift.
  void FormMouseWheel(bool shift, int delta);
  // The wheel anywhere in the field's window scrolls the field, except over `w` (the
  // navigator tree), which scrolls itself while no rubber band is being drawn.
  void keepWheelOver(QWidget* w) { wheelKeeper_ = w; }
  // Brings every picture control in line with the model (bitmap, geometry).
  void syncPictures();
  // Ends what the mouse is doing: a wire being drawn or a band goes without a trace, a drag
  // stops where it is; the release that follows does nothing.
  void abandonGesture();

  QImage fieldImage() const { return field_->composed(); }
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
  void insideRequested(int e);         // a subcircuit element's inside
  void commandFailed(const QString& text);
  // Something dragged in was dropped on the field, over cell (x, y).
  void dropped(const QMimeData* data, int x, int y);
  // "Добавить в диаграмму" on a pin or a wire: the net of that pin.
  void addToTimeline(int element, int pin);

 protected:
  void wheelEvent(QWheelEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  // Tool tips over pins; the pictures and the field pass theirs up here.
  bool event(QEvent* e) override;
  // Arrow keys move the selection one cell, five with Shift.
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  // Navigator nodes (the type `acceptedDrop`) are dropped onto the field.
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 public:
  QString acceptedDrop;

 protected:
 private:
  struct PinMark {
    bool shown = false;
    const ElementImage* image = nullptr;
    int pin = 0;
  };
  void togglePinMark(PinMark& mark);
  void hidePinMark(PinMark& mark);
  void showPinMark(PinMark& mark, const ElementImage* image, int pin);
  void toggleTargetNode();
  // HoverNet := net, its wires and those of the net before recoloured when Sel_conn is set.
  void changeHover(int net);
  void toggleBand(QPoint corner);
  void dragStep(ElementPicture* pressed, QPoint at);
  QRgb highlightPen() const;
  template <typename F>
  void guarded(F&& f);

  Workbench& wb_;
  QWidget* panel_;
  FieldImage* field_;
  std::map<std::uint64_t, ElementPicture*> pictures_;
  QMenu* netMenu_;
  QMenu* pinMenu_;
  int menuNet_ = -1;   // the net the net menu was opened on
  QMenu* insideMenu_;  // on a placed subcircuit element
  int insideOf_ = 0;
  QPointer<QWidget> wheelKeeper_;

  // The layer holds the wires of WireGrid (as it trivially does while WireGrid is empty),
  // drawn with this net in the highlight colour; the next DrawField erases them so.
  bool wiresDrawn_ = true;
  int drawnHover_ = -1;
  std::vector<bool> drawnShorts_;  // the nets drawn in the warning pen

  bool dragArmed_ = false;
  QPoint dragGrip_;
  // With Draw_conn a drag re-routes at most once a frame, for the latest positions.
  QTimer dragRoute_;
  QElapsedTimer sinceRoute_;
  bool wiring_ = false;
  TConn wireSource_{};
  PinMark hoverMark_, targetMark_;
  struct {
    std::int32_t code = 0;
    int c = 0, r = 0;
  } targetNode_;
  bool bandShown_ = false;  // a band drag is on and its band is to be seen
  bool bandDrawn_ = false;  // the band is on the layer, at bandCorner_
  QPoint bandAnchor_, bandCorner_;
  bool releaseAbandoned_ = false;
  bool keyRun_ = false;  // arrow keys are moving the selection
};

}  // namespace korvex
