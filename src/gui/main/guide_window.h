#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QWidget>

namespace korvex {

// "Руководство": the guide's HTML with its contents (its chapter headings) and a search.
class GuideWindow : public QWidget {
  Q_OBJECT
 public:
  explicit GuideWindow(QWidget* parent);

  // Loads the guide; a missing file shows where it was looked for.
  void load(const QString& file);
  // The next place after the cursor where the text occurs, from the start again at the end;
  // false when it occurs nowhere.
  bool findNext(const QString& text);
  // Scrolls to chapter `row` of the contents.
  void showChapter(int row);

  QListWidget* contents;
  QTextBrowser* text;
  QLineEdit* search;
  QPushButton* findButton;
  QLabel* found;

 private:
  void rebuildContents();
  std::vector<int> chapterBlocks_;
};

}  // namespace korvex
