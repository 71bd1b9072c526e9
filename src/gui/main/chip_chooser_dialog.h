#pragma once

#include <QDialog>

#include "gui/common/bound_controls.h"
#include "gui/common/message_sink.h"
#include "gui/main/chip_search_dialog.h"
#include "workbench/workbench.h"

namespace korvex {

class ComponentLibrary;

// TForm13: the add-chip chooser over the shared microchips cursor.
class TForm13 : public QDialog {
  Q_OBJECT
 public:
  MessageSink message = defaultMessage;  // the main window routes it to its own
  TForm13(QWidget* parent, ComponentLibrary& library, Workbench& wb, TForm14* search);
  BoundGrid* DBGrid1;
  void reload();  // the grid from the table, selecting the current record
  void Button1Click();
  void Button2Click();
  void Button4Click();
  void DBGrid1TitleClick(int column);

 signals:
  void chipAdded();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  ComponentLibrary& library_;
  Workbench& wb_;
  TForm14* search_;
};

}  // namespace korvex
