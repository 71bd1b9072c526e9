#pragma once

#include <QFileDialog>
#include <QString>

namespace korvex {

// Qt's own file dialog, Russian in every text whatever the system's locale (sizes and dates
// in the list too), with its columns as wide as their texts. The dialog can be shown or
// executed afterwards.
void makeRussianFileDialog(QFileDialog& dialog);

// As QFileDialog's static functions, with the dialog above. An empty name means cancelled.
QString askOpenFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter);
QString askSaveFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter);

// A file size as the dialog shows it: "164 байта", "1,5 КБ".
QString russianFileSize(qint64 bytes);

}  // namespace korvex
