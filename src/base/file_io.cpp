#include "base/file_io.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/error.h"

namespace korvex {

std::string systemReason() { return std::strerror(errno); }

std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError("Не удалось открыть файл «" + path.string() + "»: " + systemReason());
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw FileError("Не удалось прочитать файл «" + path.string() + "»: " + systemReason());
  return s.str();
}

void writeFileReplacing(const std::filesystem::path& path, const std::string& bytes,
                        const std::string& what) {
  const std::filesystem::path temp = path.string() + ".part";
  const std::string named = what + " «" + path.string() + "»: ";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw FileError("Не удалось создать " + named + systemReason());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      const std::string reason = systemReason();
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      throw FileError("Не удалось записать " + named + reason);
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    // The clean-up must not overwrite the reason the rename gave.
    const std::string reason = ec.message();
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw FileError("Не удалось записать " + named + reason);
  }
}

}  // namespace korvex
