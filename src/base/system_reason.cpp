/*
 * Turns an errno value or a std::error_code into the text a message shows. Error codes of the
 * generic and system categories go through the same errno switch, so both overloads word a failure
 * alike; other categories keep their own message().
 */
#include "base/system_reason.h"

#include <cerrno>
#include <cstring>

namespace korvex {

std::string systemReasonText(int err) {
  switch (err) {
    case ENOENT:
      return "нет такого файла или папки";
    case EISDIR:
      return "это папка, а не файл";
    case ENOTDIR:
      return "часть пути не является папкой";
    case EACCES:
      return "нет прав доступа";
    case EPERM:
      return "действие не разрешено";
    case ENOSPC:
      return "на диске нет места";
    case EDQUOT:
      return "исчерпана дисковая квота";
    case EEXIST:
      return "файл уже существует";
    case EROFS:
      return "файловая система только для чтения";
    case ENOTEMPTY:
      return "папка не пуста";
    case ENAMETOOLONG:
      return "слишком длинное имя";
    case ELOOP:
      return "слишком много символических ссылок";
    case EIO:
      return "ошибка ввода-вывода";
    case EBUSY:
    case ETXTBSY:
      return "файл занят";
    case EAGAIN:
      return "ресурс временно занят";
    case EFBIG:
      return "файл слишком велик";
    case EMFILE:
    case ENFILE:
      return "открыто слишком много файлов";
    case ENOMEM:
      return "не хватает памяти";
    default:
      // strerror may reuse its buffer on a later call; the returned std::string holds a copy.
      return std::strerror(err);
  }
}

std::string systemReasonText(const std::error_code& ec) {
  // On POSIX both categories carry errno values. In another category the same number can mean
  // something else, so it must not reach the switch.
  if (ec.category() == std::generic_category() || ec.category() == std::system_category())
    return systemReasonText(ec.value());
  return ec.message();
}

}  // namespace korvex
