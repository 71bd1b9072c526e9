#pragma once

#include <QMessageBox>
#include <QString>

namespace korvex {

// A question with the buttons "Да" and "Нет" ("Да" the default); true for "Да".
bool askYesNo(QWidget* parent, const QString& caption, const QString& text);

// Widens the box so that the window's title bar shows its caption whole.
void fitCaption(QMessageBox& box);

}  // namespace korvex
