#pragma once

#include <QImage>
#include <initializer_list>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace korvex {

class Table;

// The buttons side by side.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons);
// Puts a picker 16 pixels right of and above its window's top-left corner, on the screen.
void placeBeside(QWidget* picker, QWidget* owner);
// The images table's current picture; empty when there is none or it cannot be read.
QImage pictureOf(Table& images);

}  // namespace korvex
