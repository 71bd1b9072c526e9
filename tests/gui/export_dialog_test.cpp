/*
 * Exports a small schematic through the menu and the export dialog, then reads the written file
 * back and compares it with what the program holds. SetUp puts three elements on the field and
 * wires them together. A PNG is compared with the field on screen pixel by pixel; an SVG is parsed
 * and its parts are counted against the router's wire grid. The export dialog is modal, so the
 * user's answers are queued before the menu action is triggered.
 */
#include "gui/main/export_dialog.h"

#include <QTimer>
#include <QXmlStreamReader>
#include <map>

#include "base/file_io.h"
#include "gui/gui_fixture.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

class ExportTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    Workbench& wb = window->workbench();
    window->library().findChip("К155ЛА3");
    wb.addCurrentChip();
    wb.addSpecialNode(ElementKind::Switch);
    // The double clicks put the elements on the field; the calls below address them as 1, 2 and 3.
    doubleClick("D1.1");
    doubleClick("D1.2");
    doubleClick("Переключатель1");
    moveTo(1, 10, 10);
    moveTo(2, 30, 22);
    moveTo(3, 2, 30);
    // Three members on one net give a junction besides the bends.
    wb.ConnectPins(1, 2, 2, 0);
    wb.ConnectPins(3, 0, 2, 1);
    wb.ConnectPins(3, 0, 1, 0);
    // The wires were made on the workbench and not through the window, so the field's picture
    // controls are brought up to date before a test measures them.
    window->field()->syncPictures();
  }
  void zoom(int index) {
    window->ComboBox1->setCurrentIndex(index);
    QCoreApplication::processEvents();
  }
  // "Файл" / "Экспорт изображения...", answered as a user would: the name typed, the format
  // chosen, the grid box set, "Сохранить" clicked.
  void exportThroughTheMenu(const std::string& name, int format, bool grid) {
    ExportDialog* d = window->exportDialog;
    const QString typed = QString::fromStdString(file(name).string());
    // trigger() below does not return while the dialog is open, so the answers run from a timer
    // inside the dialog's own event loop.
    QTimer::singleShot(0, d, [=] {
      d->Edit1->clear();
      QTest::keyClicks(d->Edit1, typed);
      d->ComboBox1->setCurrentIndex(format);
      // A click toggles the box, so it is made only when the state differs.
      if (d->CheckBox1->isChecked() != grid) {
        // Aims at the box at the left end; the middle of a wide control may lie beyond the part
        // that reacts to clicks.
        QTest::mouseClick(d->CheckBox1, Qt::LeftButton, Qt::NoModifier,
                          QPoint(6, d->CheckBox1->height() / 2));
      }
      QTest::mouseClick(d->okButton, Qt::LeftButton);
    });
    window->actExport->trigger();
  }
  // Joining an absolute name to the folder gives that name unchanged.
  std::filesystem::path file(const std::string& name) { return dir.path() / name; }  // or absolute
  std::vector<QRect> pictureRects() {
    std::vector<QRect> out;
    const Schematic& s = inside(window->workbench()).schematic;
    // Where the field shows them, less the panel's margin.
    for (int i = 1; i <= s.ElementCount; ++i) {
      const ElementPicture* pic = window->field()->pictureOf(s.element(i).Image->Id);
      out.push_back(pic->geometry().translated(-2, -2));
    }
    return out;
  }
  int wirePieces() {
    int n = 0;
    // A wire piece is a node whose code lies between kWestEast and kCrossing, so the wire codes
    // have to stay one unbroken range.
    const NodeGrid& w = inside(window->workbench()).router.WireGrid;
    // Both bounds are included: 201 nodes on each side.
    for (int c = 0; c <= 200; ++c)
      for (int r = 0; r <= 200; ++r) n += w(c, r) >= code::kWestEast && w(c, r) <= code::kCrossing;
    return n;
  }
  int junctions() {
    int n = 0;
    const NodeGrid& w = inside(window->workbench()).router.WireGrid;
    for (int c = 0; c <= 200; ++c)
      for (int r = 0; r <= 200; ++r) n += w(c, r) == code::kJunction;
    return n;
  }
};

TEST_F(ExportTest, PngIsTheFieldAtTheCurrentZoomWithItsWiresAndPictures) {
  for (int index : {2, 7, 12}) {  // 50 %, 100 %, 150 %
    zoom(index);
    // The grid step in pixels: index 2 gives 5, index 7 gives 10 and index 12 gives 15.
    const int g = index + 3;
    const std::string name = "field" + std::to_string(g) + ".png";
    exportThroughTheMenu(name, 0, true);
    ASSERT_TRUE(messages.empty()) << messages.front();
    const QImage png(QString::fromStdString(file(name).string()));
    ASSERT_FALSE(png.isNull()) << name;
    const QImage& screen = window->field()->fieldImage();
    ASSERT_EQ(png.size(), screen.size());
    // 201 nodes at step g span 200 * g + 1 pixels, for example 2001 at 100 %.
    EXPECT_EQ(png.width(), 200 * g + 1);
    // Outside the pictures the file is the screen's field pixel for pixel: background, dots
    // and wires; the wires' pixels are there.
    const auto rects = pictureRects();
    int differing = 0, ink = 0, pictured = 0;
    for (int y = 0; y < png.height(); ++y) {
      for (int x = 0; x < png.width(); ++x) {
        const QRgb p = png.pixel(x, y) & 0xFFFFFF, s = screen.pixel(x, y) & 0xFFFFFF;
        bool onPicture = false;
        for (const QRect& r : rects) onPicture = onPicture || r.contains(x, y);
        if (onPicture) {
          // Under a picture the file is not compared with the screen; it only has to show
          // something other than white.
          pictured += p != 0xFFFFFF;
          continue;
        }
        differing += p != s;
        ink += p == 0 && (x % g != 0 || y % g != 0);  // black off the grid's nodes: wire
      }
    }
    EXPECT_EQ(differing, 0) << g;
    // A loose lower bound that shows the wires were drawn: at a step of 10, more than five pixels
    // for each piece.
    EXPECT_GT(ink, wirePieces() * (g / 2)) << g;
    EXPECT_GT(pictured, 0) << g;  // the element pictures are drawn in
  }
}

TEST_F(ExportTest, PngWithoutTheGridHasNoDots) {
  const int g = 10;
  // No zoom is set here, so the test relies on the window starting at 100 %, a step of 10 pixels.
  exportThroughTheMenu("grid.png", 0, true);
  exportThroughTheMenu("plain", 0, false);  // the ending comes with the format
  const QImage grid(QString::fromStdString(file("grid.png").string()));
  const QImage plain(QString::fromStdString(file("plain.png").string()));
  ASSERT_FALSE(plain.isNull());
  // A node far from every element and wire.
  EXPECT_EQ(grid.pixel(190 * g, 190 * g) & 0xFFFFFF, 0u);
  EXPECT_EQ(plain.pixel(190 * g, 190 * g) & 0xFFFFFF, 0xFFFFFFu);
  int dots = 0;
  // Takes 101 nodes of row 195, none of which may be marked.
  for (int c = 100; c <= 200; ++c) dots += (plain.pixel(c * g, 195 * g) & 0xFFFFFF) != 0xFFFFFF;
  EXPECT_EQ(dots, 0);
}

TEST_F(ExportTest, SvgHoldsOnePathPerWirePieceACirclePerJunctionAndAnImagePerElement) {
  zoom(12);
  // With no junctions the comparison of circles below would prove nothing.
  ASSERT_GT(junctions(), 0);
  exportThroughTheMenu("field.svg", 1, true);
  ASSERT_TRUE(messages.empty()) << messages.front();
  QFile f(QString::fromStdString(file("field.svg").string()));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&f);
  std::map<QString, int> count;
  std::vector<QXmlStreamAttributes> images;
  QString group;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const QString tag = xml.name().toString();
    if (tag == "svg") {
      EXPECT_EQ(xml.attributes().value("width").toString(), QString::number(200 * 15 + 1));
    }
    // group keeps the id of the latest "g", so a path inside the wires is counted as "wires/path"
    // and an element before the first group as "/pattern".
    if (tag == "g") group = xml.attributes().value("id").toString();
    ++count[group + "/" + tag];
    if (tag == "image") images.push_back(xml.attributes());
  }
  // atEnd() is also true after a parse error, so a broken file would otherwise end the loop
  // unnoticed.
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(count["wires/path"], wirePieces());
  EXPECT_EQ(count["junctions/circle"], junctions());
  EXPECT_EQ(count["elements/image"], 3);
  EXPECT_EQ(count["/pattern"], 1);  // the grid
  ASSERT_EQ(images.size(), 3U);
  const Schematic& s = inside(window->workbench()).schematic;
  for (std::size_t i = 0; i < images.size(); ++i) {
    // The images come in element order; the vector counts from 0 and the elements from 1.
    const ElementImage& img = *s.element(static_cast<int>(i) + 1).Image;
    const QRect control = window->field()->pictureOf(img.Id)->geometry();
    EXPECT_EQ(images[i].value("x").toInt(), control.x() - 2);
    EXPECT_EQ(images[i].value("y").toInt(), control.y() - 2);
    // As the screen shows it: scaled into the picture control, proportions kept.
    const QSize shown =
        QSize(img.Picture.width, img.Picture.height).scaled(control.size(), Qt::KeepAspectRatio);
    EXPECT_EQ(images[i].value("width").toInt(), shown.width());
    EXPECT_EQ(images[i].value("height").toInt(), shown.height());
    const QString href = images[i].value("http://www.w3.org/1999/xlink", "href").toString();
    ASSERT_TRUE(href.startsWith("data:image/png;base64,")) << i;
    // Skips the 22 characters of the prefix checked above, which leaves the base64 text.
    const QImage embedded =
        QImage::fromData(QByteArray::fromBase64(href.mid(22).toLatin1()), "PNG");
    // The embedded picture keeps its own size in pixels; the scaling is only in the width and
    // height attributes.
    EXPECT_EQ(embedded.size(), QSize(img.Picture.width, img.Picture.height)) << i;
  }

  exportThroughTheMenu("plain.svg", 1, false);
  const std::string plain = readWholeFile(file("plain.svg"));
  EXPECT_EQ(plain.find("<pattern"), std::string::npos);
  EXPECT_NE(plain.find("<path"), std::string::npos);
}

TEST_F(ExportTest, TheDialogKeepsNameAndFormatTogether) {
  ExportDialog* d = window->exportDialog;
  EXPECT_FALSE(d->okButton->isEnabled());  // nothing named yet
  // Stands in for the system's file dialog.
  d->askFileName = [&](const QString&, const QString&) {
    return QString::fromStdString(file("a.svg").string());
  };
  QTest::mouseClick(d->Button1, Qt::LeftButton);
  EXPECT_EQ(d->format(), ExportFormat::Svg);
  EXPECT_TRUE(d->okButton->isEnabled());
  // Index 0 is PNG, and choosing it turns the ending of "a.svg" into "png".
  d->ComboBox1->setCurrentIndex(0);
  EXPECT_EQ(d->fileName().toStdString(), file("a.png").string());
  // An empty name means that the dialog was cancelled, and the earlier name must stay.
  d->askFileName = [](const QString&, const QString&) { return QString(); };  // cancelled
  QTest::mouseClick(d->Button1, Qt::LeftButton);
  EXPECT_EQ(d->fileName().toStdString(), file("a.png").string());
  // Typing another ending changes the format; the name stays as typed.
  d->Edit1->setFocus();
  QTest::keyClick(d->Edit1, Qt::Key_End);
  // Leaves "a."; the name then passes through "a.s" and "a.sv", which must not be rewritten while
  // the ending is incomplete.
  for (int i = 0; i < 3; ++i) QTest::keyClick(d->Edit1, Qt::Key_Backspace);
  QTest::keyClicks(d->Edit1, "svg");
  EXPECT_EQ(d->format(), ExportFormat::Svg);
  EXPECT_EQ(d->fileName().toStdString(), file("a.svg").string());
}

TEST_F(ExportTest, CancelWritesNothingAndAFailedWriteIsReported) {
  ExportDialog* d = window->exportDialog;
  QTimer::singleShot(0, d, [=, this] {
    d->Edit1->setText(QString::fromStdString(file("never.png").string()));
    QTest::mouseClick(d->cancelButton, Qt::LeftButton);
  });
  window->actExport->trigger();
  EXPECT_FALSE(std::filesystem::exists(file("never.png")));
  // The folder does not exist, so the write fails and gives one message naming the file.
  exportThroughTheMenu((dir.path() / "no" / "such" / "folder.png").string(), 0, true);
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_NE(messages[0].find("folder.png"), std::string::npos) << messages[0];
}

}  // namespace
}  // namespace korvex
