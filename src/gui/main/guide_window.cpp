/*
 * Displays an HTML guide beside a list of its chapters, with a text search. load() fills the text
 * and then rebuildContents() derives the list from the headings in the document, remembering the
 * block number behind each row. Choosing a row scrolls to that block. Chapter jumps and searches
 * share the browser's text cursor, so a search continues from the chapter last opened.
 */
#include "gui/main/guide_window.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QUrl>
#include <QVBoxLayout>

namespace korvex {

GuideWindow::GuideWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("GuideWindow");
  setWindowTitle("Руководство");
  resize(900, 640);
  auto* col = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Найти:", this));
  search = new QLineEdit(this);
  search->setObjectName("search");
  search->setPlaceholderText("слово или фраза");
  row->addWidget(search, 1);
  findButton = new QPushButton("Далее", this);
  findButton->setObjectName("findButton");
  row->addWidget(findButton);
  found = new QLabel(this);
  found->setObjectName("found");
  found->setMinimumWidth(90);
  row->addWidget(found);
  col->addLayout(row);
  auto* split = new QSplitter(this);
  contents = new QListWidget(split);
  contents->setObjectName("contents");
  text = new QTextBrowser(split);
  text->setObjectName("text");
  text->setOpenExternalLinks(true);
  split->addWidget(contents);
  split->addWidget(text);
  split->setStretchFactor(1, 1);
  split->setSizes({220, 680});
  col->addWidget(split, 1);
  connect(contents, &QListWidget::currentRowChanged, this, &GuideWindow::showChapter);
  // An empty search clears the "не найдено" note instead of reporting a failure, although findNext
  // returns false for it.
  const auto next = [this] {
    const bool any = findNext(search->text());
    found->setText(search->text().isEmpty() || any ? QString() : "не найдено");
  };
  connect(search, &QLineEdit::returnPressed, this, next);
  connect(findButton, &QPushButton::clicked, this, next);
}

void GuideWindow::load(const QString& file) {
  if (!QFileInfo::exists(file)) {
    text->setHtml("<p>Руководство не найдено: " + file.toHtmlEscaped() + "</p>");
  } else {
    // Relative names inside the guide, such as its pictures, are looked up in the guide's own
    // folder.
    text->setSearchPaths({QFileInfo(file).absolutePath()});
    text->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
  }
  // Must come after the text is set, since the headings are read from the document. For a guide
  // that is not found the message has no heading, so the list ends up empty.
  rebuildContents();
}

void GuideWindow::rebuildContents() {
  contents->clear();
  chapterBlocks_.clear();
  for (QTextBlock b = text->document()->begin(); b.isValid(); b = b.next()) {
    const int level = b.blockFormat().headingLevel();
    // Skips a heading before either list grows, so that row n of contents and chapterBlocks_[n]
    // stay the same chapter. Levels 1 and 2 are listed, the second indented.
    if (level < 1 || level > 2 || b.text().trimmed().isEmpty()) continue;
    contents->addItem((level == 2 ? "   " : "") + b.text().trimmed());
    chapterBlocks_.push_back(b.blockNumber());
  }
}

void GuideWindow::showChapter(int row) {
  // Clearing the list can report row -1, which is turned away here.
  if (row < 0 || row >= static_cast<int>(chapterBlocks_.size())) return;
  const QTextBlock b =
      text->document()->findBlockByNumber(chapterBlocks_[static_cast<std::size_t>(row)]);
  QTextCursor c(b);
  text->setTextCursor(c);
  const QRectF r = text->document()->documentLayout()->blockBoundingRect(b);
  // Setting the cursor scrolls just far enough to make the heading visible; this brings it to the
  // top edge. The scroll bar limits the value, so a chapter near the end may stay lower.
  text->verticalScrollBar()->setValue(static_cast<int>(r.top()));
}

// Searches from the cursor to the end, then once more from the start. When the sole match is
// already selected, the first search fails and the second finds it again, so the result is still
// true. If both fail, the cursor stays at the start.
bool GuideWindow::findNext(const QString& what) {
  if (what.isEmpty()) return false;
  if (text->find(what)) return true;
  // From the start once more.
  QTextCursor c = text->textCursor();
  c.movePosition(QTextCursor::Start);
  text->setTextCursor(c);
  return text->find(what);
}

}  // namespace korvex
