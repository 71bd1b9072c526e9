#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <functional>
#include <utility>
#include <vector>

#include "gui/common/message_sink.h"
#include "workbench/settings.h"

namespace korvex {

// TForm4: the settings dialog. Every change applies at once.
class TForm4 : public QDialog {
  Q_OBJECT
 public:
  MessageSink message = defaultMessage;  // the main window routes it to its own
  // Shows `settings` and changes them through `change`.
  TForm4(QWidget* parent, const Settings& settings,
         std::function<void(const Settings::Entry&, std::int64_t)> change,
         std::function<void()> desktopSetup, std::function<void()> saveCfg);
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
  bool saveOrReport();  // false when the file could not be written (and said so)
  const Settings& settings_;
  std::function<void(const Settings::Entry&, std::int64_t)> change_;
  std::function<void()> desktopSetup_;
  std::function<void()> saveCfg_;
  bool loading_ = false;
  // Each control with the settings entry it edits.
  std::vector<std::pair<QCheckBox*, const Settings::Entry*>> checks_;
  std::vector<std::pair<QComboBox*, const Settings::Entry*>> colours_;
};

}  // namespace korvex
