/*
 * Reads whole files under a size limit, passes writes on to replaceFileSet, and keeps an exclusive
 * flock for as long as a FileLock owns its descriptor. Read failures travel as errno values or two
 * codes of the program's own until readWholeFile turns them into a FileError.
 */
#include "base/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/error.h"
#include "base/file_set.h"
#include "base/system_reason.h"

namespace korvex {

std::string systemReason() { return systemReasonText(errno); }

std::string readFailureReason(int err) {
  if (err == kNotARegularFile) return "это не обычный файл (канал, устройство или сокет)";
  if (err == kFileTooLarge)
    return "файл больше " + std::to_string(kMaxReadBytes / (1024 * 1024)) + " МБ";
  return systemReasonText(err);
}

// Returns 0 or the error code, and leaves bytes empty on failure. The opened flag tells a failure
// to open from a later one, which readWholeFile words differently.
int readFileBytes(const std::filesystem::path& path, std::string& bytes, bool& opened) {
  bytes.clear();
  // Without O_NONBLOCK opening a pipe waits for a writer, for ever if none comes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  opened = fd >= 0;
  if (!opened) return errno;
  struct stat st;
  int err = 0;
  // The checks use the open descriptor, not the path, so they apply to the very file that is read.
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    err = kNotARegularFile;
  } else if (st.st_size > kMaxReadBytes) {
    err = kFileTooLarge;
  }
  if (err) {
    ::close(fd);
    return err;
  }
  // The size is only a hint for the reservation; the loop goes on until read returns 0.
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      err = errno;  // before close can change it
      break;
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (static_cast<std::int64_t>(bytes.size()) + n > kMaxReadBytes) {
      err = kFileTooLarge;
      break;
    }
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (err) bytes.clear();
  return err;
}

std::string readWholeFile(const std::filesystem::path& path) {
  std::string bytes;
  bool opened = false;
  if (const int err = readFileBytes(path, bytes, opened)) {
    throw FileError(
        std::string(opened ? "Не удалось прочитать файл «" : "Не удалось открыть файл «") +
        path.string() + "»: " + readFailureReason(err));
  }
  return bytes;
}

void writeFileReplacing(const std::filesystem::path& path, const std::string& bytes,
                        const std::string& what) {
  replaceFileSet({{path, bytes, what}}, {});
}

bool writableByUs(const std::filesystem::path& path) { return ::access(path.c_str(), W_OK) == 0; }

// The source is left with -1, so just one object closes the descriptor.
FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  // Without this test a self-move would close the descriptor and lose the lock.
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() { release(); }

// Closing the descriptor drops the flock, and the -1 makes a second call do nothing.
void FileLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FileLock FileLock::take(const std::filesystem::path& path) {
  FileLock lock;
  lock.fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // LOCK_NB makes a lock held elsewhere fail at once instead of waiting.
  if (lock.fd_ < 0 || ::flock(lock.fd_, LOCK_EX | LOCK_NB) != 0) {
    // Taken before release, whose close may change errno.
    const std::string reason = systemReason();
    lock.release();
    throw FileError("Не удалось создать файл «" + path.string() + "»: " + reason);
  }
  return lock;
}

// Tries the lock and drops it again by closing, so the answer may be out of date at once. A file
// that is missing or cannot be opened gives false, and is not created.
bool FileLock::isFree(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

}  // namespace korvex
