/*
 * Turns the callbacks of a simulation run into changes of the main window: status text, indicator
 * pictures, plots and the state of the run actions. It holds no run state besides its clock; the
 * rest is reached through the window.
 */
#include "gui/main/run_display.h"

#include "gui/main/main_window.h"

namespace korvex {

void RunDisplay::showStatus(const std::string& text) {
  window_.statusTime->setText(QString::fromStdString(text));
}

void RunDisplay::showIndicator(TElement& e, bool high) {
  // The picture is stored in the element first, so it is kept even when the field has no widget
  // for that element.
  if (!e.Image) return;
  e.Image->Picture = window_.pictures_.special(e.kind(), high);
  if (ElementPicture* pic = window_.Frame21->pictureOf(e.Image->Id)) {
    pic->refresh();
    // repaint() draws at once instead of waiting for the event loop, which a run may be keeping
    // busy.
    pic->repaint();
  }
}

int RunDisplay::timeScale() { return window_.Form15->TrackBar1->value(); }

void RunDisplay::runStarted() {
  window_.actRun->setEnabled(false);
  window_.actStop->setEnabled(true);
  window_.actPause->setEnabled(true);
}

// A run starts from the levels the reset gave, so the pictures show those, not the last run's;
// the timeline starts again with it.
void RunDisplay::runReset() {
  window_.Frame21->syncPictures();
  window_.timeline_->restart();
}

void RunDisplay::runEnded() {
  window_.actRun->setEnabled(true);
  window_.actStop->setEnabled(false);
  window_.actPause->setEnabled(false);
  window_.finishVcd();
}

void RunDisplay::clockAtEnd() {
  window_.message("Внимание", "Время моделирования достигло предела (" +
                                  QString::number(RunLoop::kEndOfTime) +
                                  "): моделирование остановлено.");
}

void RunDisplay::plotScopes() {
  // A hidden oscilloscope window costs the run no drawing.
  if (window_.Form17->isVisible()) {
    window_.Form17->plotChannels(window_.workbench().simulation().SimTime);
  }
}

}  // namespace korvex
