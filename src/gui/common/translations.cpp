#include "gui/common/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace korvex {

bool installQtTranslations(QCoreApplication& app) {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  QLocale::setDefault(russian);  // dates and sizes in the file dialogs
  auto* qt = new QTranslator(&app);
  if (!qt->load(russian, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete qt;
    return false;
  }
  app.installTranslator(qt);
  // After Qt's, so that it is asked first: it only holds what Qt's lack.
  auto* own = new QTranslator(&app);
  if (own->load(":/translations/korvex_ru.qm")) {
    app.installTranslator(own);
  } else {
    delete own;
  }
  return true;
}

}  // namespace korvex
