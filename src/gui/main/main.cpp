#include <QApplication>
#include <QMessageBox>
#include <filesystem>

#include "gui/main/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Korvex");
  const std::filesystem::path folder = QCoreApplication::applicationDirPath().toStdString();
  korvex::TForm1 window(folder);
  window.watchTerminationSignals();
  for (const std::string& e : window.startupErrors()) {
    QMessageBox::critical(nullptr, "Korvex", QString::fromStdString(e));
  }
  // Optional: a schematic to open at start and a zoom, for demonstrations and screenshots.
  const QStringList args = QCoreApplication::arguments();
  window.show();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i].startsWith("--zoom=")) {
      const int percent = args[i].mid(7).toInt();
      if (percent >= 30 && percent <= 200) window.ComboBox1->setCurrentIndex(percent / 10 - 3);
    } else {
      window.openFrom(args[i]);
    }
  }
  return app.exec();
}
