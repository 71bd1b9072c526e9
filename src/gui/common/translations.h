#pragma once

class QCoreApplication;

namespace korvex {

// Russian for Qt's own texts (standard dialogs and buttons) from the translations Qt is
// installed with, and Russian dates and numbers in them. False when the translations are
// not there; the texts stay English then.
bool installQtTranslations(QCoreApplication& app);

}  // namespace korvex
