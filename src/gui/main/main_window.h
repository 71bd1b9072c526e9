#pragma once

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>
#include <memory>

#include "gui/common/on_top_windows.h"
#include "gui/common/qt_pictures.h"
#include "gui/editor/field_view.h"
#include "gui/editor/generator_dialog.h"
#include "gui/library_windows/element_images_window.h"
#include "gui/library_windows/elements_window.h"
#include "gui/library_windows/microchips_window.h"
#include "gui/main/check_window.h"
#include "gui/main/chip_chooser_dialog.h"
#include "gui/main/chip_search_dialog.h"
#include "gui/main/export_dialog.h"
#include "gui/main/guide_window.h"
#include "gui/main/inside_window.h"
#include "gui/main/navigator_model.h"
#include "gui/main/run_display.h"
#include "gui/main/save_chip_dialog.h"
#include "gui/main/scopes_window.h"
#include "gui/main/settings_dialog.h"
#include "gui/main/test_table_dialog.h"
#include "gui/main/time_scale_window.h"
#include "gui/main/timeline_window.h"
#include "library/library.h"
#include "sim/run_loop.h"
#include "workbench/app_folders.h"
#include "workbench/new_chips.h"
#include "workbench/recovery.h"
#include "workbench/workbench.h"

namespace korvex {

inline constexpr const char* kFragmentMimeType = "application/x-korvex-fragment";

// TForm1, the main window, with the fourteen other windows it creates.
class TForm1 : public QMainWindow, public WorkbenchView, public SchematicObserver {
  Q_OBJECT
 public:
  explicit TForm1(const std::filesystem::path& folder) : TForm1(foldersBeside(folder)) {}
  explicit TForm1(const AppFolders& folders);
  ~TForm1() override;

  Workbench& workbench() { return *wb_; }
  ComponentLibrary& library() { return library_; }
  FieldView* field() const { return Frame21; }
  RunDisplay& runDisplay() { return *runDisplay_; }
  const std::vector<std::string>& startupErrors() const { return startupErrors_; }

  // Where messages to the user go; tests replace it to read them.
  std::function<void(const QString& caption, const QString& text)> message;
  // The dialogs' answers; tests replace them. An empty name means cancelled.
  std::function<QString()> askSaveName;
  std::function<QString()> askOpenName;
  std::function<QString()> askVcdName;
  std::function<QString()> askTableName;
  std::function<QString()> askVerilogName;
  // "Сохранить изменения?": Yes, No or Cancel.
  std::function<QMessageBox::StandardButton()> askSaveChanges;
  // "Восстановить несохранённую схему?"
  std::function<bool(const RecoveryCopy&)> askRecover;
  // "В новой версии есть микросхемы, которых нет в вашей базе: ... Добавить их?"
  std::function<bool(const QString& text)> askNewChips;

  // Commands, as the menus and buttons run them.
  void Button6Click();
  void Button7Click();
  void Button8Click();
  // Both return whether the command succeeded.
  bool saveTo(const QString& file);
  bool openFrom(const QString& file);
  void saveClick();  // "Сохранить": to the schematic's own file
  void undoClick();
  // "Вырезать", "Копировать", "Вставить", "Дублировать": the selected elements through the
  // system clipboard (kFragmentMimeType); a paste lands at the mouse when it is over the field.
  void cutClick();
  void copyClick();
  void pasteClick();
  void duplicateClick();
  void redoClick();
  void openRecent(const QString& file);
  // Unsaved changes are saved, dropped or kept as the user answers; false means "Отмена".
  bool maybeSave();
  // Writes the recovery copy while there are unsaved changes, removes it otherwise.
  void writeRecoveryCopy();
  RecoveryFolder* recovery() const { return recovery_.get(); }
  QTimer* recoveryTimer() const { return recoveryTimer_; }
  // SIGTERM, SIGINT and SIGHUP write the recovery copy before the program ends by them.
  void watchTerminationSignals();
  void TreeView1Click();
  void TreeView1DblClick();
  // A navigator node dragged onto the field: its element placed at that cell, or the nearest
  // one with room.
  void nodeDropped(const QMimeData* data, GridCell cell);
  void Button3Click();
  void Button5Click();
  void N7Click();
  void N8Click();
  void addSpecial(ElementKind kind);
  void Panel3Click();
  void Panel4Click();
  void ToolButton6Click();
  // Checked: the runs write their Value Change Dump to a file asked for now.
  void recordVcd(bool on);
  void ComboBox1Change(int index);
  void generatorDialog(int e);
  // "Экспорт" › "Изображение...": the dialog, then the field written as it asks.
  void exportImage();
  // "Примеры": the example opened as a new unnamed schematic, its oscilloscopes shown.
  bool openExample(const QString& file);
  // "Временная диаграмма".
  void showTimeline();
  // "Добавить в диаграмму": the net of the pin becomes a row, and the window shows.
  void addToTimeline(int element, int pin);
  Timeline& timeline() { return *timeline_; }
  // "Руководство" (F1).
  void showGuide();
  // What "О программе" says: the version and the folders the program uses.
  QString aboutText() const;
  const AppFolders& folders() const { return folders_; }
  // "Экспорт" › "Verilog...": the schematic's netlist, to a file asked for.
  void exportVerilog();
  // "Проверить по таблице...": a table of cases run on a copy of the schematic, the rows that
  // failed shown; "Проверить снова" reads the table again and runs the schematic as it is now.
  void checkAgainstTable();
  // "Сохранить как микросхему...": the schematic into the library as a subcircuit chip.
  void saveAsChipClick();
  // The inside of placed element e, read only, with the run's levels.
  void showInside(int e);
  // The chips of this version's default library that the user's lacks, offered to be added as
  // new rows. At start the chips declined before are left out, and nothing is said when there
  // is nothing to offer; "Базы данных" › "Добавить новые микросхемы..." offers them all.
  void offerNewChips(bool atStart);

  // WorkbenchView
  void Button4Click();
  void DesktopSetup() override;
  bool scopesShowing() override { return Form17->isVisible(); }
  void tickScopeChannel(int n) override { Form17->tickChannel(n); }
  void RefreshScopeList() override { Form17->RefreshScopeList(); }
  void hideScopes() override { Form17->hide(); }
  void historyChanged() override { updateDocumentState(); }
  // SchematicObserver
  void scopeSlotCleared(int) override;
  void N15Click();
  void ToolButton9Click(bool down);

  QTreeView* TreeView1;
  QLabel* Label1;
  QComboBox* ComboBox1;
  QWidget* navigatorPanel;
  QWidget* Panel4;         // ">"
  QWidget* navigatorEdge;  // dragged to widen the navigator
  FieldView* Frame21;
  QLabel* statusTime;
  QLabel* statusCheck = nullptr;  // a short, while there is one; or a note until the next command
  CheckWindow* checkWindow = nullptr;
  QAction* actCheck = nullptr;
  // "Проверить схему": the check's findings in their window.
  void checkClick();
  QAction *actNew = nullptr, *actOpen = nullptr, *actSave = nullptr, *actSaveAs = nullptr,
          *actSettings = nullptr, *actExit = nullptr;
  QAction *actCut = nullptr, *actCopy = nullptr, *actPaste = nullptr, *actDuplicate = nullptr;
  QAction *actUndo = nullptr, *actRedo = nullptr, *actSelectAll = nullptr,
          *actDeleteSelected = nullptr, *actEscape = nullptr;
  QMenu* recentMenu = nullptr;
  QMenu* examplesMenu = nullptr;
  QAction *actGuide = nullptr, *actAbout = nullptr;
  GuideWindow* guide = nullptr;
  // The line of links an empty schematic shows on the field.
  QLabel* startHint = nullptr;
  QAction *actRun, *actStop, *actPause, *actVcd, *actTimeScale, *actScopes;
  QAction *actImages, *actElements, *actChipImages, *actChips;
  QAction* actNewChips = nullptr;
  QMenu* addMenu;
  TForm4* Form4;
  TForm13* Form13;
  TForm14* Form14;
  TForm5* Form5;
  TForm7* Form7;
  TForm10* Form10;
  TForm15* Form15;
  Prompts prompts;
  TForm16* Form16;
  TForm17* Form17;
  OnTopWindows* onTop;  // the time scale and the oscilloscopes, under any modal dialog
  ExportDialog* exportDialog;
  TimelineWindow* timelineWindow = nullptr;
  QAction* actTimeline = nullptr;
  SaveChipDialog* saveChipDialog;
  QAction* actSaveChip;
  // The last one opened; cleared by Qt when it closes, also while the main window goes.
  QPointer<InsideWindow> insideWindow;
  QAction* actExport;
  QAction* actExportVerilog;
  QMenu* exportMenu;
  TestTableDialog* testTableDialog;
  QAction* actCheckTable;
  // Tests answer the generator dialog here instead of showing it.
  std::function<int(TForm16*)> runGeneratorDialog;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // Runs a command; a failure ends it with a message naming what failed.
  template <typename F>
  bool guarded(F&& f);
  void afterModelChange();
  void updateDocumentState();
  // The status bar names a short that the last command made, and is cleared once none is left.
  void reportShorts();
  void showFinding(const Finding& f);
  void rememberRecent(const QString& file);
  void rebuildRecentMenu();
  void buildExamplesMenu();
  void startHintLink(const QString& link);
  void afterHistoryMove(const std::vector<std::string>& notes);
  void afterPaste(const std::vector<std::string>& notes);
  bool anySelected() const;
  void startRecovery();
  void offerRecovery();
  void buildMenus();
  void buildToolBar();
  void buildNavigator(QWidget* parent);
  int widestNavigator() const;
  std::filesystem::path configFile() const { return folders_.settingsFile; }

  AppFolders folders_;
  ComponentLibrary library_;
  QtPictures pictures_;
  std::unique_ptr<Workbench> wb_;
  std::unique_ptr<Timeline> timeline_;
  NavigatorModel* model_ = nullptr;
  friend class RunDisplay;
  std::unique_ptr<RunDisplay> runDisplay_;
  void finishVcd();
  std::vector<std::string> startupErrors_;
  bool shown_ = false;
  std::vector<std::vector<std::string>> knownShorts_;  // each short's outputs, as pin labels
  std::unique_ptr<RecoveryFolder> recovery_;
  std::unique_ptr<ShippedLibrary> shipped_;  // made at the first offer
  QTimer* recoveryTimer_ = nullptr;
};

}  // namespace korvex
