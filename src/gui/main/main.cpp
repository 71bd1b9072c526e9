#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <cstdlib>
#include <filesystem>

#include "gui/common/translations.h"
#include "gui/main/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Korvex");
  korvex::installQtTranslations(app);
  // The installed menu entry and its icon.
  QApplication::setDesktopFileName("korvex");
  QApplication::setWindowIcon(QIcon::fromTheme("korvex"));
  // Beside the program when it runs from its own writable folder, else in the user's folder.
  const std::filesystem::path exeFolder = QCoreApplication::applicationDirPath().toStdString();
  const korvex::AppFolders folders = korvex::chooseAppFolders(
      exeFolder, korvex::folderWritable(exeFolder),
      korvex::userConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")),
      QDir::homePath().toStdString());
  try {
    korvex::seedLibrary(folders);
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, "Korvex", QString::fromStdString(e.what()));
  }
  korvex::TForm1 window(folders);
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
