/*
 * Builds the main window around one Workbench and turns menu, tool bar, navigator and field events
 * into calls on it. Most commands that change the schematic run through guarded(), which reports
 * exceptions and then brings pictures, title, undo state and the report of shorts up to date; code
 * that goes round it has to do that itself. Commands that replace the schematic ask maybeSave()
 * first. Settings are loaded at the first show, not in the constructor, and the recovery copies
 * and start-up questions follow from there. The destructor detaches the window's observers and
 * deletes the dependent widgets while the workbench and library still exist.
 */
#include "gui/main/main_window.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <csignal>

#include "base/file_io.h"
#include "export/verilog_netlist.h"
#include "gui/common/file_dialogs.h"
#include "gui/common/questions.h"
#include "workbench/examples.h"
#include "workbench/notes.h"
#include "workbench/test_vectors.h"

namespace korvex {
namespace {

// Waits in the event loop, not spinning: the deadline or the next events wake it.
class QtEventPump : public EventPump {
 public:
  // Handles what is already pending, then sleeps in a nested loop until the time is up. If that
  // loop returns early, the while starts another with the remainder: of 20 ms with 15 gone, the
  // next timer gets 5. With ms of zero or less it makes the one pass and returns.
  void waitDispatching(int ms) override {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (ms <= 0) return;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
      QEventLoop loop;
      QTimer::singleShot(static_cast<int>(ms - clock.elapsed()), &loop, &QEventLoop::quit);
      loop.exec();
    }
  }
  void dispatchOnce() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
};

// A panel that reports clicks, for the navigator's header and its ">" handle.
class ClickPanel : public QLabel {
 public:
  ClickPanel(const QString& text, QWidget* parent, std::function<void()> onClick)
      : QLabel(text, parent), onClick_(std::move(onClick)) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Acts on the press, not on the release, and only for the left button. onClick_ is called
  // without a test, so it must hold a function.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

// The right edge of the navigator panel, dragged to widen or narrow it.
class EdgeGrip : public QWidget {
 public:
  static constexpr int kWidth = 9;
  EdgeGrip(QWidget* panel, std::function<void(int)> onWidth, std::function<void()> onDone)
      : QWidget(panel), onWidth_(std::move(onWidth)), onDone_(std::move(onDone)) {
    setObjectName("NavigatorEdge");
    setCursor(Qt::SizeHorCursor);
    // The grip is in no layout. It watches the panel's resize events instead and places itself
    // along the right edge each time the panel changes size.
    panel->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == parent() && e->type() == QEvent::Resize) {
      const QWidget* panel = parentWidget();
      setGeometry(panel->width() - kWidth, 0, kWidth, panel->height());
      // Keeps the grip above its sibling widgets in the panel, which would otherwise take the
      // mouse where they overlap it.
      raise();
    }
    // The panel still has to handle its own resize, so the event is only observed, not consumed.
    return false;
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    // Screen coordinates are needed because the grip moves with the edge it drags; local ones
    // would shift under the mouse. Pressed at x = 500 with the panel 150 wide, a move to x = 540
    // asks for 190.
    pressX_ = e->globalPosition().toPoint().x();
    pressWidth_ = parentWidget()->width();
    dragging_ = true;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (dragging_) onWidth_(pressWidth_ + e->globalPosition().toPoint().x() - pressX_);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Clears the flag and tests its old value in one step, so onDone_ runs once for a drag and not
    // for a release that had no press here.
    if (e->button() != Qt::LeftButton || !std::exchange(dragging_, false)) return;
    onDone_();
  }

 private:
  std::function<void(int)> onWidth_;
  std::function<void()> onDone_;
  bool dragging_ = false;
  int pressX_ = 0, pressWidth_ = 0;
};

// A name that the tree shows cut, by the panel's edge or scrolled off, shows whole in a tip.
class CutNameTips : public QObject {
 public:
  explicit CutNameTips(QTreeView* tree) : QObject(tree), tree_(tree) {
    tree->viewport()->installEventFilter(this);
  }

 protected:
  // Decides from the width the delegate wants whether the name fits: a row starting at 46 that
  // needs 120 ends at 166 and is cut in a viewport 140 wide. A negative left edge means the start
  // is scrolled off. Returning true for each tip event keeps the tree's own tip handling out of
  // it.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::ToolTip) return false;
    auto* help = static_cast<QHelpEvent*>(e);
    const QModelIndex i = tree_->indexAt(help->pos());
    const QRect shown = tree_->visualRect(i);
    QStyleOptionViewItem option;
    option.initFrom(tree_);
    option.font = tree_->font();
    option.decorationSize = tree_->iconSize();
    // Off any row indexAt gives an invalid index; the need is then 0, cut is false and a tip still
    // showing is hidden.
    const int need = i.isValid() ? tree_->itemDelegate()->sizeHint(option, i).width() : 0;
    const bool cut =
        i.isValid() && (shown.left() < 0 || shown.left() + need > tree_->viewport()->width());
    if (cut) {
      QToolTip::showText(help->globalPos(), i.data().toString(), tree_->viewport(), shown);
    } else {
      QToolTip::hideText();
    }
    return true;
  }

 private:
  QTreeView* tree_;
};

// The cells of the field that the scrolled view shows.
CellRect visibleCellsOf(const FieldView& f, int gridStep) {
  // The viewport's corner in field coordinates is the scroll offset in pixels, which visibleCells
  // needs together with the viewport's size.
  const QPoint at = f.fieldWidget()->mapFrom(f.viewport(), QPoint(0, 0));
  return visibleCells(at.x(), at.y(), f.viewport()->width(), f.viewport()->height(), gridStep);
}

constexpr int kNavigatorWide = 150;
constexpr int kNavigatorNarrow = 15;
const QString kTitle = "Electronic Korvex v0.99";

// The handler writes to end 1 and the window's notifier reads from end 0. A value of -1 at end 0
// means that the pair has not been made yet.
int signalSocket[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write() are allowed: no Qt,
// no allocation, no saving. It passes on the signal's number as one byte and leaves the work to
// the notifier in watchTerminationSignals().
void onTerminationSignal(int sig) {
  const unsigned char b = static_cast<unsigned char>(sig);
  [[maybe_unused]] const auto n = ::write(signalSocket[1], &b, 1);
}

QString path(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

TForm1::TForm1(const AppFolders& folders) : folders_(folders) {
  setObjectName("TForm1");
  setWindowTitle("Electronic Korvex v0.99");
  resize(642, 480);
  setMinimumSize(640, 480);
  // The questions and messages are function members that the commands call, so assigning another
  // function changes how they are put without touching the commands.
  message = [this](const QString& caption, const QString& text) {
    QMessageBox::warning(this, caption, text);
  };
  const QString filter = "Схема Electronic Korvex (*.tsv)";
  // The dialogs start beside the open schematic, else in the documents folder.
  const auto start = [this](const char* ending) {
    const std::filesystem::path& file = wb_->fileName();
    if (file.empty()) return QString::fromStdString(folders_.documents.string());
    return path(std::filesystem::path(file).replace_extension(ending));
  };
  askVcdName = [this, start] {
    QString name =
        askSaveFileName(this, "Записывать VCD", start(".vcd"), "Value Change Dump (*.vcd)");
    // A name typed without an ending gets one: "run" becomes "run.vcd", while "run.txt" stays as
    // typed. The empty name of a cancelled dialog must stay empty, since callers take it as a
    // refusal.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += ".vcd";
    return name;
  };
  askSaveName = [this, start, filter] {
    QString name = askSaveFileName(this, "Сохранить как", start(".tsv"), filter);
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += ".tsv";
    return name;
  };
  askOpenName = [this, start, filter] {
    return askOpenFileName(this, "Открыть", start(".tsv"), filter);
  };
  askTableName = [this, start] {
    return QFileDialog::getOpenFileName(this, "Проверить по таблице", start(".txt"),
                                        "Таблица проверки (*.txt);;Все файлы (*)");
  };
  askVerilogName = [this, start] {
    const ExportFormatInfo& f = exportFormat(ExportFormat::Verilog);
    // The table's texts are passed with their sizes instead of relying on a closing zero. The
    // ending holds no dot, so each use below puts one in front.
    const QString ending = QString::fromUtf8(f.ending.data(), qsizetype(f.ending.size()));
    QString name = QFileDialog::getSaveFileName(
        this, "Экспорт Verilog", start(("." + std::string(f.ending)).c_str()),
        QString::fromUtf8(f.fileKind.data(), qsizetype(f.fileKind.size())) + " (*." + ending + ")");
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += "." + ending;
    return name;
  };
  askSaveChanges = [this] {
    QMessageBox box(QMessageBox::Question, "Внимание", "Сохранить изменения?",
                    QMessageBox::NoButton, this);
    QPushButton* yes = box.addButton("Да", QMessageBox::YesRole);
    QPushButton* no = box.addButton("Нет", QMessageBox::NoRole);
    QPushButton* cancel = box.addButton("Отмена", QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes) return QMessageBox::Yes;
    // Whatever is neither yes nor no counts as cancel, and maybeSave() then stops the command that
    // asked.
    return box.clickedButton() == no ? QMessageBox::No : QMessageBox::Cancel;
  };
  askRecover = [this](const RecoveryCopy& copy) {
    // The file clock has an epoch of its own, so the time is converted to the system clock before
    // its seconds are read as seconds since 1970.
    const auto when = std::chrono::file_clock::to_sys(copy.written);
    const QString time =
        QDateTime::fromSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count())
            .toString("dd.MM.yyyy hh:mm");
    QMessageBox box(QMessageBox::Question, "Внимание", "Восстановить несохранённую схему?",
                    QMessageBox::NoButton, this);
    box.setInformativeText(copy.origin.empty()
                               ? "Новая схема, не сохранённая в файл; копия от " + time
                               : "Схема «" + path(copy.origin) + "»; копия от " + time);
    QPushButton* yes = box.addButton("Да", QMessageBox::YesRole);
    box.addButton("Нет", QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    // False makes offerRecovery() discard the copy, so only the yes button leads to opening it.
    return box.clickedButton() == yes;
  };

  askNewChips = [this](const QString& text) { return askYesNo(this, "Новые микросхемы", text); };

  // FormCreate: the model starts empty and is routed once.
  wb_ = std::make_unique<Workbench>(&library_, &pictures_);
  wb_->enableUndo();
  // From here on the workbench holds plain pointers to this window, to the run display and to the
  // timeline. It owns none of them, and the destructor takes each one back before they are
  // destroyed.
  wb_->setView(this);
  runDisplay_ = std::make_unique<RunDisplay>(*this);
  wb_->setSimDisplay(runDisplay_.get());
  timeline_ = std::make_unique<Timeline>(wb_->simulation());
  wb_->watchSteps(timeline_.get());

  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  buildNavigator(central);
  row->addWidget(navigatorPanel);
  Frame21 = new FieldView(*wb_, central);
  Frame21->keepWheelOver(TreeView1);
  row->addWidget(Frame21, 1);
  setCentralWidget(central);
  connect(Frame21, &FieldView::netCountChanged, this,
          [this](int n) { Label1->setText(QString::number(n)); });
  connect(Frame21, &FieldView::commandFailed, this,
          [this](const QString& text) { message("Ошибка", text); });
  connect(Frame21, &FieldView::generatorDoubleClicked, this, &TForm1::generatorDialog);
  Frame21->acceptedDrop = kNodeMimeType;
  connect(Frame21, &FieldView::dropped, this, [this](const QMimeData* data, int x, int y) {
    nodeDropped(data, {x, y});
  });
  connect(Frame21, &FieldView::addToTimeline, this, &TForm1::addToTimeline);
  startHint = new QLabel(Frame21);
  startHint->setObjectName("startHint");
  startHint->setText(
      "С чего начать: <a href=\"guide\">Руководство (F1)</a> · <a href=\"examples\">Примеры "
      "схем</a> · <a href=\"open\">Открыть схему...</a>");
  startHint->setStyleSheet(
      "QLabel { background: #fffbe6; border: 1px solid #c8b560; padding: 4px; }");
  startHint->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  startHint->adjustSize();
  startHint->move(12, 12);
  connect(startHint, &QLabel::linkActivated, this, &TForm1::startHintLink);
  wb_->reroute();

  buildMenus();
  buildToolBar();
  statusTime = new QLabel("Время: ", this);
  statusTime->setMinimumWidth(120);
  statusBar()->addWidget(statusTime);
  statusCheck = new QLabel(this);
  statusCheck->setObjectName("statusCheck");
  statusCheck->setStyleSheet("color: #c00000");
  statusBar()->addWidget(statusCheck, 1);
  // updateDocumentState() returns early until this window and the undo action exist, so calls that
  // arrive during the building above do no harm.
  checkWindow = new CheckWindow(this);
  checkWindow->check = [this] { return checkSchematic(*wb_); };
  checkWindow->describe = [this](const Finding& f) { return describeFinding(wb_->model(), f); };
  checkWindow->onChosen = [this](const Finding& f) { showFinding(f); };

  // The other windows, in the order of the program's start.
  Form4 = new TForm4(
      this, wb_->options(),
      [this](const Settings::Entry& entry, std::int64_t value) {
        wb_->changeSetting(entry, value);
      },
      [this] {
        DesktopSetup();
        Button4Click();
      },
      [this] { wb_->saveSettings(configFile()); });
  // Forwards to the member at the time of the call, so assigning message later also reaches those
  // who ask through prompts. Form4 gets this same forwarder.
  prompts.message = [this](const QString& caption, const QString& text) { message(caption, text); };
  Form4->message = prompts.message;
  // The active window becomes the parent, so a question asked from within a database dialog
  // appears over that dialog and not behind it.
  prompts.ask = [this](const QString& caption, const QString& text) {
    return askYesNo(QApplication::activeWindow() ? QApplication::activeWindow() : this, caption,
                    text);
  };
  Form7 = new TForm7(this, library_, prompts);  // with TForm8 and TForm9
  const QString documents = QString::fromStdString(folders_.documents.string());
  Form5 = new TForm5(this, library_, prompts, documents);  // with TForm6
  Form10 = new TForm10(this, library_, prompts);           // with TForm11 and TForm12
  // The texts are kept as well as shown: showEvent() leaves the database windows disabled and
  // offerNewChips() offers nothing while this list is not empty.
  startupErrors_ = library_.open(folders_.bases);
  connect(actChips, &QAction::triggered, this, [this] { Form10->exec(); });
  connect(actElements, &QAction::triggered, this, [this] { Form7->exec(); });
  connect(actImages, &QAction::triggered, this, [this] { Form5->exec(); });
  Form14 = new TForm14(this, library_);
  Form13 = new TForm13(this, library_, *wb_, Form14);
  Form13->message = Form14->message = prompts.message;
  Form15 = new TForm15(this);
  // Unchecking the action emits toggled, which reaches ToolButton9Click(false): closing the window
  // by itself and by its button end in the same place.
  Form15->onClose = [this] { actTimeScale->setChecked(false); };
  connect(Form15->TrackBar1, &QSlider::valueChanged, this,
          [this](int v) { wb_->changeSetting(Settings::entry("Simulation", "TimeScale"), v); });
  // Over the top-left corner of the field.
  Form15->corner = [this] { return Frame21->mapToGlobal(QPoint(10, 45)); };
  Form16 = new TForm16(this);
  runGeneratorDialog = [](TForm16* f) { return f->exec(); };
  Form17 = new TForm17(this, wb_->model());
  onTop = new OnTopWindows(this);
  onTop->add(Form15);
  onTop->add(Form17);
  exportDialog = new ExportDialog(this, documents);
  timelineWindow = new TimelineWindow(this, *timeline_);
  testTableDialog = new TestTableDialog(this);
  saveChipDialog = new SaveChipDialog(this);
  saveChipDialog->save = [this](const NewChip& chip) {
    saveAsChip(*wb_, library_, folders_.bases, chip);
    // Said where the shorts are told, until the next command: no box to close.
    statusCheck->setText("Микросхема «" + QString::fromStdString(chip.mark) + "» добавлена в базу");
  };
  saveChipDialog->refused = [this](const QString& text) { message("Внимание", text); };
  connect(Frame21, &FieldView::insideRequested, this, &TForm1::showInside);
  Frame21->runIsOn = [this] { return wb_->runSession().running(); };
  wb_->addSchematicObserver(this);
  connect(Frame21, &FieldView::scopeDoubleClicked, this, [this](int) {
    Form17->RefreshScopeList();
    Form17->show();
  });
  // Only created here. startRecovery() starts it, once the settings have given the interval and
  // the recovery folder has proved usable.
  recoveryTimer_ = new QTimer(this);
  connect(recoveryTimer_, &QTimer::timeout, this, &TForm1::writeRecoveryCopy);
  updateDocumentState();
}

TForm1::~TForm1() {
  // A normal end: the recovery copy is of no use any more.
  if (recovery_) recovery_->finish();
  wb_->removeSchematicObserver(this);
  wb_->setView(nullptr);
  wb_->setSimDisplay(nullptr);
  wb_->unwatchSteps(timeline_.get());
  // The field and the tree view watch the workbench, the database windows the library:
  // they go before those do.
  delete centralWidget();
  // QObject children are otherwise deleted by the base class destructor, which runs after the
  // members wb_ and library_ are gone. Deleting a child here also takes it off its parent's list,
  // so it is not deleted twice.
  delete model_;
  delete Form7;
  delete Form5;
  delete Form10;
}

// Runs a command and tells whether it came through. A Refusal is told as a notice and other
// standard exceptions as errors; neither leaves this method, so callers must look at the result
// when a later step depends on success.
template <typename F>
bool TForm1::guarded(F&& f) {
  // A command from the keyboard ends what the mouse was doing.
  Frame21->abandonGesture();
  bool done = false;
  try {
    f();
    done = true;
  } catch (const Refusal& r) {
    message("Внимание", QString::fromStdString(r.what()));
  } catch (const std::exception& e) {
    message("Ошибка", QString::fromStdString(e.what()));
  }
  // Done after a failure too, because a command may have changed part of the model before it
  // threw.
  afterModelChange();
  return done;
}

void TForm1::afterModelChange() {
  Frame21->syncPictures();
  updateDocumentState();
}

void TForm1::updateDocumentState() {
  if (!actUndo || !checkWindow) return;  // still being built
  const std::filesystem::path& file = wb_->fileName();
  // The hint shows only while both the field and the navigator are empty; a node that is added but
  // not yet placed already hides it.
  startHint->setVisible(wb_->model().ElementCount == 0 && wb_->navigator().empty());
  QString title = kTitle;
  if (!file.empty()) title += " — " + path(file.filename());
  // An edited schematic reads "Electronic Korvex v0.99 — adder.tsv *"; without a file name only
  // the star follows the program's name.
  if (wb_->modified()) title += " *";
  setWindowTitle(title);
  actUndo->setEnabled(wb_->canUndo());
  actRedo->setEnabled(wb_->canRedo());
  reportShorts();
  if (checkWindow->isVisible()) checkWindow->refresh();
}

// Tells a newly made short in the status bar without repeating old ones. A short is known by the
// sorted labels of its pins, compared with the set kept from the previous call: with {A, B} known
// and {A, B}, {C, D} found, the text for C and D is shown. If several are new, the last one found
// is named.
void TForm1::reportShorts() {
  const Schematic& s = wb_->model();
  std::vector<std::vector<std::string>> now;
  QString made;
  QString first;
  for (const Finding& f : findShorts(s)) {
    std::vector<std::string> outputs;
    for (const TConn& p : f.pins) outputs.push_back(pinLabel(s, p));
    // The order in which findShorts() lists the pins must not make an old short look new.
    std::sort(outputs.begin(), outputs.end());
    const QString text = QString::fromStdString(describeFinding(s, f));
    if (first.isEmpty()) first = text;
    if (std::find(knownShorts_.begin(), knownShorts_.end(), outputs) == knownShorts_.end())
      made = text;
    now.push_back(std::move(outputs));
  }
  knownShorts_ = std::move(now);
  if (knownShorts_.empty()) {
    // This also removes other notes put in the same label, such as the one about a chip just added
    // to the base.
    statusCheck->clear();
  } else if (!made.isEmpty()) {
    statusCheck->setText(made);
  } else if (!statusCheck->text().isEmpty()) {
    // The short it named may be mended while another stays.
    bool still = false;
    // Only the pin labels are kept between calls, not the texts, so the shorts are described again
    // to see whether the one on display still exists. If it does not, the first remaining short
    // takes its place.
    for (const Finding& f : findShorts(s))
      still = still || QString::fromStdString(describeFinding(s, f)) == statusCheck->text();
    if (!still) statusCheck->setText(first);
  }
}

void TForm1::checkClick() {
  Frame21->abandonGesture();
  // updateDocumentState() refreshes the list only while the window is visible, so after being
  // hidden it may be out of date and is filled again before it shows.
  checkWindow->refresh();
  checkWindow->show();
  checkWindow->raise();
  checkWindow->activateWindow();
}

void TForm1::showFinding(const Finding& f) {
  std::vector<int> elements;
  // Elements are numbered from 1, so 0 here means that the finding names no element of its own.
  if (f.element) elements.push_back(f.element);
  for (const TConn& p : f.pins) elements.push_back(p.Element);
  if (elements.empty()) {
    // A node not placed: the navigator shows it.
    for (TreeNode* n : wb_->navigator().nodes()) {
      // Nodes are compared by their text, and the first one that matches becomes current both in
      // the workbench and in the tree.
      if (n->Text != f.name) continue;
      wb_->selectNode(n);
      TreeView1->setCurrentIndex(model_->indexOf(n));
      break;
    }
    return;
  }
  wb_->selectOnly(elements);
  // This path does not go through guarded(), so the pictures have to be brought in line with the
  // new selection here.
  Frame21->syncPictures();
  const Schematic& s = wb_->model();
  // The finding comes from an earlier check, and its element may have been deleted since.
  if (s.validElement(elements.front())) {
    const PixelRect r = pictureRect(s.element(elements.front()), wb_->gridStep());
    // Aims at the picture's centre with its full size as margin: a picture 40 wide with its left
    // edge at 100 gives centre 120 and asks for 80 to 160, so it appears with some room around it.
    Frame21->ensureVisible(r.Left + r.Width / 2, r.Top + r.Height / 2, r.Width, r.Height);
  }
}

void TForm1::buildNavigator(QWidget* parent) {
  navigatorPanel = new QWidget(parent);
  navigatorPanel->setObjectName("Panel2");
  navigatorPanel->setFixedWidth(kNavigatorWide);
  auto* col = new QVBoxLayout(navigatorPanel);
  // The 9 pixels on the right equal EdgeGrip::kWidth and leave the grip a strip that the tree does
  // not cover. Panel4Click() restores the same margins after the panel was narrow, so the numbers
  // must change together.
  col->setContentsMargins(0, 0, 9, 2);
  col->setSpacing(2);
  auto* header = new QWidget(navigatorPanel);
  auto* hl = new QHBoxLayout(header);
  hl->setContentsMargins(0, 0, 0, 0);
  hl->setSpacing(0);
  Panel4 = new ClickPanel(">", header, [this] { Panel4Click(); });
  Panel4->setObjectName("Panel4");
  QFont bold = Panel4->font();
  bold.setBold(true);
  Panel4->setFont(bold);
  Panel4->setFixedSize(12, 16);
  Panel4->hide();
  auto* title = new ClickPanel("Навигатор", header, [this] { Panel3Click(); });
  title->setObjectName("Panel3");
  title->setFixedHeight(20);
  hl->addWidget(Panel4);
  hl->addWidget(title, 1);
  col->addWidget(header);
  auto* buttons = new QHBoxLayout;
  auto* add = new QPushButton("Добавить", navigatorPanel);
  add->setObjectName("Button3");
  auto* del = new QPushButton("Удалить", navigatorPanel);
  del->setObjectName("Button5");
  buttons->addWidget(add);
  buttons->addWidget(del);
  col->addLayout(buttons);
  TreeView1 = new QTreeView(navigatorPanel);
  TreeView1->setObjectName("TreeView1");
  TreeView1->setHeaderHidden(true);
  TreeView1->setIndentation(23);
  TreeView1->setIconSize(QSize(16, 16));
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setExpandsOnDoubleClick(false);
  TreeView1->setDragEnabled(true);
  TreeView1->setDragDropMode(QAbstractItemView::DragOnly);
  // Long names scroll sideways instead of being cut.
  TreeView1->setTextElideMode(Qt::ElideNone);
  // The single column becomes as wide as its longest name. If it were stretched to the view
  // instead, there would be nothing to scroll to.
  TreeView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  TreeView1->header()->setStretchLastSection(false);
  QFont treeFont = TreeView1->font();
  treeFont.setBold(true);
  TreeView1->setFont(treeFont);
  model_ = new NavigatorModel(*wb_, this);
  TreeView1->setModel(model_);
  col->addWidget(TreeView1, 1);
  // The text "Label1" doubles as a mark that no net count has arrived yet: afterPaste() and
  // afterHistoryMove() compare with it and leave the label alone until netCountChanged has put a
  // number there.
  Label1 = new QLabel("Label1", navigatorPanel);
  Label1->setObjectName("Label1");
  col->addWidget(Label1);
  // The tree is its parent and deletes it, so no pointer is kept.
  new CutNameTips(TreeView1);
  // While the mouse drags, only the panel's width changes, held between 150 and widestNavigator().
  // The setting is written once, at the release.
  navigatorEdge = new EdgeGrip(
      navigatorPanel,
      [this](int w) {
        navigatorPanel->setFixedWidth(std::clamp(w, kNavigatorWide, widestNavigator()));
      },
      [this] {
        wb_->changeSetting(Settings::entry("Navigator", "Width"), navigatorPanel->width());
      });

  // A node that receives children opens, so that they are seen at once. Rows at the top level have
  // no parent to open.
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
    if (parent.isValid()) TreeView1->expand(parent);
  });
  connect(TreeView1, &QTreeView::clicked, this, [this](const QModelIndex& i) {
    // The tree's current row and the workbench's selected node are separate things. The node is
    // set first because TreeView1Click() acts on the workbench's one.
    wb_->selectNode(model_->node(i));
    TreeView1Click();
  });
  connect(TreeView1, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
    wb_->selectNode(model_->node(i));
    TreeView1DblClick();
  });
  connect(add, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(del, &QPushButton::clicked, this, &TForm1::Button5Click);

  addMenu = new QMenu(this);
  QAction* chip = addMenu->addAction("Микросхема...");
  connect(chip, &QAction::triggered, this, &TForm1::N8Click);
  QMenu* special = addMenu->addMenu("Специальный элемент");
  for (const ElementKindInfo& k : elementKinds()) {
    if (!k.special) continue;
    // The kind is copied into the lambda, since k is a reference that ends with the loop.
    connect(special->addAction(QString::fromUtf8(k.word.data(), qsizetype(k.word.size()))),
            &QAction::triggered, this, [this, kind = k.kind] { addSpecial(kind); });
  }
}

// Creates the actions that buildToolBar() gives icons and puts on the bar, and that the
// constructor later connects to the database windows, so it must run before both.
void TForm1::buildMenus() {
  QMenu* file = menuBar()->addMenu("Файл");
  actNew = file->addAction("Новый", this, &TForm1::Button8Click);
  actNew->setShortcut(QKeySequence("Ctrl+N"));
  actOpen = file->addAction("Открыть...", this, &TForm1::Button7Click);
  actOpen->setShortcut(QKeySequence("Ctrl+O"));
  recentMenu = file->addMenu("Последние файлы");
  recentMenu->setObjectName("RecentMenu");
  examplesMenu = file->addMenu("Примеры");
  examplesMenu->setObjectName("ExamplesMenu");
  buildExamplesMenu();
  actSave = file->addAction("Сохранить", this, &TForm1::saveClick);
  // Without a name it asks for one, as "Сохранить как..." does.
  actSave->setShortcut(QKeySequence("Ctrl+S"));
  actSaveAs = file->addAction("Сохранить как...", this, &TForm1::Button6Click);
  actSaveAs->setShortcut(QKeySequence("Ctrl+Shift+S"));
  // One entry per source of the formats table; the image dialog chooses among its pictures.
  exportMenu = file->addMenu("Экспорт");
  exportMenu->setObjectName("ExportMenu");
  for (const ExportFormatInfo& f : kExportFormats) {
    const QString entry = QString::fromUtf8(f.menuEntry.data(), qsizetype(f.menuEntry.size()));
    if (entry.isEmpty()) continue;
    const QList<QAction*> listed = exportMenu->actions();
    const bool known =
        std::any_of(listed.begin(), listed.end(), [&](QAction* a) { return a->text() == entry; });
    // Formats can share a menu text, and the first one creates the entry for all of them. Formats
    // with an empty text have been passed over above.
    if (known) continue;
    QAction* a = exportMenu->addAction(entry);
    if (isFieldPicture(f)) {
      actExport = a;
      connect(a, &QAction::triggered, this, &TForm1::exportImage);
    } else if (f.id == ExportFormat::Verilog) {
      actExportVerilog = a;
      connect(a, &QAction::triggered, this, &TForm1::exportVerilog);
    }
  }
  file->addSeparator();
  actSettings = file->addAction("Настройки...", this, [this] { Form4->exec(); });
  file->addSeparator();
  actExit = file->addAction("Выход", this, &QWidget::close);
  actExit->setShortcut(QKeySequence("Alt+F4"));

  QMenu* edit = menuBar()->addMenu("Правка");
  actUndo = edit->addAction("Отменить", this, &TForm1::undoClick);
  actUndo->setShortcut(QKeySequence("Ctrl+Z"));
  actRedo = edit->addAction("Повторить", this, &TForm1::redoClick);
  actRedo->setShortcuts({QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")});
  edit->addSeparator();
  actCut = edit->addAction("Вырезать", this, &TForm1::cutClick);
  actCut->setShortcut(QKeySequence("Ctrl+X"));
  actCopy = edit->addAction("Копировать", this, &TForm1::copyClick);
  actCopy->setShortcut(QKeySequence("Ctrl+C"));
  actPaste = edit->addAction("Вставить", this, &TForm1::pasteClick);
  actPaste->setShortcut(QKeySequence("Ctrl+V"));
  actDuplicate = edit->addAction("Дублировать", this, &TForm1::duplicateClick);
  actDuplicate->setShortcut(QKeySequence("Ctrl+D"));
  edit->addSeparator();
  actSelectAll =
      edit->addAction("Выделить все", this, [this] { guarded([this] { wb_->selectAll(); }); });
  actSelectAll->setShortcut(QKeySequence("Ctrl+A"));
  edit->addAction("Снять выделение", this, [this] { guarded([this] { wb_->deselectAll(); }); });
  edit->addAction("Инвертировать выделение", this,
                  [this] { guarded([this] { wb_->invertSelection(); }); });

  QMenu* scheme = menuBar()->addMenu("Схема");
  scheme->addAction("Добавить микросхему...", this, &TForm1::N8Click);
  actSaveChip = scheme->addAction("Сохранить как микросхему...", this, &TForm1::saveAsChipClick);
  QMenu* special = scheme->addMenu("Добавить специальный элемент");
  for (const ElementKindInfo& k : elementKinds()) {
    if (!k.schemeMenu) continue;
    special->addAction(QString::fromUtf8(k.word.data(), qsizetype(k.word.size())), this,
                       [this, kind = k.kind] { addSpecial(kind); });
  }
  actCheck = scheme->addAction("Проверить схему", this, &TForm1::checkClick);
  actDeleteSelected = scheme->addAction("Удалить выделенные элементы", this, &TForm1::N7Click);
  actDeleteSelected->setShortcut(QKeySequence(Qt::Key_Delete));
  scheme->addSeparator();
  actScopes = scheme->addAction("Осцилографы", this, &TForm1::N15Click);
  actTimeline = scheme->addAction("Временная диаграмма", this, &TForm1::showTimeline);
  actCheckTable = scheme->addAction("Проверить по таблице...", this, &TForm1::checkAgainstTable);
  scheme->addAction("Управление схемой...")->setEnabled(false);

  QMenu* bases = menuBar()->addMenu("Базы данных");
  actImages = bases->addAction("Изображения элементов...");
  actElements = bases->addAction("Елементы...");
  actChipImages = bases->addAction("Изображения микросхем...");
  actChips = bases->addAction("Микросхемы...");
  // They stay grey until showEvent() has read the settings, because whether the bases are locked
  // is one of them.
  for (QAction* a : {actImages, actElements, actChipImages, actChips}) a->setEnabled(false);
  bases->addSeparator();
  actNewChips =
      bases->addAction("Добавить новые микросхемы...", this, [this] { offerNewChips(false); });
  actNewChips->setEnabled(false);

  QMenu* help = menuBar()->addMenu("Справка");
  actGuide = help->addAction("Руководство", this, &TForm1::showGuide);
  actGuide->setShortcut(QKeySequence(Qt::Key_F1));
  actAbout = help->addAction("О программе", this,
                             [this] { QMessageBox::about(this, "О программе", aboutText()); });

  // Esc belongs to no menu: it ends a wire being drawn or a band.
  actEscape = new QAction(this);
  actEscape->setObjectName("actEscape");
  actEscape->setShortcut(QKeySequence(Qt::Key_Escape));
  // A shortcut works only for an action that belongs to a widget. In no menu, this one has to be
  // added to the window itself.
  addAction(actEscape);
  connect(actEscape, &QAction::triggered, this, [this] { Frame21->abandonGesture(); });
  // At this point the options are not loaded yet; showEvent() builds the menu again once they are.
  rebuildRecentMenu();
}

void TForm1::buildExamplesMenu() {
  const QString folder = path(folders_.examples);
  for (const ExampleEntry& x : readExampleIndex(folders_.examples)) {
    QAction* a = examplesMenu->addAction(QString::fromStdString(x.title));
    // The index gives file names relative to the examples folder. The full path is copied into the
    // lambda, as x ends with the loop.
    const QString file = folder + "/" + QString::fromStdString(x.file);
    a->setToolTip(QString::fromStdString(x.description));
    a->setStatusTip(QString::fromStdString(x.description));
    connect(a, &QAction::triggered, this, [this, file] { openExample(file); });
  }
  // Qt menus do not show their actions' tool tips unless told to.
  examplesMenu->setToolTipsVisible(true);
  examplesMenu->setEnabled(!examplesMenu->isEmpty());
}

// Returns false both when the user cancels and when the file cannot be opened.
bool TForm1::openExample(const QString& file) {
  if (!maybeSave()) return false;
  const bool opened = guarded([&] {
    std::vector<std::string> notes;
    const std::filesystem::path base = schematicBaseOf(file.toStdString());
    const SchematicBytes bytes = readSchematicFiles(base, notes);
    // An unnamed copy: saving asks for a name, so the shipped file stays as it is.
    const auto more = wb_->openSchematicBytes(bytes, base);
    // The timeline belongs to the schematic just replaced. Clearing it after the opening means
    // that a file that fails to open leaves it alone.
    timeline_->clear();
    // Notes from reading the files and from building the schematic are joined, so the user gets
    // one message instead of two.
    notes.insert(notes.end(), more.begin(), more.end());
    TreeView1->expandAll();
    if (!notes.empty()) message("Внимание", QString::fromStdString(summariseNotes(notes)));
  });
  if (opened && wb_->model().ScopeCount > 0) {
    Form17->RefreshScopeList();
    Form17->show();
  }
  return opened;
}

void TForm1::showGuide() {
  // The window is built and the guide loaded at the first call only; later calls bring the same
  // window forward, with the reader's place kept.
  if (!guide) {
    guide = new GuideWindow(this);
    guide->load(path(folders_.guide / "guide.html"));
  }
  guide->show();
  guide->raise();
  guide->activateWindow();
}

QString TForm1::aboutText() const {
  const std::filesystem::path recovery = configFile().parent_path() / "recovery";
  return "<p><b>" + kTitle + "</b><br>Редактор и модель логических схем.</p>" +
         "<p>Настройки: " + path(configFile()).toHtmlEscaped() +
         "<br>Библиотека элементов: " + path(folders_.bases).toHtmlEscaped() +
         "<br>Копии несохранённых схем: " + path(recovery).toHtmlEscaped() +
         "<br>Примеры: " + path(folders_.examples).toHtmlEscaped() +
         "<br>Руководство: " + path(folders_.guide / "guide.html").toHtmlEscaped() + "</p>";
}

// The link names are those written in the hint's text in the constructor; a new link needs a
// branch here as well.
void TForm1::startHintLink(const QString& link) {
  if (link == "guide") {
    showGuide();
  } else if (link == "examples") {
    examplesMenu->popup(startHint->mapToGlobal(QPoint(0, startHint->height())));
  } else if (link == "open") {
    Button7Click();
  }
}

void TForm1::rebuildRecentMenu() {
  recentMenu->clear();
  const auto& files = wb_->options().RecentFiles;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const QString file = QString::fromStdString(files[i]);
    // The ampersand makes the number the entry's key: the first file reads "&1 /home/u/adder.tsv"
    // and opens with 1 while the menu is down.
    QAction* a = recentMenu->addAction(QString("&%1 %2").arg(i + 1).arg(file));
    connect(a, &QAction::triggered, this, [this, file] { openRecent(file); });
  }
  recentMenu->setEnabled(!files.empty());
}

void TForm1::rememberRecent(const QString& file) {
  // Makes different spellings of a path alike: "a/../b.tsv" named from /home/u becomes
  // "/home/u/b.tsv". Only the text is worked on, so symbolic links are not followed.
  const std::string absolute =
      std::filesystem::absolute(file.toStdString()).lexically_normal().string();
  try {
    wb_->rememberRecent(configFile(), absolute);
  } catch (const std::exception&) {
    // A settings file that cannot be written is reported when the settings are saved.
  }
  rebuildRecentMenu();
}

void TForm1::openRecent(const QString& file) {
  if (!maybeSave()) return;
  if (!std::filesystem::exists(file.toStdString())) {
    message("Внимание", "Файл «" + file + "» не найден");
    try {
      // An entry whose file is gone is dropped from the list. The menu is rebuilt even if the
      // settings could not be written.
      wb_->forgetRecent(configFile(), file.toStdString());
    } catch (const std::exception&) {
    }
    rebuildRecentMenu();
    return;
  }
  openFrom(file);
}

void TForm1::buildToolBar() {
  QToolBar* bar = addToolBar("ToolBar1");
  bar->setObjectName("ToolBar1");
  bar->setMovable(false);
  bar->setIconSize(QSize(21, 21));
  actNew->setIcon(toolIcon(3));
  actOpen->setIcon(toolIcon(4));
  actSaveAs->setIcon(toolIcon(5));
  bar->addAction(actNew);
  bar->addAction(actOpen);
  bar->addAction(actSaveAs);
  bar->addSeparator();
  actRun = bar->addAction(toolIcon(0), "Запуск", this, &TForm1::ToolButton6Click);
  actStop = bar->addAction(toolIcon(1), "Стоп", this, [this] { wb_->requestStop(); });
  actPause = bar->addAction(toolIcon(2), "Пауза", this, [this] { wb_->togglePause(); });
  actVcd = bar->addAction("VCD", this, &TForm1::recordVcd);
  actVcd->setObjectName("actVcd");
  actVcd->setCheckable(true);
  actStop->setEnabled(false);
  actPause->setEnabled(false);
  ComboBox1 = new QComboBox(bar);
  ComboBox1->setObjectName("ComboBox1");
  for (int p = 30; p <= 200; p += 10) ComboBox1->addItem(QString("%1%").arg(p));
  // Entry 7 is 30 + 7 * 10 = 100 percent; main() uses the same rule backwards for its zoom
  // argument. It is set before the connection below, so ComboBox1Change() does not run while the
  // window is being built.
  ComboBox1->setCurrentIndex(7);
  bar->addWidget(ComboBox1);
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TForm1::ComboBox1Change);
  actTimeScale = bar->addAction(toolIcon(6), "Масштаб времени");
  actTimeScale->setCheckable(true);
  connect(actTimeScale, &QAction::toggled, this, &TForm1::ToolButton9Click);
  actScopes->setIcon(toolIcon(7));
  bar->addAction(actScopes);
  // Tool tips of their own: the menu texts alone do not say what a button does.
  const std::pair<QAction*, const char*> tips[] = {
      {actNew, "Новая схема"},
      {actOpen, "Открыть схему"},
      {actSaveAs, "Сохранить схему в файл"},
      {actRun, "Запустить моделирование"},
      {actStop, "Остановить моделирование"},
      {actPause, "Приостановить или продолжить моделирование"},
      {actVcd, "Записывать диаграммы прогонов в файл VCD"},
      {actTimeScale, "Показать или скрыть окно масштаба времени"},
      {actScopes, "Показать осциллографы"}};
  // Runs after all the actions in the table exist, since their pointers are read here.
  for (const auto& [action, tip] : tips) action->setToolTip(tip);
  ComboBox1->setToolTip("Масштаб поля");
}

void TForm1::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Show events come again, for instance after hiding, but the set-up below belongs to the first
  // one only; repeating it would load the settings over the current ones and offer recovery again.
  if (shown_) return;
  shown_ = true;
  // The window starts out filling the work area; from then on the user moves and sizes it.
  if (const QScreen* screen = this->screen()) setGeometry(screen->availableGeometry());
  // FormShow: the settings are in force before the field is first drawn.
  wb_->loadSettings(configFile());
  Form15->TrackBar1->setValue(wb_->options().TimeScale);
  // The stored width may come from a larger window, so it is limited to what this one allows.
  navigatorPanel->setFixedWidth(std::min(wb_->options().NavigatorWidth, widestNavigator()));
  // With the lock off, the database windows that exist can be opened; not over bases that
  // were reported damaged or read-only at start.
  const bool editable = !wb_->options().LockBases && startupErrors_.empty();
  for (QAction* a : {actImages, actElements, actChips}) a->setEnabled(editable);
  // Rows are only added, and only when the user says so: the lock does not hold them back.
  actNewChips->setEnabled(startupErrors_.empty());
  rebuildRecentMenu();
  DesktopSetup();
  Button4Click();
  // A zero timer runs when the event loop is reached again, after the work of this show event, and
  // puts the view at the field's top left corner.
  QTimer::singleShot(0, this, [this] {
    Frame21->horizontalScrollBar()->setValue(0);
    Frame21->verticalScrollBar()->setValue(0);
  });
  // Comes after loadSettings(), which supplies the interval, and before the queued
  // offerRecovery(), which does nothing without recovery_.
  startRecovery();
  // One question after the other, never one over the other.
  QTimer::singleShot(0, this, [this] {
    offerRecovery();
    offerNewChips(true);
  });
}

void TForm1::startRecovery() {
  recovery_ = std::make_unique<RecoveryFolder>(configFile().parent_path() / "recovery");
  try {
    recovery_->start();
  } catch (const std::exception&) {
    recovery_.reset();  // no recovery copies where none can be written
    return;
  }
  // The setting is in seconds and the timer takes milliseconds: 30 becomes 30000.
  recoveryTimer_->start(wb_->options().RecoveryInterval * 1000);
}

// Deals with a copy left by an earlier run. It is discarded when the user declines it or when it
// has been opened and saved again as this run's own copy; if opening fails, it stays.
void TForm1::offerRecovery() {
  if (!recovery_) return;
  const std::vector<RecoveryCopy> copies = recovery_->leftovers();
  if (copies.empty()) return;
  // The newest only; older ones are offered at the next start.
  const RecoveryCopy& copy = copies.front();
  if (askRecover(copy)) {
    const bool opened = guarded([&] {
      const auto notes = wb_->openRecovered(copy.file, copy.origin);
      TreeView1->expandAll();
      if (!notes.empty()) {
        message("Внимание", QString::fromStdString(summariseNotes(notes)));
      }
    });
    if (!opened) return;  // kept for another try
    writeRecoveryCopy();  // this run's own copy, before the old one goes
  }
  recovery_->discard(copy.session);
}

// Offers chips that the shipped library has and the user's base lacks. From the menu it explains
// each case in which there is nothing to offer; at start it stays silent in those cases and leaves
// out chips the user has declined before.
void TForm1::offerNewChips(bool atStart) {
  if (!startupErrors_.empty() || !library_.microchips.active()) {
    if (!atStart) message("Внимание", "База данных не открыта или не доступна для записи");
    return;
  }
  // Made at the first need and kept, so later calls compare with the same object.
  if (!shipped_) shipped_ = std::make_unique<ShippedLibrary>(folders_.seedBases);
  std::vector<std::string> marks;
  try {
    marks = shipped_->missingFrom(library_);
  } catch (const std::exception& e) {
    // At start the user did not ask for anything: no message about what could not be offered.
    if (!atStart) message("Ошибка", QString::fromStdString(e.what()));
    return;
  }
  if (atStart) {
    const std::vector<std::string>& declined = wb_->options().DeclinedChips;
    // Only the start-up question respects earlier refusals; the menu command offers the declined
    // chips again.
    std::erase_if(marks, [&](const std::string& m) {
      return std::find(declined.begin(), declined.end(), m) != declined.end();
    });
  }
  if (marks.empty()) {
    if (!atStart) message("Внимание", "Все микросхемы новой версии уже есть в вашей базе");
    return;
  }
  QString list;
  for (const std::string& m : marks)
    list += (list.isEmpty() ? "" : ", ") + QString::fromStdString(m);
  const bool accepted = askNewChips(
      "В новой версии есть микросхемы, которых нет в вашей базе: " + list + ". Добавить их?");
  // Holds what the start must not ask about again. For marks A, B and C a refusal remembers all
  // three; an acceptance in which B was skipped remembers B; one in which all were added remembers
  // nothing.
  std::vector<std::string> notAsked = marks;  // again at start
  if (accepted) {
    AddedChips added;
    // If addTo() throws, added stays empty: nothing is remembered as declined, and the next start
    // asks again.
    guarded([&] { added = shipped_->addTo(library_, folders_.bases, marks); });
    // Those that could not be added would be asked about at every start.
    notAsked = added.skipped;
    if (!added.notes.empty())
      message("Внимание", QString::fromStdString(summariseNotes(added.notes)));
  }
  if (notAsked.empty()) return;
  try {
    wb_->rememberDeclined(configFile(), notAsked);
  } catch (const std::exception& e) {
    message("Ошибка", QString::fromStdString(e.what()));
  }
}

// Called by the timer, after a recovered schematic was opened, and before the program ends on a
// signal. Without a usable folder recovery_ is null and nothing happens.
void TForm1::writeRecoveryCopy() {
  if (!recovery_) return;
  try {
    recovery_->keep(*wb_);
  } catch (const std::exception&) {
    // Tried again at the next tick; nothing to tell the user between two edits.
  }
}

// Lets the program save its recovery copy before a termination signal ends it. The handler only
// sends a byte through the socket pair; the notifier receives it in the event loop, where Qt and
// file access are allowed. A second call changes nothing, and if the pair cannot be made the
// signals keep their present effect.
void TForm1::watchTerminationSignals() {
  if (signalSocket[0] >= 0 ||
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSocket) != 0)
    return;
  auto* notifier = new QSocketNotifier(signalSocket[0], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    unsigned char sig = 0;
    if (::read(signalSocket[0], &sig, 1) != 1) return;
    // Not a normal end: the marker stays, with the copy of what is unsaved.
    writeRecoveryCopy();
    recovery_.reset();
    // With the default action restored, raising the signal again ends the process as that signal
    // would have, so the parent process sees the true cause. The window's destructor does not run
    // on this path.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  });
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  // System calls that the signal interrupts are resumed instead of failing with EINTR in code that
  // does not expect it.
  action.sa_flags = SA_RESTART;
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

void TForm1::closeEvent(QCloseEvent* e) {
  Frame21->abandonGesture();
  if (!maybeSave()) {
    e->ignore();
    return;
  }
  try {
    wb_->saveSettings(configFile());
  } catch (const std::exception& ex) {
    // The settings would be lost: the window stays, as the settings dialog's OK does.
    message("Ошибка", QString::fromStdString(ex.what()));
    e->ignore();
    return;
  }
  // Comes last because both steps above can keep the window open, and a simulation should then go
  // on running.
  wb_->requestStop();
  e->accept();
}

void TForm1::Button4Click() { wb_->rerouteAndRedraw(); }

void TForm1::DesktopSetup() { Frame21->DesktopSetup(); }

void TForm1::showTimeline() {
  // The timeline's scope rows are renewed only between runs, so a run in progress keeps the rows
  // it started with.
  if (!wb_->runSession().running()) timeline_->refreshScopes();
  timelineWindow->show();
  timelineWindow->raise();
  timelineWindow->refresh();
}

void TForm1::addToTimeline(int element, int pin) {
  if (!timeline_->addNet(element, pin)) {
    message("Внимание", "Эта цепь уже есть в диаграмме или вывод ни с чем не соединён");
  }
  // The window opens in either case, so after a refusal the user can see which nets are there.
  showTimeline();
}

// Closes a recording if there is one. A true result from finishRecording() means that the
// schematic changed during the run, and the user is told that the file ends at that point.
void TForm1::finishVcd() {
  RunSession& run = wb_->runSession();
  if (!run.hasRecording()) return;
  guarded([&] {
    if (run.finishRecording()) {
      message("Внимание", "Схема изменилась во время моделирования: VCD записан до изменения.");
    }
  });
}

void TForm1::recordVcd(bool on) {
  if (on) {
    const QString name = askVcdName();
    // The action has already checked itself when this slot runs, so a cancelled dialog must
    // uncheck it. The blocker keeps that change from being signalled as if the user had made it.
    if (name.isEmpty()) {
      const QSignalBlocker block(actVcd);
      actVcd->setChecked(false);
      return;
    }
    wb_->runSession().recordTo(name.toStdString());
    return;
  }
  // A run in progress keeps what it wrote so far.
  wb_->runSession().recordTo({});
  finishVcd();
}

// The run is driven from inside this call, and the pump lets the window handle events meanwhile.
// Stop, pause and other commands can therefore arrive while this method is still on the stack.
void TForm1::ToolButton6Click() {
  QtEventPump pump;
  guarded([&] { wb_->runSession().run(pump, *runDisplay_); });
}

void TForm1::ComboBox1Change(int index) {
  guarded([&] { Frame21->ComboBox1Change(index); });
}

void TForm1::N15Click() {
  if (wb_->model().ScopeCount <= 0) return;
  Form17->RefreshScopeList();
  Form17->show();
}

void TForm1::ToolButton9Click(bool down) {
  if (down) {
    Form15->move(Form15->corner());
    Form15->show();
    // Active at once, so that the keys typed next (Esc, a number) reach it.
    Form15->raise();
    Form15->activateWindow();
  } else {
    Form15->hide();
    activateWindow();
  }
}

void TForm1::scopeSlotCleared(int) {
  if (Form17->isVisible()) Form17->CheckListBox1ClickCheck();
}

// Edits a generator's two periods with the simulation paused while the dialog is open. It works
// outside guarded(), so it brings the pictures and the document state up to date itself at the
// end.
void TForm1::generatorDialog(int e) {
  const Schematic& s = wb_->model();
  if (!s.validElement(e)) return;
  wb_->setPaused(true);
  const TElement& gen = s.element(e);
  Form16->Edit1->setText(QString::number(gen.TimeHL));
  Form16->Edit2->setText(QString::number(gen.TimeLH));
  if (runGeneratorDialog(Form16) == QDialog::Accepted) {
    // The texts go over in the order in which the fields were filled, TimeHL first and TimeLH
    // second; swapping one pair means swapping both.
    wb_->setGeneratorPeriods(e, Form16->Edit1->text().toStdString(),
                             Form16->Edit2->text().toStdString());
  }
  wb_->deselect(e);
  wb_->setPaused(false);
  Frame21->syncPictures();
  updateDocumentState();
}

void TForm1::exportImage() {
  if (exportDialog->exec() != QDialog::Accepted) return;
  guarded([&] {
    const Settings& s = wb_->options();
    writeFieldPicture({wb_->model(), wb_->wires().WireGrid, wb_->wires().NetGrid, wb_->gridStep(),
                       s.Desktop, s.Grid, exportDialog->withGrid()},
                      exportDialog->format(), exportDialog->fileName().toStdString());
  });
}

void TForm1::exportVerilog() {
  const QString name = askVerilogName();
  if (name.isEmpty()) return;
  guarded([&] {
    const std::filesystem::path file = name.toStdString();
    // The module takes its name from the file without its ending: for "adder.v"
    // verilogModuleName() gets "adder".
    writeFileReplacing(file,
                       verilogNetlist(wb_->model(), verilogModuleName(file.stem().string()),
                                      verilogRunControl(), &wb_->subcircuits()),
                       "файл Verilog");
  });
}

// Checks a copy of the schematic against a table file and shows the result. Each check reads the
// file again, so a table corrected while the dialog is open counts at the next press of its
// button.
void TForm1::checkAgainstTable() {
  const QString name = askTableName();
  if (name.isEmpty()) return;
  // Held while the dialog shows its rows; "Проверить снова" replaces both.
  auto table = std::make_shared<TestTable>();
  auto outcome = std::make_shared<TestOutcome>();
  const auto check = [this, name, table, outcome] {
    return guarded([&] {
      *table = parseTestTable(readWholeFile(name.toStdString()));
      *outcome = checkCopyAgainstTable(*wb_, *table);
      testTableDialog->show(name, *outcome);
    });
  };
  // A table that cannot be read or checked has already been reported by guarded(), and there is no
  // outcome to open the dialog with.
  if (!check()) return;
  const QMetaObject::Connection again =
      connect(testTableDialog, &TestTableDialog::again, this, [check] { check(); });
  testTableDialog->exec();
  // The dialog object is used again for later tables. If this connection stayed, checking the next
  // table again would also run the check of this one.
  disconnect(again);
}

void TForm1::Button6Click() {
  const QString name = askSaveName();
  if (!name.isEmpty()) saveTo(name);
}

// Reports failure through guarded() and returns false, which maybeSave() relies on to keep an
// unsaved schematic from being replaced. Only a successful save enters the list of recent files.
bool TForm1::saveTo(const QString& file) {
  const bool saved = guarded([&] { wb_->saveSchematic(file.toStdString()); });
  if (saved) {
    // The field is prepared and the wires drawn again after a save, as it always was.
    DesktopSetup();
    Button4Click();
    rememberRecent(file);
  }
  return saved;
}

void TForm1::saveClick() {
  if (wb_->fileName().empty()) {
    Button6Click();
  } else {
    saveTo(path(wb_->fileName()));
  }
}

// True means that the caller may discard the schematic: nothing was changed, the changes were
// saved, or the user does not want them. Cancelling the question, cancelling the file name or a
// failed save gives false.
bool TForm1::maybeSave() {
  if (!wb_->modified()) return true;
  switch (askSaveChanges()) {
    case QMessageBox::Yes: {
      if (!wb_->fileName().empty()) return saveTo(path(wb_->fileName()));
      const QString name = askSaveName();
      return !name.isEmpty() && saveTo(name);
    }
    case QMessageBox::No:
      return true;
    default:
      return false;
  }
}

bool TForm1::anySelected() const {
  const Schematic& s = wb_->model();
  for (int i = 1; i <= s.ElementCount; ++i) {
    if (s.element(i).Selected) return true;
  }
  return false;
}

void TForm1::copyClick() {
  if (!anySelected()) return;
  auto* data = new QMimeData;
  data->setData(kFragmentMimeType, QByteArray::fromStdString(wb_->copySelection()));
  // The clipboard takes over the data object, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
}

void TForm1::cutClick() {
  if (!anySelected()) return;
  std::string text;
  // The clipboard is filled only after a successful cut, so a failure leaves its former content in
  // place.
  if (!guarded([&] { text = wb_->cutSelection(); })) return;
  auto* data = new QMimeData;
  data->setData(kFragmentMimeType, QByteArray::fromStdString(text));
  QGuiApplication::clipboard()->setMimeData(data);
}

void TForm1::pasteClick() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasFormat(kFragmentMimeType)) return;
  const std::string text = data->data(kFragmentMimeType).toStdString();
  std::optional<GridCell> at;
  // With the mouse over the field, the paste aims at the cell under it: at pixel (47, 23) with a
  // grid step of 10 that is cell (4, 2). Elsewhere no cell is given and paste() has to choose the
  // place.
  const QPoint mouse = Frame21->viewport()->mapFromGlobal(QCursor::pos());
  if (Frame21->viewport()->rect().contains(mouse)) {
    const QPoint p = Frame21->fieldWidget()->mapFrom(Frame21->viewport(), mouse);
    const int g = wb_->gridStep();
    at = GridCell{std::max(0, p.x() / g), std::max(0, p.y() / g)};
  }
  std::vector<std::string> notes;
  // The result is not looked at: if the paste fails, notes stays empty and afterPaste() only
  // brings the tree and the net count up to date.
  guarded([&] { notes = wb_->paste(text, at); });
  afterPaste(notes);
}

void TForm1::duplicateClick() {
  if (!anySelected()) return;
  std::vector<std::string> notes;
  guarded([&] { notes = wb_->duplicateSelection(); });
  afterPaste(notes);
}

void TForm1::afterPaste(const std::vector<std::string>& notes) {
  TreeView1->expandAll();
  if (Label1->text() != "Label1") Label1->setText(QString::number(wb_->model().NetList.size()));
  if (!notes.empty()) message("Внимание", QString::fromStdString(summariseNotes(notes)));
}

void TForm1::undoClick() {
  std::vector<std::string> notes;
  guarded([&] { notes = wb_->undo(); });
  afterHistoryMove(notes);
}

void TForm1::redoClick() {
  std::vector<std::string> notes;
  guarded([&] { notes = wb_->redo(); });
  afterHistoryMove(notes);
}

// The common end of undo and redo. It also runs when the step failed, in which case guarded() has
// told the error and notes is empty.
void TForm1::afterHistoryMove(const std::vector<std::string>& notes) {
  TreeView1->expandAll();
  // Once it counts nets, the count follows the nets undo and redo bring back.
  if (Label1->text() != "Label1") Label1->setText(QString::number(wb_->model().NetList.size()));
  // The navigator shows as current the node that its commands act on.
  if (wb_->navigator().selected) {
    TreeView1->setCurrentIndex(model_->indexOf(wb_->navigator().selected));
  } else {
    TreeView1->setCurrentIndex(QModelIndex());
  }
  if (!notes.empty()) {
    message("Внимание", QString::fromStdString(summariseNotes(notes)));
  }
}

void TForm1::Button7Click() {
  if (!maybeSave()) return;
  const QString name = askOpenName();
  if (!name.isEmpty()) openFrom(name);
}

// Does not ask about unsaved changes. Button7Click() and openRecent() do so beforehand, while
// main() opens its arguments without a question.
bool TForm1::openFrom(const QString& file) {
  const bool opened = guarded([&] {
    const auto notes = wb_->openSchematic(file.toStdString());
    timeline_->clear();
    TreeView1->expandAll();
    if (!notes.empty()) {
      message("Внимание", QString::fromStdString(summariseNotes(notes)));
    }
  });
  if (opened) rememberRecent(file);
  return opened;
}

void TForm1::Button8Click() {
  if (!maybeSave()) return;
  guarded([&] {
    wb_->newSchematic();
    timeline_->clear();
  });
}

void TForm1::TreeView1Click() {
  guarded([&] { wb_->selectNodeElements(); });
}

// The drag carries a position in the node list and the node's text, parted by a tab. For "3\tDD1"
// the fourth node must exist and still read DD1; otherwise the drop is ignored, since the tree has
// changed or the data came from elsewhere.
void TForm1::nodeDropped(const QMimeData* data, GridCell cell) {
  const QList<QByteArray> parts = data->data(kNodeMimeType).split('\t');
  if (parts.size() != 2) return;
  bool ok = false;
  const int position = parts[0].toInt(&ok);
  const std::vector<TreeNode*> nodes = wb_->navigator().nodes();
  // Only a node of this window's tree, still where the drag began.
  if (!ok || position < 0 || static_cast<std::size_t>(position) >= nodes.size()) return;
  TreeNode* n = nodes[static_cast<std::size_t>(position)];
  if (n->Text != QString::fromUtf8(parts[1]).toStdString()) return;
  wb_->selectNode(n);
  TreeView1->setCurrentIndex(model_->indexOf(n));
  guarded([&] { wb_->placeSelectedNodeAt(cell); });
  // The drag began in the tree; the focus moves to the field so that the next keys act on the
  // element just placed.
  activateWindow();
  Frame21->setFocus();
}

void TForm1::TreeView1DblClick() {
  guarded([&] {
    // The cells now in view are handed over first, because placeSelectedNode() is given no cell to
    // aim at.
    wb_->setPlacementArea(visibleCellsOf(*Frame21, wb_->gridStep()));
    wb_->placeSelectedNode();
  });
}

void TForm1::Button3Click() {
  auto* button = navigatorPanel->findChild<QPushButton*>("Button3");
  addMenu->popup(button->mapToGlobal(QPoint(button->width() / 2, button->height())));
}

void TForm1::Button5Click() {
  guarded([&] { wb_->deleteSelectedNode(); });
}

void TForm1::N7Click() {
  guarded([&] { wb_->deleteSelectedElements(); });
}

void TForm1::saveAsChipClick() {
  saveChipDialog->prepare(chipPinsOf(wb_->model(), wb_->navigator()));
  saveChipDialog->exec();
}

void TForm1::showInside(int e) {
  guarded([&] {
    // The constructor throws for an element without an inside. guarded() then tells the reason,
    // and insideWindow keeps its former value.
    auto* w = new InsideWindow(this, *wb_, e);
    // Each request makes a new window that nobody closes on its behalf, so it frees itself when
    // the user closes it.
    w->setAttribute(Qt::WA_DeleteOnClose);
    insideWindow = w;
    w->show();
  });
}

void TForm1::N8Click() {
  Form13->exec();
  TreeView1->expandAll();
}

void TForm1::addSpecial(ElementKind kind) {
  guarded([&] { wb_->addSpecialNode(kind); });
  TreeView1->expandAll();
}

int TForm1::widestNavigator() const {
  // The field keeps room of its own.
  return std::max(kNavigatorWide, std::min(1000, width() - 200));
}

void TForm1::Panel3Click() {
  // Narrowed one pixel at a time, so that the panel is seen sliding.
  navigatorEdge->hide();
  for (int w = navigatorPanel->width() - 1; w >= kNavigatorNarrow; --w) {
    navigatorPanel->setFixedWidth(w);
    // Repaints between steps but holds back clicks and keys, so that a second click cannot start
    // another slide inside this one. From 150 down to 15 there are 135 steps of 800 microseconds,
    // at least a tenth of a second.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::usleep(800);
  }
  // The narrow panel has no room for the header and the margin beside the handle: the
  // handle alone takes it, so that a click lands on it.
  findChild<QWidget*>("Panel3")->hide();
  navigatorPanel->layout()->setContentsMargins(1, 0, 1, 2);
  Panel4->show();
}

void TForm1::Panel4Click() {
  // Narrowing does not touch the setting, which only a drag of the edge rewrites, so the panel
  // returns to the width the user chose, or to less if the window has become smaller.
  const int wide = std::min(wb_->options().NavigatorWidth, widestNavigator());
  for (int w = kNavigatorNarrow + 1; w <= wide; ++w) {
    navigatorPanel->setFixedWidth(w);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::usleep(800);
  }
  Panel4->hide();
  // The grip comes back only at full width, since the narrow panel must not be dragged.
  navigatorEdge->show();
  navigatorPanel->layout()->setContentsMargins(0, 0, 9, 2);
  findChild<QWidget*>("Panel3")->show();
}

}  // namespace korvex
