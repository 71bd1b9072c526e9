/*
 * Checks that the pictures window adds, replaces and deletes library pictures, and that an
 * unusable file changes nothing. askPicture stands in for the file dialog and returns the path
 * that chosen holds at that moment, so each step sets chosen and then presses a button.
 */
#include "gui/gui_fixture.h"

namespace korvex {
namespace {

TEST_F(ElementsWindowTest, ImagesWindowAddsAndReplacesPicturesFromBitmapFiles) {
  TForm5* f = window->Form5;
  window->Form7->hide();
  f->show();
  QString chosen = bitmapFile(41, 31);
  f->askPicture = [&] { return chosen; };
  f->Form6->Edit1->setText(QString(45, QChar('x')));
  f->Form6->Button1Click();
  // Of the 45 characters entered, 40 are stored.
  EXPECT_EQ(images().asString("Name"), std::string(40, 'x'));
  EXPECT_EQ(decodeBmp(decodePictureField(images().cell("Image").text)).width, 41);
  chosen = bitmapFile(21, 21);
  f->Button1Click();
  EXPECT_EQ(decodeBmp(decodePictureField(images().cell("Image").text)).width, 21);
  const auto junk = dir.path() / "junk.bmp";
  std::ofstream(junk) << "not a bitmap";
  chosen = QString::fromStdString(junk.string());
  f->Button1Click();  // refused with a message; the picture stays
  EXPECT_EQ(messages.size(), 1U);
  // Still the 21 pixel picture from the last good file.
  EXPECT_EQ(decodeBmp(decodePictureField(images().cell("Image").text)).width, 21);
  // The system's reason comes in Russian, as everywhere else.
  const std::pair<std::filesystem::path, const char*> unreadable[] = {
      {dir.path() / "gone.bmp", "»: нет такого файла или папки"},
      {dir.path(), "»: это папка, а не файл"},
  };
  for (const auto& [path, reason] : unreadable) {
    chosen = QString::fromStdString(path.string());
    f->Button1Click();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("«" + path.string() + reason), std::string::npos)
        << messages.back();
  }
  // One message for the junk file and one for each of the two unreadable paths.
  EXPECT_EQ(messages.size(), 3U);
  EXPECT_EQ(decodeBmp(decodePictureField(images().cell("Image").text)).width, 21);
  // Set before the click, because the question is answered while Button3Click runs.
  answer = true;
  f->Button3Click();
  EXPECT_EQ(questions.back(), "Вы действительно хотите удалить текущую картинку");
  EXPECT_EQ(images().RecordCount(), 17);
}

}  // namespace
}  // namespace korvex
