#pragma once

#include <QDialog>
#include <QListWidget>
#include <functional>
#include <vector>

#include "workbench/check.h"

namespace korvex {

// "Проверка схемы": the findings of the electrical check, one a row; choosing a row shows
// its elements. Not modal, so that the schematic can be mended with it open.
class CheckWindow : public QDialog {
 public:
  explicit CheckWindow(QWidget* parent);
  QListWidget* FindingList;
  // The check made again and its rows with it.
  std::function<std::vector<Finding>()> check;
  std::function<std::string(const Finding&)> describe;
  std::function<void(const Finding&)> onChosen;
  void refresh();
  const std::vector<Finding>& findings() const { return findings_; }

 private:
  std::vector<Finding> findings_;
};

}  // namespace korvex
