/*
 * Asks for file names with Qt's own dialog, its sizes and dates in Russian form. Both public
 * questions go through ask, which builds a dialog, has makeRussianFileDialog prepare it and runs
 * it. A proxy model between the dialog's file model and its list rewrites the text of two columns
 * and passes the rest through.
 */
#include "gui/common/file_dialogs.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTimer>
#include <QTreeView>

namespace korvex {
namespace {

const QLocale& russian() {
  static const QLocale locale(QLocale::Russian, QLocale::Russia);
  return locale;
}

// The list's size and date columns, which Qt writes in the system's locale.
class RussianColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    // Columns 1 and 3 of QFileSystemModel are the size and the date; other roles, such as icons,
    // pass unchanged.
    if (role != Qt::DisplayRole || !files || !index.isValid() ||
        (index.column() != 1 && index.column() != 3)) {
      return QIdentityProxyModel::data(index, role);
    }
    const QModelIndex source = mapToSource(index);
    const QFileInfo info = files->fileInfo(source);
    if (index.column() == 1) return info.isDir() ? QString() : russianFileSize(info.size());
    return russian().toString(files->lastModified(source), "dd.MM.yyyy HH:mm");
  }
};

void fitColumns(QTreeView* view) {
  QHeaderView* header = view->header();
  // The name column is to take the width the others leave, which the last one would otherwise
  // claim.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int c = 1; c < header->count(); ++c) {
    header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  }
}

}  // namespace

QString russianFileSize(qint64 bytes) {
  if (bytes < 1024) {
    // 1 байт, 2..4 байта, 5..20 байт, 21 байт, ...
    const qint64 ten = bytes % 10, hundred = bytes % 100;
    // So 22 and 102 take «байта», while 12 and 112 take «байт», as 11 to 14 are exceptions in each
    // hundred.
    const char* word = (ten == 1 && hundred != 11)                                ? "байт"
                       : (ten >= 2 && ten <= 4 && (hundred < 12 || hundred > 14)) ? "байта"
                                                                                  : "байт";
    return QString::number(bytes) + " " + word;
  }
  const char* units[] = {"КБ", "МБ", "ГБ", "ТБ"};
  double v = static_cast<double>(bytes) / 1024.0;
  int u = 0;
  // 1572864 bytes are 1536 КБ and then 1,5 МБ; the bound on u keeps larger sizes in ТБ, the last
  // unit.
  while (v >= 1024.0 && u < 3) {
    v /= 1024.0;
    ++u;
  }
  return russian().toString(v, 'f', v < 10 ? 1 : 0) + " " + units[u];
}

void makeRussianFileDialog(QFileDialog& dialog) {
  // Goes first: a native dialog takes no proxy model and has no list view to find below.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setProxyModel(new RussianColumns(&dialog));
  // Fitted after the proxy is set, since that gives the view a new model.
  if (auto* view = dialog.findChild<QTreeView*>("treeView")) fitColumns(view);
  dialog.resize(std::max(dialog.width(), 760), std::max(dialog.height(), 460));
}

namespace {

QString ask(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
            QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, caption, start, filter);
  dialog.setAcceptMode(mode);
  // Saving has to accept a name that does not exist yet.
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  makeRussianFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

QString askOpenFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter) {
  return ask(parent, caption, start, filter, QFileDialog::AcceptOpen);
}

QString askSaveFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter) {
  return ask(parent, caption, start, filter, QFileDialog::AcceptSave);
}

}  // namespace korvex
