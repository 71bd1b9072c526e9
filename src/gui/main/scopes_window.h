#pragma once

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <array>

#include "sim/scope_plot.h"

namespace korvex {

// One strip of the oscilloscopes window.
class ScopePanel : public QWidget {
 public:
  ScopePanel(QWidget* parent, int channel);
  QLabel* Image;  // the plot, 321 x 40
  void plot(const TraceHistory& trace, std::int32_t simTime);
};

// TForm17: the oscilloscopes: a ticked list of channels and one strip per ticked channel.
class TForm17 : public QDialog {
 public:
  TForm17(QWidget* parent, const Schematic& schematic);
  QListWidget* CheckListBox1;
  std::array<ScopePanel*, 6> panels{};  // 1..5

  void RefreshScopeList();
  void CheckListBox1ClickCheck();
  // Every shown strip drawn again from its oscilloscope's trace up to simTime.
  void plotChannels(std::int32_t simTime);
  void Button2Click(std::int32_t simTime) { plotChannels(simTime); }
  void tickChannel(int n);
  const ScopeChannels& channels() const { return channels_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;  // Esc does not hide it; the close box does

 private:
  void showChannels(const ScopeChannels& c);
  const Schematic& schematic_;
  ScopeChannels channels_;
  bool updating_ = false;
};

}  // namespace korvex
