#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace korvex {

// Windows that stay on top of the program's others, except while a modal window is up: then
// they give way, so that the dialog they would cover is seen and answered.
class OnTopWindows : public QObject {
 public:
  explicit OnTopWindows(QObject* parent);
  void add(QWidget* window);
  // Whether the windows are giving way now.
  bool yielding() const { return yielding_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update(QWidget* shown, QWidget* hidden);
  std::vector<QPointer<QWidget>> windows_;
  bool yielding_ = false;
};

}  // namespace korvex
