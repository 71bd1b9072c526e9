#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <functional>

#include "library/ui/bound_controls.h"
#include "model/workbench.h"

namespace korvex {

class ComponentLibrary;

// A message box captioned as given; the dialogs' default way of telling the user.
void defaultMessage(const QString& caption, const QString& text);
using MessageSink = std::function<void(const QString& caption, const QString& text)>;

// TForm4: the settings dialog. Every change applies at once.
class TForm4 : public QDialog {
  Q_OBJECT
 public:
  MessageSink message = defaultMessage;  // the main window routes it to its own
  TForm4(QWidget* parent, Settings& settings, std::function<void()> desktopSetup,
         std::function<void()> saveCfg);
  void FormActivate();

  QCheckBox* CheckBox1;
  QCheckBox* CheckBox2;
  QCheckBox* CheckBox3;
  QCheckBox* CheckBox4;
  QComboBox* ColorBox1;
  QComboBox* ColorBox2;
  QPushButton* Button1;  // ОК
  QPushButton* Button2;  // Отмена
  QPushButton* Button3;  // Применить

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void setColour(QComboBox* box, std::int32_t value);
  void saveOrReport();
  Settings& settings_;
  std::function<void()> desktopSetup_;
  std::function<void()> saveCfg_;
  bool loading_ = false;
};

// TForm16: the generator's periods.
class TForm16 : public QDialog {
 public:
  explicit TForm16(QWidget* parent);
  QLineEdit* Edit1;  // high
  QLineEdit* Edit2;  // low
};

// TForm14: the chip search.
class TForm14 : public QDialog {
  Q_OBJECT
 public:
  MessageSink message = defaultMessage;  // the main window routes it to its own
  TForm14(QWidget* parent, ComponentLibrary& library);
  QLineEdit* Edit1;
  void Button1Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  ComponentLibrary& library_;
};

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
