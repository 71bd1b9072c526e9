#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvex {

// The system's reason for the last failed call, as a user can read it.
std::string systemReason();

// The most a file the program reads may hold: far above any schematic, settings or journal
// it writes, and far below what would exhaust memory.
inline constexpr std::int64_t kMaxReadBytes = 64 * 1024 * 1024;
// What readFileBytes returns, beside errno values, for a file it will not read: one that is not
// a regular file (a pipe, a device, a socket) or one larger than kMaxReadBytes.
inline constexpr int kNotARegularFile = -1;
inline constexpr int kFileTooLarge = -2;

// The reason for a result of readFileBytes, as a user can read it.
std::string readFailureReason(int err);

// The whole file. Throws FileError naming the file and the reason, also for a file that is
// not a regular one or is too large; a pipe never blocks it.
std::string readWholeFile(const std::filesystem::path& path);

// The whole file into `bytes`, for callers that handle the failure themselves: 0, the errno
// of the call that failed (EISDIR for a folder), kNotARegularFile or kFileTooLarge; `opened`
// tells whether it got past opening the file.
int readFileBytes(const std::filesystem::path& path, std::string& bytes, bool& opened);

// Writes under a temporary name beside the file, flushes it to disk and renames it into
// place (replaceFileSet with one file), so that a failed write leaves the previous file
// whole. Throws FileError naming the file (as `what` «path») and the reason.
void writeFileReplacing(const std::filesystem::path& path, const std::string& bytes,
                        const std::string& what = "файл");

// Whether the process may write into path (a file or a folder); errno tells why not.
bool writableByUs(const std::filesystem::path& path);

// An exclusive advisory lock on a file, held while the object lives (and released by the
// system when the process dies, which is what tells a crashed run from a running one).
class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Creates the file when missing and takes the lock. Throws FileError naming the file.
  static FileLock take(const std::filesystem::path& path);
  // True when an existing file's lock is free, that is when no running process holds it.
  static bool isFree(const std::filesystem::path& path);

  bool held() const { return fd_ >= 0; }
  void release();

 private:
  int fd_ = -1;
};

}  // namespace korvex
