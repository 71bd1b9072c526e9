#include "base/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/error.h"
#include "base/file_set.h"

namespace korvex {

std::string systemReason() { return std::strerror(errno); }

std::string readWholeFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError("Не удалось открыть файл «" + path.string() + "»: " + systemReason());
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string reason = systemReason();  // before close can change errno
      ::close(fd);
      throw FileError("Не удалось прочитать файл «" + path.string() + "»: " + reason);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

void writeFileReplacing(const std::filesystem::path& path, const std::string& bytes,
                        const std::string& what) {
  replaceFileSet({{path, bytes, what}}, {});
}

}  // namespace korvex
