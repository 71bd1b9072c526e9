/*
 * Checks that the stock Qt dialogs come up in Russian by building them without showing them and
 * collecting the texts of their child widgets.
 */
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>

#include "gui/gui_fixture.h"

namespace korvex {
namespace {

QStringList buttonTexts(QWidget* w) {
  QStringList texts;
  // The ampersand marks the shortcut letter and may stand anywhere in a caption, so it is dropped
  // before comparing.
  for (auto* b : w->findChildren<QAbstractButton*>()) texts << b->text().remove('&');
  return texts;
}

// The test program installs Qt's translations as the desktop does.
TEST(QtTranslations, StandardDialogsAndButtonsAreRussian) {
  QMessageBox question(QMessageBox::Question, "Внимание!", "?", QMessageBox::Yes | QMessageBox::No);
  const QStringList answers = buttonTexts(&question);
  EXPECT_TRUE(answers.contains("Да") && answers.contains("Нет")) << answers.join(",").toStdString();

  QFileDialog files(nullptr, "Открыть");
  // A native dialog would have no Qt buttons or labels for findChildren to return.
  files.setOption(QFileDialog::DontUseNativeDialog);
  files.setAcceptMode(QFileDialog::AcceptSave);
  const QStringList buttons = buttonTexts(&files);
  EXPECT_TRUE(buttons.contains("Сохранить") && buttons.contains("Отмена"))
      << buttons.join(",").toStdString();
  QStringList labels;
  for (auto* l : files.findChildren<QLabel*>()) labels << l->text().remove('&');
  EXPECT_TRUE(labels.contains("Имя файла:")) << labels.join(",").toStdString();
}

}  // namespace
}  // namespace korvex
