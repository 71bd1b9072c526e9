// Build step: the guide's pictures, drawn by the desktop program itself from the examples, so
// that they show the program as it is.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenuBar>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "base/file_io.h"
#include "gui/editor/field_painter.h"
#include "gui/main/main_window.h"
#include "library/default_library.h"
#include "workbench/examples.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

// The field's image cut to what the schematic covers, with a margin of two cells.
QImage fieldPicture(Workbench& wb) {
  // Cell numbers on the field are turned into pixel bounds in three steps: find the occupied
  // cells, widen and clamp the range, then multiply by the grid step.
  const Router& r = wb.wires();
  // The bounds start inverted, so an occupied cell pulls them together. If no cell is occupied,
  // right stays 0 and left stays 200, which is how the empty field is recognised below.
  int left = 200, top = 200, right = 0, bottom = 0;
  for (int x = 0; x < NodeGrid::kSide; ++x) {
    for (int y = 0; y < NodeGrid::kSide; ++y) {
      if (r.WireGrid(x, y) == 0) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  const Settings& s = wb.options();
  const int step = wb.gridStep();
  const QImage field =
      renderField({wb.model(), r.WireGrid, r.NetGrid, step, s.Desktop, s.Grid, true});
  // With nothing to crop to, a fixed corner of 20 by 10 cells is taken.
  if (right < left) return field.copy(0, 0, 20 * step, 10 * step);
  // For example, with occupied columns 5 to 30 and a step of 10, x0 is 30 and x1 is 320, so the
  // cut is 291 pixels wide: the added 1 keeps pixel column x1 itself. The clamps hold the margin
  // within cells 0 to 200.
  const int x0 = std::max(0, left - 2) * step, y0 = std::max(0, top - 2) * step;
  const int x1 = std::min(200, right + 2) * step, y1 = std::min(200, bottom + 2) * step;
  return field.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

void save(const QImage& image, const fs::path& file) {
  // QImage::save reports failure only by its result; the exception carries it up to main, which
  // ends with code 1.
  if (!image.save(QString::fromStdString(file.string()), "PNG")) {
    throw std::runtime_error("не записан рисунок " + file.string());
  }
}

// The guide's text with its list of examples, each with its picture, in place of the marker.
std::string guideWithExamples(const std::string& html, const fs::path& examples) {
  std::string list = "<table cellpadding=\"6\">\n";
  for (const ExampleEntry& x : readExampleIndex(examples)) {
    // Both texts are put into HTML, so characters such as < and & are escaped first.
    const QString title = QString::fromStdString(x.title).toHtmlEscaped();
    const QString text = QString::fromStdString(x.description).toHtmlEscaped();
    // The picture's name must be formed as in makePictures: half-adder.tsv becomes half-adder.png
    // there and pictures/half-adder.png here.
    list += "<tr><td valign=\"top\"><b>" + title.toStdString() + "</b><br>" + text.toStdString() +
            "</td><td><img src=\"pictures/" + fs::path(x.file).stem().string() +
            ".png\" width=\"360\"></td></tr>\n";
  }
  list += "</table>\n";
  const std::string marker = "<!-- examples -->";
  std::string out = html;
  // Just the first marker is replaced; a text without one is returned unchanged.
  const std::size_t at = out.find(marker);
  if (at != std::string::npos) out.replace(at, marker.size(), list);
  return out;
}

int makePictures(const fs::path& examples, const fs::path& out) {
  // The process id keeps two simultaneous runs out of each other's folder; the removal clears what
  // an earlier process with the same id may have left.
  const fs::path scratch =
      fs::temp_directory_path() / ("korvex-guide-" + std::to_string(::getpid()));
  fs::remove_all(scratch);
  createDefaultLibrary(scratch / "bases");
  fs::create_directories(out);
  int n = 0;
  {
    // The inner block destroys the window before the scratch folder under it is removed.
    AppFolders folders = foldersBeside(scratch);
    folders.examples = examples;
    TForm1 window(folders);
    // Both hooks are replaced so that an unattended run waits for nobody: the recovery question is
    // answered with false and messages go to stderr.
    window.askRecover = [](const RecoveryCopy&) { return false; };
    window.message = [](const QString& caption, const QString& text) {
      std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
    };
    window.show();
    window.setGeometry(0, 0, 960, 600);
    // Pending show and resize events are handled before the window is grabbed.
    QCoreApplication::processEvents();
    // The top of the empty window, with its start line.
    save(window.grab().toImage().copy(0, 0, 640, 110), out / "start.png");
    ++n;
    for (const ExampleEntry& x : readExampleIndex(examples)) {
      // An example that does not open is passed over and not counted.
      if (!window.openExample(QString::fromStdString((examples / x.file).string()))) continue;
      window.Form17->hide();
      QCoreApplication::processEvents();
      // This picture is rendered from the workbench's data, not grabbed from the window, so the
      // window's size does not limit it.
      save(fieldPicture(window.workbench()), out / (fs::path(x.file).stem().string() + ".png"));
      ++n;
    }
    // The half adder after a run of 300 units: the main window and the oscilloscopes.
    if (window.openExample(QString::fromStdString((examples / "half-adder.tsv").string()))) {
      Workbench& wb = window.workbench();
      // The reset and the timeline's restart come before the run, so that the timeline starts with
      // these 300 units.
      wb.resetSimulation();
      window.showTimeline();
      window.timeline().restart();
      wb.runSession().runUnits(300);
      window.Form17->plotChannels(wb.simulation().SimTime);
      QCoreApplication::processEvents();
      save(window.grab().toImage(), out / "main-window.png");
      save(window.Form17->grab().toImage(), out / "scopes.png");
      TimelineWindow* t = window.timelineWindow;
      t->resize(760, 230);
      // Clicking the button runs the same handler as a user's click; the cursor is set after it,
      // and refresh() comes before the grab.
      t->fit->click();
      t->view->cursor = 2 * 130;
      t->refresh();
      QCoreApplication::processEvents();
      save(t->grab().toImage(), out / "timeline.png");
      n += 3;
    }
  }
  fs::remove_all(scratch);
  return n;
}

}  // namespace
}  // namespace korvex

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s EXAMPLES GUIDE.html OUT\n", argv[0]);
    return 2;
  }
  // Qt chooses its platform plugin when QApplication is constructed, so this must be set earlier.
  // The offscreen plugin needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  try {
    const std::filesystem::path out = argv[3];
    // The pictures go first: makePictures creates OUT/pictures and with it OUT, where the guide is
    // then written. If it throws, guide.html is left untouched.
    const int n = korvex::makePictures(argv[1], out / "pictures");
    korvex::writeFileReplacing(out / "guide.html",
                               korvex::guideWithExamples(korvex::readWholeFile(argv[2]), argv[1]));
    std::printf("guide and %d pictures written to %s\n", n, argv[3]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
