#pragma once

#include <QString>
#include <functional>

namespace korvex {

// A message box captioned as given; the dialogs' default way of telling the user.
void defaultMessage(const QString& caption, const QString& text);
using MessageSink = std::function<void(const QString& caption, const QString& text)>;

}  // namespace korvex
